"""Helpers of the end-to-end tests: a fresh board directory made by the configuration tool, with its
own telnet port, and the real board program started in it on a pty (its console); typing as a caller,
and a new caller's sign-up."""
import hashlib
import os
import re
import shutil
import socket
import sys
import tempfile
import time

import pexpect

VELLMOR = os.path.abspath(sys.argv[1])
VLMRCNFG = os.path.abspath(sys.argv[2])
BRACKLE = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
QUARROW = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
KILLPOINTS = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None

# Seconds between two keys the tests type. The tests type each answer once its prompt has come, so
# they need no pause; VLMR_KEY_PAUSE=0.3 types as a person does, to watch a dialogue.
KEY_PAUSE = float(os.environ.get("VLMR_KEY_PAUSE", "0"))
# What every test board has beside the defaults: the transfer starts as soon as the caller says he is
# ready (the tests start the caller's program at once; the usual wait gives a person time to).
TEST_SETTINGS = {"transferReadyWait": "0"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Board:
    def __init__(self, directory=None):
        """A new board, or (with `directory`) the board already in that directory, on a port of its own."""
        self.dir = directory or tempfile.mkdtemp(prefix="vlmr-e2e-")
        if directory is None:
            out = pexpect.run(VLMRCNFG + " " + self.dir, withexitstatus=True, encoding="latin-1", timeout=60)
            assert out[1] == 0, out[0]
            change_settings(self.dir, TEST_SETTINGS)
        self.port = free_port()
        with open(os.path.join(self.dir, "vlmrport.sys"), "w") as f:
            f.write("0 telnet 127.0.0.1:%d ring-interval=0.5\n" % self.port)
        self.proc = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self, args=()):
        self.proc = pexpect.spawn(VELLMOR, list(args), cwd=self.dir, encoding="latin-1", timeout=20,
                                  dimensions=(40, 120))
        return self.proc

    def wait_listening(self):
        """The banner on the console comes after the line is set up."""
        self.proc.expect_exact("MODEM mode; ^L for CONSOLE mode")

    def call(self):
        """A caller with the system's telnet client."""
        t = pexpect.spawn("telnet", ["127.0.0.1", str(self.port)], encoding="latin-1", timeout=20)
        t.expect("Welcome to")
        t.expect("Lobby> ")
        t.banner = t.before
        return t

    def finish(self):
        if self.proc is not None and self.proc.isalive():
            self.proc.kill(9)
        shutil.rmtree(self.dir, ignore_errors=True)


def change_settings(directory, changes):
    """Sets the settings `changes` (name: value text) in the vlmrcnfg.sys of a board that is down and
    puts them into the board with the configuration tool."""
    path = os.path.join(directory, "vlmrcnfg.sys")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    for name, value in changes.items():
        text, found = re.subn(r"(?m)^%s = [^#\n]*?(?=\s*(#|$))" % re.escape(name), "%s = %s" % (name, value), text)
        assert found == 1, "vlmrcnfg.sys has no line for %s" % name
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    out, code = pexpect.run(VLMRCNFG + " " + directory, withexitstatus=True, encoding="latin-1", timeout=60)
    assert code == 0, out


def snapshot(directory):
    """Every file below `directory` with a digest of its bytes (or of what keeps it from being read)."""
    files = {}
    for root, dirs, names in os.walk(directory):
        for name in dirs + names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, directory)
            if rel == "vlmrrun.lck":
                continue
            if os.path.isdir(path) and not os.path.islink(path):
                files[rel] = "directory %o" % (os.stat(path).st_mode & 0o7777)
                continue
            try:
                with open(path, "rb") as f:
                    files[rel] = hashlib.sha256(f.read()).hexdigest()
            except OSError as e:
                files[rel] = "unreadable %s" % e.errno
    return files


def keys(child, text):
    """Types keys one at a time, KEY_PAUSE apart."""
    for c in text:
        child.send(c)
        if KEY_PAUSE:
            time.sleep(KEY_PAUSE)


def to_prompt(t, prompt):
    """Through what a login shows (the policy, the Lobby's new messages, the new-mail question) to the
    room prompt `prompt` of a caller who is logged in; returns what was shown. The room prompt comes
    after the line with the caller's name in brackets (and a hint or the time left): a room name in a
    list of rooms is no prompt."""
    answers = [("Press any key to continue", " "), ("Msg: ", "n"), ("Do you wish to read your new mail now", "n")]
    room_prompt = r"\([^()\r\n]+\)\r\n(?:[^\r\n]*\r\n){0,2}" + re.escape(prompt)
    seen = ""
    while True:
        i = t.expect([re.escape(text) for text, _ in answers] + [room_prompt], timeout=30)
        seen += t.before + t.after
        if i == len(answers):
            return seen
        keys(t, answers[i][1])


def first_call_questions(t, screen=None):
    """The questions of an account's first login: an expert's (Configure left at once and saved), or
    with `screen` (width, height) a beginner's, the tutorial declined."""
    t.expect_exact("expert _Vellmor_ user? (Y/N): ")
    if screen is None:
        keys(t, "y")
        t.expect_exact("Configure: ")
        keys(t, "q")
        t.expect_exact("Confirm save? (Y/N): ")
        keys(t, "y")
        return
    width, height = screen
    for prompt, answer in [(None, "n"), ("ONE line above? (Y/N): ", "y"), ("(usually 80)", "%d\r" % width),
                           ("(usually 24)", "%d\r" % height), ("tutorial of the BBS? (Y/N): ", "n")]:
        if prompt:
            t.expect_exact(prompt)
        keys(t, answer)


def sign_up(t, name, password, screen=None):
    """A new caller at a room prompt makes his account: the login name, yes to the new-user question,
    the password twice, the name confirmed, then the first call's questions (see first_call_questions).
    The login goes on from there (to_prompt takes it to the room prompt)."""
    keys(t, "l")
    t.expect_exact("name")
    keys(t, name + "\r")
    t.expect_exact("No record, enter as new user? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Password (blank to abort)")
    keys(t, password + "\r")
    t.expect_exact("confirm")
    keys(t, password + "\r")
    t.expect_exact("Ok? (Y/N): ")
    keys(t, "y")
    first_call_questions(t, screen)


def stop(proc, sig=15):
    proc.kill(sig)
    proc.expect(pexpect.EOF, timeout=30)
    proc.wait()
    return proc.exitstatus


def run_tests(tests):
    failed = 0
    for t in tests:
        board = Board()
        try:
            t(board)
            print("ok  ", t.__name__)
        except Exception as e:  # report and go on with the next test
            failed += 1
            print("FAIL", t.__name__, repr(e))
            if board.proc is not None:
                print("console before:", repr(board.proc.before)[-2000:])
        finally:
            board.finish()
    sys.exit(1 if failed else 0)
