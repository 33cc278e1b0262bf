"""The board's line per call on standard error, with the system's telnet client: a caller who logs in
and leaves, a caller who hears busy meanwhile, calls ended by wrong passwords and then an address
refused, and a caller still on when the board is stopped; a board without a terminal (as under a
service manager) keeps its console copy of the calls off standard error unless asked."""
import os
import re
import signal
import socket
import subprocess
import time

import pexpect

from boardtest import VELLMOR, keys, make_sysop, run_tests, stop

LINE = re.compile(r"^call \d{4}-\d\d-\d\d \d\d:\d\d:\d\d line 0 from (\S+) name (-|\"[^\"]+\") "
                  r"duration (\d+):(\d\d):(\d\d) ended: (.+)$")


def journal(path, count, timeout=20):
    """The call lines of the board's standard error once there are `count` of them: (address, name,
    seconds, end) each, the name without its quotes."""
    end = time.time() + timeout
    while True:
        with open(path, encoding="latin-1") as f:
            lines = [l.rstrip("\n") for l in f if l.startswith("call ")]
        if len(lines) >= count or time.time() > end:
            break
        time.sleep(0.1)
    calls = []
    for l in lines:
        m = LINE.match(l)
        assert m, "not a call line: %r" % l
        address, name, h, mi, s, ended = m.groups()
        calls.append((address, name.strip('"'), int(h) * 3600 + int(mi) * 60 + int(s), ended))
    assert len(calls) == count, calls
    return calls


def start_with_errors_to(board, path):
    """The board on its pty console, its standard error into `path`."""
    board.proc = pexpect.spawn("/bin/sh", ["-c", 'exec "$0" 2>"$1"', VELLMOR, path], cwd=board.dir,
                               encoding="latin-1", timeout=20, dimensions=(40, 120))
    board.wait_listening()
    return board.proc


def until_lobby(t):
    """Answers whatever the first login asks until the Lobby prompt."""
    answers = {"expert Vellmor user? (Y/N): ": "n", "ONE line above? (Y/N): ": "y", "(usually 80)": "80\r",
               "(usually 24)": "24\r", "tutorial of the BBS? (Y/N): ": "n", "Press any key to continue": " ",
               "Msg: ": "\r"}
    prompts = list(answers) + ["Lobby> "]
    while True:
        i = t.expect_exact(prompts)
        if prompts[i] == "Lobby> ":
            return
        keys(t, answers[prompts[i]])


def three_wrong_passwords(board, name):
    t = pexpect.spawn("telnet", ["127.0.0.1", str(board.port)], encoding="latin-1", timeout=40)
    t.expect("Lobby> ")
    for i in range(3):
        keys(t, "l")
        t.expect_exact("name")
        keys(t, name + "\r")
        t.expect_exact("password")
        keys(t, "Wrong%dGuess\r" % i)
        if i < 2:
            t.expect("Lobby> ")
    t.expect(pexpect.EOF)


def test_a_call_a_busy_call_and_a_refused_address(board):
    password = make_sysop(board, "Ann Admin")
    # one account per guessing call: three wrong passwords hold an account, and a held account's
    # login is refused before its password is asked
    guessed = ["Bob Baker", "Cy Cole", "Di Dane"]
    for name in guessed:
        make_sysop(board, name)
    errors = board.path("errors.txt")
    con = start_with_errors_to(board, errors)
    t = board.call()
    keys(t, "l")
    t.expect_exact("name")
    keys(t, "ann admin\r")
    t.expect_exact("password")
    keys(t, password + "\r")
    until_lobby(t)

    # A second caller while the line is in use hears busy; the call on the line goes on.
    with socket.create_connection(("127.0.0.1", board.port), timeout=10) as s:
        heard = b""
        while True:
            got = s.recv(100)
            if not got:
                break
            heard += got
    assert b"BUSY" in heard, heard
    assert journal(errors, 1) == [("127.0.0.1", "-", 0, "busy")]

    time.sleep(1.1)  # the call lasts a second at least
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect(pexpect.EOF)
    address, name, seconds, ended = journal(errors, 2)[1]
    assert (address, name, ended) == ("127.0.0.1", "Ann Admin", "logged out"), journal(errors, 2)
    assert 1 <= seconds < 60, seconds

    # Three calls that end on three wrong passwords each get the address refused.
    for name in guessed:
        three_wrong_passwords(board, name.lower())
    con.expect_exact("wrong passwords from 127.0.0.1: its calls are refused")
    t = pexpect.spawn("telnet", ["127.0.0.1", str(board.port)], encoding="latin-1", timeout=20)
    t.expect_exact("Too many wrong passwords")
    t.expect(pexpect.EOF)
    calls = journal(errors, 6)
    assert [(a, n, e) for a, n, _, e in calls[2:]] == [("127.0.0.1", "-", "wrong passwords")] * 3 + [
        ("127.0.0.1", "-", "refused, too many wrong passwords from the address")], calls
    with open(errors, encoding="latin-1") as f:
        said = f.read()
    assert "Guess" not in said and password not in said, "no password reaches standard error"
    assert stop(con) == 3


def headless_call(board, environment):
    """A board without a terminal (its standard input /dev/null, as a service manager starts it): a
    caller types a name the board does not know and is still on when the board is stopped. Returns
    what the board wrote to standard error."""
    errors = board.path("errors.txt")
    with open(errors, "wb") as err, open(os.devnull, "rb") as null:
        proc = subprocess.Popen([VELLMOR], cwd=board.dir, stdin=null, stdout=err, stderr=err,
                                env=dict(os.environ, **environment))
    try:
        for _ in range(200):  # the banner's console line comes after the line is set up
            with open(errors, encoding="latin-1") as f:
                if "MODEM mode; ^L for CONSOLE mode" in f.read():
                    break
            time.sleep(0.1)
        t = board.call()
        keys(t, "l")
        t.expect_exact("name")
        keys(t, "Xyzzy Plugh\r")
        t.expect_exact("No record, enter as new user? (Y/N): ")
        keys(t, "n")
        t.expect("Lobby> ")
        proc.send_signal(signal.SIGTERM)
        assert proc.wait(timeout=30) == 3
        t.expect(pexpect.EOF)
    finally:
        if proc.poll() is None:
            proc.kill()
    with open(errors, encoding="latin-1") as f:
        return f.read()


def test_headless_the_console_copy_stays_off_standard_error_unless_asked(board):
    for environment, copied in [({}, False), ({"VLMR_CONSOLE_COPY": "1"}, True)]:
        said = headless_call(board, environment)
        calls = [LINE.match(l) for l in said.splitlines() if l.startswith("call ")]
        assert len(calls) == 1 and calls[0] and calls[0].group(6) == "board stopped", said
        assert ("Xyzzy Plugh" in said) == copied and ("Welcome to" in said) == copied, (environment, said)


run_tests([test_a_call_a_busy_call_and_a_refused_address,
           test_headless_the_console_copy_stays_off_standard_error_unless_asked])
