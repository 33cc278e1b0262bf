"""Callers with accounts over telnet with the system client: a new caller signs up and comes back to
find his settings and read marks kept; the sysop's account made by vlmrcnfg logs in three ways; a
name with "Sysop" in it is refused by vlmrcnfg as the board refuses it, while "Sysop" reaches the
sysop's account whatever it is named (a name from before the rule included); a first login dropped
at each terminal question leaves the day's minutes; wrong passwords from one address get it slowed
and then refused while another address logs in at once."""
import io
import os
import re
import shutil
import struct
import subprocess
import time

import pexpect

from boardtest import (USER_RECORD, VLMRCNFG, RawCaller, first_use, keys, login, make_sysop, record_of, run_tests,
                       settings_say, stop)


def cpu_seconds(pid):
    """User and system CPU time of process `pid` so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_new_caller_signs_up_and_comes_back(board):
    board.start()
    board.wait_listening()
    t = board.call(rows=0, cols=0)  # a window the client cannot tell: the board asks for its size
    keys(t, "l")
    t.expect_exact("name")
    keys(t, "grace hopper\r")
    t.expect_exact("No record, enter as new user? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Password (blank to abort)")
    keys(t, "cobol1959\r")
    t.expect_exact("confirm")
    keys(t, "cobol1959\r")
    t.expect_exact("Grace Hopper")
    t.expect_exact("Ok? (Y/N): ")
    keys(t, "y")
    t.expect_exact("expert")
    keys(t, "n")
    t.expect_exact("Do you see only ONE line above? (Y/N): ")
    keys(t, "y")
    t.expect_exact("screen width (usually 80)")
    keys(t, "72\r")
    t.expect_exact("screen length (usually 24)")
    keys(t, "30\r")
    t.expect_exact("tutorial")
    keys(t, "n")
    t.expect_exact("Welcome to Grace Hopper, a new user...")  # the notice in the Lobby, read at once
    t.expect_exact("Msg: ")
    keys(t, "\r")
    t.expect_exact("(Grace Hopper)")
    t.expect("Lobby> ")
    keys(t, ".ts")
    t.expect_exact("Grace Hopper logoff")
    t.expect("Lobby> ")
    slot, rec = record_of(board, "Grace Hopper")
    assert rec[55] == 72 and rec[54] == 30, (rec[54], rec[55])  # screenWidth, screenHeight
    assert b"cobol1959" not in rec.lower(), "the password is kept as its hash only"
    assert rec[760] == 0, "the Lobby was left during this call: read up to now"
    rooms_known = rec[504:888]  # roomAccess and roomAge: what the caller knows and has read

    # The same call goes on: log in again with the password in another case.
    login(t, "Grace Hopper", "COBOL1959")
    t.expect_exact("(Grace Hopper)")
    t.expect("Lobby> ")
    keys(t, ".ec")
    t.expect_exact("Configure: ")
    keys(t, "d")
    t.expect(r"screen width: 72, height:\s+30\.")
    t.expect_exact("Configure: ")
    keys(t, "q")
    t.expect_exact("Confirm save? (Y/N): ")
    keys(t, "n")
    t.expect("Lobby> ")
    keys(t, ".ts")
    t.expect_exact("Grace Hopper logoff")
    t.expect("Lobby> ")
    slot2, rec = record_of(board, "Grace Hopper")
    assert slot2 == slot
    assert struct.unpack_from("<H", rec, 44)[0] == 2, "two logins"
    assert rec[504:888] == rooms_known, "read marks kept"
    t.close()


def test_sysop_by_name_by_sysop_and_by_log_number(board):
    # A board made afresh with the sysop's account Ada Lovelace (the tool also makes her sysopName).
    for name in os.listdir(board.dir):
        path = board.path(name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif name != "vlmrport.sys":
            os.remove(path)
    tool = pexpect.spawn(VLMRCNFG, ["--sysop", "Ada Lovelace", board.dir], encoding="latin-1", timeout=60)
    tool.expect_exact("Password for Ada Lovelace")
    tool.sendline("engine1843")
    tool.expect_exact("once more")
    tool.sendline("engine1843")
    tool.expect(pexpect.EOF)
    tool.close()
    assert tool.exitstatus == 0, tool.before
    slot, _ = record_of(board, "Ada Lovelace")

    board.start()
    board.wait_listening()
    t = board.call()
    for typed in ["ada lovelace", "sysop", str(slot)]:
        login(t, typed, "engine1843")
        if typed == "ada lovelace":
            first_use(t)  # the terminal questions, as for a new user
        else:
            t.expect_exact("(Ada Lovelace)")
            t.expect("Lobby> ")
        keys(t, ".ts")
        t.expect_exact("Ada Lovelace logoff")
        t.expect("Lobby> ")
    t.close()
    stop(board.proc)

    # A door run with name= and pw= logs her in at once, at the console; Terminate ends the run.
    con = board.start(["door", 'name="ada lovelace"', 'pw="engine1843"'])
    con.expect_exact("(Ada Lovelace)")
    con.expect("Lobby> ")
    keys(con, "t")
    con.expect_exact("Confirm? (Y/N): ")
    keys(con, "y")
    con.expect(pexpect.EOF)
    con.wait()
    assert con.exitstatus == 0, con.exitstatus


def test_the_sysop_named_with_and_without_sysop_and_reached_by_sysop(board):
    # vlmrcnfg applies the board's own rule: a name with "Sysop" in it could never log in.
    fresh = board.path("fresh")
    r = subprocess.run([VLMRCNFG, "--sysop", "Sam Sysop", fresh], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 1 and 'may not contain "Sysop"' in r.stderr, r.stdout + r.stderr
    assert not os.path.exists(fresh), "nothing made"

    password = make_sysop(board, "Sam Smith")
    slot, rec = record_of(board, "Sam Smith")
    assert rec[50] == 255, "the sysop's account has no daily limit"
    con = board.start()
    board.wait_listening()
    t = board.call()
    login(t, "sysop", password)
    first_use(t)
    keys(t, ".ts")
    t.expect_exact("Sam Smith logoff")
    t.expect("Lobby> ")
    t.close()
    assert stop(con) == 3

    # The shipped sysopName "Sysop" names no account: "Sysop" still reaches the sysop's.
    settings_say(board, "sysopName", '"Sysop"')
    con = board.start()
    board.wait_listening()
    t = board.call()
    login(t, "Sysop", password)
    t.expect_exact("(Sam Smith)")
    t.expect("Lobby> ")
    t.close()
    assert stop(con) == 3

    # An account whose name has "Sysop" in it, as vlmrcnfg made them before it applied the rule: it
    # logs in by its name and by "Sysop".
    with open(board.path("vlmrlog.sys"), "r+b") as f:
        f.seek(slot * USER_RECORD)
        f.write(b"Sam Sysop".ljust(20, b"\0"))
    with open(board.path("vlmruser.sys"), "r+b") as f:
        f.seek(slot * 20)
        f.write(b"Sam Sysop".ljust(20, b"\0"))
    settings_say(board, "sysopName", '"Sam Sysop"')
    con = board.start()
    board.wait_listening()
    t = board.call()
    for typed in ["sam sysop", "sysop"]:
        login(t, typed, password)
        t.expect_exact("(Sam Sysop)")
        t.expect("Lobby> ")
        keys(t, ".ts")
        t.expect_exact("Sam Sysop logoff")
        t.expect("Lobby> ")
    t.close()
    assert stop(con) == 3


# The terminal questions of a first use, as a novice answers them.
TERMINAL_QUESTIONS = [("expert", "n"), ("ONE line above? (Y/N): ", "y"), ("(usually 80)", "80\r"),
                      ("(usually 24)", "24\r"), ("tutorial", "n")]


def test_a_first_login_dropped_at_each_terminal_question_keeps_the_minutes(board):
    # An account's first use with the board's default limit of 60 minutes (as vlmrcnfg made the
    # sysop's account before it gave it no limit).
    password = make_sysop(board, "Ann Admin")
    slot, _ = record_of(board, "Ann Admin")
    with open(board.path("vlmrlog.sys"), "r+b") as f:
        f.seek(slot * USER_RECORD + 50)
        f.write(b"\0")
    con = board.start()
    board.wait_listening()
    prompts = [p for p, _ in TERMINAL_QUESTIONS]
    dropped = 0
    while True:
        # A call that goes away at the next question the board asks (those it asks, whatever they are).
        t = board.call()
        login(t, "Ann Admin", password)
        asked = 0
        while True:
            i = t.expect_exact(prompts + ["You have no minutes left today", "Press any key to continue"])
            assert i != len(prompts), "locked out after %d dropped calls" % dropped
            if i > len(prompts) or asked == dropped:
                break
            keys(t, TERMINAL_QUESTIONS[i][1])
            asked += 1
        if i > len(prompts):
            break  # every question answered: the login goes through
        t.close()
        con.expect_exact("Carr lost")
        dropped += 1
    assert dropped >= 3, dropped
    keys(t, " ")
    while t.expect_exact(["Msg: ", "Lobby> "]) == 0:
        keys(t, "\r")
    keys(t, ".rs")
    t.expect(r"Time left: (\d+):")
    assert 50 <= int(t.match.group(1)) <= 60, t.match.group(0)
    t.close()
    assert stop(con) == 3

def three_wrong_passwords(board, source):
    """One call from `source` that ends on three wrong passwords; the seconds it waited before the
    name prompt."""
    c = RawCaller(board, source)
    c.expect("Lobby> ")
    c.type("l")
    started = time.time()
    c.expect("name")
    waited = time.time() - started
    c.type("grace\r")
    for i in range(3):
        # The account is held after its third wrong password: a try then ends without the question.
        if "Enter password" in c.expect_any(["Enter password", "for this account"]):
            c.type("wrong%d\r" % i)
        if i < 2:
            c.expect("Lobby> ")
            c.type("l")
            c.expect("name")
            c.type("grace\r")
    c.closed()
    c.close()
    return waited


def test_wrong_passwords_slow_then_refuse_one_address(board):
    con = board.start()
    board.wait_listening()
    # An account to guess at.
    t = board.call()
    keys(t, "l")
    t.expect_exact("name")
    keys(t, "grace\r")
    t.expect_exact("new user? (Y/N): ")
    keys(t, "y")
    t.expect_exact("abort")
    keys(t, "navy1906\r")
    t.expect_exact("confirm")
    keys(t, "navy1906\r")
    t.expect_exact("Ok? (Y/N): ")
    keys(t, "y")
    t.expect_exact("expert")
    keys(t, "y")
    t.expect_exact("Configure: ")
    keys(t, "q")
    t.expect_exact("Confirm save? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Msg: ")
    keys(t, "\r")
    t.expect("Lobby> ")
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect(pexpect.EOF)
    time.sleep(0.5)

    console = io.StringIO()
    con.logfile_read = console
    cpu_before, wall_before = cpu_seconds(con.pid), time.time()
    waits = [three_wrong_passwords(board, "127.0.0.2") for _ in range(3)]
    # (the board counts the wait in tenths of its clock: a second may come out a tenth short)
    assert waits[1] >= 0.5 and waits[2] >= waits[1] + 1, waits
    cpu = cpu_seconds(con.pid) - cpu_before
    assert cpu < 0.5 * (time.time() - wall_before), "the board waits without spinning: %.2f s CPU" % cpu
    con.expect_exact("wrong passwords from 127.0.0.2")
    time.sleep(0.5)

    # Refused at once, before any prompt; the board is not busy with it.
    c = RawCaller(board, "127.0.0.2")
    text = c.closed()
    assert "Too many wrong passwords" in text and "name" not in text and "Lobby>" not in text, text
    c.close()
    con.expect_exact("Call from 127.0.0.2 refused")
    time.sleep(0.5)

    # Another address gets in as usual, once the account's own hold (which the wrong passwords
    # against it started, whatever their address) is over.
    held = re.findall(r"wrong passwords for Grace: its next try waits (\d+) s", console.getvalue())
    time.sleep(int(held[-1]) + 1)
    t = board.call()
    started = time.time()
    login(t, "grace", "navy1906")
    t.expect_exact("(Grace)")
    assert time.time() - started < 5, "not slowed"
    t.close()


run_tests([test_new_caller_signs_up_and_comes_back, test_sysop_by_name_by_sysop_and_by_log_number,
           test_the_sysop_named_with_and_without_sysop_and_reached_by_sysop,
           test_a_first_login_dropped_at_each_terminal_question_keeps_the_minutes,
           test_wrong_passwords_slow_then_refuse_one_address])
