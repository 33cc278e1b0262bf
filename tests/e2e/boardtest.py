"""Helpers of the end-to-end tests: a fresh board directory made by the configuration tool, with its
own telnet port, and the real board program started in it on a pty (its console)."""
import hashlib
import os
import shutil
import socket
import sys
import tempfile
import time

import pexpect

VELLMOR = os.path.abspath(sys.argv[1])
VLMRCNFG = os.path.abspath(sys.argv[2])
BRACKLE = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
QUARROW = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
KILLPOINTS = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Board:
    def __init__(self, directory=None):
        """A new board, or (with `directory`) the board already in that directory, on a port of its own."""
        self.dir = directory or tempfile.mkdtemp(prefix="vlmr-e2e-")
        if directory is None:
            out = pexpect.run(VLMRCNFG + " " + self.dir, withexitstatus=True, encoding="latin-1", timeout=60)
            assert out[1] == 0, out[0]
        self.port = free_port()
        with open(os.path.join(self.dir, "vlmrport.sys"), "w") as f:
            f.write("0 telnet 127.0.0.1:%d ring-interval=0.5\n" % self.port)
        self.proc = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self, args=()):
        self.proc = pexpect.spawn(VELLMOR, list(args), cwd=self.dir, encoding="latin-1", timeout=20,
                                  dimensions=(40, 120))
        return self.proc

    def wait_listening(self):
        """The banner on the console comes after the line is set up."""
        self.proc.expect_exact("MODEM mode; ^L for CONSOLE mode")

    def call(self, rows=24, cols=80, term=None):
        """A caller with the system's telnet client, in a window of `rows` and `cols` (which the client
        tells the board; 0 and 0 tell it nothing) and with the terminal type `term` (TERM)."""
        env = dict(os.environ)
        if term is not None:
            env["TERM"] = term
        t = pexpect.spawn("telnet", ["127.0.0.1", str(self.port)], encoding="latin-1", timeout=20,
                          dimensions=(rows, cols), env=env)
        t.expect("Welcome to")
        t.expect("Lobby> ")
        t.banner = t.before
        return t

    def finish(self):
        if self.proc is not None and self.proc.isalive():
            self.proc.kill(9)
        shutil.rmtree(self.dir, ignore_errors=True)


def snapshot(directory):
    """Every file below `directory` with a digest of its bytes (or of what keeps it from being read).
    Files are read a block at a time: a damaged file may be a gigabyte, and several snapshots run at once."""
    files = {}
    for root, dirs, names in os.walk(directory):
        for name in dirs + names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, directory)
            if rel == "vlmrrun.lck":
                continue
            if os.path.isdir(path) and not os.path.islink(path):
                files[rel] = "directory %o" % (os.stat(path).st_mode & 0o7777)
                continue
            try:
                digest = hashlib.sha256()
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        digest.update(block)
                files[rel] = digest.hexdigest()
            except OSError as e:
                files[rel] = "unreadable %s" % e.errno
    return files


def keys(child, text, pause=0.3):
    """Types keys one at a time, as a person does."""
    for c in text:
        child.send(c)
        time.sleep(pause)


def stop(proc, sig=15):
    proc.kill(sig)
    proc.expect(pexpect.EOF, timeout=30)
    proc.wait()
    return proc.exitstatus


def run_tests(tests):
    failed = 0
    for t in tests:
        board = Board()
        try:
            t(board)
            print("ok  ", t.__name__)
        except Exception as e:  # report and go on with the next test
            failed += 1
            print("FAIL", t.__name__, repr(e))
            if board.proc is not None:
                print("console before:", repr(board.proc.before)[-2000:])
        finally:
            board.finish()
    sys.exit(1 if failed else 0)
