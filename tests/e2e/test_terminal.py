"""The caller's terminal over telnet: the system's telnet client tells the board its window size and
terminal type, which a new caller is then not asked, and a window resized during the call changes
the width at once; a client that tells nothing is asked as before, and Enter takes the usual answer.
The editor's own words say how a paragraph starts, and it starts one so; the room help says what the
Known room lists show. The sysop's own first login
is no news to the callers."""
import re
import socket

import pexpect
import pexpect.fdpexpect

from boardtest import VLMRCNFG, keys, run_tests

# The room prompt of a logged-in non-expert, with its hint: not a room named in a room list.
PROMPT = "G to go on to new messages.\r\nLobby> "


def sign_up(t, name, password, questions):
    """A new caller's dialogue up to the terminal questions; `questions` answers what comes after the
    linefeed question (prompt, keys), up to the quick tour."""
    keys(t, "l")
    t.expect_exact("name")
    keys(t, name + "\r")
    t.expect_exact("No record, enter as new user? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Password (blank to abort)")
    keys(t, password + "\r")
    # The confirmation's answer goes beside it, not on a line of its own.
    t.expect_exact("Re-enter new password to confirm (Ctrl-C to abort): ")
    keys(t, password + "\r")
    t.expect_exact("Ok? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Are you an expert Vellmor user? (Y/N): ")
    keys(t, "n")
    t.expect_exact("Do you see only ONE line above? (Y/N): ")
    keys(t, "y")
    for prompt, answer in questions:
        t.expect_exact(prompt)
        keys(t, answer)
    t.expect_exact("Would you like a quick tutorial of the BBS? (Y/N): ")
    asked = t.before
    keys(t, "n")
    while t.expect_exact(["Msg: ", PROMPT]) == 0:  # the Lobby's notices: on to the next
        keys(t, "\r")
    return asked


def settings(t):
    """The Configure menu's display of the caller's settings, left without saving."""
    keys(t, ".ec")
    t.expect_exact("Configure: ")
    keys(t, "d")
    t.expect_exact("Current setup:")
    t.expect_exact("Configure: ")
    shown = t.before
    keys(t, "q")
    t.expect_exact("Confirm save? (Y/N): ")
    keys(t, "n")
    t.expect_exact("Lobby> ")
    return shown


def test_the_telnet_client_tells_its_window_and_type(board):
    board.start()
    board.wait_listening()
    t = board.call(rows=40, cols=100, term="xterm")
    asked = sign_up(t, "Ann Smith", "garden77", [])
    assert "screen width" not in asked and "screen length" not in asked, asked
    shown = settings(t)
    assert re.search(r"Term: ANSI, Non-expert, Linefeeds, 0 nulls, screen width: 100,\s+height:\s+40\.", shown), shown

    t.setwinsize(30, 64)  # the caller makes his window smaller during the call
    shown = settings(t)
    assert re.search(r"screen width: 64,\s+height:\s+30\.", shown), shown
    lines = [line for line in shown.split("\r\n") if line]
    assert max(len(line) for line in lines) < 64, lines  # the settings themselves wrapped to the new width
    t.close()


def test_a_tty_type_is_no_ansi_terminal(board):
    board.start()
    board.wait_listening()
    t = board.call(rows=25, cols=90, term="vt52")
    sign_up(t, "Bob Brown", "garden77", [])
    shown = settings(t)
    assert re.search(r"Term: TTY, .*screen width: 90,\s+height:\s+25\.", shown, re.S), shown
    t.close()


def test_a_client_that_tells_nothing_is_asked_and_enter_takes_the_usual_answer(board):
    board.start()
    board.wait_listening()
    # A plain socket: the board's telnet requests go unanswered, as from a client without NAWS or TTYPE.
    s = socket.create_connection(("127.0.0.1", board.port), timeout=30)
    t = pexpect.fdpexpect.fdspawn(s, encoding="latin-1", timeout=20)
    t.expect_exact("Lobby> ")
    sign_up(t, "Cy Dean", "garden77",
            [("Enter screen width (usually 80) (Ctrl-C to abort): ", "\r"),   # Enter alone: 80
             ("Enter screen length (usually 24) (Ctrl-C to abort): ", "\r")])  # and 24
    shown = settings(t)
    assert re.search(r"Term: TTY, Non-expert, Linefeeds, 0 nulls, screen width: 80,\s+height:\s+24\.", shown), shown
    t.close()


def test_the_editor_says_how_a_paragraph_starts_and_it_does(board):
    board.start()
    board.wait_listening()
    t = board.call()
    sign_up(t, "Dee Fox", "garden77", [])
    keys(t, "e")
    t.expect_exact("Enter message (end with blank line)")
    said = re.sub(r"\s+", " ", t.before)
    assert "does not begin with a blank joins the line before it" in said, said
    assert "To start a new paragraph, press Enter and begin the new line with a blank" in said, said
    for line in ["first line\r", "joined on\r", " a new paragraph\r", "\r"]:
        keys(t, line)
    t.expect_exact("Entry cmd: ")
    keys(t, "s")
    t.expect_exact("Lobby> ")
    keys(t, "r")  # newest first: the message just saved
    t.expect_exact("Msg: ")
    assert re.search(r"first line joined on *\r\n a new paragraph", t.before), t.before
    t.close()


def test_the_room_help_says_what_the_known_room_lists_show(board):
    board.start()
    board.wait_listening()
    t = board.call(rows=60)  # the help fits one page
    sign_up(t, "Eve Gray", "garden77", [])  # she has read the Lobby: Mail and Aide hold nothing new
    keys(t, ".h")
    t.expect_exact("Help ")
    keys(t, "rooms\r")
    t.expect_exact("Rooms and floors")
    t.expect_exact("Lobby> ")
    said = re.sub(r"\s+", " ", t.before)
    assert "K Known rooms with new messages" in said, said
    assert ".K Known room list: every room you know, those with new messages first, then the rest" in said, said
    keys(t, "k")
    t.expect_exact(PROMPT)
    assert "Rooms with unread messages:" in t.before and "No unseen msgs in:" not in t.before, t.before
    keys(t, ".k")
    t.expect_exact(PROMPT)
    assert "No unseen msgs in:" in t.before and "Mail>" in t.before, t.before
    t.close()


def test_the_sysops_first_login_is_no_news_to_the_callers(board):
    tool = pexpect.spawn(VLMRCNFG, ["--sysop", "Sam Jones", board.dir], encoding="latin-1", timeout=60)
    tool.expect_exact("Password for Sam Jones")
    tool.sendline("engine1843")
    tool.expect_exact("once more")
    tool.sendline("engine1843")
    tool.expect(pexpect.EOF)
    tool.close()
    assert tool.exitstatus == 0, tool.before

    board.start()
    board.wait_listening()
    t = board.call()
    keys(t, "l")
    t.expect_exact("name")
    keys(t, "Sam Jones\r")
    t.expect_exact("password")
    keys(t, "engine1843\r")
    t.expect_exact("Are you an expert Vellmor user? (Y/N): ")
    keys(t, "n")
    t.expect_exact("Do you see only ONE line above? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Would you like a quick tutorial of the BBS? (Y/N): ")
    keys(t, "n")
    t.expect_exact("Press any key to continue")
    keys(t, " ")
    # The Lobby's new messages follow: no notice that greets him as a new user.
    t.expect_exact(PROMPT)
    assert "new user" not in t.before and "Msg: " not in t.before, t.before
    t.close()


run_tests([test_the_telnet_client_tells_its_window_and_type, test_a_tty_type_is_no_ansi_terminal,
           test_a_client_that_tells_nothing_is_asked_and_enter_takes_the_usual_answer,
           test_the_editor_says_how_a_paragraph_starts_and_it_does, test_the_room_help_says_what_the_known_room_lists_show,
           test_the_sysops_first_login_is_no_news_to_the_callers])
