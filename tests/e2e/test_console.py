"""The sysop's console on a pty: it shows the caller's session, and its hot keys work."""
import pexpect

from boardtest import keys, run_tests


def test_console_shows_the_session_and_hot_keys_work(board):
    con = board.start()
    board.wait_listening()
    t = board.call()
    con.expect_exact("Welcome to")         # the caller's banner, snooped
    keys(t, "?")
    t.expect_exact("'C' Chat")
    con.expect_exact("'C' Chat")           # what the caller sees, the console sees
    con.expect_exact("Lobby> ")
    keys(con, "?")                         # who is on: nobody is logged in
    con.expect_exact("()")
    keys(con, "\x13")                      # control-S: snooping off
    con.expect_exact("Snoop disabled")
    keys(con, "\x13")
    con.expect_exact("Snoop enabled")
    keys(con, "\x0b")                      # control-K: hang the caller up
    t.expect(pexpect.EOF)


def test_local_session_at_the_console(board):
    con = board.start()
    board.wait_listening()
    keys(con, "\x0c")                      # control-L: a local session, the line made busy
    con.expect_exact("LOCAL mode\r\n")      # on a line of its own: the prompt follows below
    con.expect_exact("Lobby> ")
    keys(con, "?")
    con.expect_exact("'T' Terminate quit")
    con.expect_exact("Lobby> ")
    keys(con, "\x10")                      # control-P: back to modem mode
    con.expect_exact("MODEM mode\r\n")
    t = board.call()                       # and callers get through again
    t.close()
    keys(con, "\x0c")                      # a session left by the sysop menu's Modem mode
    con.expect_exact("LOCAL mode\r\n")
    con.expect_exact("Lobby> ")
    keys(con, "\x0c")
    con.expect_exact("Sysop fn: ")
    keys(con, "m")
    con.expect_exact("MODEM mode\r\nChat mode enabled")  # then the banner's lines, each on its own


run_tests([test_console_shows_the_session_and_hot_keys_work, test_local_session_at_the_console])
