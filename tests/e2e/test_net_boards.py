"""Two boards that talk: directories A ("Alpha", 2:5020/1) and B ("Beta", 2:5020/2), each its own running
vellmor with its own vorozu (the one beside vellmor), each with a node record for the other (passwords
crossed) and the room Echoes shared as area TESTAREA. Sessions are started as a sysop starts them: his
forced request on the sysop menu, run once he has logged off. Over the binkp listeners: mail entered on A
is read on B with its author, origin and date, the reply reaches A, Echoes carries 20 messages each way and
a second session duplicates none. Over the telnet line with the signal: B calls A's telnet port and its
mail arrives. Then binkd, standing in for B, brings A a netmail and an echomail made by crashwrite,
the echomail in a ZIP bundle made by zip. Each case goes on from the one before (VLMR_NET_TESTS runs
some of them). Arguments: vellmor, vlmrcnfg, brackle, quarrow, the kill-point library, ftndriver, vorozu."""
import os
import re
import subprocess
import sys
import tempfile
import time

import pexpect

import vorozutest as vt
from boardtest import PRELOAD_ENV, Board, ConsoleReader, change_settings, first_call_questions, free_port, keys, login, make_sysop, sign_up, to_prompt
from test_network import log_in

DRIVER = os.path.abspath(sys.argv[6])
vt.VOROZU = os.path.abspath(sys.argv[7])
ENV = PRELOAD_ENV

NODE = 419
NODE_IN_USE, NODE_LOCAL, NODE_CALL_EVERY_SESSION = 0x1, 0x8, 0x10
ALPHA, BETA = "2:5020/1", "2:5020/2"
PW_ALPHA_CALLS, PW_BETA_CALLS = "Sesame-A1", "Sesame-B2"  # what each presents when it calls the other
PACKET_PASSWORD = PW_BETA_CALLS[:8]  # a packet holds 8 characters of the node's password
HEADER = re.compile(r"(\d+-\w{3}-\d+ \d+:\d\d) from ([^\r\n]+?)\r\n")
EACH_WAY = 20


def padded(text, width):
    raw = text.encode("latin-1")
    return raw + bytes(width - len(raw))


class NetPair:
    """One board of the pair: its directory, console, sysop and caller."""

    def __init__(self, name, own, peer_name, peer, ours, theirs):
        self.name, self.own, self.peer_name, self.peer = name, own, peer_name, peer
        self.board = Board()
        self.binkp_port = free_port()
        with open(self.board.path("vlmrport.sys"), "a") as f:
            f.write("1 binkp 127.0.0.1:%d\n" % self.binkp_port)
        change_settings(self.board.dir, {"networkOn": "yes", "newUsersNetPriv": "yes", "nodeName": '"%s"' % name})
        # ftndriver's node "Hub" (HUB001) sharing the new room Echoes, and Bob Baker; the node becomes
        # the other board, with its name, our passwords and a call at every session.
        p = subprocess.run([DRIVER, "setup"], cwd=self.board.dir, env=ENV, capture_output=True, timeout=60)
        assert p.returncode == 0, p.stdout + p.stderr
        with open(self.board.path("vlmrnet.sys"), "r+b") as f:
            rec = bytearray(f.read(NODE))
            rec[20:40], rec[40:60], rec[60:80] = padded(peer_name, 20), padded(ours, 20), padded(theirs, 20)
            rec[86:88] = (NODE_IN_USE | NODE_LOCAL | NODE_CALL_EVERY_SESSION).to_bytes(2, "little")
            f.seek(0)
            f.write(rec)
        os.unlink(self.board.path("vlmrtabl.sys"))  # made again from the node file
        self.sysop_password = make_sysop(self.board, "Ann " + name)
        self.sysop_first = True

    def reach_by(self, how, port):
        with open(self.board.path("vorozu.cfg"), "w") as f:
            f.write("address = %s\nidleLimit = 10\nnode HUB001 %s %s 127.0.0.1:%d\narea TESTAREA Echoes\n"
                    % (self.own, self.peer, how, port))

    def start(self):
        change_settings(self.board.dir, {})  # vlmrcnfg: the table file and the check of vorozu.cfg
        self.con = self.board.start()
        self.board.wait_listening()
        # Each board's console is read all the time: the test watches one board at a time, and a board
        # whose console nobody reads waits on the full pty.
        self.console = ConsoleReader(self.con)

    def sessions_done(self):
        return sum(1 for code, _ in vt.NetBoard.call_log(self.board) if code == 24)

    def force_session(self):
        """The sysop asks for a session and logs off; it has run when the call log says so."""
        done = self.sessions_done()
        t = self.board.call(rows=0, cols=0)
        log_in(t, "Ann " + self.name, self.sysop_password, first=self.sysop_first)
        self.sysop_first = False
        keys(t, "\x0c")
        t.expect_exact("Sysop fn: ")
        keys(t, "f")
        t.expect_exact("Force Anytime Net enabled")
        t.expect_exact("Sysop fn: ")
        keys(t, "q")
        t.expect_exact("Lobby> ")
        keys(t, "tqy")
        t.expect(pexpect.EOF)
        t.close()
        wait_for(lambda: self.sessions_done() > done, 60, "%s's session" % self.name)

    def finish(self):
        self.board.finish()


def wait_for(predicate, seconds, what):
    end = time.time() + seconds
    while not predicate():
        if time.time() > end:
            raise AssertionError("%s: not within %d seconds" % (what, seconds))
        time.sleep(0.2)


CALLERS = []  # every caller's client, hung up after each test so that a failed one holds no board


def caller(pair, name, password, new=False):
    t = pair.board.call()
    CALLERS.append(t)
    if os.environ.get("VLMR_TRACE_DIR"):  # what each caller saw, to follow a failure
        t.logfile_read = open(os.path.join(os.environ["VLMR_TRACE_DIR"], "%s-%s-%d.log" % (
            pair.name, name.split()[0], len(CALLERS))), "w")
    if new:
        sign_up(t, name, password)
    else:
        login(t, name, password)
        if name == "Bob Baker" and not getattr(pair, "bob_seen", False):
            pair.bob_seen = True
            first_call_questions(t)
    to_prompt(t, "Lobby> ")
    return t


def enter(t, prompt, text, recipient=None):
    """A message entered at the room prompt `prompt` (to `recipient` in Mail): the editor's date."""
    keys(t, "e")
    if recipient is not None:
        t.expect_exact("recipient")
        keys(t, recipient + "\r")
    t.expect(r"(\d+-\w{3}-\d+ \d+:\d\d)")
    date = t.match.group(1)
    keys(t, text + "\r\r")
    t.expect_exact("Entry cmd: ")
    keys(t, "s")
    t.expect_exact(prompt)
    return date


def read_mail_to(t, header):
    """From the Mail prompt, the new mail read up to the message with `header`, its date."""
    keys(t, "n")
    while t.expect([r"(\d+-\w{3}-\d+ \d+:\d\d) " + re.escape(header), "Msg: ", "Mail> "]) != 0:
        assert not t.after.startswith("Mail"), "no mail %r in %r" % (header, t.before)
        keys(t, "n")
    return t.match.group(1)


def goto(t, room):
    keys(t, ".g")
    t.expect_exact("Goto ")
    keys(t, room.lower() + "\r")
    t.expect_exact(room + "> ")


def read_forward(t, prompt):
    """Every message of the room read forward: (header date, author line, text) each."""
    keys(t, "f")
    seen = ""
    while True:
        i = t.expect_exact(["Msg: ", prompt], timeout=30)
        seen += t.before
        if i == 1:
            break
        keys(t, "n")
    messages = []
    parts = HEADER.split(seen)
    for at in range(1, len(parts) - 2, 3):
        messages.append((parts[at], parts[at + 1], parts[at + 2]))
    return messages


def echo_texts(t):
    goto(t, "Echoes")
    texts = [m[2] for m in read_forward(t, "Echoes> ")]
    goto(t, "Lobby")
    return sorted(re.search(r"(Echo \w+ \d+)", x).group(1) for x in texts if re.search(r"Echo \w+ \d+", x))


def expected_echoes():
    return sorted(["Echo %s %d" % (who, i) for who in ("Alpha", "Beta") for i in range(1, EACH_WAY + 1)])


def within_a_minute(a, b):
    fmt = "%d-%b-%y %H:%M"
    return abs(time.mktime(time.strptime(a, fmt)) - time.mktime(time.strptime(b, fmt))) <= 60


def test_mail_and_a_shared_room_over_the_binkp_listeners(a, b):
    alice = caller(a, "Alice Able", "alicepw1", new=True)
    keys(alice, "m")
    alice.expect_exact("Mail> ")
    sent_at = enter(alice, "Mail> ", "Dear Bob, a word from Alpha.", "Bob Baker @ Beta")
    goto(alice, "Echoes")
    for i in range(1, EACH_WAY + 1):
        enter(alice, "Echoes> ", "Echo Alpha %d" % i)
    goto(alice, "Lobby")
    keys(alice, "tqy")
    alice.expect(pexpect.EOF)

    a.force_session()
    wait_for(lambda: b.sessions_done() >= 1, 30, "Beta's answer")

    bob = caller(b, "Bob Baker", "bobpass1")
    keys(bob, "m")
    bob.expect_exact("Mail> ")
    read_at = read_mail_to(bob, "from Alice Able @ Alpha to Bob Baker")
    assert within_a_minute(read_at, sent_at), (read_at, sent_at)
    bob.expect_exact("Dear Bob, a word from Alpha.")
    bob.expect_exact("Msg: ")
    keys(bob, "r")
    bob.expect(r"\d+-\w{3}-\d+ \d+:\d\d")
    keys(bob, "Hello Alice, Beta answers.\r\r")
    bob.expect_exact("Entry cmd: ")
    keys(bob, "s")
    bob.expect_exact("Msg: ")
    keys(bob, "s")
    bob.expect_exact("Mail> ")
    goto(bob, "Echoes")
    for i in range(1, EACH_WAY + 1):
        enter(bob, "Echoes> ", "Echo Beta %d" % i)
    goto(bob, "Lobby")
    keys(bob, "tqy")
    bob.expect(pexpect.EOF)

    b.force_session()
    wait_for(lambda: a.sessions_done() >= 2, 30, "Alpha's answer")

    alice = caller(a, "Alice Able", "alicepw1")
    keys(alice, "m")
    alice.expect_exact("Mail> ")
    read_mail_to(alice, "from Bob Baker @ Beta to Alice Able")
    alice.expect_exact("Hello Alice, Beta answers.")
    if alice.expect_exact(["Msg: ", "Mail> "]) == 0:
        keys(alice, "s")
        alice.expect_exact("Mail> ")
    goto(alice, "Lobby")
    assert echo_texts(alice) == expected_echoes(), echo_texts(alice)

    # A second session with nothing new: neither board stores a message twice.
    keys(alice, "tqy")
    alice.expect(pexpect.EOF)
    a.force_session()
    wait_for(lambda: b.sessions_done() >= 3, 30, "Beta's answer")
    for pair, name, pw in ((a, "Alice Able", "alicepw1"), (b, "Bob Baker", "bobpass1")):
        t = caller(pair, name, pw)
        got = echo_texts(t)
        assert got == expected_echoes(), (pair.name, got)
        keys(t, "tqy")
        t.expect(pexpect.EOF)


def test_mail_over_the_telnet_line_with_the_signal(a, b):
    b.reach_by("telnet", a.board.port)
    bob = caller(b, "Bob Baker", "bobpass1")
    keys(bob, "m")
    bob.expect_exact("Mail> ")
    enter(bob, "Mail> ", "Over the line, Alice.", "Alice Able @ Alpha")
    keys(bob, "tqy")
    bob.expect(pexpect.EOF)
    done, said = a.sessions_done(), len(a.console.said())
    b.force_session()
    wait_for(lambda: a.sessions_done() > done, 30, "Alpha's answer on its telnet line")
    a.console.wait_for("Carr lost", after=said)
    alice = caller(a, "Alice Able", "alicepw1")
    keys(alice, "m")
    alice.expect_exact("Mail> ")
    read_mail_to(alice, "from Bob Baker @ Beta to Alice Able")
    alice.expect_exact("Over the line, Alice.")
    alice.close()


def test_binkd_brings_a_netmail_and_an_echomail_made_by_crashwrite(a, b):
    """binkd, holding Beta's address and password, polls Alpha's binkp listener with a packet and a
    bundle."""
    scratch = tempfile.mkdtemp(prefix="vlmr-cw-")
    netmail = vt.crashwrite(os.path.join(scratch, "1"), "Hello Alice\nThis came by binkd.\n", "FROMADDR", BETA,
                            "TOADDR", ALPHA, "FROMNAME", "Carl Crash", "TONAME", "Alice Able", "SUBJECT",
                            "Netmail by binkd",
                            "PASSWORD", PACKET_PASSWORD)
    echo = vt.crashwrite(os.path.join(scratch, "2"), "Hello all\nAn echo by binkd.\n", "FROMADDR", BETA, "TOADDR",
                         ALPHA, "FROMNAME", "Carl Crash", "TONAME", "All", "SUBJECT", "Echo by binkd", "AREA",
                         "TESTAREA", "ORIGIN", "binkd origin", "PASSWORD", PACKET_PASSWORD)
    bk = vt.Binkd(BETA, ALPHA, "127.0.0.1:%d %s" % (a.binkp_port, PW_BETA_CALLS))
    try:
        vt.put_file(bk.obox, "0000aaa1.pkt", netmail)
        # the echomail as a hub packs it: a ZIP bundle made by Info-ZIP's zip
        vt.put_file(scratch, "0000aaa2.pkt", echo)
        subprocess.run(["zip", "-q", os.path.join(bk.obox, "0000aaa2.we0"), "0000aaa2.pkt"], cwd=scratch, check=True)
        done = a.sessions_done()
        assert bk.poll(ALPHA) == 0
        wait_for(lambda: a.sessions_done() > done, 30, "Alpha's answer to binkd")
        assert os.listdir(bk.obox) == [], (os.listdir(bk.obox), bk.log_text()[-2000:])
    finally:
        bk.finish()
    alice = caller(a, "Alice Able", "alicepw1")
    keys(alice, "m")
    alice.expect_exact("Mail> ")
    read_mail_to(alice, "from Carl Crash @ Beta to Alice Able")
    alice.expect_exact("Subject: Netmail by binkd")
    alice.expect_exact("This came by binkd.")
    if alice.expect_exact(["Msg: ", "Mail> "]) == 0:
        keys(alice, "s")
        alice.expect_exact("Mail> ")
    goto(alice, "Echoes")
    messages = read_forward(alice, "Echoes> ")
    last = messages[-1]
    assert last[1].startswith("Carl Crash"), last
    assert "Subject: Echo by binkd" in last[2] and "An echo by binkd." in last[2], last
    alice.close()


def main():
    a = NetPair("Alpha", ALPHA, "Beta", BETA, PW_ALPHA_CALLS, PW_BETA_CALLS)
    b = NetPair("Beta", BETA, "Alpha", ALPHA, PW_BETA_CALLS, PW_ALPHA_CALLS)
    a.reach_by("binkp", b.binkp_port)
    b.reach_by("binkp", a.binkp_port)
    failed = 0
    try:
        a.start()
        b.start()
        tests = [test_mail_and_a_shared_room_over_the_binkp_listeners, test_mail_over_the_telnet_line_with_the_signal,
                 test_binkd_brings_a_netmail_and_an_echomail_made_by_crashwrite]
        if os.environ.get("VLMR_NET_TESTS"):  # some of them, to follow a failure
            tests = [t for t in tests if t.__name__ in os.environ["VLMR_NET_TESTS"].split(",")]
        for test in tests:
            started = time.time()
            try:
                test(a, b)
                print("ok   %s (%.0f s)" % (test.__name__, time.time() - started))
            except Exception as e:  # report and go on with the next
                failed += 1
                print("FAIL", test.__name__, repr(e))
                for pair in (a, b):
                    print(pair.name, "console:", repr(pair.console.said())[-int(os.environ.get("VLMR_CONSOLE_TAIL", "1500")):])
                    print(pair.name, "call log:", vt.NetBoard.call_log(pair.board)[-8:])
            for t in CALLERS:
                t.close(force=True)
            CALLERS.clear()
        for pair in (a, b):
            assert pair.console.stop() == 3
    finally:
        a.finish()
        b.finish()
    sys.exit(1 if failed else 0)


main()
