"""How the board ends: usage errors (0), a start that fails (2, the directory left as it was, so that
the board starts once the fault is mended), and SIGTERM (the table file written, the board starts
again from it)."""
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


def test_a_failed_start_leaves_the_board_as_it_was(board):
    # A text file with the wrong count: the text resource stops the start.
    with open(board.path("vlmrtext.sys"), "r+b") as f:
        good = f.read(3)
        f.seek(0)
        f.write(b"147")
    before = snapshot(board.dir)
    out, code = run(board)
    assert code == 2, (code, out)
    assert "Crash! Check VLMRTEXT.SYS!" in out and "vlmrtext.sys line 1" in out, out
    assert snapshot(board.dir) == before, "the failed start changed nothing: no crash file, the table file kept"
    with open(board.path("vlmrtext.sys"), "r+b") as f:
        f.write(good)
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


run_tests([test_usage_errors_exit_with_zero, test_a_failed_start_leaves_the_board_as_it_was,
           test_a_line_that_does_not_come_up_is_named, test_sigterm_writes_the_table_file_and_the_board_starts_again])
