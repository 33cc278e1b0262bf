"""How a call ends, over telnet: a caller whose time is up reads why before the line closes; a SIGTERM
just as a caller hangs up still logs that call out (its count, read marks and a new user's settings
in the user log, its "out" record in the call log); a caller who logs out and stays on the line is
back in the Lobby, not in the room he was in."""
import signal
import struct
import subprocess
import time

import pexpect

from boardtest import (QUARROW, RawCaller, first_use, keys, login, make_sysop, raw_sign_up, record_of, run_tests,
                       settings_say, stop)


def test_the_caller_reads_that_his_time_is_up(board):
    settings_say(board, "defaultTimeLimit", "1")  # a call may last a minute
    con = board.start()
    board.wait_listening()
    t = board.call()
    time.sleep(61)
    keys(t, "?")  # the next prompt finds the minute used up
    t.expect_exact("Your time is up. Goodbye!")
    t.expect(pexpect.EOF)
    t.close()
    assert stop(con) == 3


def call_log(board):
    return subprocess.run([QUARROW], cwd=board.dir, capture_output=True, text=True, timeout=30).stdout


def test_a_sigterm_as_the_caller_hangs_up_logs_the_call_out(board):
    # The signal a moment after the hang-up, and at the same moment (the board stopped while both
    # happen, so that it finds both when it goes on): whichever the board learns of first, the call
    # is logged out before the board ends.
    for calls, delay in enumerate([None, 0.2, 0.01, 0, None], start=1):
        con = board.start()
        board.wait_listening()
        if calls == 1:
            c = raw_sign_up(board, "Ada Byron", "engine1843")  # what a new user set is kept only by the logout
        else:
            c = RawCaller(board, "127.0.0.1")
            c.expect("Lobby> ")
            c.type("l")
            c.expect("name")
            c.type("ada byron\r")
            c.expect("Enter password")
            c.type("engine1843\r")
            c.expect("Lobby> ")
        if delay is None:
            con.kill(signal.SIGSTOP)
            c.close()
            time.sleep(0.2)
            con.kill(signal.SIGTERM)
            con.kill(signal.SIGCONT)
        else:
            c.close()
            time.sleep(delay)
            con.kill(signal.SIGTERM)
        con.expect(pexpect.EOF, timeout=30)
        con.wait()
        assert con.exitstatus == 3, (delay, con.exitstatus)
        _, rec = record_of(board, "Ada Byron")
        assert struct.unpack_from("<H", rec, 44)[0] == calls, (delay, "callCount")
        assert struct.unpack_from("<H", rec, 46)[0] != 0, (delay, "lastCallDay")
        assert rec[55] == 72 and rec[54] == 30, (delay, "the new user's screen width and length")
        assert rec[760] == 0, (delay, "the Lobby read during the call")
        outs = call_log(board).count("Ada Byron out")
        assert outs == calls, (delay, outs, call_log(board))


def test_a_caller_who_logs_out_and_stays_is_back_in_the_lobby(board):
    password = make_sysop(board, "Ann Admin")
    con = board.start()
    board.wait_listening()
    t = board.call()
    login(t, "ann admin", password)
    first_use(t)
    keys(t, ".g")                     # the Aide room: for aides only
    t.expect_exact("Goto")
    keys(t, "aide\r")
    t.expect_exact("Aide> ")
    keys(t, ".ts")                    # Terminate Stay: logged out, the call goes on
    t.expect_exact("Ann Admin logoff")
    i = t.expect_exact(["Lobby> ", "Aide> "])
    assert i == 0, "a guest left in the Aide room"
    t.close()
    assert stop(con) == 3


run_tests([test_the_caller_reads_that_his_time_is_up, test_a_sigterm_as_the_caller_hangs_up_logs_the_call_out,
           test_a_caller_who_logs_out_and_stays_is_back_in_the_lobby])
