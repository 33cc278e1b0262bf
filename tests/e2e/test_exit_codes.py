"""How the board ends: usage errors (0), a start that crashes (2, its crash file written and every other
file left as it was, so that the board starts once the fault is mended), and SIGTERM (the table file
written, the board starts again from it)."""
import os
import shlex
import socket

import pexpect

from boardtest import VELLMOR, keys, run_tests, snapshot, stop


def run(board, args=()):
    command = " ".join(shlex.quote(a) for a in [VELLMOR, *args])
    out, code = pexpect.run(command, cwd=board.dir, withexitstatus=True, encoding="latin-1", timeout=30)
    return out, code


def test_usage_errors_exit_with_zero(board):
    for args, text in [(["dte"], "Usage of dte argument: dte=bps rate"),
                       (["port"], "Usage of port argument: port={com port #, 0 based, to use}"),
                       (["name=Bob"], 'Usage of name argument: name="user name"')]:
        out, code = run(board, args)
        assert code == 0, (args, code, out)
        assert text in out, (args, out)
    assert os.path.exists(board.path("vlmrtabl.sys"))


def cut_in_half(data):
    return data[:len(data) // 2]


def wrong_count(data):
    return b"147" + data[3:]


def long_floor_name(data):
    return data + b"01A floor name of twenty-five\n"


# A file the start loads, damaged; the crash code it ends with; what the console is told.
CRASHES_AT_START = [
    ("vlmrtext.sys", cut_in_half, "706", ["Crash! Check VLMRTEXT.SYS!", "vlmrtext.sys"]),
    ("vlmrtext.sys", wrong_count, "701", ["Crash! Check VLMRTEXT.SYS!", "vlmrtext.sys line 1"]),
    ("VLMRARC.SYS", cut_in_half, "802", ["(error 0802)"]),  # text 0: the texts are loaded by then
    ("vlmrflor.sys", long_floor_name, "a01", ["Crash a01"]),
]


def test_a_start_that_crashes_writes_its_crash_file_and_changes_nothing_else(board):
    for name, damage, code_text, said in CRASHES_AT_START:
        with open(board.path(name), "rb") as f:
            good = f.read()
        with open(board.path(name), "wb") as f:
            f.write(damage(good))
        before = snapshot(board.dir)
        out, code = run(board)
        after = snapshot(board.dir)
        case = "%s %s" % (name, damage.__name__)
        assert code == 2, (case, code, out)
        for text in said:
            assert text in out, (case, text, out)
        with open(board.path("crash.000")) as f:
            assert f.read() == code_text, case
        after.pop("crash.000")
        before.pop("crash.000", None)  # the crash file of the case before
        assert after == before, (case, "changed: %s" % sorted(n for n in set(before) | set(after)
                                                             if before.get(n) != after.get(n)))
        with open(board.path(name), "wb") as f:
            f.write(good)
    # Mended, the board starts from the table file it had.
    con = board.start()
    board.wait_listening()
    assert stop(con) == 3


def test_a_line_that_does_not_come_up_is_named(board):
    # The telnet port taken by another program, and a serial device that is not there: the start fails
    # with the line's own trouble (no DOS driver to speak of), and the board is left as it was.
    busy = socket.socket()
    busy.bind(("127.0.0.1", board.port))
    busy.listen(1)
    try:
        for port_map, said in [(None, "cannot listen on 127.0.0.1:%d" % board.port),
                               ("0 serial /nonexistent/ttyV0\n", "port 0: /nonexistent/ttyV0: No such file")]:
            if port_map:
                with open(board.path("vlmrport.sys"), "w") as f:
                    f.write(port_map)
            before = snapshot(board.dir)
            out, code = run(board)
            assert code == 2, (code, out)
            assert said in out, out
            assert "FOSSIL" not in out, out
            assert snapshot(board.dir) == before
    finally:
        busy.close()


def test_sigterm_writes_the_table_file_and_the_board_starts_again(board):
    con = board.start()
    board.wait_listening()
    assert not os.path.exists(board.path("vlmrtabl.sys"))  # gone while the board runs
    t = board.call()
    assert "You are caller # 1." in t.banner, t.banner
    t.close()
    code = stop(con)
    assert code == 3, code
    assert os.path.exists(board.path("vlmrtabl.sys"))
    assert not os.path.exists(board.path("crash.000"))

    con = board.start()
    board.wait_listening()
    t = board.call()
    assert "You are caller # 2." in t.banner, t.banner
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect(pexpect.EOF)
    assert stop(con, 1) == 3   # SIGHUP ends it the same way
    assert os.path.exists(board.path("vlmrtabl.sys"))


run_tests([test_usage_errors_exit_with_zero, test_a_start_that_crashes_writes_its_crash_file_and_changes_nothing_else,
           test_a_line_that_does_not_come_up_is_named, test_sigterm_writes_the_table_file_and_the_board_starts_again])
