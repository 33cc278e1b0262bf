"""The sysop's menu at the console on a pty: control-L opens "Sysop fn: ", accounts are edited and
killed there (checked in the user log's bytes), and the exit entry ends the board with code 3 and the
table file written, from which the board starts again."""
import os
import struct
import subprocess

import pexpect

from boardtest import VLMRCNFG, first_call_questions, keys, login, run_tests, sign_up, stop, to_prompt

RECORD = 929
USER_PERM, USER_AIDE, USER_SYSOP, USER_INUSE, USER_NOWRITE = 0x1, 0x2, 0x4, 0x100, 0x8000


def make_account(board, name):
    # No terminal: the tool makes the password up and shows it.
    r = subprocess.run([VLMRCNFG, "--sysop", name, board.dir], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout.split("its password is ")[1].split()[0]


def records(board):
    with open(board.path("vlmrlog.sys"), "rb") as f:
        data = f.read()
    return [data[i:i + RECORD] for i in range(0, len(data), RECORD)]


def account(board, name):
    for r in records(board):
        if r[:20].split(b"\0")[0] == name.encode():
            flags, = struct.unpack_from("<H", r, 40)
            return {"flags": flags, "timeLimit": r[50], "minutesLeft": r[51], "password": r[20:40]}
    return None


def text(board, n):
    """Numbered text n of the board's text file (its first line is the count)."""
    with open(board.path("vlmrtext.sys"), encoding="latin-1") as f:
        return f.read().split("\n")[n + 1]


def sysop_menu(board):
    con = board.start()
    board.wait_listening()
    keys(con, "\x0c")                  # control-L: a local session
    con.expect_exact("Lobby> ")
    keys(con, "\x0c")                  # and again at its prompt: the sysop menu
    con.expect_exact("Sysop fn: ")
    return con


def test_the_exit_entry_ends_the_board_with_its_code_and_the_table_file(board):
    con = sysop_menu(board)
    keys(con, "?")
    con.expect_exact("'X' eXit")
    con.expect_exact("Sysop fn: ")
    keys(con, "o")                     # an outside command runs through the command processor
    con.expect_exact("command line")
    keys(con, "echo ran > outside.txt\r")
    con.expect_exact("command line")
    keys(con, "\r")                    # an empty line ends it
    con.expect_exact("Sysop fn: ")
    with open(board.path("outside.txt")) as f:
        assert f.read() == "ran\n"
    keys(con, "x")
    con.expect_exact("Confirm? (Y/N): ")
    keys(con, "n")                     # no: the menu goes on
    con.expect_exact("Sysop fn: ")
    keys(con, "xy")
    con.expect(pexpect.EOF, timeout=30)
    con.wait()
    assert con.exitstatus == 3, con.exitstatus
    assert os.path.exists(board.path("vlmrtabl.sys"))
    assert not os.path.exists(board.path("crash.000"))

    con = board.start()                # it starts again from that table file
    board.wait_listening()
    assert stop(con) == 3


def test_an_account_edited_at_the_console_reaches_the_user_log(board):
    make_account(board, "Ann")
    old_password = make_account(board, "Bob")
    before = account(board, "Bob")
    assert before["flags"] & USER_SYSOP
    con = sysop_menu(board)
    keys(con, "d")
    con.expect_exact("who")
    keys(con, "bob\r")
    con.expect_exact("Name: Bob")
    con.expect_exact("Confirm? (Y/N): ")
    keys(con, "y")
    con.expect_exact("User edit: ")
    keys(con, "s")                     # sysop privileges taken away: aide and perm go with them
    con.expect_exact("Bob loses sysop privs")
    con.expect_exact("User edit: ")
    keys(con, "a")                     # aide given back: perm comes with it
    con.expect_exact("Bob gets aide privs")
    keys(con, "i")                     # write privilege taken away
    con.expect_exact("Bob loses write privs")
    keys(con, "t")
    con.expect_exact("Current limit is 255")  # the sysop's account vlmrcnfg made has no daily limit
    keys(con, "45\r")
    con.expect_exact("User edit: ")
    keys(con, "wab\r")                 # too short a password: refused
    con.expect_exact("User edit: ")
    keys(con, "wsecret9\r")
    con.expect_exact("User edit: ")
    keys(con, "q")
    con.expect_exact("not sysop, aide, not room aide, perm")
    con.expect_exact("Confirm? (Y/N): ")
    keys(con, "y")
    con.expect_exact("Sysop fn: ")
    after = account(board, "Bob")
    assert after["flags"] & (USER_SYSOP | USER_AIDE | USER_PERM | USER_NOWRITE) == \
        USER_AIDE | USER_PERM | USER_NOWRITE, hex(after["flags"])
    assert after["timeLimit"] == 45 and after["minutesLeft"] == 45, after
    assert after["password"] != before["password"]
    assert b"secret9" not in after["password"], "the password is stored as a hash"

    keys(con, "d")                     # an edit that is not confirmed leaves the log as it was
    con.expect_exact("who")
    keys(con, "bob\r")
    con.expect_exact("Confirm? (Y/N): ")
    keys(con, "y")
    con.expect_exact("User edit: ")
    keys(con, "p")
    keys(con, "q")
    con.expect_exact("Confirm? (Y/N): ")
    log = open(board.path("vlmrlog.sys"), "rb").read()
    keys(con, "n")
    con.expect_exact("Sysop fn: ")
    assert open(board.path("vlmrlog.sys"), "rb").read() == log

    # Bob's next login over telnet: the new password, an aide who is no sysop, no writing, 45 minutes.
    keys(con, "m")                     # Modem mode: callers get through again
    con.expect_exact("MODEM mode")
    t = board.call()
    login(t, "Bob", old_password)
    t.expect_exact(text(board, 2))     # the old password no longer works
    login(t, "Bob", "secret9")
    first_call_questions(t, screen=(80, 24))  # the account the sysop made: its first login
    to_prompt(t, "Lobby> ")
    keys(t, ".rs")
    t.expect(r"Time left: 4[45]:")
    t.expect_exact("Lobby> ")
    keys(t, ".?")
    t.expect_exact("'A' Aide cmd")
    keys(t, "\x03")
    t.expect_exact("Lobby> ")
    keys(t, "\x0c?")                  # control-L is the sysop's: refused, then the command list
    t.expect_exact("'T' Terminate quit")
    assert "Sysop fn" not in t.before
    t.expect_exact("Lobby> ")
    keys(t, "e")
    t.expect_exact(text(board, 130))   # no write privilege
    t.close()
    assert stop(con) == 3


def test_a_killed_account_is_gone_from_the_log_and_its_name(board):
    make_account(board, "Ann")
    make_account(board, "Bob")
    con = sysop_menu(board)
    keys(con, "k")
    con.expect_exact("who")
    keys(con, "bob\r")
    con.expect_exact("Confirm? (Y/N): ")
    keys(con, "y")
    con.expect_exact("Deleted")
    con.expect_exact("Sysop fn: ")
    assert account(board, "Bob") is None
    keys(con, "d")                     # the name is not found any more
    con.expect_exact("who")
    keys(con, "bob\r")
    con.expect_exact("who")
    keys(con, "\r")
    con.expect_exact("Sysop fn: ")
    keys(con, "m")                     # Modem mode
    con.expect_exact("MODEM mode")

    t = board.call()                   # Bob can no longer log in; his name is free for a new account
    sign_up(t, "Bob", "garden77")
    to_prompt(t, "Lobby> ")
    assert account(board, "Bob") is not None
    t.close()
    assert stop(con) == 3


def sign_up(t, name, password):
    """A new caller makes his account and answers the first questions, up to the Lobby."""
    keys(t, "l")
    t.expect_exact("name")
    keys(t, name + "\r")
    t.expect_exact("No record, enter as new user? (Y/N): ")
    keys(t, "y")
    for prompt, answer in [("Password (blank to abort)", password + "\r"), ("Re-enter new password", password + "\r"),
                           ("Ok? (Y/N): ", "y")]:
        t.expect_exact(prompt)
        keys(t, answer)
    # the width and length are asked only when the client has not told them
    answers = {"expert Vellmor user? (Y/N): ": "n", "ONE line above? (Y/N): ": "y", "(usually 80)": "80\r",
               "(usually 24)": "24\r", "tutorial of the BBS? (Y/N): ": "n", "Msg: ": "\r"}
    prompts = list(answers) + ["Lobby> "]
    while (i := t.expect_exact(prompts)) < len(answers):
        keys(t, answers[prompts[i]])


def test_an_account_made_after_an_outside_command_is_kept_by_the_exit(board):
    """The outside command writes the table file and reads it back; the exit after it writes the tables of
    the moment of the exit, with the account made in between, and the board starts from them."""
    con = sysop_menu(board)
    keys(con, "o")
    con.expect_exact("command line")
    keys(con, "true\r")
    con.expect_exact("command line")
    keys(con, "\r")
    con.expect_exact("Sysop fn: ")
    keys(con, "m")                     # Modem mode
    con.expect_exact("MODEM mode")
    t = board.call()
    sign_up(t, "Grace Hopper", "cobol1959")
    t.close()
    assert stop(con) == 3

    con = board.start()                # the table file knows the account, so the board starts
    assert con.expect_exact(["MODEM mode; ^L for CONSOLE mode", pexpect.EOF]) == 0, con.before
    t = board.call()
    login(t, "Grace Hopper", "cobol1959")
    t.expect_exact("(Grace Hopper)")
    t.close()
    assert stop(con) == 3


run_tests([test_the_exit_entry_ends_the_board_with_its_code_and_the_table_file,
           test_an_account_edited_at_the_console_reaches_the_user_log,
           test_a_killed_account_is_gone_from_the_log_and_its_name,
           test_an_account_made_after_an_outside_command_is_kept_by_the_exit])
