"""Doors over real telnet and at the console: a caller opens a door open to him and not one closed to
him; a test door that copies its drop files and its arguments gets each drop file byte for byte as
the layouts give it (on the line and at the console, with a time limit and without, a one-word name,
the registration's name with and without regisdat.sys); a door that does not exist gives one "run
err" line; a caller who hangs up inside a door ends his call and leaves no drop file behind."""
import json
import os
import shutil
import struct
import time

import pexpect

from boardtest import first_use, keys, login, make_sysop, record_of, run_tests, sign_up, stop, to_prompt

DROP_FILES = ["door.sys", "dorinfo1.def", "userinfo.txt", "vlmedoor.dat", "door32.sys"]
SYSTEM = "A Vellmor Board"

# Copies the drop files of the directory it is told (argv[1]) and its whole argv into a new folder
# copied-N of the board directory.
COPY_DOOR = r'''
import json, os, shutil, sys
n = 0
while os.path.exists("copied-%d" % n):
    n += 1
os.mkdir("copied-%d" % n)
for name in DROP_FILES:
    src = os.path.join(sys.argv[1], name)
    if os.path.exists(src):
        shutil.copy(src, "copied-%d" % n)
with open("copied-%d/argv.json" % n, "w") as f:
    json.dump(sys.argv[1:], f)
sys.stdout.write("COPY DOOR RAN %d\r\n" % n)
sys.stdout.flush()
'''.replace("DROP_FILES", repr(DROP_FILES))

# Tells its process id and waits for the caller, who never answers.
HANG_DOOR = r'''
import os, sys
with open("hang.pid", "w") as f:
    f.write(str(os.getpid()))
sys.stdout.write("HANG DOOR READY\r\n")
sys.stdout.flush()
sys.stdin.read()
'''

DOORS = [  # door 1 is The Wall of the skeleton
    ("Copy", 0x08),           # 2: open to every caller, on his line
    ("Copy regis", 0x18),     # 3: the drop files carry the registration's name
    ("Sysop copy", 0x0C),     # 4: sysops only
    ("Missing", 0x08),        # 5: a program that is not there
    ("Hang", 0x08),           # 6: waits for the caller
]


def set_up_doors(board):
    with open(board.path("copydoor.py"), "w") as f:
        f.write(COPY_DOOR)
    with open(board.path("hangdoor.py"), "w") as f:
        f.write(HANG_DOOR)
    lines = []
    for name, flags in DOORS:
        program, args = "python3", '"copydoor.py $: @n"'
        if name == "Missing":
            program, args = "no-such-door-program", '"--flag"'
        elif name == "Hang":
            args = '"hangdoor.py"'
        lines.append('door = "%s", 0x%02X, "%s", %s\n' % (name, flags, program, args))
    with open(board.path("vlmrcnfg.sys"), "a") as f:
        f.writelines(lines)
    out, code = pexpect.run("%s %s" % (__import__("boardtest").VLMRCNFG, board.dir), withexitstatus=True,
                            encoding="latin-1", timeout=60)
    assert code == 0, out


def open_door(t, number, prompt="Lobby> "):
    """.O, the list shown, the door's number typed; returns the list."""
    keys(t, ".o")
    t.expect_exact("Select")
    listing = t.before
    keys(t, "%d\r" % number)
    return listing


def log_off(t):
    keys(t, "t")
    t.expect_exact("Confirm? (Y/N): ")
    keys(t, "y")
    t.expect(pexpect.EOF)


def copied(board, n):
    d = board.path("copied-%d" % n)
    files = {}
    for name in DROP_FILES:
        with open(os.path.join(d, name), "rb") as f:
            files[name] = f.read()
    with open(os.path.join(d, "argv.json")) as f:
        argv = json.load(f)
    return files, argv


def expected(board, name, user, seconds, console, slot, rec, level, bps):
    """The five drop files as the layouts give them. `name` the drop files' name, `user` the account's
    name, `seconds` left (None: no limit running)."""
    port = 0 if console else 1
    upper = name.upper()
    first, _, rest = upper.partition(" ")
    minutes = 127 if seconds is None else seconds // 60
    flags, first_call = struct.unpack_from("<HH", rec, 40)
    height, width = rec[54], rec[55]
    term = rec[928]
    info = bytearray(57)
    info[0:len(name)] = name.encode()
    struct.pack_into("<HBHHBBHBBHH", info, 20, 0xFFFF if seconds is None else seconds, port, slot, first_call,
                     height, width, flags, term, 0, 0, bps // 10)
    info[37:37 + len(SYSTEM)] = SYSTEM.encode()
    userinfo = "%-40s\n%d\nxx\n%d\n" % (upper, bps, 1800 if seconds is None else seconds)
    userinfo += "LOCAL" if console else "%d\n" % port
    return {
        "vlmedoor.dat": bytes(info),
        "userinfo.txt": userinfo.encode(),
        "dorinfo1.def": ("%s\n\n\nCOM%d\n%d BAUD,N,8,1\n0\n%s\n%s\n\n0\n\n%d\n"
                         % (SYSTEM, port, bps, first, rest, minutes)).encode(),
        "door.sys": ("%s\n%d\n%d\n%d\nG\nS\n" % (upper, port, bps, minutes)).encode(),
        "door32.sys": ("%d\n0\n%d\nVellmor 2.19(0)\n%d\n%s\n%s\n%d\n%d\n%d\n1\n"
                       % (0 if console else 2, bps, slot + 1, name, user, level, minutes, 1 if term == 1 else 0))
                      .encode(),
    }


def check_door_run(board, n, name, user, limited, console, level, bps=38400):
    files, argv = copied(board, n)
    assert argv == [board.dir, user], argv  # the caller's name is one argument, whatever its blanks
    seconds = None
    if limited:
        seconds, = struct.unpack_from("<H", files["vlmedoor.dat"], 20)
        assert 60 * 60 - 120 <= seconds <= 60 * 60, seconds  # the default limit of 60 minutes, running
    else:
        assert files["vlmedoor.dat"][20:22] == b"\xff\xff"
    slot, rec = record_of(board, user)
    want = expected(board, name, user, seconds, console, slot, rec, level, bps)
    for drop in DROP_FILES:
        assert files[drop] == want[drop], (drop, files[drop], want[drop])


def regis_record(board, slot, first, last):
    rec = bytearray(150)
    rec[0:len(first)] = first.encode()
    rec[16:16 + len(last)] = last.encode()  # first name at 0, middle initial at 14, last name at 16
    with open(board.path("regisdat.sys"), "wb") as f:
        f.write(bytes(150) * slot + bytes(rec))


def test_a_caller_opens_his_doors_and_gets_the_drop_files(board):
    set_up_doors(board)
    con = board.start()
    board.wait_listening()
    t = board.call()
    sign_up(t, "Dora Door", "secret12")
    to_prompt(t, "Lobby> ")

    listing = open_door(t, 4)  # listed are the doors open to her: not the sysop's
    for line in [" 1: The Wall", " 2: Copy", " 3: Copy regis", " 5: Missing", " 6: Hang"]:
        assert line in listing, listing
    assert "Sysop copy" not in listing, listing
    t.expect_exact("That door is not open to you.")  # and 4 typed is refused, the question asked again
    t.expect_exact("Select")
    keys(t, "2\r")
    t.expect_exact("COPY DOOR RAN 0")
    t.expect_exact("Lobby> ")
    for drop in DROP_FILES:  # gone once the door has ended
        assert not os.path.exists(board.path(drop)), drop

    open_door(t, 3)  # the registration's name, but there is no regisdat.sys: her user name
    t.expect_exact("COPY DOOR RAN 1")
    t.expect_exact("Lobby> ")

    slot, _ = record_of(board, "Dora Door")
    regis_record(board, slot, "Dorothy", "Doorman")
    open_door(t, 3)
    t.expect_exact("COPY DOOR RAN 2")
    t.expect_exact("Lobby> ")
    os.remove(board.path("regisdat.sys"))

    open_door(t, 5)  # a program that is not there: one run error line, and the board goes on
    t.expect_exact("Lobby> ")
    shown = t.before
    assert shown.count("run err") == 1, shown
    assert "run err 2 for no-such-door-program --flag" in shown, shown
    for drop in DROP_FILES:
        assert not os.path.exists(board.path(drop)), drop
    log_off(t)
    with open(board.path("calllog.sys"), "rb") as f:
        log = f.read()
    assert log.count(b"Copy regis") == 2 and b"Missing" in log, "each door opened is in the call log"

    # The account as the call left it in the user log gives what the drop files say of it.
    check_door_run(board, 0, "Dora Door", "Dora Door", limited=True, console=False, level=10)
    check_door_run(board, 1, "Dora Door", "Dora Door", limited=True, console=False, level=10)
    check_door_run(board, 2, "Dorothy Doorman", "Dora Door", limited=True, console=False, level=10)
    stop(con)


def test_one_word_name_without_a_time_limit_on_the_line_and_at_the_console(board):
    password = make_sysop(board, "Solo")
    set_up_doors(board)
    con = board.start()
    board.wait_listening()
    t = board.call()
    login(t, "Solo", password)
    first_use(t)
    listing = open_door(t, 2)  # the sysop's own door is for the console (outsideFromLine is off)
    assert " 2: Copy" in listing and "Sysop copy" not in listing, listing
    t.expect_exact("COPY DOOR RAN 0")
    t.expect_exact("Lobby> ")
    log_off(t)
    check_door_run(board, 0, "Solo", "Solo", limited=False, console=False, level=100)

    time.sleep(1)
    keys(con, "\x0c")  # a local session at the console
    con.expect_exact("Lobby> ")
    login(con, "Solo", password)
    con.expect_exact("Lobby> ")
    listing = open_door(con, 4)
    assert " 4: Sysop copy" in listing, listing
    con.expect_exact("COPY DOOR RAN 1")
    con.expect_exact("Lobby> ")
    stop(con)  # the sysop logged out by the board's end
    files, _ = copied(board, 1)
    bps, = struct.unpack_from("<H", files["vlmedoor.dat"], 35)
    check_door_run(board, 1, "Solo", "Solo", limited=False, console=True, level=100, bps=bps * 10)


def test_a_caller_who_hangs_up_inside_a_door_ends_his_call(board):
    set_up_doors(board)
    con = board.start()
    board.wait_listening()
    t = board.call()
    sign_up(t, "Hank Hangup", "secret12")
    to_prompt(t, "Lobby> ")
    open_door(t, 6)
    t.expect_exact("HANG DOOR READY")
    assert all(os.path.exists(board.path(d)) for d in DROP_FILES), "the drop files are there while it runs"
    with open(board.path("hang.pid")) as f:
        pid = int(f.read())
    t.close()  # the caller hangs up
    con.expect_exact('name "Hank Hangup"')
    con.expect_exact("ended: hung up")

    for _ in range(100):
        if not os.path.exists("/proc/%d" % pid):
            break
        time.sleep(0.1)
    assert not os.path.exists("/proc/%d" % pid), "the door was hung up too"
    for drop in DROP_FILES:
        assert not os.path.exists(board.path(drop)), drop
    t = board.call()  # the board answers the next caller, its files open again
    login(t, "Hank Hangup", "secret12")
    to_prompt(t, "Lobby> ")
    t.close()
    stop(con)


def test_the_wall_that_comes_with_the_board(board):
    con = board.start()
    board.wait_listening()
    t = board.call()
    sign_up(t, "Wanda Wall", "secret12")
    to_prompt(t, "Lobby> ")
    open_door(t, 1)
    t.expect_exact("Nobody has written on the wall yet.")
    t.expect_exact("> ")
    keys(t, "Hellp\bo, wall!\r")  # echoed as typed, a mistake rubbed out
    t.expect_exact("Written. Thanks, Wanda Wall!")
    t.expect_exact("Lobby> ")
    open_door(t, 1)
    t.expect_exact("Wanda Wall: Hello, wall!")
    t.expect_exact("> ")
    keys(t, "\r")  # Enter alone writes nothing
    t.expect_exact("Lobby> ")
    with open(board.path("doors/wall/wall.txt")) as f:
        lines = f.read().splitlines()
    assert len(lines) == 1 and lines[0].endswith(" Wanda Wall: Hello, wall!"), lines
    t.close()
    stop(con)


run_tests([test_the_wall_that_comes_with_the_board,
           test_a_caller_opens_his_doors_and_gets_the_drop_files,
           test_one_word_name_without_a_time_limit_on_the_line_and_at_the_console,
           test_a_caller_who_hangs_up_inside_a_door_ends_his_call])
