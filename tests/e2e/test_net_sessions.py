"""Network sessions as the board starts them, over real telnet and TCP, with a small stand-in for the
network program that notes its arguments and talks a few bytes on its standard input and output: the
signal on the caller's line with the network off and on, a connection to a binkp listener, a program
that fails or is missing, downloads while the anytime-net window is open, and the sysop's forced
session after he leaves. The board keeps answering callers after each."""
import os
import socket
import subprocess
import time

import pexpect

from boardtest import QUARROW, VELLMOR, RawCaller, free_port, keys, make_sysop, raw_sign_up, run_tests, settings_say, stop
from test_network import NODE_CALL_EVERY_SESSION, NODE_IN_USE, log_in, write_node

# The stand-in: its arguments go to standin.log; in "talk" mode it greets its peer, reads up to five
# bytes within its own limit of 4 seconds (a peer that is no peer gets no more), notes them in
# standin.got and says goodbye; "exitN" ends at once with exit code N.
STANDIN = r"""#!/usr/bin/env python3
import os, select, sys, time
mode = open("standin.mode").read().strip() if os.path.exists("standin.mode") else "talk"
with open("standin.log", "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")
if mode.startswith("exit"):
    sys.exit(int(mode[4:]))
os.write(1, b"HELLO-PEER\r\n")
got, end = b"", time.time() + 4
while len(got) < 5 and time.time() < end:
    if not select.select([0], [], [], max(0, end - time.time()))[0]:
        break
    more = os.read(0, 5 - len(got))
    if not more:
        break
    got += more
with open("standin.got", "ab") as f:
    f.write(got + b"\n")
os.write(1, b"BYE\r\n")
"""

SIGNAL = "\x07\rE"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"  # Debian's faketime


def with_standin(board, mode="talk"):
    """The stand-in in the board directory, named to the board as its network program."""
    path = board.path("standin.py")
    with open(path, "w") as f:
        f.write(STANDIN)
    os.chmod(path, 0o700)
    set_mode(board, mode)
    os.environ["VLMR_NETPROGRAM"] = path


def set_mode(board, mode):
    with open(board.path("standin.mode"), "w") as f:
        f.write(mode)


def read(board, name):
    try:
        with open(board.path(name), "rb") as f:
            return f.read().decode("latin-1")
    except FileNotFoundError:
        return ""


def wait_for(what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        got = what()
        if got:
            return got
        time.sleep(0.1)
    raise AssertionError("not within %d seconds" % timeout)


def binkp_line(board):
    """A binkp listener in the port map beside the telnet line: its TCP port."""
    port = free_port()
    with open(board.path("vlmrport.sys"), "a") as f:
        f.write("1 binkp 127.0.0.1:%d\n" % port)
    return port


def hung_up(c, timeout=30):
    """The board ends the call: the connection closes (reset, when the board left bytes unread)."""
    try:
        c.closed(timeout)
    except ConnectionResetError:
        pass
    c.close()


def next_caller_answered(board):
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.close()


def call_log(board):
    return subprocess.run([QUARROW], cwd=board.dir, capture_output=True, text=True, timeout=30).stdout


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def test_the_signal_on_a_board_with_the_network_off_does_nothing(board):
    with_standin(board)
    con = board.start()
    board.wait_listening()
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.type(SIGNAL)
    c.type("\r?")  # whatever the E began, the caller is still on and at the prompt again
    c.expect("Lobby> ")
    c.type("?")
    c.expect("Lobby> ")
    assert read(board, "standin.log") == ""
    # The console up to the second command list and its prompt: the call went on through the signal
    # (looked at before the caller hangs up, whose own hang-up the console shows as a carrier loss).
    seen = ""
    for _ in range(2):
        con.expect_exact("'Z' Forget room")
        seen += con.before
    con.expect_exact("Lobby> ")
    seen += con.before
    assert "Carr lost" not in seen
    c.close()
    assert stop(con) == 3


def test_the_signal_runs_the_network_program_on_the_callers_line(board):
    settings_say(board, "networkOn", "yes")
    with_standin(board)
    con = board.start()
    board.wait_listening()

    # A network peer: the program gets "0" and the line; the call ends as a carrier loss after it.
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.type(SIGNAL)
    c.expect("HELLO-PEER\r\n")
    c.s.sendall(b"PING!")
    c.expect("BYE\r\n")
    hung_up(c)
    con.expect_exact("Carr lost")
    assert read(board, "standin.log") == "0\n"
    assert read(board, "standin.got") == "PING!\n"

    # A caller who is not a peer and says nothing more: the program's own limit ends the session.
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.type(SIGNAL)
    c.expect("HELLO-PEER\r\n")
    hung_up(c, 20)
    con.expect_exact("Carr lost")
    assert read(board, "standin.got") == "PING!\n\n"

    # A caller who hangs up in the middle of the session: the board takes its files back and goes on.
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.type(SIGNAL)
    c.expect("HELLO-PEER\r\n")
    c.close()
    con.expect_exact("Carr lost")
    assert read(board, "standin.log") == "0\n0\n0\n"
    c = raw_sign_up(board, "Nora Next", "pass4word")  # the user log and the rooms work as before
    c.close()
    assert stop(con) == 3


def test_a_connection_to_the_binkp_listener_runs_the_program_on_it(board):
    settings_say(board, "networkOn", "yes")
    with_standin(board)
    port = binkp_line(board)
    con = board.start()
    board.wait_listening()

    # Idle with a binkp listener beside the telnet line: the wait blocks, it does not spin.
    time.sleep(1)
    before = cpu_ticks(con.pid)
    time.sleep(4)
    used = cpu_ticks(con.pid) - before
    ticks = os.sysconf("SC_CLK_TCK")
    print("idle board with a binkp line: %d CPU ticks in 4 s (%d ticks a second)" % (used, ticks))
    assert used < ticks, "the idle wait used %d ticks in 4 seconds" % used

    with socket.create_connection(("127.0.0.1", port), timeout=20) as s:
        got = b""
        while b"HELLO-PEER\r\n" not in got:
            got += s.recv(100)
        s.sendall(b"ABCDE")
        while b"BYE\r\n" not in got:
            got += s.recv(100)
    con.expect_exact("Network call from 127.0.0.1")
    wait_for(lambda: read(board, "standin.got"))
    assert read(board, "standin.log") == "0\n"
    assert read(board, "standin.got") == "ABCDE\n"
    next_caller_answered(board)

    # A system that calls while a caller is on waits until he has gone.
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    time.sleep(1)
    assert read(board, "standin.log") == "0\n"
    c.close()
    got = b""
    while b"HELLO-PEER\r\n" not in got:
        got += s.recv(100)
    s.close()
    wait_for(lambda: read(board, "standin.log") == "0\n0\n")
    next_caller_answered(board)
    assert stop(con) == 3


def test_a_failing_or_missing_program_is_logged_and_the_board_answers_the_next_caller(board):
    settings_say(board, "networkOn", "yes")
    with_standin(board, "exit5")
    port = binkp_line(board)
    con = board.start()
    board.wait_listening()
    socket.create_connection(("127.0.0.1", port), timeout=20).close()
    con.expect_exact("Network session 0: the network program ended with exit code 5")
    next_caller_answered(board)
    c = RawCaller(board, "127.0.0.1")
    c.expect("Lobby> ")
    c.type(SIGNAL)
    hung_up(c)
    con.expect_exact("Network session 0: the network program ended with exit code 5")
    next_caller_answered(board)
    assert stop(con) == 3
    assert read(board, "standin.log") == "0\n0\n"

    os.environ["VLMR_NETPROGRAM"] = board.path("no-such-program")
    con = board.start()
    board.wait_listening()
    socket.create_connection(("127.0.0.1", port), timeout=20).close()
    con.expect_exact("no-such-program does not start (error 2)")
    next_caller_answered(board)
    assert stop(con) == 3
    log = call_log(board)
    assert log.count("vorozu exit 5") == 2, log
    assert log.count("vorozu not started") == 1, log
    assert "VLN in" in log, log


def test_downloads_are_refused_while_the_anytime_net_window_is_open(board):
    with open(board.path("vlmrtext.sys"), encoding="latin-1") as f:
        lines = f.read().split("\n")
    text35, text34 = lines[36], lines[35]
    for window, refusal in (("no", text34), ("yes", text35)):
        if window == "yes":
            settings_say(board, "anytimeNetDays", "0x7F")
            settings_say(board, "anytimeNetEnd", "23:59")
        con = board.start()
        board.wait_listening()
        c = RawCaller(board, "127.0.0.1")
        c.expect("Lobby> ")
        c.type(".rf")
        c.expect("File ")
        c.type("anything\r")
        said = c.expect("Lobby> ")
        assert refusal in said, (window, said)
        c.close()
        assert stop(con) == 3


def test_the_sysop_forces_a_session_that_runs_after_he_leaves(board):
    settings_say(board, "networkOn", "yes")
    with open(board.path("vlmrnet.sys"), "wb") as f:
        f.write(write_node((b"US 123 4567", b"Farside", NODE_IN_USE | NODE_CALL_EVERY_SESSION)))
    os.remove(board.path("vlmrtabl.sys"))  # the table file made again from the node file
    settings_say(board, "nodeName", '"Homebase"')
    password = make_sysop(board, "Ann Admin")
    with_standin(board, "exit0")
    con = board.start()
    board.wait_listening()
    t = board.call(rows=0, cols=0)
    log_in(t, "Ann Admin", password, first=True)
    keys(t, "\x0c")
    for now in ("enabled", "disabled", "enabled"):
        t.expect_exact("Sysop fn: ")
        keys(t, "f")
        t.expect_exact("Force Anytime Net %s" % now)
    t.expect_exact("Sysop fn: ")
    keys(t, "q")
    t.expect_exact("Lobby> ")
    time.sleep(2)
    assert read(board, "standin.log") == "", "no session while the sysop is on"
    keys(t, "tqy")
    t.expect(pexpect.EOF)
    wait_for(lambda: read(board, "standin.log"))
    assert read(board, "standin.log") == "callout\n"
    next_caller_answered(board)
    time.sleep(1)
    assert read(board, "standin.log") == "callout\n", "the request is used up"
    assert stop(con) == 3


def test_a_poll_entry_first_runs_one_interval_after_the_board_came_up(board):
    """A board that comes up at 06:29:35 (the clock set by faketime) with a poll every minute: no
    session at start-up, the first at 06:30."""
    settings_say(board, "networkOn", "yes")
    with open(board.path("vlmrcnfg.sys"), "a") as f:
        f.write("poll = 0x7F, 1, 00:00, 1439, 0x03\n")
    with open(board.path("vlmrnet.sys"), "wb") as f:
        f.write(write_node((b"US 123 4567", b"Farside", NODE_IN_USE | NODE_CALL_EVERY_SESSION)))
    os.remove(board.path("vlmrtabl.sys"))
    settings_say(board, "nodeName", '"Homebase"')
    with_standin(board, "exit0")
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME="@2026-03-16 06:29:35", FAKETIME_DONT_RESET="1",
               ASAN_OPTIONS="verify_asan_link_order=0")
    started = time.time()
    board.proc = pexpect.spawn(VELLMOR, [], cwd=board.dir, env=env, encoding="latin-1", timeout=20,
                               dimensions=(40, 120))
    board.wait_listening()
    time.sleep(max(0, started + 22 - time.time()))  # 06:29:57
    assert read(board, "standin.log") == "", "a session at start-up"
    wait_for(lambda: read(board, "standin.log"), timeout=15)
    assert read(board, "standin.log") == "callout\n"
    assert stop(board.proc) == 3


if __name__ == "__main__":
    run_tests([test_the_signal_on_a_board_with_the_network_off_does_nothing,
               test_the_signal_runs_the_network_program_on_the_callers_line,
               test_a_connection_to_the_binkp_listener_runs_the_program_on_it,
               test_a_failing_or_missing_program_is_logged_and_the_board_answers_the_next_caller,
               test_downloads_are_refused_while_the_anytime_net_window_is_open,
               test_the_sysop_forces_a_session_that_runs_after_he_leaves,
               test_a_poll_entry_first_runs_one_interval_after_the_board_came_up])
