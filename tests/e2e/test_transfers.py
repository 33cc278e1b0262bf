"""File transfers through the real board over real telnet, with lrzsz as the caller's side: the Lobby is
made a directory room (its record in the room file, then the table file rebuilt by vlmrcnfg), and a
caller who has not logged in downloads and uploads by Xmodem, Xmodem-1K, Ymodem and Zmodem a file holding
every byte value and random files of 1 MiB and 16 MiB, uploads a Zmodem batch, and takes 20 Zmodem
downloads in a row. Between the telnet socket and the lrzsz program sits a small relay that agrees to the
board's telnet options, strips the negotiation and escapes 0xFF both ways.

The parts run at the same time, each on a board of its own."""
import multiprocessing
import os
import random
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

import pexpect

from boardtest import QUARROW, TEST_SETTINGS, VLMRCNFG, Board, ConsoleReader, change_settings

ROOM_RECORD = 1688
ROOM_DIRECTORY, ROOM_UPLOAD, ROOM_DOWNLOAD, ROOM_VISIBLEDIR, ROOM_UNLOGGEDDL = 0x10, 0x20, 0x40, 0x100, 0x8000

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA = 0, 1, 3

# Every byte value, and the runs that the telnet escaping, CR handling and the protocols' own escapes
# (ZDLE, XON/XOFF, Ctrl-Z) trip over.
EVERY_BYTE = (bytes(range(256)) + bytes(range(255, -1, -1)) + b"\xff\xff\xff\xff\r\x00\r\n\n\r\x18\x18\x18\x18\x18"
              b"\x11\x13\x91\x93\x10\x90\x1a\x1a" + bytes(range(256)) * 3 + b"\xff")
MIB = random.Random(14).randbytes(1 << 20)
MIB16 = random.Random(16).randbytes(16 << 20)
FILES = [("every.bin", EVERY_BYTE), ("mib.bin", MIB), ("mib16.bin", MIB16)]
READY_WAIT = int(TEST_SETTINGS["transferReadyWait"]) / 10  # seconds from "Ready for ...? Yes" to the transfer


class Telnet:
    """The caller's end of the connection: telnet decoding with the board's options agreed to. With
    `receive_buffer`, the caller's socket holds at most about that much the caller has not read."""

    def __init__(self, port, receive_buffer=None):
        self.sock = socket.socket()
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(20)
        self.sock.connect(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.lock = threading.Lock()
        self.state = 0          # 0 data, 1 after IAC, 2 after a verb, 3 in SB, 4 IAC in SB
        self.verb = 0
        self.answered = set()
        self.text = b""         # decoded bytes not yet taken by expect

    def send(self, data):
        with self.lock:
            self.sock.sendall(data)

    def send_data(self, data):
        self.send(data.replace(b"\xff", b"\xff\xff"))

    def decode(self, raw):
        out = bytearray()
        i, n = 0, len(raw)
        while i < n:
            if self.state == 0:
                # the data up to the next IAC in one piece: a 16 MiB file byte by byte would take minutes
                j = raw.find(b"\xff", i)
                if j < 0:
                    out += raw[i:]
                    break
                out += raw[i:j]
                i, self.state = j + 1, 1
                continue
            c = raw[i]
            i += 1
            if self.state == 1:
                if c == IAC:
                    out.append(c)
                    self.state = 0
                elif c in (DO, DONT, WILL, WONT):
                    self.verb, self.state = c, 2
                elif c == SB:
                    self.state = 3
                else:
                    self.state = 0
            elif self.state == 2:
                self.state = 0
                self.answer(self.verb, c)
            elif self.state == 3:
                if c == IAC:
                    self.state = 4
            elif self.state == 4:
                self.state = 0 if c == SE else 3
        return bytes(out)

    def answer(self, verb, option):
        if verb == DO:
            reply = WILL if option in (BINARY, SGA) else WONT
        elif verb == WILL:
            reply = DO if option in (BINARY, ECHO, SGA) else DONT
        else:
            reply = WONT if verb == DONT else DONT
        if (reply, option) not in self.answered:  # answer each change once: no negotiation loop
            self.answered.add((reply, option))
            self.send(bytes([IAC, reply, option]))

    def receive(self, timeout):
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return None
        raw = self.sock.recv(65536)
        if not raw:
            raise EOFError("the board closed the connection; heard %r" % self.text[-300:])
        return self.decode(raw)

    def expect(self, what, timeout=20):
        what = what.encode("latin-1")
        deadline = time.monotonic() + timeout
        while what not in self.text:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %r; heard %r" % (what, self.text[-300:]))
            data = self.receive(left)
            if data:
                self.text += data
        self.text = self.text[self.text.index(what) + len(what):]

    def dialogue(self, steps):
        for prompt, keys in steps:
            self.expect(prompt)
            self.send_data(keys.encode("latin-1"))

    def run(self, args, cwd, timeout=60, stop_after=None):
        """Runs an lrzsz program with its standard input and output relayed to the board; its exit code.
        With `stop_after`, the program is killed once that many bytes have passed either way."""
        proc = subprocess.Popen(args, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, bufsize=0)
        relayed = [0]

        def count(n):
            relayed[0] += n
            if stop_after is not None and relayed[0] > stop_after:
                proc.kill()

        def to_board():
            while True:
                data = os.read(proc.stdout.fileno(), 65536)
                if not data:
                    return
                count(len(data))
                self.send_data(data)

        sender = threading.Thread(target=to_board)
        sender.start()
        pending, self.text = self.text, b""  # what came after the last prompt is the transfer's
        deadline = time.monotonic() + timeout
        try:
            while proc.poll() is None:
                if time.monotonic() > deadline:
                    proc.kill()
                    raise TimeoutError("%s did not finish in %d s" % (args[0], timeout))
                if pending:
                    count(len(pending))
                    try:
                        proc.stdin.write(pending)
                    except BrokenPipeError:
                        self.text += pending  # the program is done: the rest is the board's again
                    pending = b""
                pending = self.receive(0.05) or b""
            self.text += pending
        finally:
            proc.stdin.close()
            sender.join()
        return proc.wait()


def make_directory_lobby(board):
    """The Lobby becomes a directory room on board/files that callers without an account may use."""
    files = board.path("files")
    os.mkdir(files)
    with open(board.path("vlmrroom.sys"), "r+b") as f:
        record = bytearray(f.read(ROOM_RECORD))
        flags, = struct.unpack_from("<H", record, 42)
        flags |= ROOM_DIRECTORY | ROOM_UPLOAD | ROOM_DOWNLOAD | ROOM_VISIBLEDIR | ROOM_UNLOGGEDDL
        struct.pack_into("<H", record, 42, flags)
        record[44:108] = files.encode().ljust(64, b"\0")
        f.seek(0)
        f.write(record)
    os.unlink(board.path("vlmrtabl.sys"))  # rebuilt from the room file with the Lobby's new flags
    # Callers without an account may transfer, with no time limit: the 16 MiB files would take over an
    # hour at the modem speed the telnet line reports.
    change_settings(board.dir, {"unloggedMayTransfer": "yes", "defaultTimeLimit": "0"})
    return files


def call(board, receive_buffer=None):
    board.start()
    board.wait_listening()
    ConsoleReader(board.proc)
    t = Telnet(board.port, receive_buffer)
    t.expect("Lobby> ")
    return t


# The download commands: protocol, the Read menu's keys, the receiver, the file it writes (None: the name
# sent) and the block size whose last block Xmodem fills up with Ctrl-Z (0: the length is sent).
DOWNLOADS = [
    ("Xmodem", ".rxf", ["rx", "-c", "-y", "x.bin"], "x.bin", 128),
    ("Xmodem-1K", ".rxk", ["rx", "-c", "-y", "x.bin"], "x.bin", 1024),
    ("Ymodem", ".ryf", ["rb", "-y"], None, 0),
    ("Zmodem", ".rzf", ["rz", "-b", "-y"], None, 0),
]
# The upload commands: protocol, the Enter menu's keys, the board's last question, the sender of up.bin
# and the filler's block size as above.
UPLOADS = [
    ("Xmodem", ".exf", "Ready for Xmodem upload", ["sx", "up.bin"], 128),
    ("Xmodem-1K", ".exf", "Ready for Xmodem upload", ["sx", "-k", "up.bin"], 1024),
    ("Ymodem", ".eyf", "Ready for Ymodem upload", ["sb", "-k", "up.bin"], 0),
    ("Zmodem", ".ezf", "Ready for Zmodem upload", ["sz", "-b", "up.bin"], 0),
]
TRANSFER_TIMEOUT = 900  # 16 MiB in 128-byte blocks on a loaded two-core machine


def download(t, keys, name, receiver, caller_dir):
    """One download by the Read menu's keys; the seconds from the answer to "Ready" to the prompt after."""
    t.dialogue([("", keys), ("File ", name + "\r"), ("(Y/N)", "n"), ("transfer? (Y/N)", "y")])
    started = time.monotonic()
    code = t.run(receiver, caller_dir, TRANSFER_TIMEOUT)
    assert code == 0, "%s exit %d" % (receiver[0], code)
    t.expect("Lobby> ")
    return time.monotonic() - started


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_received(what, received, data, filler_block):
    """The bytes arrived as sent; Xmodem's last block may be filled up with Ctrl-Z, less than a block."""
    if filler_block:
        rest = received[len(data):]
        assert len(rest) < filler_block and rest.strip(b"\x1a") == b"", "%s: %d bytes after the data" % (
            what, len(rest))
        received = received[:len(data)]
    assert received == data, "%s: %d bytes, not the file's %d" % (what, len(received), len(data))


def downloads_by(protocol, keys, receiver, got, filler_block):
    def test(board, caller_dir, figures):
        files = make_directory_lobby(board)
        for name, data in FILES:
            with open(os.path.join(files, name), "wb") as f:
                f.write(data)
        t = call(board)
        for name, data in FILES:
            seconds = download(t, keys, name, receiver, caller_dir)
            figures.append("%s download of %s: %.1f s" % (protocol, name, seconds))
            check_received("%s download of %s" % (protocol, name), read(os.path.join(caller_dir, got or name)), data,
                           filler_block)
            os.unlink(os.path.join(caller_dir, got or name))
    test.__name__ = "test_download_by_%s_is_byte_identical" % protocol.replace("-", "_")
    return test


def uploads_by(protocol, keys, ready, sender, filler_block):
    def test(board, caller_dir, figures):
        files = make_directory_lobby(board)
        t = call(board)
        for name, data in FILES:
            with open(os.path.join(caller_dir, "up.bin"), "wb") as f:
                f.write(data)
            before = set(os.listdir(files))
            t.dialogue([("", keys), ("File ", "up.bin\r"), ("(Y/N)", "n"), ("room for file", "\r"),
                        ("short description", "a test upload\r"), (ready, "y")])
            started = time.monotonic()
            code = t.run(sender, caller_dir, TRANSFER_TIMEOUT)
            assert code == 0, "%s exit %d" % (sender[0], code)
            t.expect("Lobby> ")
            figures.append("%s upload of %s: %.1f s" % (protocol, name, time.monotonic() - started))
            held = [n for n in set(os.listdir(files)) - before if re.fullmatch(r"\d{8}\.\d{3}", n)]
            assert len(held) == 1, "%s: new files %r" % (protocol, set(os.listdir(files)) - before)
            check_received("%s upload of %s" % (protocol, name), read(os.path.join(files, held[0])), data,
                           filler_block)
            os.unlink(os.path.join(files, held[0]))
    test.__name__ = "test_upload_by_%s_is_held_byte_identical" % protocol.replace("-", "_")
    return test


def test_zmodem_batch_upload_lands_and_is_listed_for_the_aides(board, caller_dir, figures):
    files = make_directory_lobby(board)
    sent = {"first.bin": EVERY_BYTE, "second.bin": MIB}
    for name, data in sent.items():
        with open(os.path.join(caller_dir, name), "wb") as f:
            f.write(data)
    t = call(board)
    t.dialogue([("", ".ezb"), ("(Y/N)", "n"), ("Ready for Zmodem batch upload", "y")])
    code = t.run(["sz", "-b"] + sorted(sent), caller_dir, TRANSFER_TIMEOUT)
    assert code == 0, "sz exit %d" % code
    t.expect("Lobby> ")
    for name, data in sent.items():
        check_received("batch file %s" % name, read(os.path.join(files, name)), data, 0)
    assert not os.path.exists(os.path.join(files, "zupfiles.id")), "the batch list is left behind"
    lines = read(os.path.join(files, "upl_move.dat")).decode("latin-1").splitlines()
    listed = sorted(line.split("|")[1].split("\x01")[0] for line in lines)
    assert listed == sorted(sent), "upl_move.dat lists %r" % lines


def next_caller_reaches_the_prompt(port, timeout=60):
    """A new caller gets the Lobby prompt; a caller told busy (the board still ending the call before)
    tries again. The seconds it took."""
    started = time.monotonic()
    while True:
        t = Telnet(port)
        try:
            t.expect("Lobby> ", timeout=max(1, timeout - (time.monotonic() - started)))
            t.sock.close()
            return time.monotonic() - started
        except EOFError:
            if time.monotonic() - started > timeout:
                raise
            time.sleep(0.2)
        finally:
            t.sock.close()


def test_a_transfer_cut_off_midway_leaves_the_board_answering(board, caller_dir, figures):
    files = make_directory_lobby(board)
    with open(os.path.join(files, "mib.bin"), "wb") as f:
        f.write(MIB)
    with open(os.path.join(caller_dir, "up.bin"), "wb") as f:
        f.write(MIB)
    upload = [("File ", "up.bin\r"), ("(Y/N)", "n"), ("room for file", "\r"), ("short description", "cut off\r")]
    download = [("File ", "mib.bin\r"), ("(Y/N)", "n"), ("transfer? (Y/N)", "y")]
    cases = [
        ("Ymodem download", [("", ".ryf")] + download, ["rb", "-y"]),
        ("Zmodem download", [("", ".rzf")] + download, ["rz", "-b", "-y"]),
        ("Xmodem upload", [("", ".exf")] + upload + [("Ready for Xmodem upload", "y")], ["sx", "up.bin"]),
        ("Zmodem upload", [("", ".ezf")] + upload + [("Ready for Zmodem upload", "y")], ["sz", "-b", "up.bin"]),
    ]
    t = call(board)
    for what, steps, program in cases:
        t.dialogue(steps)
        code = t.run(program, caller_dir, 60, stop_after=300000)  # the caller's program dies a third of the way in
        assert code != 0, "%s ended before it was cut off" % what
        t.sock.close()  # and the caller hangs up
        seconds = next_caller_reaches_the_prompt(board.port)
        figures.append("%s cut off: next caller at the prompt after %.1f s" % (what, seconds))
        t = Telnet(board.port)
        t.expect("Lobby> ")
    # nothing half received was announced as stored
    assert not os.path.exists(os.path.join(files, "upl_move.dat")), read(os.path.join(files, "upl_move.dat"))
    assert not [n for n in os.listdir(files) if n.startswith(".vlmrdsz")], os.listdir(files)


# A Zmodem download by pattern over a room that holds a file with a download password, one that may not
# be downloaded at all and a dot-file, with decoys that the board's rules match: the pattern, the
# password questions and their answers, and what is sent (None: the command ends before anything is).
CHECKED_DOWNLOADS = [
    ("*xt", [], ["nextxt"]),     # the board's "*xt.*" takes names ending in xt without extension only
    ("*n", [], ["fun"]),         # ".plan" ends in n too, but is never offered
    ("l*", [("password for locked.txt", "Sesame\r")], ["locked.txt"]),
    ("r*", [], ["readme.txt"]),
    ("*.txt", [("password for locked.txt", "Sesame\r")], None),  # never.txt ends the command
    ("l*", [("password for locked.txt", "wrong\r")], None),
]


def test_a_zmodem_download_sends_exactly_the_files_the_board_checked(board, caller_dir, figures):
    files = make_directory_lobby(board)
    for name in ["nextxt", "fun", "readme.txt", "locked.txt", "never.txt", ".plan"]:
        with open(os.path.join(files, name), "wb") as f:
            f.write(name.encode() * 100)
    with open(os.path.join(files, "password.sys"), "w") as f:
        f.write("locked.txt Sesame\nnever.txt\n")
    t = call(board)
    sent = []
    for pattern, passwords, expected in CHECKED_DOWNLOADS:
        t.dialogue([("", ".rzf"), ("File ", pattern + "\r")] + passwords)
        if expected is None:
            t.expect("Lobby> ")
        else:
            t.dialogue([("(Y/N)", "n"), ("transfer? (Y/N)", "y")])
            code = t.run(["rz", "-b", "-y"], caller_dir, 60)
            assert code == 0, "%s: rz exit %d" % (pattern, code)
            t.expect("Lobby> ")
        arrived = sorted(os.listdir(caller_dir))
        assert arrived == (expected or []), "%s sent %r, not %r" % (pattern, arrived, expected)
        sent += arrived
        for name in arrived:
            os.unlink(os.path.join(caller_dir, name))
    # the call log names what was sent
    board.proc.kill(signal.SIGTERM)
    deadline = time.monotonic() + 30
    while board.proc.isalive() and time.monotonic() < deadline:
        time.sleep(0.1)
    listing = subprocess.run([QUARROW], cwd=board.dir, capture_output=True, text=True, timeout=60).stdout
    logged = re.findall(r"(?m)^\s*(\S+) Zmod ", listing)
    assert sorted(logged) == sorted(sent), "the call log names %r, %r were sent" % (logged, sent)


def test_a_cancelled_zmodem_download_stops_at_the_cancel(board, caller_dir, figures):
    files = make_directory_lobby(board)
    with open(os.path.join(files, "mib16.bin"), "wb") as f:
        f.write(MIB16)
    # a caller who reads as fast as a slow line: what the board sends piles up on the board's side
    t = call(board, receive_buffer=16384)
    t.dialogue([("", ".rzf"), ("File ", "mib16.bin\r"), ("(Y/N)", "n"), ("transfer? (Y/N)", "y")])
    receiver = subprocess.Popen(["rz", "-b", "-y", "-q"], cwd=caller_dir, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
    cancelled = threading.Event()

    def to_board():
        while not cancelled.is_set():
            data = os.read(receiver.stdout.fileno(), 65536)
            if not data:
                return
            t.send_data(data)

    answers = threading.Thread(target=to_board)
    answers.start()
    passed, pending, t.text = 0, t.text, b""
    while passed < 2 << 20:
        if pending:
            passed += len(pending)
            receiver.stdin.write(pending)
        pending = t.receive(20)
        assert pending is not None, "the download stalled after %d bytes" % passed
    cancelled.set()
    receiver.kill()
    receiver.wait()
    answers.join()
    t.send(b"\x18" * 8)  # the caller's cancel
    after, t.text = len(pending), b""
    while b"Lobby> " not in t.text:
        data = t.receive(60)
        assert data is not None, "no prompt after the cancel; %d bytes came" % after
        after += len(data)
        t.text = (t.text + data)[-100:]
    figures.append("%d bytes after the cancel" % after)
    # what the line held when the cancel came (the board lets its kernel hold 64 KiB unsent) and what
    # the caller had not read: far less than the transfer program had on its way
    assert after < 384 * 1024, "%d bytes came after the cancel" % after


def test_twenty_zmodem_downloads_in_a_row_do_not_stall(board, caller_dir, figures):
    files = make_directory_lobby(board)
    with open(os.path.join(files, "every.bin"), "wb") as f:
        f.write(EVERY_BYTE)
    t = call(board)
    times = []
    for i in range(20):
        # the board's wait, then the transfer: a stall (lrzsz's timeouts are 10 s) shows as seconds more
        seconds = download(t, ".rzf", "every.bin", ["rz", "-b", "-y"], caller_dir)
        assert seconds < READY_WAIT + 2.5, "download %d took %.1f s" % (i + 1, seconds)
        assert read(os.path.join(caller_dir, "every.bin")) == EVERY_BYTE, "download %d" % (i + 1)
        os.unlink(os.path.join(caller_dir, "every.bin"))
        times.append(seconds)
    figures.append("20 Zmodem downloads: slowest %.1f s, all %.1f s" % (max(times), sum(times)))


def main():
    tests = ([downloads_by(*d) for d in DOWNLOADS] + [uploads_by(*u) for u in UPLOADS] +
             [test_zmodem_batch_upload_lands_and_is_listed_for_the_aides,
              test_a_transfer_cut_off_midway_leaves_the_board_answering,
              test_a_zmodem_download_sends_exactly_the_files_the_board_checked,
              test_a_cancelled_zmodem_download_stops_at_the_cancel,
              test_twenty_zmodem_downloads_in_a_row_do_not_stall])

    def one(test, results):
        board = Board()
        caller_dir = tempfile.mkdtemp(prefix="vlmr-caller-")
        figures = []
        started = time.monotonic()
        try:
            test(board, caller_dir, figures)
            results.put((test.__name__, "ok  ", "%.1f s; %s" % (time.monotonic() - started, "; ".join(figures))))
        except Exception as e:  # report and go on with the other tests
            results.put((test.__name__, "FAIL", "%r; %s" % (e, "; ".join(figures))))
        finally:
            board.finish()
            shutil.rmtree(caller_dir, ignore_errors=True)

    # A process for each part: the relays of parts in threads of one process would take turns on one
    # interpreter lock, and a 16 MiB transfer's thousands of blocks would wait on the other parts'.
    context = multiprocessing.get_context("fork")
    results = context.Queue()
    workers = [context.Process(target=one, args=(test, results)) for test in tests]
    for w in workers:
        w.start()
    reports = {}
    for _ in workers:
        name, verdict, text = results.get()
        reports[name] = (verdict, text)
    for w in workers:
        w.join()
    for test in tests:
        verdict, text = reports.get(test.__name__, ("FAIL", "the part ended without a report"))
        print(verdict, test.__name__, text)
    raise SystemExit(1 if any(r[0] == "FAIL" for r in reports.values()) or len(reports) != len(tests) else 0)


if __name__ == "__main__":
    main()
