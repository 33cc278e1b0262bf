"""Callers on the SSH line with the real clients: OpenSSH's ssh signs up, reads and posts, and sees the
board's 8-bit characters as UTF-8 (a help file with every byte value, a box-drawn blurb) until he
chooses the PC's characters in Enter Configuration, while file transfers keep every byte; the host key vlmrcnfg made is kept across starts
and a known_hosts entry with another key makes ssh refuse as it does; PuTTY's plink reaches the Lobby;
a second caller hears busy. Bad clients: many connections opened and dropped (the board's memory
stays bounded), one that never authenticates (dropped at the time limit), and the board answers the
next caller."""
import os
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time

import pexpect

from boardtest import keys, record_of, run_tests, sign_up, snapshot, to_prompt

HOST_KEY = "ssh_host_ed25519_key"
HANDSHAKE_SECONDS = 2


def ssh_line(board, options=""):
    """Port 0 of the board becomes its SSH line on the board's own free port."""
    with open(board.path("vlmrport.sys"), "w") as f:
        f.write("0 ssh 127.0.0.1:%d ring-interval=0.5 handshake-timeout=%d %s\n" % (board.port, HANDSHAKE_SECONDS, options))


def known_hosts_with(board, public_key_line):
    """A known_hosts file of its own that knows the board's address by `public_key_line`."""
    fd, path = tempfile.mkstemp(prefix="vlmr-kh-")
    with os.fdopen(fd, "w") as f:
        key_type, key = public_key_line.split()[:2]
        f.write("[127.0.0.1]:%d %s %s\n" % (board.port, key_type, key))
    return path


def ssh_call(board, known_hosts, strict="yes", user="caller", rows=30, cols=100):
    """OpenSSH's client on the SSH line in a window of `rows` by `cols`. Its output is read as Latin-1,
    byte for byte, so a test sees UTF-8 as the bytes it is made of."""
    return pexpect.spawn("ssh", ["-tt", "-o", "StrictHostKeyChecking=" + strict, "-o", "UserKnownHostsFile=" + known_hosts,
                                 "-o", "BatchMode=yes", "-o", "LogLevel=ERROR", "-p", str(board.port),
                                 user + "@127.0.0.1"],
                         encoding="latin-1", timeout=20, dimensions=(rows, cols))


def utf8_of(board_bytes):
    """What a UTF-8 terminal is sent for the board's bytes, as the Latin-1 text pexpect shows."""
    return board_bytes.decode("cp437").encode("utf-8").decode("latin-1")


def board_public_key(board):
    with open(board.path(HOST_KEY + ".pub")) as f:
        return f.read()


# Every byte value from 0x21 to 0xFE, in words of at most 16 (the help file's expansion codes @, $ and ~
# and DEL, which no text file holds,
# left out; blanks and line ends are the formatter's, 0xFF goes out as a blank).
HELP_WORDS = [bytes(b for b in range(lo, min(lo + 16, 0xFF)) if b not in b"@$~\x7f") for lo in range(0x21, 0xFF, 16)]
BOX = [b"\xc9" + b"\xcd" * 20 + b"\xbb", b"\xba Vellmor over SSH  \xba", b"\xc8" + b"\xcd" * 20 + b"\xbc"]


def prepare_texts(board):
    with open(board.path("help/bytes.hlp"), "wb") as f:
        f.write(b"Every byte:\r\n" + b"\r\n".join(HELP_WORDS) + b"\r\nEnd of bytes.\r\n")
    with open(board.path("blurbs/welcome.blb"), "rb") as f:
        welcome = f.read()
    with open(board.path("blurbs/welcome.blb"), "wb") as f:
        f.write(b"\r\n".join(BOX) + b"\r\n" + welcome)


def expect_help_bytes(t, translate):
    keys(t, ".h")
    t.expect_exact("Help ")
    keys(t, "bytes\r")
    t.expect_exact("Every byte:")
    for word in HELP_WORDS:
        t.expect_exact(utf8_of(word) if translate else word.decode("latin-1"))
    t.expect_exact("End of bytes.")


def test_ssh_caller_signs_up_reads_and_posts_in_utf8(board):
    ssh_line(board)
    prepare_texts(board)
    board.start()
    board.wait_listening()
    kh = known_hosts_with(board, board_public_key(board))
    try:
        t = ssh_call(board, kh)
        # The box-drawn blurb in UTF-8, then the banner and the Lobby.
        for line in BOX:
            t.expect_exact(utf8_of(line))
        t.expect("Lobby> ")
        # The window of the pty request is the caller's width: no width or length question.
        sign_up(t, "Zoe Ssh", "secret77")
        to_prompt(t, "Lobby> ")
        expect_help_bytes(t, translate=True)

        # A message with accents and line art typed in UTF-8 is stored in the board's bytes, and read
        # back as UTF-8.
        keys(t, "e")
        t.expect(r"\d+-\w{3}-\d+ \d+:\d\d")
        t.send("Caf\u00e9 for Zo\u00eb \u2554\u2550\u2557 and \u20ac5\r\r".encode("utf-8").decode("latin-1"))
        t.expect_exact("Entry cmd: ")
        keys(t, "s")
        t.expect("Lobby> ")
        keys(t, "r")
        t.expect_exact(utf8_of(b"Caf\x82 for Zo\x89 \xc9\xcd\xbb and ?5"))
        to_prompt(t, "Lobby> ")
        with open(board.path("vlmrmsg.sys"), "rb") as f:
            assert b"Caf\x82 for Zo\x89 \xc9\xcd\xbb and ?5" in f.read(), "the message in the board's bytes"

        # A window resized during the call is the caller's width from then on.
        t.setwinsize(30, 72)
        keys(t, ".ec")
        t.expect_exact("Configure: ")
        keys(t, "d")
        t.expect_exact("screen width: 72")
        t.expect_exact("Configure: ")
        keys(t, "q")
        t.expect_exact("Confirm save")
        keys(t, "n")
        t.expect("Lobby> ")
        t.setwinsize(30, 100)

        # The PC's characters chosen: from now on the bytes as they stand, kept with the account.
        keys(t, ".ec")
        t.expect_exact("Configure: ")
        keys(t, "u")
        t.expect_exact("UTF-8")
        keys(t, "n")
        t.expect_exact("Configure: ")
        keys(t, "q")
        t.expect_exact("Confirm save")
        keys(t, "y")
        t.expect("Lobby> ")
        expect_help_bytes(t, translate=False)
        keys(t, "ty")
        t.expect(pexpect.EOF)
        _, rec = record_of(board, "Zoe Ssh")
        assert (rec[928] >> 4) & 3 == 1, "the choice is stored: %#x" % rec[928]
        assert rec[55] == 100, "the width came from the pty request: %d" % rec[55]
    finally:
        os.unlink(kh)


def test_host_key_is_kept_across_starts_and_another_key_makes_ssh_refuse(board):
    ssh_line(board)
    key_before = open(board.path(HOST_KEY), "rb").read()
    assert os.stat(board.path(HOST_KEY)).st_mode & 0o777 == 0o600
    board.start()
    board.wait_listening()
    right = known_hosts_with(board, board_public_key(board))
    other_dir = tempfile.mkdtemp(prefix="vlmr-key-")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", other_dir + "/k"], check=True)
    wrong = known_hosts_with(board, open(other_dir + "/k.pub").read())
    try:
        t = ssh_call(board, right)
        t.expect("Lobby> ")
        keys(t, "ty")
        t.expect(pexpect.EOF)
        # Another key for the address: ssh warns and refuses, as for any changed host key.
        t = ssh_call(board, wrong)
        t.expect_exact("REMOTE HOST IDENTIFICATION HAS CHANGED")
        t.expect(pexpect.EOF)
        t.close()
        assert t.exitstatus == 255, t.exitstatus

        # vlmrcnfg and a new start keep the key: the known key still fits.
        board.proc.kill(15)
        board.proc.expect(pexpect.EOF, timeout=30)
        out, code = pexpect.run("%s %s" % (__import__("boardtest").VLMRCNFG, board.dir), withexitstatus=True,
                                encoding="latin-1", timeout=60)
        assert code == 0, out
        assert open(board.path(HOST_KEY), "rb").read() == key_before
        board.start()
        board.wait_listening()
        t = ssh_call(board, right)
        t.expect("Lobby> ")
        keys(t, "ty")
        t.expect(pexpect.EOF)
    finally:
        for p in (right, wrong, other_dir + "/k", other_dir + "/k.pub"):
            os.unlink(p)
        os.rmdir(other_dir)


def test_a_host_key_others_may_read_keeps_the_board_from_starting(board):
    ssh_line(board)
    os.chmod(board.path(HOST_KEY), 0o644)
    before = snapshot(board.dir)
    p = board.start()
    p.expect_exact(HOST_KEY)
    p.expect_exact("chmod 600")
    p.expect(pexpect.EOF)
    p.wait()
    assert p.exitstatus != 0
    assert snapshot(board.dir) == before, "a failed start changes no file"
    key = open(board.path(HOST_KEY)).read()
    assert key.split("\n")[1][:20] not in p.before, "the key is never shown"


def test_plink_reaches_the_lobby(board):
    ssh_line(board)
    board.start()
    board.wait_listening()
    fingerprint = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", board.path(HOST_KEY + ".pub")],
                                 capture_output=True, text=True, check=True).stdout.split()[1]
    t = pexpect.spawn("plink", ["-ssh", "-batch", "-t", "-P", str(board.port), "-hostkey", fingerprint,
                                "-l", "putty", "127.0.0.1"], encoding="latin-1", timeout=20, dimensions=(24, 80))
    t.expect("Lobby> ")
    keys(t, "?")
    t.expect_exact("Terminate quit")
    t.expect("Lobby> ")
    keys(t, "ty")
    t.expect(pexpect.EOF)


def test_second_caller_hears_busy_and_refused_requests(board):
    ssh_line(board)
    board.start()
    board.wait_listening()
    kh = known_hosts_with(board, board_public_key(board))
    try:
        t = ssh_call(board, kh)
        t.expect("Lobby> ")
        second = ssh_call(board, kh)
        second.expect_exact("BUSY")
        second.expect(pexpect.EOF)
        # The call log line names the caller's address, which the address throttle of the login uses too.
        board.proc.expect(r"line 0 from 127\.0\.0\.1 name - duration \S+ ended: busy")
        # What a session may ask beside its shell is refused: a command, sftp, a forwarded port.
        for extra in (["true"], ["-s", "sftp"], ["-N", "-L", "0:127.0.0.1:22"]):
            r = subprocess.run(["ssh", "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + kh,
                                "-o", "BatchMode=yes", "-o", "ExitOnForwardFailure=yes", "-p", str(board.port),
                                "x@127.0.0.1"] + extra, capture_output=True, text=True, timeout=30)
            assert r.returncode != 0, (extra, r.stdout, r.stderr)
        keys(t, "ty")
        t.expect(pexpect.EOF)
    finally:
        os.unlink(kh)


class PipedSsh:
    """OpenSSH's client on pipes (a pty asked for all the same, no escape character), for a caller
    whose side is a transfer program part of the time."""

    def __init__(self, board, known_hosts):
        self.proc = subprocess.Popen(["ssh", "-tt", "-e", "none", "-o", "StrictHostKeyChecking=yes",
                                      "-o", "UserKnownHostsFile=" + known_hosts, "-o", "BatchMode=yes",
                                      "-o", "LogLevel=ERROR", "-p", str(board.port), "files@127.0.0.1"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     bufsize=0)
        self.text = b""

    def expect(self, wanted, timeout=30):
        end = time.time() + timeout
        while wanted.encode("latin-1") not in self.text:
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0, end - time.time()))
            data = os.read(self.proc.stdout.fileno(), 65536) if ready else b""
            if not data:
                raise AssertionError("no %r in %r" % (wanted, self.text[-300:]))
            self.text += data
        self.text = self.text[self.text.index(wanted.encode("latin-1")) + len(wanted):]

    def dialogue(self, steps):
        for prompt, answer in steps:
            if prompt:
                self.expect(prompt)
            self.proc.stdin.write(answer.encode("latin-1"))

    def run(self, args, cwd, timeout=120):
        """An lrzsz program on the call, relayed both ways; its exit code."""
        prog = subprocess.Popen(args, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, bufsize=0)

        def to_board():
            while data := os.read(prog.stdout.fileno(), 65536):
                self.proc.stdin.write(data)

        sender = threading.Thread(target=to_board)
        sender.start()
        pending, self.text = self.text, b""
        try:
            if pending:
                prog.stdin.write(pending)
            while prog.poll() is None:
                ready, _, _ = select.select([self.proc.stdout], [], [], 0.2)
                if ready:
                    data = os.read(self.proc.stdout.fileno(), 65536)
                    try:
                        prog.stdin.write(data)
                    except BrokenPipeError:
                        self.text += data  # the board's words after the transfer
            return prog.wait(timeout=timeout)
        finally:
            sender.join(timeout=10)


def test_transfers_over_ssh_pass_every_byte_untranslated(board):
    """A caller of the SSH line (whose text is translated to UTF-8) downloads and uploads a file of every
    byte value by Zmodem and Xmodem: the bytes as they are, both ways."""
    from test_transfers import EVERY_BYTE, MIB, make_directory_lobby
    files = make_directory_lobby(board)
    ssh_line(board)
    with open(os.path.join(files, "every.bin"), "wb") as f:
        f.write(EVERY_BYTE)
    board.start()
    board.wait_listening()
    threading.Thread(target=lambda: board.proc.expect(pexpect.EOF, timeout=None), daemon=True).start()
    kh = known_hosts_with(board, board_public_key(board))
    caller_dir = tempfile.mkdtemp(prefix="vlmr-caller-")
    try:
        t = PipedSsh(board, kh)
        t.expect("Lobby> ")
        for keys_, receiver, got in [(".rzf", ["rz", "-b", "-y"], "every.bin"),
                                     (".rxf", ["rx", "-c", "-y", "x.bin"], "x.bin")]:
            t.dialogue([("", keys_), ("File ", "every.bin\r"), ("(Y/N)", "n"), ("transfer? (Y/N)", "y")])
            assert t.run(receiver, caller_dir) == 0, receiver
            t.expect("Lobby> ")
            received = open(os.path.join(caller_dir, got), "rb").read()
            if got == "x.bin":  # Xmodem fills its last block with Ctrl-Z
                assert received[len(EVERY_BYTE):].strip(b"\x1a") == b"", "Xmodem: %d bytes" % len(received)
                received = received[:len(EVERY_BYTE)]
            assert received == EVERY_BYTE, "%s: %d bytes" % (receiver[0], len(received))
        # Uploads: every byte value, and a MiB (more than the line holds for the board at once).
        for data in (EVERY_BYTE, MIB):
            with open(os.path.join(caller_dir, "up.bin"), "wb") as f:
                f.write(data)
            before = set(os.listdir(files))
            t.dialogue([("", ".ezf"), ("File ", "up.bin\r"), ("(Y/N)", "n"), ("room for file", "\r"),
                        ("short description", "an upload\r"), ("Ready for Zmodem upload", "y")])
            started = time.time()
            assert t.run(["sz", "-b", "up.bin"], caller_dir) == 0
            t.expect("Lobby> ")
            print("Zmodem upload of %d bytes over SSH: %.1f s" % (len(data), time.time() - started))
            new = [n for n in set(os.listdir(files)) - before if not n.endswith(".dat")]
            assert len(new) == 1, new
            uploaded = open(os.path.join(files, new[0]), "rb").read()
            assert uploaded == data, "Zmodem upload: %d bytes of %d" % (len(uploaded), len(data))
        t.proc.kill()
    finally:
        os.unlink(kh)
        shutil.rmtree(caller_dir, ignore_errors=True)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def open_and_drop(port, count, with_banner):
    """Connections closed at once, or after the version lines. One the board has no room for in its
    handshakes is closed by the board first, which is as good."""
    for i in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        try:
            if with_banner:
                s.sendall(b"SSH-2.0-dropper\r\n")
                s.recv(64)  # the board's version line
        except ConnectionResetError:
            pass
        s.close()


def test_bad_clients_leave_the_board_bounded_and_answering(board):
    ssh_line(board)
    # The sanitizer's quarantine of freed memory would otherwise grow by itself (the release build has none).
    os.environ["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=1").lstrip(":")
    try:
        board.start()
    finally:
        os.environ["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"].replace("quarantine_size_mb=1", "").strip(":")
    board.wait_listening()
    kh = known_hosts_with(board, board_public_key(board))
    try:
        # Warm up, then many more of the same: connections dropped before, in and after the key exchange.
        def round_of(n):
            open_and_drop(board.port, n, with_banner=False)
            open_and_drop(board.port, n, with_banner=True)
            for _ in range(n // 10):
                p = subprocess.Popen(["ssh", "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + kh,
                                      "-o", "BatchMode=yes", "-p", str(board.port), "x@127.0.0.1", "true"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                p.wait(timeout=30)
        round_of(30)
        time.sleep(0.5)
        before = rss_kb(board.proc.pid)
        round_of(300)
        time.sleep(0.5)
        after = rss_kb(board.proc.pid)
        print("rss before %d kB after %d kB" % (before, after))
        assert after - before < 8 * 1024, "memory grew from %d kB to %d kB" % (before, after)

        # One that opens the exchange and never authenticates is dropped at the time limit.
        s = socket.create_connection(("127.0.0.1", board.port), timeout=HANDSHAKE_SECONDS + 10)
        s.sendall(b"SSH-2.0-silent\r\n")
        start = time.time()
        while s.recv(4096):
            pass
        waited = time.time() - start
        assert HANDSHAKE_SECONDS - 0.5 < waited < HANDSHAKE_SECONDS + 5, waited
        s.close()

        # A caller who never gets past his handshake does not hold the line: the next one is answered.
        t = ssh_call(board, kh)
        t.expect("Lobby> ")
        keys(t, "ty")
        t.expect(pexpect.EOF)
        assert board.proc.isalive()
    finally:
        os.unlink(kh)


if __name__ == "__main__":
    run_tests([
        test_ssh_caller_signs_up_reads_and_posts_in_utf8,
        test_host_key_is_kept_across_starts_and_another_key_makes_ssh_refuse,
        test_a_host_key_others_may_read_keeps_the_board_from_starting,
        test_plink_reaches_the_lobby,
        test_transfers_over_ssh_pass_every_byte_untranslated,
        test_second_caller_hears_busy_and_refused_requests,
        test_bad_clients_leave_the_board_bounded_and_answering,
    ])
