"""Two callers talk through the board over telnet with the system client, one after the other: Alice
posts in a room with the editor; Bob signs up, Goto takes him there, he reads her message as new with
its header line and answers in the room; Alice mails Bob, Bob is told of the mail at login, reads it in
Mail>, replies, and Alice reads the reply. A mail to a group reaches its members; a forwarded mail says
where it came from."""
import os
import struct

import pexpect

from boardtest import VLMRCNFG, keys, log_in, run_tests, sign_up, to_prompt, type_message

ROOM_RECORD = 1688
ROOM_INUSE, ROOM_PUBLIC = 0x0001, 0x0004


def add_room(board, slot, name, room_id):
    """A public room written into the room file of a board that is down; the configuration tool then
    rebuilds the table file from the data files, as after a crash."""
    rec = bytearray(ROOM_RECORD)
    struct.pack_into("<H", rec, 0, room_id)
    rec[2:2 + len(name)] = name.encode("latin-1")
    struct.pack_into("<H", rec, 42, ROOM_INUSE | ROOM_PUBLIC)
    struct.pack_into("<HHH", rec, 138, 0xFFFF, 0xFFFF, 0xFFFF)
    struct.pack_into("<H", rec, 150, 64)
    with open(board.path("vlmrroom.sys"), "r+b") as f:
        f.seek(slot * ROOM_RECORD)
        f.write(rec)
    os.remove(board.path("vlmrtabl.sys"))
    out, status = pexpect.run(VLMRCNFG + " " + board.dir, withexitstatus=True, encoding="latin-1", timeout=60)
    assert status == 0, out


def log_out(t, name):
    keys(t, ".ts")
    t.expect_exact(name + " logoff")
    t.expect(r"\w> ")  # the call goes on in the same room


def test_two_callers_talk_through_a_room_and_by_mail(board):
    add_room(board, 3, "Chat", 100)
    with open(board.path("mgroup.sys"), "w") as f:
        f.write(">Team of two\nalice\nbob\n")
    board.start()
    board.wait_listening()

    # Alice signs up and posts in Chat.
    t = board.call()
    sign_up(t, "alice", "wonder1865")
    to_prompt(t, "Lobby> ")
    keys(t, ".g")
    t.expect_exact("Goto ")
    keys(t, "chat\r")
    t.expect("Chat> ")
    keys(t, "e")
    # An 8-bit letter is kept; the byte FFh (sent by telnet as IAC IAC) cannot be stored and is dropped.
    type_message(t, "Hello from Alice, who is new here. Caf\xe9\xff ok.")
    t.expect("Chat> ")
    log_out(t, "Alice")

    # Bob signs up; Goto takes him to Chat; the message is new, with its header line; he answers there.
    sign_up(t, "bob", "builder42")
    to_prompt(t, "Lobby> ")
    keys(t, "g")
    t.expect_exact("Chat> ")
    keys(t, "n")
    t.expect(r"\d+-\w{3}-\d+ \d+:\d\d from Alice")
    t.expect_exact("Hello from Alice, who is new here. Caf\xe9 ok.")
    to_prompt(t, "Chat> ")
    keys(t, "e")
    type_message(t, "Hello Alice, Bob here.")
    t.expect("Chat> ")
    log_out(t, "Bob")

    # Alice reads Bob's answer, then mails Bob, and the group.
    log_in(t, "alice", "wonder1865")
    keys(t, "g")
    t.expect_exact("Chat> ")
    keys(t, "n")
    t.expect_exact("from Bob")
    t.expect_exact("Hello Alice, Bob here.")
    to_prompt(t, "Chat> ")
    keys(t, "m")
    t.expect("Mail> ")
    keys(t, "e")
    t.expect_exact("recipient")
    keys(t, "bob\r")
    type_message(t, "A private word for Bob.")
    t.expect("Mail> ")
    keys(t, "e")
    t.expect_exact("recipient")
    keys(t, ">team\r")
    type_message(t, "To the whole team.")
    t.expect_exact("Bob")  # each member the mail reaches is named
    t.expect("Mail> ")
    log_out(t, "Alice")

    # Bob is told of new mail at login, reads it in Mail> and replies to the first; forwards the second.
    shown = log_in(t, "bob", "builder42")
    assert "* You have new private Mail in Mail> *" in shown, shown
    keys(t, "m")
    t.expect("Mail> ")
    keys(t, "n")
    t.expect(r"from Alice to Bob")
    t.expect_exact("A private word for Bob.")
    t.expect_exact("Msg: ")
    keys(t, "r")
    type_message(t, "Thank you, Alice.")
    t.expect_exact("Msg: ")
    keys(t, "n")
    t.expect_exact("To the whole team.")
    t.expect_exact("Msg: ")
    keys(t, "f")
    t.expect_exact("recipient")
    keys(t, "alice\r")
    type_message(t, "Passing it back.")
    t.expect_exact("Msg: ")
    keys(t, "s")
    t.expect("Mail> ")
    log_out(t, "Bob")

    # Alice reads the reply and the forwarded mail.
    shown = log_in(t, "alice", "wonder1865")
    assert "* You have new private Mail in Mail> *" in shown, shown
    keys(t, "m")
    t.expect("Mail> ")
    keys(t, "n")
    t.expect_exact("from Bob to Alice")
    t.expect_exact("Thank you, Alice.")
    t.expect_exact("Msg: ")
    keys(t, "n")
    t.expect_exact("Originally from Alice to >Team of two")
    t.expect_exact("Comment by Bob:")
    t.expect_exact("Passing it back.")
    t.expect_exact("Msg: ")
    keys(t, "n")
    t.expect("Mail> ")
    log_out(t, "Alice")
    t.close()


def test_a_message_uploaded_with_escape_sequences_reaches_its_readers_without_them(board):
    """An ASCII upload stores what the line editor would: a terminal reset and a title change sent in
    the text reach no reader's terminal."""
    board.start()
    board.wait_listening()
    t = board.call()
    sign_up(t, "carol", "letters99")
    to_prompt(t, "Lobby> ")
    keys(t, ".eam")                    # Enter, using Ascii, Message
    t.expect_exact("Ready for upload? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Yes\r\n")  # the board waits for the text: keys typed earlier would meet its output
    t.send("Plain \x1bc text \x1b]0;owned\x07 here\r\x1a")
    t.expect("Lobby> ")
    keys(t, "r")                       # read the room's messages, newest first
    t.expect_exact("Plain c text ]0;owned here")
    shown = t.before + t.after
    assert "\x1b" not in shown and "\x07" not in shown, repr(shown)
    to_prompt(t, "Lobby> ")
    t.close()


if __name__ == "__main__":
    run_tests([test_two_callers_talk_through_a_room_and_by_mail,
               test_a_message_uploaded_with_escape_sequences_reaches_its_readers_without_them])
