"""Helpers of the end-to-end tests: a fresh board directory made by the configuration tool, with its
own telnet port, and the real board program started in it on a pty (its console); typing as a caller,
and a new caller's sign-up."""
import hashlib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import pexpect

VELLMOR = os.path.abspath(sys.argv[1])
VLMRCNFG = os.path.abspath(sys.argv[2])
BRACKLE = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
QUARROW = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
KILLPOINTS = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None

# Seconds between two keys the tests type. The tests type each answer once its prompt has come, so
# they need no pause; VLMR_KEY_PAUSE=0.3 types as a person does, to watch a dialogue.
KEY_PAUSE = float(os.environ.get("VLMR_KEY_PAUSE", "0"))
# What every test board has beside the defaults: the transfer starts as soon as the caller says he is
# ready (the tests start the caller's program at once; the usual wait gives a person time to).
TEST_SETTINGS = {"transferReadyWait": "0"}


def spawn(command, args=(), **options):
    """A program on a pty, driven with pexpect; what is sent goes at once (pexpect would wait 50 ms before
    each send, a pause after every key)."""
    child = pexpect.spawn(command, list(args), encoding="latin-1", **options)
    child.delaybeforesend = None
    return child


def caller_at(port, rows=24, cols=80, term=None):
    """A caller with the system's telnet client at the board's first prompt on `port`, in a window of
    `rows` and `cols` (which the client tells the board; 0 and 0 tell it nothing) and with the terminal
    type `term` (TERM)."""
    env = dict(os.environ)
    if term is not None:
        env["TERM"] = term
    t = spawn("telnet", ["127.0.0.1", str(port)], timeout=20, dimensions=(rows, cols), env=env)
    t.expect("Welcome to")
    t.expect("Lobby> ")
    t.banner = t.before
    return t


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
            change_settings(self.dir, TEST_SETTINGS)
        self.port = free_port()
        with open(os.path.join(self.dir, "vlmrport.sys"), "w") as f:
            f.write("0 telnet 127.0.0.1:%d ring-interval=0.5\n" % self.port)
        self.proc = None
        self.console = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self, args=()):
        self.proc = spawn(VELLMOR, args, cwd=self.dir, timeout=20, dimensions=(40, 120))
        return self.proc

    def read_console_aside(self):
        """From here on the console is read on the side (see ConsoleReader), into `self.console`."""
        self.console = ConsoleReader(self.proc)
        return self.console

    def wait_listening(self):
        """The banner on the console comes after the line is set up."""
        self.proc.expect_exact("MODEM mode; ^L for CONSOLE mode")

    def call(self, rows=24, cols=80, term=None):
        """A caller with the system's telnet client (see caller_at)."""
        return caller_at(self.port, rows, cols, term)

    def finish(self):
        if self.proc is not None and self.proc.isalive():
            self.proc.kill(9)
        shutil.rmtree(self.dir, ignore_errors=True)


class ConsoleReader:
    """Reads a board's console on the side, so that the board never waits on a full pty while the test
    looks elsewhere; what the console said is kept in `text`. The test no longer reads the console
    itself once this runs."""

    def __init__(self, proc):
        self.proc = proc
        self.text = ""
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            try:
                got = self.proc.read_nonblocking(65536, timeout=1)
            except pexpect.TIMEOUT:
                continue
            except (pexpect.EOF, OSError, ValueError):
                return
            with self.lock:
                self.text += got

    def said(self):
        with self.lock:
            return self.text

    def wait_for(self, text, timeout=30, after=0):
        """Waits until the console has said `text` past offset `after`; where it ends."""
        end = time.time() + timeout
        while time.time() < end:
            at = self.said().find(text, after)
            if at >= 0:
                return at + len(text)
            time.sleep(0.1)
        raise AssertionError("the console did not say %r within %d s: ...%r" % (text, timeout, self.said()[-1500:]))

    def stop(self, sig=15):
        """Ends the board with `sig` and waits for it: its exit code."""
        self.proc.kill(sig)
        self.thread.join(30)
        self.proc.wait()
        return self.proc.exitstatus


# The environment of a program run under a preloaded library (the kill points, libfaketime): the
# sanitizers' runtime would otherwise refuse not to be the first library, and leaks of a killed run
# are no finding.
PRELOAD_ENV = dict(os.environ, ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")


def killpoint_env(kill_at=None, count_file=None, kill_files=None):
    """PRELOAD_ENV with the kill-point library: killed at write step `kill_at`, the steps counted into
    `count_file`, only the writes of `kill_files` counted."""
    env = dict(PRELOAD_ENV)
    if kill_at or count_file:
        env["LD_PRELOAD"] = KILLPOINTS
    if kill_at:
        env["VLMR_KILL_AT"] = str(kill_at)
    if count_file:
        env["VLMR_KILL_COUNT"] = count_file
    if kill_files:
        env["VLMR_KILL_FILES"] = ",".join(kill_files)
    return env


def change_settings(directory, changes):
    """Sets the settings `changes` (name: value text) in the vlmrcnfg.sys of a board that is down and
    puts them into the board with the configuration tool."""
    path = os.path.join(directory, "vlmrcnfg.sys")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    for name, value in changes.items():
        text, found = re.subn(r"(?m)^%s = [^#\n]*?(?=\s*(#|$))" % re.escape(name), "%s = %s" % (name, value), text)
        assert found == 1, "vlmrcnfg.sys has no line for %s" % name
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    out, code = pexpect.run(VLMRCNFG + " " + directory, withexitstatus=True, encoding="latin-1", timeout=60)
    assert code == 0, out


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


def keys(child, text):
    """Types keys one at a time, KEY_PAUSE apart."""
    for c in text:
        child.send(c)
        if KEY_PAUSE:
            time.sleep(KEY_PAUSE)


def to_prompt(t, prompt):
    """Through what a login shows (the policy, the Lobby's new messages, the new-mail question) to the
    room prompt `prompt` of a caller who is logged in; returns what was shown. The room prompt comes
    after the line with the caller's name in brackets (and a hint or the time left): a room name in a
    list of rooms is no prompt."""
    answers = [("Press any key to continue", " "), ("Msg: ", "n"), ("Do you wish to read your new mail now", "n")]
    room_prompt = r"\([^()\r\n]+\)\r\n(?:[^\r\n]*\r\n){0,2}" + re.escape(prompt)
    seen = ""
    while True:
        i = t.expect([re.escape(text) for text, _ in answers] + [room_prompt], timeout=30)
        seen += t.before + t.after
        if i == len(answers):
            return seen
        keys(t, answers[i][1])


def first_call_questions(t, screen=None):
    """The questions of an account's first login: an expert's (Configure left at once and saved), or
    with `screen` (width, height) a beginner's, the tutorial declined. The width and length are asked
    only when the caller's client has not told its window."""
    t.expect_exact("expert Vellmor user? (Y/N): ")
    if screen is None:
        keys(t, "y")
        t.expect_exact("Configure: ")
        keys(t, "q")
        t.expect_exact("Confirm save? (Y/N): ")
        keys(t, "y")
        return
    width, height = screen
    keys(t, "n")
    t.expect_exact("ONE line above? (Y/N): ")
    keys(t, "y")
    answers = {"(usually 80)": "%d\r" % width, "(usually 24)": "%d\r" % height}
    prompts = list(answers) + ["tutorial of the BBS? (Y/N): "]
    while (i := t.expect_exact(prompts)) < len(answers):
        keys(t, answers[prompts[i]])
    keys(t, "n")


def type_message(t, text):
    """At the editor: the text, a blank line, Save."""
    t.expect(r"\d+-\w{3}-\d+ \d+:\d\d")  # the editor's header line
    keys(t, text + "\r\r")
    t.expect_exact("Entry cmd: ")
    keys(t, "s")


def sign_up(t, name, password, screen=None):
    """A new caller at a room prompt makes his account: the login name, yes to the new-user question,
    the password twice, the name confirmed, then the first call's questions (see first_call_questions).
    The login goes on from there (to_prompt takes it to the room prompt)."""
    keys(t, "l")
    t.expect_exact("name")
    keys(t, name + "\r")
    t.expect_exact("No record, enter as new user? (Y/N): ")
    keys(t, "y")
    t.expect_exact("Password (blank to abort)")
    keys(t, password + "\r")
    t.expect_exact("confirm")
    keys(t, password + "\r")
    t.expect_exact("Ok? (Y/N): ")
    keys(t, "y")
    first_call_questions(t, screen)


def stop(proc, sig=15):
    proc.kill(sig)
    proc.expect(pexpect.EOF, timeout=30)
    proc.wait()
    return proc.exitstatus


USER_RECORD = 929


def user_records(board):
    with open(board.path("vlmrlog.sys"), "rb") as f:
        data = f.read()
    for slot in range(len(data) // USER_RECORD):
        rec = data[slot * USER_RECORD:(slot + 1) * USER_RECORD]
        name = rec[0:20].split(b"\0")[0].decode("latin-1")
        if name:
            yield slot, name, rec


def record_of(board, wanted):
    for slot, name, rec in user_records(board):
        if name == wanted:
            return slot, rec
    raise AssertionError("no account " + wanted)


class RawCaller:
    """A telnet caller on a plain socket from a chosen loopback address (the system client cannot pick
    its source address); telnet negotiation is left unanswered, which the board allows."""

    def __init__(self, board, source):
        self.s = socket.create_connection(("127.0.0.1", board.port), timeout=30, source_address=(source, 0))
        self.buf = b""

    def expect(self, text, timeout=30):
        return self.expect_any([text], timeout)

    def expect_any(self, texts, timeout=30):
        """Waits for the first of `texts` to arrive; what came up to and with it."""
        end = time.time() + timeout
        wants = [t.encode("latin-1") for t in texts]
        while not any(w in self.buf for w in wants):
            self.s.settimeout(max(0.1, end - time.time()))
            try:
                got = self.s.recv(4096)
            except socket.timeout:
                raise AssertionError("none of %r in %r" % (texts, self.buf[-400:]))
            if not got:
                raise EOFError(self.buf[-400:])
            self.buf += got
        at = min(self.buf.index(w) + len(w) for w in wants if w in self.buf)
        before, self.buf = self.buf[:at], self.buf[at:]
        return before.decode("latin-1")

    def type(self, text):
        for c in text:
            self.s.sendall(c.encode("latin-1"))
            time.sleep(0.02)

    def closed(self, timeout=30):
        self.s.settimeout(timeout)
        rest = b""
        while True:
            got = self.s.recv(4096)
            if not got:
                return (self.buf + rest).decode("latin-1")
            rest += got

    def close(self):
        self.s.close()


def make_sysop(board, name):
    """The sysop's account `name` made by vlmrcnfg with no terminal: the password it made up."""
    r = subprocess.run([VLMRCNFG, "--sysop", name, board.dir], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout.split("its password is ")[1].split()[0]


def settings_say(board, name, value):
    """Puts `name = value` into the board's vlmrcnfg.sys and the board (which is down)."""
    change_settings(board.dir, {name: value})


def login(t, name, password):
    """The Login command on the telnet client `t`, name and password typed."""
    keys(t, "l")
    t.expect_exact("name")
    keys(t, name + "\r")
    t.expect_exact("password")
    keys(t, password + "\r")


def log_in(t, name, password):
    """A caller with an account logs in at a room prompt and goes on to the Lobby's prompt; what the
    login showed."""
    login(t, name, password)
    return to_prompt(t, "Lobby> ")


def first_use(t):
    """The questions of an account's first use, answered as an expert, the policy and the Lobby's
    messages: on to the Lobby prompt."""
    first_call_questions(t)
    t.expect_exact("Please read the following carefully!")
    t.expect_exact("Press any key to continue")
    keys(t, " ")
    while t.expect_exact(["Msg: ", "Lobby> "]) == 0:
        keys(t, "\r")


def raw_sign_up(board, name, password, source="127.0.0.1"):
    """A new caller on a plain socket makes his account as a novice (screen 72 by 30); the caller at
    the Lobby prompt, logged in."""
    c = RawCaller(board, source)
    c.expect("Lobby> ")
    for prompt, answer in [("", "l"), ("name", name + "\r"), ("new user", "y"), ("abort", password + "\r"),
                           ("confirm", password + "\r"), ("Ok?", "y"), ("expert", "n"), ("ONE line", "y"),
                           ("(usually 80)", "72\r"), ("(usually 24)", "30\r"), ("tutorial", "n")]:
        if prompt:
            c.expect(prompt)
        c.type(answer)
    while c.expect_any(["Msg: ", "Lobby> "]).endswith("Msg: "):  # the Lobby's notices of new users
        c.type("\r")
    return c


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
            if board.console is not None:
                print("console:", repr(board.console.said())[-2000:])
            elif board.proc is not None:
                print("console before:", repr(board.proc.before)[-2000:])
        finally:
            board.finish()
    sys.exit(1 if failed else 0)
