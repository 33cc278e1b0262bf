"""A caller on telnet: the banner and the room prompt, the command list, help, paging the sysop and
terminating."""
import re
import time

import pexpect

from boardtest import keys, run_tests, stop


def test_banner_and_list(board):
    board.start()
    board.wait_listening()
    t = board.call()
    assert "running Vellmor version 2.19(0)." in t.banner, t.banner
    assert "You are caller # 1." in t.banner, t.banner
    # The date and time with two digits of the year (today's, or yesterday's just after midnight).
    when = re.search(r"(\d+)-([A-Z][a-z][a-z])-(\d+) \d+:\d\d", t.banner)
    assert when, t.banner
    years = {time.strftime("%y", time.localtime(time.time() - s)) for s in (0, 600)}
    assert when.group(3) in years, t.banner
    keys(t, "?")
    for label in ["'.' Extended commands", "'C' Chat", "'H' Help", "'T' Terminate quit"]:
        t.expect_exact(label)
    t.expect("Lobby> ")
    t.close()


def test_help_shows_dohelp(board):
    board.start()
    board.wait_listening()
    t = board.call()
    keys(t, ".h")
    t.expect_exact("Help ")
    keys(t, "\r")
    # The first words of the shipped dohelp.hlp.
    with open(board.path("help/dohelp.hlp"), encoding="latin-1") as f:
        first = next(line for line in f if line.strip() and not line.startswith("~")).split()[:3]
    t.expect_exact(" ".join(first))
    t.expect("Lobby> ")
    t.close()


def test_chat_pages_the_sysop(board):
    con = board.start()
    board.wait_listening()
    t = board.call()
    keys(t, "c")
    t.expect_exact("Chat")
    # The bell rings on both sides while the page lasts.
    t.expect("\x07")
    con.expect("\x07")
    t.close()


def test_terminate_confirms_and_hangs_up(board):
    board.start()
    board.wait_listening()
    t = board.call()
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "n")
    t.expect("Lobby> ")
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Goodbye, and thanks for calling!")  # a caller who never logged in has no name to greet
    t.expect(pexpect.EOF)
    # The board takes the next caller.
    time.sleep(1)
    t2 = board.call()
    t2.close()


def test_keys_typed_ahead_are_kept(board):
    """A whole command line in one packet, as a fast typist or a paste sends it."""
    board.start()
    board.wait_listening()
    t = board.call()
    # (no output key among them: S, N or J typed during the help text would act on it)
    t.send(".h\r.rc")
    with open(board.path("help/dohelp.hlp"), encoding="latin-1") as f:
        first = next(line for line in f if line.strip() and not line.startswith("~")).split()[:3]
    t.expect_exact(" ".join(first))
    t.expect_exact("Read Call log")
    t.expect("Lobby> ")
    t.close()


run_tests([test_banner_and_list, test_keys_typed_ahead_are_kept, test_help_shows_dohelp, test_chat_pages_the_sysop,
           test_terminate_confirms_and_hangs_up])
