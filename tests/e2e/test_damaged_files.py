"""Every file of a board directory damaged every way (cut to half, zeroed, random bytes, grown to a
gigabyte, a directory in its place, unreadable), and each program run on it: the board, vlmrcnfg,
brackle and quarrow. A program that needs the file stops with a message naming it and a non-zero exit
code and changes no other file (a damaged table file is moved aside by the board, as it always is, and a
board that crashes on it writes its crash file); one that does not need it runs as usual. A board that
starts is ended by SIGTERM in order."""
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import pexpect

from boardtest import BRACKLE, QUARROW, VELLMOR, VLMRCNFG, snapshot

FILES = ["vlmrtabl.sys", "vlmruser.sys", "vlmrlog.sys", "vlmrroom.sys", "vlmrmsg.sys", "vlmrmail.sys",
         "vlmrnet.sys", "vlmrevnt.sys", "calllog.sys", "vlmrtext.sys", "vlmrport.sys", "vlmrcnfg.sys",
         "vlmrflor.sys", "help/dohelp.hlp"]
DAMAGES = ["truncated", "zeroed", "random", "huge", "directory", "unreadable"]

DATA = {"vlmrtabl.sys", "vlmruser.sys", "vlmrlog.sys", "vlmrroom.sys", "vlmrmsg.sys", "vlmrmail.sys",
        "vlmrnet.sys", "vlmrevnt.sys", "calllog.sys"}
# The files each program reads and checks: any damage to one of them stops it.
NEEDS = {
    "vellmor": DATA | {"vlmrtext.sys", "vlmrport.sys"},
    "vlmrcnfg": DATA | {"vlmrcnfg.sys"},
    "brackle": DATA,
    # The viewer loads the table file as every program does (with the name index and the two base
    # headers), then reads the call log.
    "quarrow": {"vlmrtabl.sys", "vlmruser.sys", "vlmrmsg.sys", "vlmrmail.sys", "calllog.sys"},
}
# Damage that leaves a file as good as it was: an all-zero call log is an empty one, the event records
# are not read yet, and the table file, the name index and the message bases are read only as far as
# their contents go, so a longer file loses nothing. A settings file cut at a line end is still a
# settings file (what is missing takes its default): no reader can tell.
HARMLESS = {("calllog.sys", "zeroed"), ("vlmrevnt.sys", "zeroed"), ("vlmrevnt.sys", "random"),
            ("vlmrtabl.sys", "huge"), ("vlmruser.sys", "huge"), ("vlmrmsg.sys", "huge"),
            ("vlmrmail.sys", "huge"), ("vlmrcnfg.sys", "truncated")}
# What the viewer reads of the name index and the bases is only whether they are there and long
# enough: the names and the headers it never looks at.
VIEWER_HARMLESS = {(n, d) for n in ("vlmruser.sys", "vlmrmsg.sys", "vlmrmail.sys") for d in ("zeroed", "random")} | {
    ("vlmrmsg.sys", "truncated"), ("vlmrmail.sys", "truncated")}
AS_ROOT = os.geteuid() == 0
NOBODY = 65534


def damage(path, how):
    """Damages the file; False when that damage would leave it as it is (an empty file cut in half)."""
    size = os.path.getsize(path)
    if how in ("truncated", "zeroed", "random") and size == 0:
        return False
    if how == "truncated":
        cut = size // 2
        if os.path.basename(path) == "vlmrcnfg.sys":
            # cut at a line end, as HARMLESS says, whatever line the middle falls in
            with open(path, "rb") as f:
                cut = f.read(cut).rfind(b"\n") + 1
        os.truncate(path, cut)
    elif how == "zeroed":
        with open(path, "wb") as f:
            f.write(bytes(size))
    elif how == "random":
        # seeded by the name alone: the same bytes on every run, wherever the board directory is
        rng = random.Random(os.path.basename(path) + how)
        with open(path, "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(size)))
    elif how == "huge":
        os.truncate(path, 1 << 30)  # sparse: a gigabyte of zeros behind the real bytes
    elif how == "directory":
        os.remove(path)
        os.mkdir(path)
    elif how == "unreadable":
        os.chmod(path, 0)
    return True


def as_owner():
    """Runs the programs as the owner of the board directory: root may read a file of mode 0."""
    if AS_ROOT:
        os.setgid(NOBODY)
        os.setuid(NOBODY)


def run(args, directory, stdin=b""):
    p = subprocess.run(args, cwd=directory, input=stdin, capture_output=True, timeout=60, preexec_fn=as_owner)
    return p.returncode, (p.stdout + p.stderr).decode("latin-1")


def run_board(directory):
    """The board's start: its exit code and what it said; one that comes up is ended by SIGTERM."""
    command = VELLMOR
    if AS_ROOT:
        command = "setpriv --reuid=%d --regid=%d --clear-groups %s" % (NOBODY, NOBODY, VELLMOR)
    board = pexpect.spawn(command, cwd=directory, encoding="latin-1", timeout=60)
    started = board.expect_exact(["MODEM mode; ^L for CONSOLE mode", pexpect.EOF]) == 0
    said = board.before
    if started:
        board.kill(signal.SIGTERM)
        board.expect(pexpect.EOF)
    board.wait()
    return board.exitstatus, said, started


def program(name):
    return {"vlmrcnfg": ([VLMRCNFG, "."], b""), "brackle": ([BRACKLE], b"0\n"), "quarrow": ([QUARROW], b"")}[name]


def check(template, scratch, name, how, who):
    directory = tempfile.mkdtemp(dir=scratch)
    os.rmdir(directory)
    shutil.copytree(template, directory, symlinks=True)
    try:
        with open(os.path.join(directory, "vlmrport.sys"), "w") as f:
            f.write("0 telnet 127.0.0.1:0\n")  # any free port: nobody calls, and no two runs can collide
        path = os.path.join(directory, name)
        if not damage(path, how):
            return None
        if AS_ROOT:
            subprocess.run(["chown", "-R", "%d:%d" % (NOBODY, NOBODY), directory], check=True)
        before = snapshot(directory)
        if who == "vellmor":
            code, said, started = run_board(directory)
        else:
            args, stdin = program(who)
            code, said = run(args, directory, stdin)
            started = False
        after = snapshot(directory)
        case = "%s %s, %s" % (name, how, who)
        must_stop = (name in NEEDS[who] and (name, how) not in HARMLESS and
                     not (who == "quarrow" and (name, how) in VIEWER_HARMLESS))
        if not must_stop:
            if code not in (0, 3):
                return "%s: stopped (%s) over a file it does not need: %s" % (case, code, said.strip()[-300:])
            return None
        if started or code == 0:
            return "%s: went on as if the file were whole (exit %s)" % (case, code)
        if os.path.basename(name).lower() not in said.lower():
            return "%s: the message does not name the file: %s" % (case, said.strip()[-300:])
        if who == "vellmor" and name == "vlmrtabl.sys":
            # The board moves a table file that does not load aside, whole, and says so.
            moved = before.pop(name, None)
            if after.pop("vlmrtabl.bad", None) != moved or name in after:
                return "%s: the damaged table file was not kept as vlmrtabl.bad" % case
        if who == "vellmor" and "crash.000" in after and "crash.000" not in before:
            # A crash at start names its code in the crash file, as every crash does.
            with open(os.path.join(directory, "crash.000")) as f:
                crash_code = f.read()
            if not re.fullmatch(r"[0-9a-f]+", crash_code):
                return "%s: the crash file holds %r, not a crash code" % (case, crash_code)
            after.pop("crash.000")
        changed = sorted(set(before) ^ set(after) | {n for n in before if n in after and before[n] != after[n]})
        if changed:
            return "%s: changed %s" % (case, ", ".join(changed))
        return None
    finally:
        subprocess.run(["chmod", "-R", "u+rwX", directory])
        shutil.rmtree(directory, ignore_errors=True)


def main():
    scratch = tempfile.mkdtemp(prefix="vlmr-damage-")
    os.chmod(scratch, 0o755)
    try:
        template = os.path.join(scratch, "board")
        for args in ([VLMRCNFG, template], [VLMRCNFG, "--sysop", "Ann Admin", template]):
            p = subprocess.run(args, capture_output=True)
            assert p.returncode == 0, p.stdout + p.stderr
        cases = [(f, d, w) for f in FILES for d in DAMAGES for w in NEEDS]
        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            results = list(pool.map(lambda c: check(template, scratch, *c), cases))
        failures = [r for r in results if r]
        for f in failures:
            print("FAIL", f)
        print("%d cases, %d failed" % (len(cases), len(failures)))
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


main()
