"""The telnet line under real traffic, on the real board: probes and floods must leave the board
blocked (not busy), its memory bounded and the next caller answered; one caller's keys never reach
the next; a caller right after a hang-up is answered; SIGTERM acts within a second in every state."""
import os
import re
import shutil
import socket
import time

import pexpect

from boardtest import VLMRCNFG, run_tests, stop

IAC, DO, WILL = 255, 253, 251
TICKS = os.sysconf("SC_CLK_TCK")


def setup(board, stall="2"):
    # Two rings to answer, half a second apart: a window in which a caller can leave while it rings.
    # The console shows nothing of the sessions: nobody reads the console's pty during the floods.
    path = board.path("vlmrcnfg.sys")
    with open(path) as f:
        text = f.read()
    text = re.sub(r"(?m)^ringsToAnswer = \d+", "ringsToAnswer = 2", text)
    text = re.sub(r"(?m)^snoopOffAtStart = \w+", "snoopOffAtStart = yes", text)
    # A fresh board made from the changed settings (the tool makes what is missing around them).
    shutil.rmtree(board.dir)
    os.mkdir(board.dir)
    with open(path, "w") as f:
        f.write(text)
    out, code = pexpect.run(VLMRCNFG + " " + board.dir, withexitstatus=True, encoding="latin-1", timeout=60)
    assert code == 0, out
    with open(board.path("vlmrport.sys"), "w") as f:
        f.write("0 telnet 127.0.0.1:%d ring-interval=0.5 stall-timeout=%s\n" % (board.port, stall))
    con = board.start()
    board.wait_listening()
    return con


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def busy_share(pid, seconds=1.0):
    """The share of one core the board used over `seconds`, once the work a probe asked for is done."""
    time.sleep(0.3)
    before = cpu_ticks(pid)
    time.sleep(seconds)
    return (cpu_ticks(pid) - before) / TICKS / seconds


def connect(board, rcvbuf=0):
    s = socket.socket()
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.connect(("127.0.0.1", board.port))
    return s


def read_until(s, want, seconds=5.0):
    """What arrives until `want` does (telnet commands left in); None when it does not in time."""
    s.settimeout(0.2)
    got = b""
    end = time.time() + seconds
    while want not in got and time.time() < end:
        try:
            data = s.recv(65536)
        except socket.timeout:
            continue
        except ConnectionError:
            return None
        if not data:
            return None
        got += data
    return got if want in got else None


def caller_reaches_prompt(board):
    s = connect(board)
    try:
        got = read_until(s, b"Lobby> ", 5.0)
        assert got is not None and b"Welcome to" in got, got
        assert b"BUSY" not in got, got
        # The call before left nothing behind: after the prompt, silence until this caller types.
        s.settimeout(0.5)
        try:
            extra = s.recv(4096)
        except socket.timeout:
            extra = b""
        assert extra == b"", extra
    finally:
        s.close()


# --- the probes and floods: each leaves a connection behind or gone; the board is checked after it

def connect_and_close(board):
    connect(board).close()


def bytes_and_close(board):
    s = connect(board)
    s.sendall(b"GET / HTTP/1.0\r\n\r\n")
    s.close()


def leave_while_ringing(board):
    s = connect(board)
    time.sleep(0.2)  # the first ring has come, the second not yet
    s.close()


def half_close(board):
    s = connect(board)
    s.shutdown(socket.SHUT_WR)
    return s  # kept open, reading nothing, while the board is checked


def never_reads(board):
    s = connect(board, rcvbuf=4096)
    read_until(s, b"Lobby> ")
    s.sendall(b"?" * 200)  # the command list, over and over, never read
    return s


def option_flood_never_reads(board):
    s = connect(board, rcvbuf=4096)
    read_until(s, b"Lobby> ")
    flood = bytes([IAC, DO, 24, IAC, WILL, 31]) * 20000
    s.settimeout(0.2)
    end = time.time() + 3
    try:
        while time.time() < end:
            try:
                s.send(flood)
            except socket.timeout:
                pass
    except ConnectionError:
        pass  # dropped: what was held for him reached the limit
    return s


def keys_then_hang_up(board):
    s = connect(board)
    read_until(s, b"Lobby> ")
    s.sendall(b".h" + b"x" * 5000)
    s.close()


PROBES = [connect_and_close, bytes_and_close, leave_while_ringing, half_close, never_reads,
          option_flood_never_reads, keys_then_hang_up]


def test_probes_and_floods_leave_the_board_ready(board):
    con = setup(board)
    pid = con.pid
    base = rss_kb(pid)
    for probe in PROBES:
        left = probe(board)
        share = busy_share(pid)
        rss = rss_kb(pid)
        assert share < 0.05, (probe.__name__, "busy", share)
        assert rss - base < 16 * 1024, (probe.__name__, "memory grew", base, rss)
        if left is not None:
            time.sleep(2.5)  # the stall time-out drops a caller who reads nothing
            left.close()
        caller_reaches_prompt(board)
        print("  ", probe.__name__, "cpu %.3f" % share, "rss %d kB" % rss)


def test_a_caller_right_after_a_hang_up_is_answered(board):
    setup(board)
    for _ in range(10):
        s = connect(board)
        assert read_until(s, b"Lobby> ") is not None
        s.close()
        caller_reaches_prompt(board)  # no pause between the two


def sigterm_within_a_second(con):
    start = time.time()
    code = stop(con)
    took = time.time() - start
    assert code == 3, code
    assert took < 1.0, took


STATES = ["idle", "ringing", "at the prompt", "caller not reading"]


def test_sigterm_acts_within_a_second_in_every_state(board):
    # A board that misses the signal in some state takes its full wait there (seconds, every time); on a
    # loaded two-core machine an orderly exit now and then takes just over the second. So a state that
    # takes longer is tried once more, and must then make it.
    for state in STATES:
        for attempt in (1, 2):
            con = setup(board, stall="60")
            s = None
            if state == "ringing":
                s = connect(board)
                time.sleep(0.1)
            elif state == "at the prompt":
                s = connect(board)
                read_until(s, b"Lobby> ")
            elif state == "caller not reading":
                s = never_reads(board)
                time.sleep(1)
            try:
                sigterm_within_a_second(con)
                break
            except AssertionError as e:
                if attempt == 2 or not isinstance(e.args[0], float):
                    raise AssertionError(state, e)
                print("   %s: %.2f s, tried again" % (state, e.args[0]))
            finally:
                if s is not None:
                    s.close()


run_tests([test_probes_and_floods_leave_the_board_ready, test_a_caller_right_after_a_hang_up_is_answered,
           test_sigterm_acts_within_a_second_in_every_state])
