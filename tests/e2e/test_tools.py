"""vlmrcnfg's sysop account at a terminal (the name and password rules, a second try, sysopName set),
and the files every program makes: private to their owner whatever the umask."""
import os
import stat
import subprocess
import tempfile

import pexpect

from boardtest import VLMRCNFG, keys, run_tests, stop


def test_the_sysops_account_at_a_terminal(board):
    for name, says in [("A Name That Is Far Too Long", "longer than the 19 characters"),
                       ("1234", "digits only"), ("Ann@home", "no @")]:
        out, code = pexpect.run("%s --sysop '%s' %s" % (VLMRCNFG, name, board.dir), withexitstatus=True,
                                encoding="latin-1", timeout=60)
        assert code == 1 and says in out, (name, code, out)
    tool = pexpect.spawn(VLMRCNFG, ["--sysop", "Ann Admin", board.dir], encoding="latin-1", timeout=60)
    tool.expect_exact("Password for Ann Admin (Enter makes one up): ")
    tool.sendline("abc")  # too short, no digit
    tool.expect_exact("a letter and a digit among them")
    tool.expect_exact("Password for Ann Admin (Enter makes one up): ")
    tool.sendline("secret77")
    tool.expect_exact("The same once more: ")
    tool.sendline("secret78")
    tool.expect_exact("The two passwords differ.")
    tool.expect_exact("Password for Ann Admin (Enter makes one up): ")
    tool.sendline("secret77")
    tool.expect_exact("The same once more: ")
    tool.sendline("secret77")
    tool.expect(pexpect.EOF)
    tool.wait()
    assert tool.exitstatus == 0, tool.before
    assert "made the sysop's account Ann Admin" in tool.before, tool.before
    with open(board.path("vlmrcnfg.sys")) as f:
        assert 'sysopName = "Ann Admin"' in f.read()
    with open(board.path("vlmrtabl.sys"), "rb") as f:
        assert b"Ann Admin\0" in f.read()[12 + 0x07B:12 + 0x07B + 20], "cfg.sysopName is the account's name"
    for name in os.listdir(board.dir):
        with open(board.path(name), "rb") if os.path.isfile(board.path(name)) else open(os.devnull, "rb") as f:
            assert b"secret77" not in f.read(), name


def test_new_files_are_private_whatever_the_umask(board):
    fresh = tempfile.mkdtemp(prefix="vlmr-umask-")
    os.rmdir(fresh)
    old = os.umask(0)
    try:
        p = subprocess.run([VLMRCNFG, fresh], capture_output=True)
        assert p.returncode == 0, p.stdout + p.stderr
        con = board.start()
        board.wait_listening()
        t = board.call()
        keys(t, "?")
        t.expect("Lobby> ")
        t.close()
        assert stop(con) == 3
    finally:
        os.umask(old)
    for directory in (fresh, board.dir):
        for root, dirs, files in os.walk(directory):
            for name in dirs + files:
                path = os.path.join(root, name)
                if os.path.relpath(path, directory) == "vlmrport.sys":
                    continue  # written by this test
                mode = stat.S_IMODE(os.lstat(path).st_mode)
                assert mode & 0o077 == 0, "%s is mode %o" % (path, mode)
    assert any(n.startswith("audit.") for n in os.listdir(board.dir)), "the call left its audit file"
    subprocess.run(["rm", "-rf", fresh])


run_tests([test_the_sysops_account_at_a_terminal, test_new_files_are_private_whatever_the_umask])
