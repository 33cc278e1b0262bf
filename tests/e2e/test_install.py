"""`make install` staged into a scratch root (DESTDIR): the installed vlmrcnfg makes a board from the
installed skeleton, the installed vellmor answers a call there with the system's telnet client and
stops in order on SIGTERM, and the installed systemd unit template passes `systemd-analyze verify`.
What is installed is the install of the build the test's programs come from."""
import os
import shutil
import subprocess
import sys
import tempfile

import pexpect

from boardtest import VELLMOR, keys, run_tests, stop

BUILD = os.path.dirname(os.path.dirname(VELLMOR))  # BUILD/app/vellmor
PREFIX = "/usr/local"
PROGRAMS = ["vellmor", "vlmrcnfg", "brackle", "quarrow", "vintry", "vlmrdsz", "vorozu"]
UNIT = "lib/systemd/system/vellmor@.service"


def install(root, prefix=PREFIX):
    """The build's install into `prefix`, staged under `root` when there is one; where it went."""
    env = dict(os.environ, DESTDIR=root) if root else {k: v for k, v in os.environ.items() if k != "DESTDIR"}
    r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], env=env, capture_output=True, text=True,
                       timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    return (root or "") + prefix


def test_the_installed_programs_make_a_board_and_answer_a_call(board):
    root = tempfile.mkdtemp(prefix="vlmr-root-")
    try:
        prefix = install(root)
        for p in PROGRAMS:
            assert os.access(os.path.join(prefix, "bin", p), os.X_OK), p
        skel = os.path.join(prefix, "share/vellmor/skel")
        assert sorted(os.listdir(skel)) == sorted(os.listdir(os.path.join(os.path.dirname(__file__), "../../skel")))
        # The installed skeleton is the one taken: a welcome of its own shows in the call.
        with open(os.path.join(skel, "blurbs", "welcome.blb"), "a") as f:
            f.write("ScratchRootSkeleton\n")
        env = {k: v for k, v in os.environ.items() if k != "VLMR_SKEL"}
        shutil.rmtree(board.dir)  # made by the build's vlmrcnfg: made again by the installed one
        r = subprocess.run([os.path.join(prefix, "bin", "vlmrcnfg"), board.dir], env=env, capture_output=True,
                           text=True, timeout=60)
        assert r.returncode == 0, r.stdout + r.stderr
        with open(board.path("vlmrport.sys"), "w") as f:
            f.write("0 telnet 127.0.0.1:%d ring-interval=0.5\n" % board.port)
        board.proc = pexpect.spawn(os.path.join(prefix, "bin", "vellmor"), cwd=board.dir, encoding="latin-1",
                                   timeout=20, dimensions=(40, 120))
        board.wait_listening()
        t = board.call()
        assert "ScratchRootSkeleton" in t.banner, t.banner
        keys(t, "t")
        t.expect_exact("Confirm? (Y/N): ")
        keys(t, "y")
        t.expect(pexpect.EOF)
        assert stop(board.proc) == 3
        assert os.path.exists(board.path("vlmrtabl.sys")), "the table file written at the stop"
    finally:
        shutil.rmtree(root, ignore_errors=True)


def unit_lines(path):
    with open(path) as f:
        return [l.rstrip("\n") for l in f if not l.startswith("#")]


def test_the_unit_template_verifies(board):
    root = tempfile.mkdtemp(prefix="vlmr-root-")
    try:
        # Staged, the unit names the programs where they will be.
        lines = unit_lines(os.path.join(install(root), UNIT))
        for line in ["ExecStartPre=%s/bin/vlmrcnfg /var/lib/vellmor/%%i" % PREFIX, "ExecStart=%s/bin/vellmor" % PREFIX,
                     "WorkingDirectory=/var/lib/vellmor/%i", "SuccessExitStatus=3 4", "KillSignal=SIGTERM",
                     "Restart=on-failure"]:
            assert line in lines, line
        assert not [l for l in lines if "VLMR_CONSOLE_COPY" in l], "the console copy stays out of the journal"
        # Installed for real into a prefix of its own, the unit is checked with the programs it names; the
        # instance vellmor@main is the template's.
        prefix = install(None, os.path.join(root, "opt"))
        units = os.path.join(prefix, "lib/systemd/system")
        os.symlink("vellmor@.service", os.path.join(units, "vellmor@main.service"))
        assert "ExecStart=%s/bin/vellmor" % prefix in unit_lines(os.path.join(units, "vellmor@.service"))
        r = subprocess.run(["systemd-analyze", "verify", "--man=no", os.path.join(units, "vellmor@main.service")],
                           capture_output=True, text=True, timeout=120)
        assert r.returncode == 0 and r.stderr == "", r.stdout + r.stderr
    finally:
        shutil.rmtree(root, ignore_errors=True)


run_tests([test_the_installed_programs_make_a_board_and_answer_a_call, test_the_unit_template_verifies])
