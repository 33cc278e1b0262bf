"""Guessing a caller's password over telnet from many addresses: after a few wrong passwords the
account holds every further try, whatever its address (the right password too), while another caller
logs in as usual; the account's owner is told of the tries at his next login. The sysop's outside
command (a shell) is refused on the caller's line unless the board's settings allow it."""
import io
import os
import re
import time

import pexpect

from boardtest import RawCaller, first_use, keys, login, make_sysop, raw_sign_up, run_tests, settings_say, stop


def sign_up(board, name, password):
    raw_sign_up(board, name, password).close()
    time.sleep(0.5)  # the board resets the line before the next call


def read_console(con):
    """Reads what the console shows so far (a console nobody reads would hold the board up)."""
    try:
        while True:
            con.read_nonblocking(65536, timeout=0.05)
    except pexpect.TIMEOUT:
        pass


def try_password(board, source, name, password):
    """One call from `source`, one try at `name`'s password: what the board answered."""
    c = RawCaller(board, source)
    c.expect("Lobby> ")
    c.type("l")
    c.expect("name")
    c.type(name + "\r")
    said = c.expect_any(["Enter password", "for this account"])
    if "Enter password" in said:
        c.type(password + "\r")
        said = c.expect_any(["Wrong password.", "Lobby> ", "> "])
    c.close()
    read_console(board.proc)
    time.sleep(0.2)
    return said


def test_guesses_from_thirty_addresses_hold_the_account_not_the_line(board):
    con = board.start()
    board.wait_listening()
    console = io.StringIO()
    con.logfile_read = console
    sign_up(board, "grace hopper", "navy1906")
    sign_up(board, "alan kay", "small1972")

    started = time.time()
    checked = refused = 0
    for n in range(2, 32):  # 127.0.0.2 .. 127.0.0.31: one guess from each address
        said = try_password(board, "127.0.0.%d" % n, "grace hopper", "guess%03d" % n)
        if "Wrong password." in said:
            checked += 1
        else:
            assert "Too many wrong passwords for this account" in said, said
            refused += 1
        if n == 16:  # another caller, in the middle of it: the line is his at once, and so is his account
            c = RawCaller(board, "127.0.0.1")
            t0 = time.time()
            c.expect("Lobby> ")
            c.type("l")
            c.expect("name")
            c.type("alan kay\r")
            c.expect("Enter password")
            c.type("small1972\r")
            c.expect("(Alan Kay)")
            assert time.time() - t0 < 5, "not slowed"
            c.close()
            time.sleep(0.5)
    took = time.time() - started
    # Without the hold every guess is looked at; with it, only one each time its turn comes round.
    assert checked <= 3 + 3 and refused >= 30 - 6, (checked, refused, took)
    said = try_password(board, "127.0.0.32", "grace hopper", "navy1906")
    assert "Too many wrong passwords for this account" in said, "the right password waits its turn too: " + said

    # The owner, once the hold is over: in at once, and told how many tries failed.
    read_console(con)
    held = re.findall(r"wrong passwords for Grace Hopper: its next try waits (\d+) s", console.getvalue())
    assert held, console.getvalue()[-2000:]
    time.sleep(int(held[-1]) + 1)
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.type("l")
    c.expect("name")
    c.type("grace hopper\r")
    c.expect("Enter password")
    c.type("navy1906\r")
    said = c.expect("on your account since your last call *")
    assert said.endswith("* 31 failed login tries on your account since your last call *"), said
    c.close()
    assert stop(con) == 3


def sysop_menu_over_the_line(board, password, first_use_of_account):
    t = board.call()
    login(t, "ann admin", password)
    if first_use_of_account:
        first_use(t)
    else:
        t.expect_exact("Lobby> ")
    keys(t, "\x0c")  # control-L: the sysop's menu, from the line
    t.expect_exact("Sysop fn: ")
    keys(t, "o")
    return t


def test_the_outside_command_is_refused_on_the_line_unless_allowed(board):
    password = make_sysop(board, "Ann Admin")
    marker = board.path("outside.txt")
    con = board.start()
    board.wait_listening()
    t = sysop_menu_over_the_line(board, password, True)
    t.expect_exact("Outside commands run only at the console.")
    t.expect_exact("Sysop fn: ")
    assert "command line" not in t.before
    keys(t, "o")
    t.expect_exact("Outside commands run only at the console.")
    con.expect_exact("Outside command refused on the caller's line")
    t.close()
    assert stop(con) == 3

    settings_say(board, "outsideFromLine", "yes")
    con = board.start()
    board.wait_listening()
    t = sysop_menu_over_the_line(board, password, False)
    t.expect_exact("command line")
    keys(t, "echo ran > outside.txt\r")
    t.expect_exact("command line")
    keys(t, "\r")
    t.expect_exact("Sysop fn: ")
    with open(marker) as f:
        assert f.read() == "ran\n"
    t.close()
    assert stop(con) == 3
    assert os.path.exists(marker)


run_tests([test_guesses_from_thirty_addresses_hold_the_account_not_the_line,
           test_the_outside_command_is_refused_on_the_line_unless_allowed])
