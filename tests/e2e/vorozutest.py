"""Helpers of the network program's tests: a board directory with the network on and its nodes written
into the node file, vorozu.cfg, a listener that runs `vorozu 0` on each connection it accepts (as the
board's binkp line does), and a binkd of the test's own (its config, directories and port in a temp
directory, run as the current user)."""
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

import boardtest
from boardtest import free_port

VOROZU = None  # set by the test from its arguments

NODE_IN_USE, NODE_LOCAL, NODE_CALL_EVERY_SESSION, NODE_NEVER_CALL = 0x1, 0x8, 0x10, 0x40


def node_record(node_id, name, our_pw, their_pw, flags=NODE_IN_USE | NODE_LOCAL | NODE_CALL_EVERY_SESSION):
    """The 419 bytes of a node's record in vlmrnet.sys."""
    rec = bytearray(419)
    for at, text in ((0, node_id), (20, name), (40, our_pw), (60, their_pw)):
        b = text.encode()
        rec[at:at + len(b)] = b
    struct.pack_into("<HIHH", rec, 80, 0, 1, flags, 240)
    return bytes(rec)


class NetBoard:
    """A board directory made by vlmrcnfg with the network on and `nodes` (node_record arguments) in its
    node file; `cfg` is the text of its vorozu.cfg."""

    def __init__(self, nodes, cfg):
        self.dir = tempfile.mkdtemp(prefix="vlmr-vorozu-")
        out, code = boardtest.pexpect.run(boardtest.VLMRCNFG + " " + self.dir, withexitstatus=True,
                                          encoding="latin-1", timeout=60)
        assert code == 0, out
        with open(self.path("vlmrnet.sys"), "wb") as f:
            for n in nodes:
                f.write(node_record(*n))
        # the table file made again from the data files takes the node table from the node file
        os.unlink(self.path("vlmrtabl.sys"))
        boardtest.change_settings(self.dir, {"networkOn": "yes"})
        self.write_cfg(cfg)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write_cfg(self, text):
        with open(self.path("vorozu.cfg"), "w") as f:
            f.write(text)

    def outbound(self, address):
        z, rest = address.split(":")
        n, f = rest.split("/")
        p = "0"
        if "." in f:
            f, p = f.split(".")
        d = self.path("spool", "outbound", "%s.%s.%s.%s" % (z, n, f, p))
        os.makedirs(d, exist_ok=True)
        return d

    def inbound(self):
        return self.path("spool", "inbound")

    def inbound_files(self):
        d = self.inbound()
        return sorted(n for n in os.listdir(d) if os.path.isfile(os.path.join(d, n))) if os.path.isdir(d) else []

    def partial_files(self):
        d = self.path("spool", "inbound", "tmp")
        return sorted(os.listdir(d)) if os.path.isdir(d) else []

    def run(self, word, timeout=60, **kw):
        """vorozu WORD in the board directory: (exit code, its stderr)."""
        p = subprocess.run([VOROZU, word], cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=timeout, **kw)
        return p.returncode, p.stderr.decode("latin-1")

    def call_log(self):
        """The codes and texts of the call log's records, oldest first."""
        with open(self.path("calllog.sys"), "rb") as f:
            data = f.read()
        nxt = struct.unpack_from("<H", data, 0)[0]
        size = (len(data) - 6) // 28
        out = []
        for i in range(size):
            rec = data[6 + 28 * ((nxt + i) % size):][:28]
            if rec[0]:
                out.append((rec[0], rec[8:28].split(b"\0")[0].decode("latin-1")))
        return out

    def node_last_call_day(self, slot):
        with open(self.path("vlmrnet.sys"), "rb") as f:
            f.seek(slot * 419 + 80)
            return struct.unpack("<H", f.read(2))[0]

    def finish(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Answerer:
    """A loopback listener that runs `vorozu 0` in `board` with each accepted connection on its standard
    input and output, as the board's binkp line does. `results` collects (exit code, stderr)."""

    def __init__(self, board):
        self.board = board
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.results = []
        self.procs = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            p = subprocess.Popen([VOROZU, "0"], cwd=self.board.dir, stdin=conn, stdout=conn, stderr=subprocess.PIPE)
            conn.close()
            self.procs.append(p)
            err = p.stderr.read().decode("latin-1")
            self.results.append((p.wait(), err))

    def wait_sessions(self, n, timeout=60):
        end = time.time() + timeout
        while len(self.results) < n and time.time() < end:
            time.sleep(0.05)
        assert len(self.results) >= n, "only %d sessions answered" % len(self.results)
        return self.results[n - 1]

    def close(self):
        self.sock.close()


class Binkd:
    """A binkd of the test's own: `node_line` is its node line for the vorozu board (with HOST:PORT and
    password as the case needs), its outbound file box for that node is `obox`."""

    def __init__(self, address, node_address, node_line_rest, port=None):
        self.dir = tempfile.mkdtemp(prefix="vlmr-binkd-")
        self.port = port or free_port()
        for d in ("in", "insecure", "tmp", "outb", "obox"):
            os.makedirs(os.path.join(self.dir, d))
        self.obox = os.path.join(self.dir, "obox")
        self.inbound = os.path.join(self.dir, "in")
        self.insecure = os.path.join(self.dir, "insecure")
        self.cfg = os.path.join(self.dir, "binkd.cfg")
        self.log = os.path.join(self.dir, "binkd.log")
        with open(self.cfg, "w") as f:
            f.write("""sysname "binkd of the test"
sysop "Tester"
location "loopback"
nodeinfo TCP,BINKP
address %(address)s@fidonet
domain fidonet %(dir)s/outb %(zone)s
iport %(port)d
inbound %(dir)s/in
inbound-nonsecure %(dir)s/insecure
temp-inbound %(dir)s/tmp
pid-file %(dir)s/binkd.pid
log %(dir)s/binkd.log
loglevel 6
conlog 0
timeout 30
try 1
call-delay 1
rescan-delay 1
node %(node)s@fidonet %(rest)s i %(dir)s/obox -
""" % {"address": address, "dir": self.dir, "zone": address.split(":")[0], "port": self.port,
       "node": node_address, "rest": node_line_rest})
        self.proc = None

    def sessions_ended(self, timeout=30):
        """Waits until the server has no session process left (each session is a child of its own)."""
        end = time.time() + timeout
        children = "/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)
        while time.time() < end:
            with open(children) as f:
                if not f.read().split():
                    return
            time.sleep(0.05)
        raise AssertionError("a binkd session still runs after %d s" % timeout)

    def serve(self):
        self.proc = subprocess.Popen(["binkd", "-s", "-q", self.cfg], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        end = time.time() + 20
        while time.time() < end:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise AssertionError("binkd does not listen")

    def poll(self, node_address, extra=(), timeout=60):
        """binkd -p: calls the node once and ends."""
        return subprocess.run(["binkd", "-p", "-q"] + list(extra) + ["-P", node_address + "@fidonet", self.cfg],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout).returncode

    def log_text(self):
        try:
            with open(self.log, encoding="latin-1") as f:
                return f.read()
        except OSError:
            return ""

    def finish(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def put_file(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def read_file(directory, name):
    with open(os.path.join(directory, name), "rb") as f:
        return f.read()


class Peer:
    """The calling side of binkp spoken by hand, to send what no mailer sends: garbage, a frame cut
    short, a name that is a path. Frames as bytes; the CRAM-MD5 answer with Python's own hmac."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.buf = b""

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, command, text=b""):
        body = bytes([command]) + text
        self.sock.sendall(struct.pack(">H", 0x8000 | len(body)) + body)

    def send_data(self, data):
        self.sock.sendall(struct.pack(">H", len(data)) + data)

    def frame(self):
        """(is command, command or None, bytes); None when the line closed."""
        while True:
            if len(self.buf) >= 2:
                n = struct.unpack(">H", self.buf[:2])[0] & 0x7FFF
                if len(self.buf) >= 2 + n:
                    hdr, body, self.buf = self.buf[0], self.buf[2:2 + n], self.buf[2 + n:]
                    if hdr & 0x80:
                        return True, body[0], body[1:].rstrip(b"\0")
                    return False, None, body
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buf += chunk

    def commands_until(self, wanted):
        """The command frames up to and with the first of `wanted` (or the end of the line)."""
        seen = []
        while True:
            f = self.frame()
            if f is None:
                return seen
            if f[0]:
                seen.append((f[1], f[2]))
                if f[1] in wanted:
                    return seen

    def login(self, own, password):
        import hashlib
        import hmac
        frames = self.commands_until({1, 7})
        challenge = None
        for c, text in frames:
            m = re.match(rb"OPT .*CRAM-MD5-([0-9a-f]+)", text)
            if c == 0 and m:
                challenge = bytes.fromhex(m.group(1).decode())
        self.send(1, own.encode())
        digest = hmac.new(password.encode(), challenge, hashlib.md5).hexdigest()
        self.send(2, b"CRAM-MD5-" + digest.encode())
        return self.commands_until({4, 7})[-1]

    def close(self):
        self.sock.close()


M_NUL, M_ADR, M_PWD, M_FILE, M_OK, M_EOB, M_GOT, M_ERR, M_BSY, M_GET, M_SKIP = range(11)


def crashwrite(outdir, text, *args):
    """A packet made by CrashMail's crashwrite in the new directory `outdir`, its message `text`, the rest
    of its arguments (FROMNAME, TOADDR, AREA ...) as given: the packet's bytes."""
    os.makedirs(outdir)
    with open(os.path.join(outdir, "t.txt"), "w") as f:
        f.write(text)
    p = subprocess.run(["crashwrite", "DIR", outdir, "TEXT", os.path.join(outdir, "t.txt")] + list(args),
                       cwd="/", capture_output=True, timeout=60)
    assert p.returncode == 0, p.stdout + p.stderr
    [name] = [n for n in os.listdir(outdir) if n.endswith(".pkt")]
    return read_file(outdir, name)
