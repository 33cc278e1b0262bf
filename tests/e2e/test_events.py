"""Timed events in the real board on a moved clock: libfaketime (preloaded) starts the board's clock
just before an event's minute and runs it ten times as fast. An exit event ends the board with exit
code 1 and a table file it starts again from (and the start in the event's own minute does not end it
again); an external event waits while a caller is on, then runs its program with the board's files
closed and its tables written, and the board answers the next caller; a preemptive event warns a
caller on the line once, then tells him and hangs up."""
import glob
import os
import subprocess
import time

import pexpect

from boardtest import QUARROW, VELLMOR, VLMRCNFG, run_tests, stop

SPEED = 10  # fake seconds per real second
LIBFAKETIME = (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + [None])[0]


def faked_env(start):
    """The environment of a board whose clock starts at `start` ("YYYY-MM-DD hh:mm:ss") and runs SPEED
    times as fast. A sanitized build's runtime wants to be the first library; libfaketime goes first
    here, so that check is turned off."""
    assert LIBFAKETIME, "libfaketime is not installed (scripts/install-deps)"
    env = dict(os.environ)
    env["LD_PRELOAD"] = " ".join(p for p in [LIBFAKETIME, env.get("LD_PRELOAD")] if p)
    env["FAKETIME"] = "@%s x%d" % (start, SPEED)
    env["ASAN_OPTIONS"] = ":".join(o for o in [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"] if o)
    return env


def start_at(board, start):
    board.proc = pexpect.spawn(VELLMOR, [], cwd=board.dir, env=faked_env(start), encoding="latin-1", timeout=30,
                               dimensions=(40, 120))
    board.wait_listening()
    board.started = time.time()
    return board.proc


def add_events(board, events):
    """Adds `event = ...` lines to the board's vlmrcnfg.sys and puts them into the board (which is down)."""
    with open(board.path("vlmrcnfg.sys"), "a", encoding="latin-1") as f:
        for e in events:
            f.write("event = %s\n" % e)
    out, code = pexpect.run(VLMRCNFG + " " + board.dir, withexitstatus=True, encoding="latin-1", timeout=60)
    assert code == 0, out


def call_log(board):
    return subprocess.run([QUARROW], cwd=board.dir, capture_output=True, text=True, timeout=30).stdout


def wait_for(predicate, seconds, what):
    end = time.time() + seconds
    while not predicate():
        assert time.time() < end, what
        time.sleep(0.1)


def test_an_exit_event_ends_the_board_with_code_1_and_a_table_file_it_starts_again_from(board):
    add_events(board, ['0x02, 0x7F, 23:59, 0, 0, 0, "", "", "the nightly restart"'])
    con = start_at(board, "2026-12-26 23:58:00")
    con.expect(pexpect.EOF, timeout=30)
    con.wait()
    assert con.exitstatus == 1, (con.exitstatus, con.before)
    assert os.path.exists(board.path("vlmrtabl.sys"))
    assert "time exit 26-Dec-26 23:59" in call_log(board), call_log(board)
    # Started again at once, as a service manager does, in the event's own minute: the board does not
    # end again, and answers a caller.
    con = start_at(board, "2026-12-26 23:59:05")
    t = board.call()
    t.close()
    assert con.isalive()
    assert stop(con) == 3
    log = call_log(board)
    assert log.count("time exit") == 1, log


def test_an_external_event_waits_for_the_caller_then_runs_and_the_board_answers_the_next(board):
    with open(board.path("note.sh"), "w") as f:
        f.write("if [ -e vlmrtabl.sys ]; then echo tables >> ran.txt; else echo no-tables >> ran.txt; fi\n")
    add_events(board, ['0x04, 0x7F, 23:59, 0, 0, 0, "/bin/sh", "note.sh", "the note"'])
    ran = board.path("ran.txt")
    con = start_at(board, "2026-12-26 23:57:00")
    t = board.call()  # on when the event falls due: it waits
    assert time.time() - board.started < 110 / SPEED, "the call came too late for the test"
    time.sleep(max(0, board.started + 135 / SPEED - time.time()))  # the board's clock is past 23:59:15
    assert not os.path.exists(ran), "the event ran while the caller was on"
    t.close()  # the caller hangs up
    wait_for(lambda: os.path.exists(ran), 30, "the event did not run after the caller left")
    time.sleep(0.5)
    with open(ran) as f:
        assert f.read() == "tables\n"
    t = board.call()  # the next caller is answered
    t.close()
    assert stop(con) == 3
    log = call_log(board)
    at = log.index("extrn exit")
    assert "brought up" in log[at:], log


def test_a_preemptive_event_warns_the_caller_once_then_tells_him_and_hangs_up(board):
    add_events(board, ['0x28, 0x7F, 23:59, 0, 0, 0, "", "", "The check"'])
    con = start_at(board, "2026-12-26 23:56:30")
    t = board.call()
    t.expect(r"the system will be busy in [1-5] minutes", timeout=30)
    t.expect_exact("The check is starting now, so you will be logged off.", timeout=60)
    assert "busy in" not in t.before, "warned twice: " + t.before
    t.expect(pexpect.EOF, timeout=30)
    assert "check exit 26-Dec-26 23:59" in call_log(board), call_log(board)
    t = board.call()  # the board is there for the next caller
    t.close()
    assert stop(con) == 3


if __name__ == "__main__":
    run_tests([
        test_an_exit_event_ends_the_board_with_code_1_and_a_table_file_it_starts_again_from,
        test_an_external_event_waits_for_the_caller_then_runs_and_the_board_answers_the_next,
        test_a_preemptive_event_warns_the_caller_once_then_tells_him_and_hangs_up,
    ])
