"""The network program vorozu: binkp sessions against Debian's binkd both ways (files byte-identical,
the refused passwords), against a second vorozu, and its failure table: a refused connection, a silent
peer, a peer killed mid-file (the next session resumes with M_GET), garbage and cut-short frames, names
that are paths. Every session ends with exit code 0; each runs on loopback ports of the test's own.
Arguments: vellmor, vlmrcnfg, vorozu."""
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback

import boardtest
import vorozutest as vt
from vorozutest import M_ADR, M_EOB, M_NUL, M_ERR, M_FILE, M_GET, M_GOT, M_OK, M_SKIP

vt.VOROZU = os.path.abspath(sys.argv[3])

OWN, PEER = "2:5020/1", "2:5020/2"
PEER_ID = "FN 502 0002"
PASSWORD = "Sesame-17"


def board(reach="", password=PASSWORD, options="", limits="idleLimit = 5\n"):
    return vt.NetBoard([(PEER_ID, "Peer", password, password)],
                       "# test\naddress = %s\n%snode \"%s\" %s %s %s\n" % (OWN, limits, PEER_ID, PEER, reach, options))


def payload(seed, size):
    return random.Random(seed).randbytes(size)


def assert_nothing_moved(b, bk, ours, theirs):
    """A refused session: our file still waits, binkd got nothing (not even as non-secure), nothing of
    binkd's was kept here."""
    assert os.listdir(b.outbound(PEER)) == [ours], os.listdir(b.outbound(PEER))
    assert os.listdir(bk.inbound) == [] and os.listdir(bk.insecure) == [], (os.listdir(bk.inbound), os.listdir(bk.insecure))
    assert b.inbound_files() == [] and b.partial_files() == [], (b.inbound_files(), b.partial_files())
    assert os.listdir(bk.obox) == [theirs]


def test_calls_binkd_server():
    bk = vt.Binkd(PEER, OWN, "- " + PASSWORD)
    b = None
    try:
        bk.serve()
        b = board("binkp 127.0.0.1:%d" % bk.port)
        ours, theirs = payload(1, 300000), payload(2, 123457)
        vt.put_file(b.outbound(PEER), "0000fff1.bin", ours)
        vt.put_file(bk.obox, "c0ffee.mo0", theirs)
        code, err = b.run("callout")
        assert code == 0, err
        assert vt.read_file(bk.inbound, "0000fff1.bin") == ours, bk.log_text()[-2000:]
        assert vt.read_file(b.inbound(), "c0ffee.mo0") == theirs, err
        # each side removed what it sent only on the other's M_GOT
        assert os.listdir(b.outbound(PEER)) == [] and os.listdir(bk.obox) == []
        assert b.call_log()[-2:] == [(23, PEER_ID), (24, "")], b.call_log()
        assert b.node_last_call_day(0) != 0
    finally:
        bk.finish()
        if b:
            b.finish()


def test_binkd_polls_vorozu():
    b = board()
    ans = vt.Answerer(b)
    bk = vt.Binkd(PEER, OWN, "127.0.0.1:%d %s" % (ans.port, PASSWORD))
    try:
        ours, theirs = payload(3, 65536 * 3 + 1), payload(4, 1)
        vt.put_file(b.outbound(PEER), "a.tic", ours)
        vt.put_file(bk.obox, "b.bin", theirs)
        assert bk.poll(OWN) == 0
        code, err = ans.wait_sessions(1)
        assert code == 0, err
        assert vt.read_file(bk.inbound, "a.tic") == ours, bk.log_text()[-2000:]
        assert vt.read_file(b.inbound(), "b.bin") == theirs, err
        assert os.listdir(b.outbound(PEER)) == [] and os.listdir(bk.obox) == []
        assert (22, PEER_ID) in b.call_log() and b.call_log()[-1] == (24, ""), b.call_log()
    finally:
        ans.close()
        bk.finish()
        b.finish()


def test_refused_passwords():
    # (what binkd presents when it calls, binkd's options, vorozu's node options, the password in
    # vorozu's node record, what vorozu logs)
    cases = [
        ("Wrong-one", [], "", PASSWORD, "Incorrect password"),
        ("-", [], "", PASSWORD, "Incorrect password"),  # no password
        (PASSWORD, ["-m"], "", PASSWORD, "CRAM-MD5 required"),  # the right one, in plain text
        ("-", [], "", "", "has no password"),  # neither side has one: not secure, so refused
    ]
    for presented, extra, options, ours, said in cases:
        b = board(options=options, password=ours)
        ans = vt.Answerer(b)
        bk = vt.Binkd(PEER, OWN, "127.0.0.1:%d %s" % (ans.port, presented))
        try:
            vt.put_file(b.outbound(PEER), "mine.bin", b"ours")
            vt.put_file(bk.obox, "theirs.bin", b"theirs")
            bk.poll(OWN, extra)
            code, err = ans.wait_sessions(1)
            assert code == 0 and said in err, (presented, extra, err)
            assert_nothing_moved(b, bk, "mine.bin", "theirs.bin")
            assert b.node_last_call_day(0) == 0
        finally:
            ans.close()
            bk.finish()
            b.finish()
    # The node allowed plain text: the same plain password is taken.
    b = board(options="plain")
    ans = vt.Answerer(b)
    bk = vt.Binkd(PEER, OWN, "127.0.0.1:%d %s" % (ans.port, PASSWORD))
    try:
        vt.put_file(bk.obox, "theirs.bin", b"theirs")
        bk.poll(OWN, ["-m"])
        code, err = ans.wait_sessions(1)
        assert code == 0 and "secure session" in err, err
        assert vt.read_file(b.inbound(), "theirs.bin") == b"theirs"
    finally:
        ans.close()
        bk.finish()
        b.finish()
    # vorozu calling with the wrong password: binkd refuses it, and nothing moves either way.
    bk = vt.Binkd(PEER, OWN, "- " + PASSWORD)
    b = None
    try:
        bk.serve()
        b = board("binkp 127.0.0.1:%d" % bk.port, password="Not-the-one")
        vt.put_file(b.outbound(PEER), "mine.bin", b"ours")
        vt.put_file(bk.obox, "theirs.bin", b"theirs")
        code, err = b.run("callout")
        assert code == 0 and "failed" in err, err
        assert_nothing_moved(b, bk, "mine.bin", "theirs.bin")
    finally:
        bk.finish()
        if b:
            b.finish()


def test_two_vorozu():
    a = None
    b = board()
    ans = vt.Answerer(b)
    try:
        a = vt.NetBoard([("FN 502 0001", "Other", PASSWORD, PASSWORD)],
                        "address = %s\nnode \"FN 502 0001\" %s binkp 127.0.0.1:%d\n" % (PEER, OWN, ans.port))
        files_a = {"empty.bin": b"", "one.bin": payload(5, 40000), "two.zip": payload(6, 250001)}
        files_b = {"x.bin": payload(7, 32767), "y.bin": payload(8, 32768)}
        for n, d in files_a.items():
            vt.put_file(a.outbound(OWN), n, d)
        for n, d in files_b.items():
            vt.put_file(b.outbound(PEER), n, d)
        code, err = a.run("callout_local")
        assert code == 0 and "done" in err, err
        code, errb = ans.wait_sessions(1)
        assert code == 0 and "done" in errb, errb
        assert {n: vt.read_file(b.inbound(), n) for n in b.inbound_files()} == files_a
        assert {n: vt.read_file(a.inbound(), n) for n in a.inbound_files()} == files_b
        assert os.listdir(a.outbound(OWN)) == [] and os.listdir(b.outbound(PEER)) == []
    finally:
        ans.close()
        b.finish()
        if a:
            a.finish()


def test_connection_refused():
    port = boardtest.free_port()  # nothing listens there
    b = board("binkp 127.0.0.1:%d" % port)
    try:
        vt.put_file(b.outbound(PEER), "mine.bin", b"ours")
        code, err = b.run("callout", timeout=30)
        assert code == 0 and "no connection" in err, err
        assert os.listdir(b.outbound(PEER)) == ["mine.bin"]
        assert (23, "refused " + PEER_ID[:11]) in b.call_log() and b.call_log()[-1] == (24, ""), b.call_log()
    finally:
        b.finish()


def test_silent_peer():
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(1)
    b = board("binkp 127.0.0.1:%d" % silent.getsockname()[1])
    try:
        start = time.time()
        code, err = b.run("callout", timeout=60)
        assert code == 0 and "nothing from the peer for 5 seconds" in err, err
        assert time.time() - start < 30
    finally:
        silent.close()
        b.finish()


class SlowProxy:
    """Passes a connection on to `port`, at most about `rate` bytes a second towards it; cut() ends it
    at once, with whatever it still holds thrown away (as a line that drops does)."""

    def __init__(self, port, rate):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.target, self.rate = port, rate
        self.cut_now = False
        threading.Thread(target=self._serve, daemon=True).start()

    def _pump(self, src, dst, slow):
        try:
            while True:
                data = src.recv(4096 if slow else 65536)
                if not data or self.cut_now:
                    break
                dst.sendall(data)
                if slow:
                    time.sleep(len(data) / self.rate)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _serve(self):
        conn, _ = self.sock.accept()
        out = socket.create_connection(("127.0.0.1", self.target))
        threading.Thread(target=self._pump, args=(conn, out, True), daemon=True).start()
        threading.Thread(target=self._pump, args=(out, conn, False), daemon=True).start()

    def cut(self):
        self.cut_now = True
        time.sleep(0.3)

    def close(self):
        self.sock.close()


def test_killed_mid_file_resumes():
    b = board(limits="idleLimit = 5\n")
    ans = vt.Answerer(b)
    proxy = SlowProxy(ans.port, 400000)
    a = None
    try:
        a = vt.NetBoard([("FN 502 0001", "Other", PASSWORD, PASSWORD)],
                        "address = %s\nnode \"FN 502 0001\" %s binkp 127.0.0.1:%d\n" % (PEER, OWN, proxy.port))
        big = payload(9, 3 * 1024 * 1024)
        vt.put_file(a.outbound(OWN), "big.zip", big)
        p = subprocess.Popen([vt.VOROZU, "callout"], cwd=a.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tmp = b.path("spool", "inbound", "tmp")
        end = time.time() + 30
        while time.time() < end:
            parts = b.partial_files()
            if parts and os.path.getsize(os.path.join(tmp, parts[0])) > 300000:
                break
            time.sleep(0.02)
        proxy.cut()
        p.kill()
        p.wait()
        assert b.partial_files(), "no part of the file arrived"
        code, err = ans.wait_sessions(1)
        assert code == 0 and "hung up" in err, err
        # nothing cleared: the sender keeps its file, the receiver its part
        assert os.listdir(a.outbound(OWN)) == ["big.zip"]
        assert b.inbound_files() == [] and len(b.partial_files()) == 1, (b.inbound_files(), b.partial_files())
        have = os.path.getsize(os.path.join(tmp, b.partial_files()[0]))
        assert 0 < have < len(big)
        a.write_cfg("address = %s\nnode \"FN 502 0001\" %s binkp 127.0.0.1:%d\n" % (PEER, OWN, ans.port))
        code, err = a.run("callout")
        assert code == 0 and "done" in err, err
        code, err = ans.wait_sessions(2)
        assert code == 0 and "M_GET" in err, err
        assert "received (0 and %d bytes)" % (len(big) - have) in err, (have, err)
        assert vt.read_file(b.inbound(), "big.zip") == big
        assert b.partial_files() == [] and os.listdir(a.outbound(OWN)) == []
    finally:
        proxy.close()
        ans.close()
        b.finish()
        if a:
            a.finish()


def test_binkd_resumes_a_file_vorozu_was_killed_sending():
    bk = vt.Binkd(PEER, OWN, "- " + PASSWORD)
    b = proxy = None
    try:
        bk.serve()
        proxy = SlowProxy(bk.port, 400000)
        b = board("binkp 127.0.0.1:%d" % proxy.port)
        big = payload(12, 3 * 1024 * 1024)
        vt.put_file(b.outbound(PEER), "big.zip", big)
        p = subprocess.Popen([vt.VOROZU, "callout"], cwd=b.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tmp = os.path.join(bk.dir, "tmp")
        end = time.time() + 30
        while time.time() < end:
            if sum(os.path.getsize(os.path.join(tmp, n)) for n in os.listdir(tmp)) > 300000:
                break
            time.sleep(0.02)
        proxy.cut()
        p.kill()
        p.wait()
        assert os.listdir(b.outbound(PEER)) == ["big.zip"] and os.listdir(bk.inbound) == []
        bk.sessions_ended()  # binkd has noticed the line went, and kept the part it got
        b.write_cfg("address = %s\nidleLimit = 5\nnode \"%s\" %s binkp 127.0.0.1:%d\n" % (OWN, PEER_ID, PEER, bk.port))
        code, err = b.run("callout")
        assert code == 0 and "done" in err, err
        assert vt.read_file(bk.inbound, "big.zip") == big
        assert os.listdir(b.outbound(PEER)) == []
        # binkd asked for the rest and took the file from there. (What vorozu sends before binkd's
        # M_GET comes back is dropped by binkd, as binkp 1.0 has it: how much that is depends on the
        # load, so the bytes vorozu counts say nothing here.)
        offsets = re.findall(r"receiving big\.zip \(%d byte\(s\), off (\d+)\)" % len(big), bk.log_text())
        assert offsets and 0 < int(offsets[-1]) < len(big), err + bk.log_text()[-3000:]
    finally:
        if proxy:
            proxy.close()
        bk.finish()
        if b:
            b.finish()


def test_garbage_and_cut_frames():
    # (what the peer sends, what vorozu logs); each before any password
    cases = [
        (b"\x80\x05\x63abcd", "unknown command 99"),
        (b"\x00\x04abcd", "data before the password"),
        (b"\x80\x00", "a command frame without a command"),
        (b"\xff\xff\x01" + b"2:5020/2 " * 10, "nothing from the peer for 5 seconds"),  # 32767 promised, 93 sent
        (b"GET / HTTP/1.0\r\n\r\n", "nothing from the peer for 5 seconds"),  # a data frame of 18245 bytes
        (random.Random(10).randbytes(5000), "session with ? failed"),
        # the peer's own error text reaches the log with its control characters shown, not sent
        (b"\x80\x0d\x07\x1b[2Jhi\x07there", "the peer: \\x1b[2Jhi\\x07there"),
    ]
    b = board()
    ans = vt.Answerer(b)
    try:
        for n, (data, said) in enumerate(cases, 1):
            peer = vt.Peer(ans.port)
            start = time.time()
            peer.send_raw(data)
            code, err = ans.wait_sessions(n, timeout=30)
            peer.close()
            assert code == 0 and said in err, (data[:20], err)
            assert time.time() - start < 20
        assert b.inbound_files() == [] and b.partial_files() == []
    finally:
        ans.close()
        b.finish()


def test_a_peer_that_never_proves_a_password_is_let_go():
    """A connection that keeps the line busy with M_NUL frames, one a second, and never gets to its
    password: the idle limit never runs out, the handshake limit ends it."""
    b = board(limits="idleLimit = 5\nhandshakeLimit = 6\n")
    ans = vt.Answerer(b)
    stop = threading.Event()
    try:
        peer = vt.Peer(ans.port)

        def trickle():
            while not stop.wait(1):
                try:
                    peer.send(M_NUL, b"SYS still here")
                except OSError:
                    return
        threading.Thread(target=trickle, daemon=True).start()
        start = time.time()
        code, err = ans.wait_sessions(1, timeout=40)
        took = time.time() - start
        assert code == 0 and "no password proved within 6 seconds" in err, err
        assert 5 < took < 20, took
        assert b.inbound_files() == [] and b.partial_files() == []
    finally:
        stop.set()
        ans.close()
        b.finish()


def test_names_that_are_paths():
    b = board()
    ans = vt.Answerer(b)
    outside = [b.path("x"), b.path("spool", "x"), os.path.join(os.path.dirname(b.dir), "x")]
    before = [os.path.exists(p) and os.path.getmtime(p) for p in outside]
    try:
        peer = vt.Peer(ans.port)
        assert peer.login(PEER, PASSWORD)[0] == M_OK
        peer.send(M_FILE, b"../../x 5 1700000000 0")
        peer.send_data(b"hello")
        assert peer.commands_until({M_GOT, M_ERR})[-1] == (M_GOT, b"../../x 5 1700000000")
        peer.send(M_FILE, b"\\x01evil 3 1700000000 0")  # a control character in the name
        peer.send_data(b"bad")
        assert peer.commands_until({M_SKIP, M_ERR})[-1] == (M_SKIP, b"\\x01evil 3 1700000000")
        peer.send(M_FILE, b".. 3 1700000000 0")
        peer.send_data(b"bad")
        assert peer.commands_until({M_SKIP, M_ERR})[-1][0] == M_SKIP
        peer.send(M_FILE, b"long 3 1700000000 0")
        peer.send_data(b"more than three")
        assert peer.commands_until({M_GOT, M_ERR})[-1][0] == M_ERR
        peer.close()
        code, err = ans.wait_sessions(1)
        assert code == 0 and "more data for long than its 3 bytes" in err, err
        # the path became its plain name in the inbound, and nothing reached outside it
        assert b.inbound_files() == ["x"] and vt.read_file(b.inbound(), "x") == b"hello"
        assert [os.path.exists(p) and os.path.getmtime(p) for p in outside] == before
    finally:
        ans.close()
        b.finish()


class TelnetLine:
    """A board's telnet line reduced to what vorozu meets on it, for vorozu's own cases: telnet
    negotiation, the modem's CONNECT text and a banner, then, on BEL CR "E", `vorozu 0` in `board` on
    the line with telnet's escaping undone towards it and done towards the caller (IAC doubled). The
    real board's line carries a session in test_net_boards.py."""

    def __init__(self, board):
        self.board = board
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.result = None
        threading.Thread(target=self._serve, daemon=True).start()

    @staticmethod
    def _decode(state, data):
        out = bytearray()
        for c in data:
            if state["skip"]:
                state["skip"] -= 1
            elif state["sb"]:
                state["sb"] = not (state["iac"] and c == 240)
                state["iac"] = c == 255 and not state["iac"]
            elif state["iac"]:
                state["iac"] = False
                if c == 255:
                    out.append(255)
                elif 251 <= c <= 254:
                    state["skip"] = 1
                elif c == 250:
                    state["sb"] = True
            elif c == 255:
                state["iac"] = True
            else:
                out.append(c)
        return bytes(out)

    def _serve(self):
        conn, _ = self.sock.accept()
        conn.sendall(bytes([255, 251, 1, 255, 251, 3, 255, 253, 0]) + b"\r\nCONNECT 38400\r\n")
        conn.sendall(b"Welcome to the board\r\n\xff\xff\x80\x10 not a frame\r\nLobby> ")
        state = {"skip": 0, "sb": False, "iac": False}
        seen = b""
        while not seen.endswith(b"\x07\rE"):
            data = conn.recv(4096)
            if not data:
                return
            seen = (seen + self._decode(state, data))[-3:]
        ours, theirs = socket.socketpair()
        p = subprocess.Popen([vt.VOROZU, "0"], cwd=self.board.dir, stdin=theirs, stdout=theirs, stderr=subprocess.PIPE)
        theirs.close()

        def to_caller():
            while True:
                data = ours.recv(65536)
                if not data:
                    break
                conn.sendall(data.replace(b"\xff", b"\xff\xff"))
            conn.shutdown(socket.SHUT_WR)

        t = threading.Thread(target=to_caller, daemon=True)
        t.start()
        while True:
            data = conn.recv(65536)
            if not data:
                break
            ours.sendall(self._decode(state, data))
        ours.shutdown(socket.SHUT_WR)
        err = p.stderr.read().decode("latin-1")
        self.result = (p.wait(), err)
        t.join(5)
        conn.close()


def test_over_a_telnet_line():
    b = board()
    line = TelnetLine(b)
    a = None
    try:
        a = vt.NetBoard([("FN 502 0001", "Other", PASSWORD, PASSWORD)],
                        "address = %s\nnode \"FN 502 0001\" %s telnet 127.0.0.1:%d\n" % (PEER, OWN, line.port))
        # IAC is 0xFF: files full of it, and frames whose length bytes are 0xFF
        ones, mixed = b"\xff" * 70000, payload(11, 32767 * 2) + b"\xff\xfe\xfd\xfc\xfb\xfa\xf0" * 999
        vt.put_file(a.outbound(OWN), "ff.bin", ones)
        vt.put_file(b.outbound(PEER), "mixed.bin", mixed)
        code, err = a.run("callout")
        assert code == 0 and "telnet line" in err and "done" in err, err
        end = time.time() + 20
        while line.result is None and time.time() < end:
            time.sleep(0.05)
        assert line.result and line.result[0] == 0 and "done" in line.result[1], line.result
        assert vt.read_file(b.inbound(), "ff.bin") == ones
        assert vt.read_file(a.inbound(), "mixed.bin") == mixed
    finally:
        line.sock.close()
        b.finish()
        if a:
            a.finish()


class CountingListener:
    """Counts the connections made to it, each closed at once."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.count = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.count += 1
            conn.close()


def test_callout_calls_the_nodes_the_word_asks_for():
    b = board()
    ans = vt.Answerer(b)
    other = CountingListener()
    a = None
    try:
        every = vt.NODE_IN_USE | vt.NODE_LOCAL | vt.NODE_CALL_EVERY_SESSION
        nodes = [("FN 502 0001", "Needs", PASSWORD, PASSWORD, every),
                 ("FN 502 0003", "Nothing waits", PASSWORD, PASSWORD, vt.NODE_IN_USE | vt.NODE_LOCAL),
                 ("FN 502 0004", "They call", PASSWORD, PASSWORD, every | vt.NODE_NEVER_CALL),
                 ("FN 502 0005", "Long distance", PASSWORD, PASSWORD, vt.NODE_IN_USE | vt.NODE_CALL_EVERY_SESSION),
                 ("FN 502 0006", "No reach", PASSWORD, PASSWORD, every)]
        a = vt.NetBoard(nodes, "address = %s\nidleLimit = 5\n"
                        "node \"FN 502 0001\" %s binkp 127.0.0.1:%d\n"
                        "node FN5020003 2:5020/3 binkp 127.0.0.1:%d\n"
                        "node FN5020004 2:5020/4 binkp 127.0.0.1:%d\n"
                        "node FN5020005 2:5020/5 binkp 127.0.0.1:%d\n"
                        "node FN5020006 2:5020/6\n" % (PEER, OWN, ans.port, other.port, other.port, other.port))
        code, err = a.run("callout_local")
        assert code == 0, err
        assert ans.wait_sessions(1)[0] == 0
        assert other.count == 0, err  # nothing waits for 3, 4 calls us, 5 is long distance
        assert "node FN 502 0006 needs a call, but vorozu.cfg gives no way to reach it" in err, err
        code, err = a.run("callout_ld")
        assert code == 0 and other.count == 1, (other.count, err)  # 5 only
        assert a.node_last_call_day(0) != 0 and a.node_last_call_day(1) == 0
    finally:
        ans.close()
        other.sock.close()
        b.finish()
        if a:
            a.finish()


def test_a_broken_installation_is_the_only_failure():
    empty = tempfile.mkdtemp(prefix="vlmr-vorozu-empty-")
    try:
        p = subprocess.run([vt.VOROZU, "callout"], cwd=empty, capture_output=True, timeout=30)
        assert p.returncode != 0 and b"vlmrtabl.sys" in p.stderr, p.stderr
        assert os.listdir(empty) == []
    finally:
        shutil.rmtree(empty, ignore_errors=True)
    b = board()
    try:
        for cfg, said in (("# no address yet\n", "vorozu.cfg: no address line"),
                          ("address = 2:5020/1\nnode X 2:5020\n", "vorozu.cfg line 2:")):
            b.write_cfg(cfg)
            before = boardtest.snapshot(b.dir)
            code, err = b.run("0")
            assert code != 0 and said in err, err
            assert boardtest.snapshot(b.dir) == before
        code, err = b.run("callout_everything")
        assert code != 0 and "no session word" in err, err
        boardtest.change_settings(b.dir, {"networkOn": "no"})
        code, err = b.run("callout")
        assert code == 0 and "the network is off" in err, err
    finally:
        b.finish()


def run():
    failed = 0
    only = os.environ.get("VLMR_ONLY")
    for t in (test_calls_binkd_server, test_binkd_polls_vorozu, test_refused_passwords, test_two_vorozu,
              test_connection_refused, test_silent_peer, test_killed_mid_file_resumes,
              test_binkd_resumes_a_file_vorozu_was_killed_sending, test_garbage_and_cut_frames,
              test_a_peer_that_never_proves_a_password_is_let_go,
              test_names_that_are_paths, test_over_a_telnet_line,
              test_callout_calls_the_nodes_the_word_asks_for, test_a_broken_installation_is_the_only_failure):
        if only and only not in t.__name__:
            continue
        try:
            t()
            print("ok  ", t.__name__)
        except Exception as e:
            failed += 1
            print("FAIL", t.__name__, repr(e))
            traceback.print_exc()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    run()
