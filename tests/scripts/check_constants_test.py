#!/usr/bin/env python3
"""The constants check on small source trees: each kind of fault it exists for makes it fail and names
the place, and a tree with each constant in one home passes."""
import pathlib
import subprocess
import sys
import tempfile

script = pathlib.Path(sys.argv[1])

CASES = [
    # (what, files {path: text}, a line the report must hold; None = the tree passes)
    ("one home each", {
        "core/textnumbers.h": "constexpr int TEXT_A = 1;  // a\nconstexpr int TEXT_B = 2;\n",
        "core/x.cpp": 'void f(Board& b) { showText(b, TEXT_A); callHook(b.hooks.showText, b, TEXT_B); }\n'
                      "void g() { constexpr int kLocal = 3; }\n",
        "core/y.cpp": "void h() { constexpr int kLocal = 3; }\n// constexpr int kInAComment = 1;\n",
    }, None),
    ("a name in two files", {
        "files/a.cpp": "namespace {\nconstexpr size_t kNameField = 20;\n}\n",
        "commands/b.cpp": "constexpr size_t kNameField = 13;  // a file name\n",
    }, "kNameField is defined 2 times: commands/b.cpp:1, files/a.cpp:2"),
    ("a name twice in one statement list", {
        "term/a.cpp": "constexpr uint8_t BS = 0x08, LF = 0x0A;\n",
        "term/b.cpp": "constexpr uint8_t LF = 0x0A;\n",
    }, "LF is defined 2 times: term/a.cpp:1, term/b.cpp:1"),
    ("a macro twice", {
        "core/a.h": "#define BELL 7\n",
        "core/b.h": "#  define BELL 7\n",
    }, "BELL is defined 2 times"),
    ("two names for one text", {
        "files/a.cpp": "constexpr int TEXT_NO_FILE = 45;\n",
        "files/b.cpp": "constexpr int TEXT_NO_MATCH = 45;\n",
    }, "text 45 has 2 names: TEXT_NO_FILE (files/a.cpp:1), TEXT_NO_MATCH (files/b.cpp:1)"),
    ("one text name with two numbers", {
        "files/upload.cpp": "constexpr int TEXT_NOT_A_DIRECTORY_ROOM = 43;\n",
        "commands/moveuploads.cpp": "constexpr int TEXT_NOT_A_DIRECTORY_ROOM = 67;\n",
    }, "TEXT_NOT_A_DIRECTORY_ROOM is defined 2 times"),
    ("a text by bare number", {"text/menu.cpp": "void f(Board& b) {\n    showText(b, 133);\n}\n"},
     "text/menu.cpp:2: a text by bare number (133)"),
    ("a text by bare number through a hook", {"term/keywait.cpp": "void f(Board& b) { callHook(b.hooks.showText, b, 69); }\n"},
     "term/keywait.cpp:1: a text by bare number (69)"),
    ("a fetched text by bare number", {"term/output.cpp": "std::string s = b.hooks.fetchText(b, 95);\n"},
     "term/output.cpp:1: a text by bare number (95)"),
    ("a text chosen between bare numbers", {"rooms/l.cpp": "void f(Board& b, bool d) { showText(b, d ? 117 : 118); }\n"},
     "rooms/l.cpp:1: a text by bare number (d ? 117 : 118)"),
    ("a text with a named number and a bare argument", {"rooms/l.cpp": "void f(Board& b) { showText(b, TEXT_X, 5); }\n"},
     None),
    ("the tests' own constants are not the board's", {
        "core/a.cpp": "constexpr int kPort = 1;\n",
        "tests/unit/core/a_test.cpp": "constexpr int kPort = 2;\n",
    }, None),
]

failures = 0
for what, files, expected in CASES:
    with tempfile.TemporaryDirectory() as d:
        for path, text in files.items():
            p = pathlib.Path(d) / path
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        run = subprocess.run([sys.executable, str(script), d], capture_output=True, text=True)
        ok = run.returncode == 0 and not run.stdout if expected is None else run.returncode == 1 and expected in run.stdout
        if not ok:
            failures += 1
            print(f"FAIL {what}: exit {run.returncode}, expected {expected!r}, got:\n{run.stdout}{run.stderr}")
        else:
            print(f"ok   {what}")
sys.exit(1 if failures else 0)
