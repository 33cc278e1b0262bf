"""Directory rooms through the real board over real telnet, with lrzsz as the caller's side: the
transfer-time check prices the telnet line at what it carries, so a 100 MB Zmodem download fits a
caller's hour; a held upload and the room's own files are kept from callers until an aide has moved
the upload, and the aide sees it; what a caller types for an upload's description is put in sentence
case.

Each part runs on a board of its own."""
import os
import re
import subprocess
import sys
import time

import pexpect

from boardtest import VLMRCNFG, ConsoleReader, run_tests

sys.dont_write_bytecode = True  # the transfer tests' helpers are taken as they stand, leaving nothing behind
from test_transfers import Telnet, make_directory_lobby

HUNDRED_MB = 100 << 20


def text(board, n):
    """Numbered text n of the board's text file (its first line is the count)."""
    with open(board.path("vlmrtext.sys"), encoding="latin-1") as f:
        return f.read().split("\n")[n + 1]


def set_setting(board, name, value):
    """Changes one setting of vlmrcnfg.sys and puts it into the board, which is down."""
    with open(board.path("vlmrcnfg.sys")) as f:
        settings = f.read()
    settings, n = re.subn(r"(?m)^%s = .*$" % name, "%s = %s" % (name, value), settings)
    assert n == 1, name
    with open(board.path("vlmrcnfg.sys"), "w") as f:
        f.write(settings)
    out = pexpect.run(VLMRCNFG + " " + board.dir, withexitstatus=True, encoding="latin-1", timeout=60)
    assert out[1] == 0, out[0]


def caller_directory(board):
    """Where the caller's lrzsz keeps its files: inside the board's directory, removed with it."""
    path = board.path("caller")
    os.mkdir(path)
    return path


def make_sysop(board, name):
    """The sysop's account (an aide too) made by the tool; its password, made up without a terminal."""
    r = subprocess.run([VLMRCNFG, "--sysop", name, board.dir], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    return re.search(r"its password is (\S+)", r.stdout).group(1)


class Caller(Telnet):
    """The caller's end, which also hands back what came before a text (a listing as a whole)."""

    def until(self, what, timeout=20):
        """Waits for `what`; everything sent up to it and it, as text."""
        return self.until_any([what], timeout)[1]

    def until_any(self, choices, timeout=30):
        """Waits for the first of `choices` to arrive: which one, and everything up to it and it."""
        deadline = time.monotonic() + timeout
        while True:
            found = [(self.text.find(c.encode("latin-1")), c) for c in choices]
            found = [f for f in found if f[0] >= 0]
            if found:
                at, choice = min(found)
                end = at + len(choice)
                heard, self.text = self.text[:end].decode("latin-1"), self.text[end:]
                return choice, heard
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("none of %r; heard %r" % (choices, self.text[-300:]))
            data = self.receive(left)
            if data:
                self.text += data


def start(board):
    """The board started; its console read on the side."""
    board.start()
    board.wait_listening()
    ConsoleReader(board.proc)


def next_call(board, hang_up=None):
    """A caller without an account at the Lobby prompt (after `hang_up` has hung up)."""
    if hang_up is not None:
        hang_up.sock.close()
    t = Caller(board.port)
    t.until("Lobby> ")
    return t


def log_in(t, name, password):
    """Logs in by name; the questions of a first call are answered as a new sysop would."""
    t.dialogue([("", "l"), ("name", name + "\r"), ("password", password + "\r")])
    answers = {"(Y/N)": "n", "(usually 80)": "80\r", "(usually 24)": "24\r", "Press any key": " ", "Msg: ": "\r"}
    while True:
        heard = t.until_any(list(answers) + ["Lobby> "])[0]
        if heard == "Lobby> ":
            return
        t.send_data(answers[heard].encode("latin-1"))


def listing(t):
    """The room's plain listing as the caller gets it."""
    t.send_data(b"d\r")
    return t.until("Lobby> ")


def test_a_100_mb_zmodem_download_fits_an_hour_on_the_telnet_line(board):
    caller_dir = caller_directory(board)
    files = make_directory_lobby(board)
    set_setting(board, "defaultTimeLimit", "60")  # the caller without an account has an hour
    with open(os.path.join(files, "big.bin"), "wb") as f:
        f.truncate(HUNDRED_MB)  # sparse: made at once
    start(board)
    t = next_call(board)
    t.dialogue([("", ".rzf"), ("File ", "big.bin\r")])
    shown = t.until("(Y/N)")
    assert text(board, 41) not in shown, "refused on the telnet line: %r" % shown
    estimate = re.search(r"Estimated time to download 104,857,600 bytes is (\d+):(\d\d)", shown)
    assert estimate, shown
    assert int(estimate.group(1)) < 60, shown
    t.send_data(b"n")
    t.dialogue([("transfer? (Y/N)", "y")])
    started = time.monotonic()
    code = t.run(["rz", "-b", "-y"], caller_dir, 900)
    assert code == 0, "rz exit %d" % code
    t.until("Lobby> ")
    print("     100 MB by Zmodem in %.1f s, estimated at %s:%s" % (time.monotonic() - started, estimate.group(1),
                                                                  estimate.group(2)))
    received = os.path.join(caller_dir, "big.bin")
    assert os.path.getsize(received) == HUNDRED_MB, os.path.getsize(received)
    with open(received, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            assert block.count(0) == len(block), "the file arrived changed"


def test_a_held_upload_is_for_the_aides_until_it_is_moved(board):
    caller_dir = caller_directory(board)
    files = make_directory_lobby(board)
    password = make_sysop(board, "Ada Lovelace")
    with open(os.path.join(files, "public.txt"), "w") as f:
        f.write("for everyone\r\n")
    with open(os.path.join(caller_dir, "up.bin"), "wb") as f:
        f.write(b"the uploaded bytes\r\n")

    # A caller uploads a file: it is held under a dated name and listed in upl_move.dat.
    start(board)
    t = next_call(board)
    t.dialogue([("", ".ezf"), ("File ", "up.bin\r"), ("(Y/N)", "n"), ("room for file", "\r"),
                ("short description", "an UPLOAD of the BBS list by ibm\r"), ("Ready for Zmodem upload", "y")])
    assert t.run(["sz", "-b", "up.bin"], caller_dir, 120) == 0
    t.until("Lobby> ")
    held = [n for n in os.listdir(files) if re.fullmatch(r"\d{8}\.\d{3}", n)]
    assert len(held) == 1, os.listdir(files)
    held = held[0]
    with open(os.path.join(files, "upl_move.dat"), encoding="latin-1") as f:
        line = f.read()
    assert "\x01An upload of the BBS list by IBM\x02" in line, repr(line)  # sentence case, IBM its own
    # what an upload cut off leaves, and the list a Zmodem batch leaves
    leftover = "19990101.000"
    open(os.path.join(files, leftover), "wb").close()
    with open(os.path.join(files, "zupfiles.id"), "w") as f:
        f.write('"x.zip" "" ""\n')
    hidden_from_callers = [held, leftover, "upl_move.dat", "zupfiles.id"]

    # The caller (and the next one) sees none of them and can download none of them.
    for call in range(2):
        caller = t if call == 0 else next_call(board, hang_up=t)
        shown = listing(caller)
        assert "public.txt" in shown, shown
        for name in hidden_from_callers:
            assert name not in shown, "%s listed to a caller: %r" % (name, shown)
        for name in hidden_from_callers:
            for keys in (".rf", ".rzf", ".rxf"):
                caller.dialogue([("", keys), ("File ", name + "\r")])
                got = caller.until("Lobby> ")
                assert text(board, 45) % name in got, "%s %s: %r" % (keys, name, got)
                assert "Estimated" not in got and "Ready" not in got, "%s %s offered: %r" % (keys, name, got)
        for pattern in ("*.0*", "1999*", "*.dat", "*.id"):  # nor by a pattern that matches only them
            caller.dialogue([("", ".rzf"), ("File ", pattern + "\r")])
            got = caller.until("Lobby> ")
            assert text(board, 45) % pattern in got and "Ready" not in got, "%s: %r" % (pattern, got)
    t = caller

    # The aide sees the held upload and the leftover, never the two lists, and moves the upload.
    t = next_call(board, hang_up=t)
    log_in(t, "Ada Lovelace", password)
    shown = listing(t)
    assert held in shown and leftover in shown and "public.txt" in shown, shown
    assert "upl_move.dat" not in shown and "zupfiles.id" not in shown, shown
    t.dialogue([("", ".rf"), ("File ", held + "\r")])
    assert "the uploaded bytes" in t.until("Lobby> ")
    for name in ("upl_move.dat", "zupfiles.id"):
        t.dialogue([("", ".rf"), ("File ", name + "\r")])
        assert text(board, 45) % name in t.until("Lobby> ")
    t.dialogue([("", ".am"), ("Comment: An upload of the BBS list by IBM", ""), ("Name is up.bin, ok", "y"),
                ("Move up.bin", "y"), ("room name", "Lobby\r"), (text(board, 66), ""), ("Kill upl_move.dat", "y"),
                ("Lobby> ", "")])

    # Moved, it is the callers' like any other file.
    t = next_call(board, hang_up=t)
    shown = listing(t)
    assert "up.bin" in shown and held not in shown, shown
    assert leftover not in shown, shown
    t.dialogue([("", ".rf"), ("File ", "up.bin\r")])
    assert "the uploaded bytes" in t.until("Lobby> ")


run_tests([test_a_100_mb_zmodem_download_fits_an_hour_on_the_telnet_line,
           test_a_held_upload_is_for_the_aides_until_it_is_moved])
