"""Kills at every step of the writes that change several files: vlmrcnfg making a board, rebuilding a
lost table file and making the sysop's account; brackle shrinking the user log; the board's own start
and orderly exit; the sysop's outside command (the tables written before it and read back after, the
runner every outside program goes through), an account killed after it, and the exit. Each write, rename, sync and unlink the program makes is a step (the kill-point
library counts them and kills the program at the chosen one). After every kill, `vlmrcnfg DIR` must
repair the directory and report success, the board must then start from it, and the files that were
being replaced together are all the old ones or all the new ones, never a mix."""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import pexpect

from boardtest import BRACKLE, KILLPOINTS, VELLMOR, VLMRCNFG

# The programs are built with AddressSanitizer, whose runtime wants to come first; the kill-point
# library comes before it here, which is harmless.
ENV = dict(os.environ, ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")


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


def run_board(directory, kill_at=None, count_file=None, session=None):
    """Starts the board and, once it listens, stops it with SIGTERM, or has `session` drive its console
    to the sysop's exit; returns its exit status (-9: killed)."""
    with open(os.path.join(directory, "vlmrport.sys"), "w") as f:
        f.write("0 telnet 127.0.0.1:0\n")  # any free port: nobody calls, and no two runs can collide
    env = dict(ENV)
    if kill_at or count_file:
        env["LD_PRELOAD"] = KILLPOINTS
    if kill_at:
        env["VLMR_KILL_AT"] = str(kill_at)
    if count_file:
        env["VLMR_KILL_COUNT"] = count_file
    board = pexpect.spawn(VELLMOR, cwd=directory, env=env, encoding="latin-1", timeout=60)
    if board.expect_exact(["MODEM mode; ^L for CONSOLE mode", pexpect.EOF]) == 0:
        if session is None:
            board.kill(signal.SIGTERM)
        else:
            try:
                session(board)
            except pexpect.EOF:
                pass  # killed on the way
        board.expect(pexpect.EOF)
    board.wait()
    return -board.signalstatus if board.signalstatus else board.exitstatus


def make_board(directory, sysop=False):
    code, out = run([VLMRCNFG, directory], "/")
    assert code == 0, out
    if sysop:
        code, out = run([VLMRCNFG, "--sysop", "Ann Admin", directory], "/")
        assert code == 0, out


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
