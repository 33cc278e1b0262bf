"""Kills at every step of the writes that change several files: vlmrcnfg making a board, rebuilding a
lost table file and making the sysop's account; brackle shrinking the user log; the board's own start
and orderly exit; the sysop's outside command (the tables written before it and read back after, the
runner every outside program goes through), an account killed after it, and the exit; and what a call
writes (a new account, a message posted, a mail with its mailbox entries). Each write, rename, sync and
unlink the program makes is a step (the kill-point library counts them and kills the program at the
chosen one). After every kill, `vlmrcnfg DIR` must repair the directory and report success, the board
must then start from it, and the files that were being replaced together are all the old ones or all
the new ones, never a mix; after a kill during the call, every message the next start shows is one the
whole call stored, whole, and the new account is there to log in with or not there at all."""
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import pexpect

from boardtest import (BRACKLE, KILLPOINTS, PRELOAD_ENV, VELLMOR, VLMRCNFG, caller_at, first_call_questions, keys,
                       killpoint_env, log_in, login, sign_up, to_prompt, type_message)

# The programs are built with AddressSanitizer, whose runtime wants to come first; the kill-point
# library comes before it here, which is harmless.
ENV = PRELOAD_ENV


def run(args, cwd, kill_at=None, count_file=None, stdin=b""):
    env = dict(ENV, LD_PRELOAD=KILLPOINTS)
    if kill_at:
        env["VLMR_KILL_AT"] = str(kill_at)
    if count_file:
        env["VLMR_KILL_COUNT"] = count_file
    p = subprocess.run(args, cwd=cwd, env=env, input=stdin, capture_output=True, timeout=120)
    return p.returncode, (p.stdout + p.stderr).decode("latin-1")


def read(directory, name):
    try:
        with open(os.path.join(directory, name), "rb") as f:
            return f.read()
    except OSError:
        return None


def listening_port(pid):
    """The TCP port process `pid` listens on (its telnet line)."""
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[3] == "0A" and fields[9] in inodes:  # LISTEN
                return int(fields[1].split(":")[1], 16)
    raise AssertionError("the board listens nowhere")


def run_board(directory, kill_at=None, count_file=None, session=None, call=None, kill_files=None):
    """Starts the board and, once it listens, stops it with SIGTERM, or has `session` drive its console
    to the sysop's exit, or runs `call` (with the board's telnet port) and then stops it with SIGTERM;
    returns its exit status (-9: killed). `kill_files` limits the kill-point steps to those files."""
    with open(os.path.join(directory, "vlmrport.sys"), "w") as f:
        f.write("0 telnet 127.0.0.1:0\n")  # any free port, and no two runs can collide
    env = killpoint_env(kill_at, count_file, kill_files)
    board = pexpect.spawn(VELLMOR, cwd=directory, env=env, encoding="latin-1", timeout=60)
    if board.expect_exact(["MODEM mode; ^L for CONSOLE mode", pexpect.EOF]) == 0:
        if session is not None:
            try:
                session(board)
            except pexpect.EOF:
                pass  # killed on the way
        elif call is not None:
            try:
                call(listening_port(board.pid))
            except (pexpect.EOF, pexpect.TIMEOUT):
                pass  # the board was killed during the call
        if board.isalive() and session is None:
            board.kill(signal.SIGTERM)
        board.expect(pexpect.EOF)
    board.wait()
    return -board.signalstatus if board.signalstatus else board.exitstatus


# The files a call writes its messages, accounts and mailboxes to.
CALL_FILES = ("vlmrmsg.sys", "vlmrmail.sys", "vlmrroom.sys", "vlmrlog.sys", "vlmruser.sys")
CAROL = ("Carol", "mallard42")
# Long enough to take several sectors of the ring.
POST = "Carol posts in the Lobby: " + " ".join("word%d" % i for i in range(60))
MAIL = "Carol writes to Bob: " + " ".join("line%d" % i for i in range(60))


def call_that_writes(port):
    """A new caller signs up, posts in the Lobby and mails Bob, then leaves."""
    t = caller_at(port)
    sign_up(t, *CAROL)
    to_prompt(t, "Lobby> ")
    keys(t, "e")
    type_message(t, POST)
    t.expect_exact("Lobby> ")
    keys(t, "m")
    t.expect_exact("Mail> ")
    keys(t, "e")
    t.expect_exact("recipient")
    keys(t, "bob baker\r")
    type_message(t, MAIL)
    t.expect_exact("Mail> ")
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect(pexpect.EOF)


HEADER = re.compile(r"\d+-\w{3}-\d+ \d+:\d\d from ")


def messages(shown):
    """The messages a read shows, each as its author (and addressee) line without the date and its text."""
    parts = HEADER.split(shown)[1:]
    found = []
    for part in parts:
        head, _, body = part.partition("\r\n")
        found.append((head.strip(), " ".join(body.split())))
    return found


def read_forward(t, prompt):
    """Every message of the room with the room prompt `prompt`, oldest first, as `messages` gives them."""
    keys(t, "f")
    found = []
    while t.expect_exact(["Msg: ", prompt]) == 0:  # the prompt after each message: on to the next
        found += messages(t.before)
        keys(t, "\r")
    return found


def read_all(t, room_key, prompt):
    """Every message of the room `room_key` goes to."""
    keys(t, room_key)
    t.expect_exact(prompt)
    return read_forward(t, prompt)


def what_the_board_holds(port, bob, wrong_password):
    """Logged in as Bob, then as Carol: the Lobby's messages, each one's Mail and whether Carol can log in
    (`wrong_password` is the board's text for a password it refuses)."""
    held = {}
    t = caller_at(port)
    log_in(t, "Bob Baker", bob)
    held["lobby"] = read_forward(t, "Lobby> ")
    held["bob's mail"] = read_all(t, "m", "Mail> ")
    t.close()
    t = caller_at(port)
    keys(t, "l")
    t.expect_exact("name")
    keys(t, CAROL[0] + "\r")
    if t.expect_exact(["No record, enter as new user? (Y/N): ", "password"]) == 0:
        held["carol"] = "absent"
        keys(t, "n")
    else:
        keys(t, CAROL[1] + "\r")
        # Through what the login shows (the first call's questions too, when the kill came before they
        # were kept) to the prompt after her name in brackets, or to the refusal.
        answers = [("Msg: ", "n"), ("Press any key to continue", " "), ("read your new mail now", "n"),
                   ("expert Vellmor user? (Y/N): ", "y"), ("Configure: ", "q"), ("Confirm save? (Y/N): ", "y")]
        prompts = [re.escape(p) for p, _ in answers]
        while (i := t.expect(prompts + [r"\(Carol\)\r\n(?:[^\r\n]*\r\n){0,2}Lobby> ", re.escape(wrong_password)])) < len(
                answers):
            keys(t, answers[i][1])
        held["carol"] = "present" if i == len(answers) else "refused"
        if held["carol"] == "present":
            held["carol's mail"] = read_all(t, "m", "Mail> ")
    t.close()
    return held


class CallScenario:
    """A call on a copy of `template` that writes messages, an account and mailboxes: after a kill at each
    of its steps on those files, every message the next start shows is one the whole call stored."""

    name = "a call writes an account, a message, a mail"

    def __init__(self, template, bob):
        self.template, self.bob = template, bob
        with open(os.path.join(template, "vlmrtext.sys"), encoding="latin-1") as f:
            self.wrong_password = f.read().split("\n")[3].rstrip("\r")  # text 2 (the first line is the count)

    def copy(self, scratch):
        target = tempfile.mkdtemp(dir=scratch)
        os.rmdir(target)
        shutil.copytree(self.template, target, symlinks=True)
        return target

    def held(self, directory):
        result = {}
        code = run_board(directory,
                         call=lambda port: result.update(what_the_board_holds(port, self.bob, self.wrong_password)))
        return code, result

    def states(self, scratch):
        directory = self.copy(scratch)
        _, before = self.held(directory)
        count_file = os.path.join(scratch, "call.count")
        code = run_board(directory, count_file=count_file, call=call_that_writes, kill_files=CALL_FILES)
        assert code == 3, ("the call", code)
        _, after = self.held(directory)
        assert after["carol"] == "present", after
        assert ("Carol", POST) in after["lobby"] and ("Carol to Bob Baker", MAIL) in after["bob's mail"], after
        with open(count_file) as f:
            return before, after, int(f.read())

    def check(self, scratch, step, before, after):
        directory = self.copy(scratch)
        try:
            code = run_board(directory, kill_at=step, call=call_that_writes, kill_files=CALL_FILES)
            if code == 3:
                return None  # the run ended before that step
            if code != -signal.SIGKILL and code != 137:
                return "%s, step %d: ended with %s, not killed" % (self.name, step, code)
            repaired, out = run([VLMRCNFG, directory], "/")
            if repaired != 0:
                return "%s, step %d: vlmrcnfg could not repair it: %s" % (self.name, step, out.strip())
            started, now = self.held(directory)
            if started != 3:
                return "%s, step %d: the board ended with %s after the repair" % (self.name, step, started)
            if now.get("carol") not in ("present", "absent"):
                return "%s, step %d: Carol's account is neither there nor gone: %s" % (self.name, step, now.get("carol"))
            for place in ("lobby", "bob's mail", "carol's mail"):
                whole = after.get(place, [])
                for m in now.get(place, []):
                    if m not in whole:
                        return "%s, step %d: %s shows a message the call did not store whole: %r" % (
                            self.name, step, place, m)
            return None
        finally:
            shutil.rmtree(directory, ignore_errors=True)


def make_board(directory, sysop=False):
    code, out = run([VLMRCNFG, directory], "/")
    assert code == 0, out
    if sysop:
        code, out = run([VLMRCNFG, "--sysop", "Ann Admin", directory], "/")
        assert code == 0, out


def add_bob(directory):
    """Bob Baker's account, made by the tool and used once (so that his next login asks nothing); his
    password."""
    code, out = run([VLMRCNFG, "--sysop", "Bob Baker", directory], "/")
    assert code == 0, out
    password = out.split("its password is ")[1].split()[0]

    def first_call(port):
        t = caller_at(port)
        login(t, "bob baker", password)
        first_call_questions(t)
        to_prompt(t, "Lobby> ")
        keys(t, "t")
        t.expect_exact("Confirm? (Y/N): ")
        keys(t, "y")
        t.expect(pexpect.EOF)

    assert run_board(directory, call=first_call) == 3
    return password


def outside_command_then_a_killed_account(board):
    """At the console: the sysop's outside command, then Bob's account killed, then the exit."""
    for key, answer in [("\x0c", "Lobby> "), ("\x0c", "Sysop fn: "), ("o", "command line"),
                        ("echo ran > outside.txt\r", "command line"), ("\r", "Sysop fn: "), ("k", "who"),
                        ("Bob\r", "Confirm? (Y/N): "), ("y", "Deleted"), ("", "Sysop fn: ")]:
        board.send(key)
        board.expect_exact(answer)
    board.send("xy")


class Scenario:
    """A program run on a copy of `template` that changes the files `together` as one."""

    def __init__(self, name, template, command, together=(), stdin=b"", board=False, session=None):
        self.name, self.template, self.command = name, template, command
        self.together, self.stdin, self.board, self.session = together, stdin, board, session

    def copy(self, scratch):
        target = tempfile.mkdtemp(dir=scratch)
        os.rmdir(target)
        shutil.copytree(self.template, target, symlinks=True)
        return target

    def execute(self, directory, kill_at=None, count_file=None):
        if self.board:
            return run_board(directory, kill_at, count_file, self.session)
        return run(self.command, directory, kill_at, count_file, self.stdin)[0]

    def states(self, scratch):
        """The files `together` before and after a whole run, and the number of steps it takes."""
        directory = self.copy(scratch)
        before = {n: read(directory, n) for n in self.together}
        count_file = os.path.join(scratch, self.name.replace(" ", "_") + ".count")
        code = self.execute(directory, count_file=count_file)
        assert code in (0, 3), (self.name, code)
        after = {n: read(directory, n) for n in self.together}
        with open(count_file) as f:
            return before, after, int(f.read())

    def check(self, scratch, step, before, after):
        directory = self.copy(scratch)
        try:
            code = self.execute(directory, kill_at=step)
            if code == 0 or code == 3:
                return None  # the run ended before that step: nothing to check
            if code != -signal.SIGKILL and code != 137:
                return "%s, step %d: ended with %s, not killed" % (self.name, step, code)
            repaired, out = run([VLMRCNFG, directory], "/")
            if repaired != 0:
                return "%s, step %d: vlmrcnfg could not repair it: %s" % (self.name, step, out.strip())
            now = {n: read(directory, n) for n in self.together}
            if now != before and now != after:
                mixed = [n for n in self.together if now[n] not in (before[n], after[n])]
                return "%s, step %d: %s neither old nor new, or a mix of both (%s)" % (
                    self.name, step, ", ".join(self.together), ", ".join(mixed) or "mixed")
            started = run_board(directory)
            if started != 3:
                return "%s, step %d: vlmrcnfg reported success but the board ended with %s" % (
                    self.name, step, started)
            return None
        finally:
            shutil.rmtree(directory, ignore_errors=True)


def main():
    scratch = tempfile.mkdtemp(prefix="vlmr-kill-")
    try:
        empty = os.path.join(scratch, "empty")
        os.mkdir(empty)
        board = os.path.join(scratch, "board")
        os.mkdir(board)
        make_board(board)
        with_sysop = os.path.join(scratch, "sysop")
        shutil.copytree(board, with_sysop)
        make_board(with_sysop, sysop=True)
        two_accounts = os.path.join(scratch, "two")
        shutil.copytree(with_sysop, two_accounts)
        code, out = run([VLMRCNFG, "--sysop", "Bob", two_accounts], "/")
        assert code == 0, out
        lost = os.path.join(scratch, "lost")
        shutil.copytree(with_sysop, lost)
        os.remove(os.path.join(lost, "vlmrtabl.sys"))
        with_bob = os.path.join(scratch, "bob")
        shutil.copytree(with_sysop, with_bob)
        bob = add_bob(with_bob)

        scenarios = [
            Scenario("vlmrcnfg makes a board", empty, [VLMRCNFG, "."]),
            # The account's password is made up anew by every run, so its record differs from run to
            # run; the name index and the settings file say whether it is there.
            Scenario("vlmrcnfg makes the sysop's account", board, [VLMRCNFG, "--sysop", "Ann Admin", "."],
                     together=("vlmruser.sys", "vlmrcnfg.sys")),
            Scenario("vlmrcnfg rebuilds a lost table file", lost, [VLMRCNFG, "."]),
            Scenario("brackle shrinks the user log", with_sysop, [BRACKLE], stdin=b"10\n",
                     together=("vlmrlog.sys", "vlmruser.sys")),
            Scenario("the board starts and ends", with_sysop, None, board=True),
            Scenario("an outside command, an account killed, the exit", two_accounts, None, board=True,
                     session=outside_command_then_a_killed_account),
            CallScenario(with_bob, bob),
        ]
        failures, checked = [], 0
        workers = max(2, os.cpu_count() or 2)
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            for s in scenarios:
                before, after, steps = s.states(scratch)
                results = list(pool.map(lambda n: s.check(scratch, n, before, after), range(1, steps + 1)))
                checked += steps
                bad = [r for r in results if r]
                failures += bad
                print("%-40s %4d kill points, %d failed" % (s.name, steps, len(bad)))
        for f in failures[:20]:
            print("FAIL", f)
        print("%d kill points checked" % checked)
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


main()
