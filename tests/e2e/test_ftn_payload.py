"""Packing and tossing FTN packets on a real board. Packing: a network message of the shared room and
a mail for the hub, packed for the hub with the packer killed at each of its writes and run again:
every message is in the outbound (a second copy, if any, with the same MSGID, which the peer's dupe
check drops) and the spool is empty. Tossing: a netmail and an echomail made by CrashMail's crashwrite, and
a truncated and a zeroed packet (the echomail in a ZIP bundle made by Info-ZIP's zip, beside a bundle
that is no archive), tossed by the network program's tosser (through the test-only driver
tests/ftndriver) on a board directory made by vlmrcnfg. The tosser is killed (SIGKILL, by the
kill-point library) at each of its writes and run again: each message is then stored once, and the
bad packets lie in spool/bad/ with nothing of them stored. Then the real board is started and its
caller Bob reads the netmail in his mailbox and the echomail in the shared room over telnet."""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import pexpect

import vorozutest
from boardtest import VLMRCNFG, Board, change_settings, first_call_questions, keys, killpoint_env, login

DRIVER = os.path.abspath(sys.argv[6])
def run(args, cwd, kill_at=None, count_file=None):
    p = subprocess.run(args, cwd=cwd, env=killpoint_env(kill_at, count_file), capture_output=True, timeout=120)
    return p.returncode, (p.stdout + p.stderr).decode("latin-1")


def crashwrite(outdir, *args):
    return vorozutest.crashwrite(outdir, "Hello Bob\nThis came by FTN.\n", "FROMNAME", "Carl Crash", "FROMADDR",
                                 "2:5020/1", "TOADDR", "2:5020/2", *args)


def listing(directory):
    code, out = run([DRIVER, "list"], directory)
    assert code == 0, out
    return sorted(out.splitlines())


EXPECTED = ["mail|Carl Crash|Subject: Netmail test/Hello Bob/This came by FTN./",
            "room|Carl Crash|Subject: Echo test/Hello Bob/This came by FTN./"]


def prepare(scratch):
    """The board with its node, room and Bob, and the inbound: two good packets, two bad ones."""
    directory = os.path.join(scratch, "template")
    os.makedirs(directory)
    code, out = run([VLMRCNFG, directory], "/")
    assert code == 0, out
    change_settings(directory, {"networkOn": "yes", "transferReadyWait": "0"})
    board = Board(directory)
    code, out = run([DRIVER, "setup"], board.dir)
    assert code == 0, out
    netmail = crashwrite(os.path.join(scratch, "cw1"), "TONAME", "Bob Baker", "SUBJECT", "Netmail test")
    echo = crashwrite(os.path.join(scratch, "cw2"), "TONAME", "All", "SUBJECT", "Echo test", "AREA", "TESTAREA",
                      "ORIGIN", "Hub origin")
    inbound = board.path("inbound")
    os.makedirs(inbound)
    for name, data in [("1.pkt", netmail), ("3.pkt", echo[:len(echo) - 20]), ("4.pkt", bytes(len(netmail))),
                       ("0000dead.tu1", b"a bundle that is no archive\n")]:
        with open(os.path.join(inbound, name), "wb") as f:
            f.write(data)
    # The echomail comes in a bundle, as a hub packs it: Info-ZIP's zip around the packet.
    bundled = os.path.join(scratch, "bundled")
    os.makedirs(bundled)
    with open(os.path.join(bundled, "2.pkt"), "wb") as f:
        f.write(echo)
    subprocess.run(["zip", "-q", os.path.join(inbound, "0000beef.mo0"), "2.pkt"], cwd=bundled, check=True)
    return board


def check_tossed(directory, what):
    got = listing(directory)
    assert got == EXPECTED, "%s: %r" % (what, got)
    bad = sorted(os.listdir(os.path.join(directory, "spool", "bad")))
    assert bad == ["0000dead.tu1", "0000dead.tu1.why", "3.pkt", "3.pkt.why", "4.pkt", "4.pkt.why"], \
        "%s: bad/ holds %r" % (what, bad)
    assert os.listdir(os.path.join(directory, "inbound")) == [], what


def killed_at(template, scratch, step):
    directory = tempfile.mkdtemp(dir=scratch)
    os.rmdir(directory)
    shutil.copytree(template, directory)
    try:
        code, out = run([DRIVER, "toss", "inbound"], directory, kill_at=step)
        if code == 0:
            return None  # the run ended before that step
        if code != -signal.SIGKILL:
            return "step %d: ended with %s, not killed: %s" % (step, code, out)
        code, out = run([VLMRCNFG, directory], "/")
        if code != 0:
            return "step %d: vlmrcnfg could not repair the board: %s" % (step, out)
        code, out = run([DRIVER, "toss", "inbound"], directory)
        if code != 0:
            return "step %d: the toss run again failed: %s" % (step, out)
        check_tossed(directory, "step %d" % step)
        return None
    except AssertionError as e:
        return str(e)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


PACKED = ["TESTAREA|Bob Baker|All|Hello all|", "|Bob Baker|Carl Crash|Dear Carl|"]


def packed(directory):
    """What the outbound holds, each message once, without its MSGID; and whether each message's copies
    carry one MSGID."""
    code, out = run([DRIVER, "packets", "outbound"], directory)
    assert code == 0, out
    lines = set(out.splitlines())
    heads = sorted(set(l[:l.rindex("|") + 1] for l in lines))
    return heads, len(lines) == len(heads)


def check_packed(directory, what):
    heads, one_msgid_each = packed(directory)
    assert heads == sorted(PACKED), "%s: the outbound holds %r" % (what, heads)
    assert one_msgid_each, "%s: copies of a message with different MSGIDs" % what
    assert not os.path.exists(os.path.join(directory, "spool", "0.ml")), "%s: the mail spool is still there" % what


def pack_killed_at(template, scratch, step):
    directory = tempfile.mkdtemp(dir=scratch)
    os.rmdir(directory)
    shutil.copytree(template, directory)
    try:
        code, out = run([DRIVER, "pack", "outbound"], directory, kill_at=step)
        if code == 0:
            return None
        if code != -signal.SIGKILL:
            return "pack, step %d: ended with %s, not killed: %s" % (step, code, out)
        code, out = run([VLMRCNFG, directory], "/")
        if code != 0:
            return "pack, step %d: vlmrcnfg could not repair the board: %s" % (step, out)
        code, out = run([DRIVER, "pack", "outbound"], directory)
        if code != 0:
            return "pack, step %d: the packing run again failed: %s" % (step, out)
        check_packed(directory, "pack, step %d" % step)
        return None
    except AssertionError as e:
        return str(e)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def packing(scratch, template):
    """The packing killed at each of its steps; the failures."""
    posted = os.path.join(scratch, "posted")
    shutil.copytree(template, posted)
    shutil.rmtree(os.path.join(posted, "inbound"))
    code, out = run([DRIVER, "post"], posted)
    assert code == 0, out
    assert os.path.exists(os.path.join(posted, "spool", "0.ml"))
    whole = os.path.join(scratch, "packed")
    shutil.copytree(posted, whole)
    count_file = os.path.join(scratch, "pack-steps")
    code, out = run([DRIVER, "pack", "outbound"], whole, count_file=count_file)
    assert code == 0, out
    check_packed(whole, "one whole run")
    code, out = run([DRIVER, "pack", "outbound"], whole)
    assert code == 0, out
    assert len(os.listdir(os.path.join(whole, "outbound"))) == 1, "a second packing with nothing new made a packet"
    with open(count_file) as f:
        steps = int(f.read())
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        results = list(pool.map(lambda n: pack_killed_at(posted, scratch, n), range(1, steps + 1)))
    failures = [r for r in results if r]
    print("the packing killed at each of %d steps, %d failed" % (steps, len(failures)))
    return failures


def bob_reads_it_over_telnet(board):
    board.start()
    board.wait_listening()
    t = board.call()
    login(t, "Bob Baker", "bobpass1")
    first_call_questions(t)
    while True:  # through what a login shows: the policy, new messages, new mail
        i = t.expect_exact(["Press any key to continue", "Msg: ", "read your new mail now", "Lobby> "], timeout=30)
        if i == 3:
            break
        keys(t, " " if i == 0 else "n")
    keys(t, "m")
    t.expect_exact("goto Mail room")  # the room list of the login shows "Mail> " too
    t.expect_exact("Mail> ")
    keys(t, "n")
    t.expect_exact("from Carl Crash @ Hub to Bob Baker")
    t.expect_exact("Subject: Netmail test")
    t.expect_exact("This came by FTN.")
    if t.expect_exact(["Msg: ", "Mail> "]) == 0:
        keys(t, "s")
        t.expect("Mail> ")
    keys(t, ".g")
    t.expect_exact("Goto ")
    keys(t, "echoes\r")
    t.expect("Echoes> ")
    keys(t, "n")
    t.expect_exact("from Carl Crash @ Hub")
    t.expect_exact("Subject: Echo test")
    t.expect_exact("This came by FTN.")
    t.close()


def main():
    scratch = tempfile.mkdtemp(prefix="vlmr-ftn-")
    failures = []
    try:
        board = prepare(scratch)
        whole = os.path.join(scratch, "whole")
        shutil.copytree(board.dir, whole)
        count_file = os.path.join(scratch, "steps")
        code, out = run([DRIVER, "toss", "inbound"], whole, count_file=count_file)
        assert code == 0, out
        for name in ("3.pkt", "4.pkt", "0000dead.tu1"):
            assert "bad packet inbound/%s" % name in out, out
        check_tossed(whole, "one whole run")
        # Tossed again with nothing new: nothing more is stored.
        for name, src in [("again.pkt", os.path.join(scratch, "cw1")), ("also.pkt", os.path.join(scratch, "cw2"))]:
            [pkt] = [n for n in os.listdir(src) if n.endswith(".pkt")]
            shutil.copy(os.path.join(src, pkt), os.path.join(whole, "inbound", name))
        code, out = run([DRIVER, "toss", "inbound"], whole)
        assert code == 0, out
        check_tossed(whole, "the same packets again")

        with open(count_file) as f:
            steps = int(f.read())
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            results = list(pool.map(lambda n: killed_at(board.dir, scratch, n), range(1, steps + 1)))
        failures = [r for r in results if r]
        print("the toss killed at each of %d steps, %d failed" % (steps, len(failures)))
        failures += packing(scratch, board.dir)
        for f in failures[:20]:
            print("FAIL", f)

        told = Board(whole)
        try:
            bob_reads_it_over_telnet(told)
            print("ok   Bob reads the netmail and the echomail over telnet")
        except Exception as e:
            failures.append(repr(e))
            print("FAIL Bob reads the netmail and the echomail over telnet", repr(e))
            if told.proc is not None:
                print("console before:", repr(told.proc.before)[-2000:])
        finally:
            if told.proc is not None and told.proc.isalive():
                told.proc.kill(9)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if failures else 0)


main()
