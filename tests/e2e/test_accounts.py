"""Callers with accounts over telnet with the system client: a new caller signs up and comes back to
find his settings and read marks kept; the sysop's account made by vlmrcnfg logs in three ways; wrong
passwords from one address get it slowed and then refused while another address logs in at once."""
import os
import shutil
import socket
import struct
import time

import pexpect

from boardtest import (KEY_PAUSE, VLMRCNFG, first_call_questions, keys, run_tests, sign_up, stop,
                       to_prompt)

USER_RECORD = 929


def user_records(board):
    with open(board.path("vlmrlog.sys"), "rb") as f:
        data = f.read()
    for slot in range(len(data) // USER_RECORD):
        rec = data[slot * USER_RECORD:(slot + 1) * USER_RECORD]
        name = rec[0:20].split(b"\0")[0].decode("latin-1")
        if name:
            yield slot, name, rec


def record_of(board, wanted):
    for slot, name, rec in user_records(board):
        if name == wanted:
            return slot, rec
    raise AssertionError("no account " + wanted)


def cpu_seconds(pid):
    """User and system CPU time of process `pid` so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def login(t, name, password):
    keys(t, "l")
    t.expect_exact("name")
    keys(t, name + "\r")
    t.expect_exact("password")
    keys(t, password + "\r")


def test_new_caller_signs_up_and_comes_back(board):
    board.start()
    board.wait_listening()
    t = board.call()
    sign_up(t, "grace hopper", "cobol1959", screen=(72, 30))
    shown = to_prompt(t, "Lobby> ")
    assert "Welcome to Grace Hopper, a new user..." in shown, shown  # the notice in the Lobby, read at once
    assert "(Grace Hopper)" in shown, shown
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
            # The account's first use: the terminal questions, as for a new user.
            first_call_questions(t)
            t.expect_exact("Please read the following carefully!")
            t.expect_exact("Press any key to continue")
            keys(t, " ")
            t.expect_exact("Msg: ")
            keys(t, "\r")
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


class RawCaller:
    """A telnet caller on a plain socket from a chosen loopback address (the system client cannot pick
    its source address); telnet negotiation is left unanswered, which the board allows."""

    def __init__(self, board, source):
        self.s = socket.create_connection(("127.0.0.1", board.port), timeout=30, source_address=(source, 0))
        self.buf = b""

    def expect(self, text, timeout=30):
        end = time.time() + timeout
        want = text.encode("latin-1")
        while want not in self.buf:
            self.s.settimeout(max(0.1, end - time.time()))
            try:
                got = self.s.recv(4096)
            except socket.timeout:
                raise AssertionError("no %r in %r" % (text, self.buf[-400:]))
            if not got:
                raise EOFError(self.buf[-400:])
            self.buf += got
        at = self.buf.index(want) + len(want)
        before, self.buf = self.buf[:at], self.buf[at:]
        return before.decode("latin-1")

    def type(self, text):
        for c in text:
            self.s.sendall(c.encode("latin-1"))
            if KEY_PAUSE:
                time.sleep(KEY_PAUSE)

    def closed(self, timeout=30):
        self.s.settimeout(timeout)
        rest = b""
        while True:
            got = self.s.recv(4096)
            if not got:
                return (self.buf + rest).decode("latin-1")
            rest += got

    def close(self):
        self.s.close()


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
        c.expect("password")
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
    sign_up(t, "grace", "navy1906")
    to_prompt(t, "Lobby> ")
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect(pexpect.EOF)
    time.sleep(0.5)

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

    # Another address gets in as usual.
    t = board.call()
    started = time.time()
    login(t, "grace", "navy1906")
    t.expect_exact("(Grace)")
    assert time.time() - started < 5, "not slowed"
    t.close()


run_tests([test_new_caller_signs_up_and_comes_back, test_sysop_by_name_by_sysop_and_by_log_number,
           test_wrong_passwords_slow_then_refuse_one_address])
