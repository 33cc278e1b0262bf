"""The network's data and its sysop, over telnet with the system client: the sysop adds, edits, lists and
kills nodes, adds, lists and deletes routes, asks for files and sends files; a caller with network
privileges mails a node directly, through a route and to all local systems. The node file, the node
table in the table file, the route file and every spool file are checked byte by byte against their
layouts, and a board started again shows what was done. Damaged network files stop the start, named,
with every file left as it was."""
import os
import re
import struct
import time

import pexpect

from boardtest import VELLMOR, VLMRCNFG, keys, make_sysop, run_tests, snapshot, stop

NODE = 419
NETTAB = 319
ROUTE = 40
NODE_IN_USE, NODE_MAIL_WAITING, NODE_REQUESTS_WAITING, NODE_LOCAL = 0x1, 0x2, 0x4, 0x8
NODE_CALL_EVERY_SESSION, NODE_SENDS_WAITING, NODE_NEVER_CALL, NODE_DISABLED = 0x10, 0x20, 0x40, 0x80
NODE_ROUTED_MAIL_WAITING, NODE_NO_ROLE_REVERSAL, NODE_ONE_A_DAY = 0x100, 0x2000, 0x4000


# --- the board and its accounts

def set_up(board, settings):
    """The settings changed in vlmrcnfg.sys, put into the board (which is down) by the tool."""
    path = board.path("vlmrcnfg.sys")
    with open(path) as f:
        text = f.read()
    for name, value in settings.items():
        text, n = re.subn(r"^%s = .*$" % name, "%s = %s" % (name, value), text, flags=re.M)
        assert n == 1, name
    with open(path, "w") as f:
        f.write(text)
    out, status = pexpect.run(VLMRCNFG + " " + board.dir, withexitstatus=True, encoding="latin-1", timeout=60)
    assert status == 0, out


def ask(t, prompt, answer):
    t.expect_exact(prompt)
    keys(t, answer)


def log_in(t, name, password, first=False):
    keys(t, "l")  # at the Lobby prompt the call has shown
    ask(t, "name", name + "\r")
    ask(t, "password", password + "\r")
    if first:  # the terminal questions of an account the sysop made
        for prompt, answer in [("expert Vellmor user? (Y/N): ", "n"), ("ONE line above? (Y/N): ", "y"),
                               ("(usually 80)", "120\r"), ("(usually 24)", "66\r"),
                               ("tutorial of the BBS? (Y/N): ", "n")]:
            ask(t, prompt, answer)
    while True:  # through what a login shows: the policy, new messages, new mail
        i = t.expect_exact(["Press any key to continue", "Msg: ", "read your new mail now", "Lobby> "], timeout=30)
        if i == 3:
            return
        keys(t, " " if i == 0 else "n")


def expect_words(t, line):
    """`line` as shown, wherever the caller's width broke it."""
    t.expect(r"\s+".join(re.escape(w) for w in line.split()))


def net_menu(t):
    """From the Lobby prompt: control-L (the sysop's menu), then Net stuff."""
    keys(t, "\x0c")
    ask(t, "Sysop fn: ", "n")


def text(board, n, arg=None):
    with open(board.path("vlmrtext.sys"), encoding="latin-1") as f:
        line = f.read().split("\n")[n + 1]
    return line % arg if arg is not None else line


# --- the files, by their layouts

def cstr(b):
    return b.split(b"\0")[0].decode("latin-1")


def field(rec, offset, width, value):
    """The field holds `value`, its NUL, and zeros to its end: nothing of it lies past the field."""
    raw = value.encode("latin-1")
    assert len(raw) < width, value
    return rec[offset:offset + width] == raw + bytes(width - len(raw))


def id_hash(node_id):
    h, s = 0, 0
    for c in node_id:
        if not c.isalnum() or not c.isascii():
            continue
        h ^= (ord(c.upper()) << s) & 0xFFFF
        s = (s + 1) % 8
    return 1 if h == 0 and any(c.isalnum() for c in node_id) else h


def node_file(board):
    with open(board.path("vlmrnet.sys"), "rb") as f:
        data = f.read()
    assert len(data) % NODE == 0, len(data)
    return [data[i:i + NODE] for i in range(0, len(data), NODE)]


def node(rec):
    return {"id": cstr(rec[0:20]), "name": cstr(rec[20:40]), "ours": cstr(rec[40:60]), "theirs": cstr(rec[60:80]),
            "lastCallDay": struct.unpack_from("<H", rec, 80)[0], "counter": struct.unpack_from("<I", rec, 82)[0],
            "flags": struct.unpack_from("<H", rec, 86)[0], "speed": struct.unpack_from("<H", rec, 88)[0],
            "access": cstr(rec[90:130]), "shared": rec[130:418], "type": rec[418]}


def table_file(board):
    """netFlags, nodeCount and the nettab entries of the table file (written when the board is down)."""
    with open(board.path("vlmrtabl.sys"), "rb") as f:
        t = f.read()
    words = struct.unpack_from("<6H", t, 0)
    assert words[0] == 854 and words[1] == 1493 and words[5] == 128, words
    net_block = 12 + 854 + 1493
    net_flags, node_count = t[net_block], struct.unpack_from("<H", t, net_block + 1)[0]
    at = net_block + 128 + words[3] + words[2] + words[4]
    entries = [t[at + i * NETTAB:at + (i + 1) * NETTAB] for i in range(node_count)]
    assert len(t) == at + node_count * NETTAB + 3 * 64, "the three paths follow the node table"
    return net_flags, node_count, entries


def check_table_mirrors_node_file(board):
    net_flags, count, entries = table_file(board)
    records = node_file(board)
    assert net_flags & 1 and count == len(records), (net_flags, count, len(records))
    for slot, (e, rec) in enumerate(zip(entries, records)):
        n = node(rec)
        assert struct.unpack_from("<H", e, 0)[0] == (id_hash(n["id"]) if n["flags"] else 0), slot
        assert e[2:22] == rec[20:40], slot                      # the name field
        assert e[22:24] == rec[86:88], slot                     # nodeFlags
        assert e[24:28] == rec[82:86], slot                     # nodeCounter
        assert e[28:30] == rec[80:82], slot                     # lastCallDay
        assert e[30] == rec[418], slot                          # nodeType
        assert e[31:319] == rec[130:418], slot                  # the 32 shared-room items


def spool(board, name):
    path = board.path(os.path.join("spool", name))
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def mail_pointers(board, name, count):
    """The file holds `count` 6-byte pointers, each leading to a message of the mail ring."""
    data = spool(board, name)
    assert data is not None and len(data) == 6 * count, (name, data)
    with open(board.path("vlmrmail.sys"), "rb") as f:
        ring = f.read()
    numbers = []
    for i in range(count):
        number, sector = struct.unpack_from("<IH", data, 6 * i)
        start = 1024 + sector * 128  # the ring's sectors begin at offset 1024
        assert (b"\xff%d\0" % number) in ring[start:start + 256], (name, number, sector)
        numbers.append(number)
    return numbers


# --- the sysop's work

def add_node(t, name, node_id, code, local, every, never=None, refusals=()):
    ask(t, "Net fn: ", "a")
    for typed, why in refusals:  # names refused before the one taken
        ask(t, "Node name", typed + "\r")
        if why:
            t.expect_exact(why)
    ask(t, "Node name", name + "\r")
    ask(t, "Node ID", node_id + "\r")
    ask(t, "11=3840)", "%d\r" % code)
    ask(t, "Is system local? (Y/N): ", "y" if local else "n")
    ask(t, "every net session? (Y/N): ", "y" if every else "n")
    if not every:
        ask(t, "(they initiate calls)? (Y/N): ", "y" if never else "n")


def mail(t, system, recipient, body):
    """At the Mail room's prompt: a net message, saved; back at the prompt."""
    keys(t, ".en")
    ask(t, "system to send to", system + "\r")
    ask(t, "recipient", recipient + "\r")
    t.expect(r"\d+-\w{3}-\d+ \d+:\d\d")
    keys(t, body + "\r\r")
    ask(t, "Entry cmd: ", "s")
    t.expect_exact("Mail> ")


def test_the_sysop_builds_the_network_and_a_caller_mails_through_it(board):
    set_up(board, {"networkOn": "yes", "longDistanceMail": "yes", "nodeName": '"Homebase"'})
    password = make_sysop(board, "Ann Admin")
    os.makedirs(board.path("incoming"))
    os.makedirs(board.path("outgoing"))
    for name in ("incoming/old.zip", "latest.zip", "outgoing/a.txt", "outgoing/b.txt"):
        with open(board.path(name), "w") as f:
            f.write("x\n")
    con = board.start()
    board.wait_listening()
    t = board.call(rows=0, cols=0)  # a client that tells no window: the size is asked
    log_in(t, "Ann Admin", password, first=True)

    # Ann gives herself network privileges and two long-distance credits.
    keys(t, "\x0c")
    ask(t, "Sysop fn: ", "d")
    ask(t, "who", "ann\r")
    ask(t, "Confirm? (Y/N): ", "y")
    ask(t, "User edit: ", "e")
    t.expect_exact("Ann Admin gets net privs")
    ask(t, "User edit: ", "c")
    ask(t, "credits", "2\r")
    ask(t, "User edit: ", "q")
    ask(t, "Confirm? (Y/N): ", "y")

    # The network menu: no nodes yet.
    ask(t, "Sysop fn: ", "n")
    ask(t, "Net fn: ", "?")
    for label in ("'A' Add node", "'E' Edit node", "'O' rOute list", "'R' Request file", "'S' Send file(s)",
                  "'V' View net list", "'Q' Quit"):
        t.expect_exact(label)
    ask(t, "Net fn: ", "v")
    t.expect_exact(text(board, 100))

    # Nodes added; a bad ID is asked again, "&L", "&&" and a name already taken are refused, a name
    # typed longer than 19 characters keeps 19, control bytes and FFh typed never reach a name.
    ask(t, "Net fn: ", "a")
    ask(t, "Node name", "Farside\r")
    ask(t, "Node ID", "us 12x 4567\r")
    t.expect_exact(text(board, 54))
    ask(t, "Node ID", "us 123 4567\r")
    ask(t, "11=3840)", "2\r")
    ask(t, "Is system local? (Y/N): ", "n")
    ask(t, "every net session? (Y/N): ", "n")
    ask(t, "(they initiate calls)? (Y/N): ", "n")
    add_node(t, "Hub", "CA 200 0012", 11, False, True,
             refusals=[("&l", "cannot name one"), ("&&", "cannot name one"), ("farside", "already a system called")])
    add_node(t, "Nearby", "US 555 0001", 6, True, False, False)
    add_node(t, "Near Two", "US 555 0002", 6, True, False, True)
    add_node(t, "Near Three", "US 555 0003", 10, True, False, False)
    add_node(t, "Nineteen Characters Plus", "US 777 1234567890123456", 3, False, False, False)
    add_node(t, "Con\x01trol\xff", "US 888\x07 0001", 0, False, False, False)
    ask(t, "Net fn: ", "a")
    ask(t, "Node name", "\r")          # an empty name: nothing stored
    records = node_file(board)
    assert len(records) == 7, len(records)
    fresh = [node(r) for r in records]
    assert [n["name"] for n in fresh] == ["Farside", "Hub", "Nearby", "Near Two", "Near Three", "Nineteen Characters",
                                          "Control"], fresh
    assert [n["id"] for n in fresh] == ["US 123 4567", "CA 200 0012", "US 555 0001", "US 555 0002", "US 555 0003",
                                        "US 777 123456789012", "US 888 0001"], fresh
    assert [n["speed"] for n in fresh] == [240, 3840, 1200, 1200, 2880, 480, 30], fresh
    assert [n["flags"] for n in fresh] == [NODE_IN_USE, NODE_IN_USE | NODE_CALL_EVERY_SESSION,
                                           NODE_IN_USE | NODE_LOCAL, NODE_IN_USE | NODE_LOCAL | NODE_NEVER_CALL,
                                           NODE_IN_USE | NODE_LOCAL, NODE_IN_USE, NODE_IN_USE]
    for rec, n in zip(records, fresh):
        assert field(rec, 0, 20, n["id"]) and field(rec, 20, 20, n["name"]), rec
        assert rec[40:80] == bytes(40) and rec[90:NODE] == bytes(NODE - 90), "no passwords, access, rooms or type"
        assert n["counter"] == 1 and n["lastCallDay"] == 0, n

    # The whole list with each status.
    ask(t, "Net fn: ", "v")
    t.expect_exact("Systems")
    for line in ["Farside              US 123 4567", "Hub                  CA 200 0012          will call    ",
                 "Near Two             US 555 0002          never call   ", "Near Three           US 555 0003"]:
        t.expect_exact(line)
    t.expect_exact("Net fn: ")

    # Every item of the node editor; nothing reaches the file before Quit.
    keys(t, "e")
    ask(t, "system to edit", "far\r")
    t.expect_exact("Node: Farside, Id: US 123 4567, Type: VOROZU")
    t.expect_exact("A non-local system, max baud is 2400, Role Reversal enabled")
    t.expect_exact("There is no outgoing mail, and there are no file requests outstanding")
    before = open(board.path("vlmrnet.sys"), "rb").read()
    edit = "(Farside) edit fn: "
    ask(t, edit, "?")
    for label in ("'A' Access setting", "'B' Baud change", "'D' Disable", "'I' Id change", "'K' Kill node",
                  "'L' Local", "'N' Name change", "'O' toggle call Once", "'P' Passwords", "'Q' Quit",
                  "'R' Rooms shared", "'S' System settings", "'V' toggle role reVersal", "'Y' tYpe"):
        t.expect_exact(label)
    ask(t, edit, "a")
    ask(t, "Access string (null deactivates)", "ATDT5551234\r")
    ask(t, edit, "b")
    ask(t, "11=3840)", "10\r")
    ask(t, edit, "d")
    ask(t, "Disable? (Y/N): ", "y")
    ask(t, edit, "d")
    ask(t, "Disable? (Y/N): ", "n")
    ask(t, edit, "iUS 12x 0001\r")
    t.expect_exact(text(board, 54))
    ask(t, edit, "ius 124 0001\r")   # no upper-casing here
    ask(t, edit, "l")
    ask(t, "Is system local? (Y/N): ", "y")
    ask(t, edit, "l")
    ask(t, "Is system local? (Y/N): ", "n")
    ask(t, edit, "n&l\r")
    t.expect_exact("cannot name one")
    ask(t, edit, "nhub\r")
    t.expect_exact("There is already a system called Hub.")
    ask(t, edit, "nFar Side\r")
    edit = "(Far Side) edit fn: "
    ask(t, edit, "o")
    t.expect_exact("One-a-day enabled")
    ask(t, edit, "p")
    t.expect_exact("Our password is not set")
    ask(t, "our new password", "ourpw1\r")
    t.expect_exact("Their password is not set")
    ask(t, "their new password", "\r")
    ask(t, "Remove? (Y/N): ", "n")
    ask(t, edit, "r")
    ask(t, edit, "s")
    ask(t, "Call Far Side every net session? (Y/N/Quit): ", "n")
    ask(t, "Never call Far Side (they initiate calls)? (Y/N/Quit): ", "y")
    ask(t, edit, "v")
    t.expect_exact("Role Reversal disabled")
    ask(t, edit, "y")
    t.expect_exact(" 1: VOROZU")
    t.expect_exact(" 2: KESTRL")
    ask(t, "Select", "2\r")
    t.expect_exact(edit)
    assert open(board.path("vlmrnet.sys"), "rb").read() == before, "changes are held until Quit"
    keys(t, "p")                   # the passwords again: set, never shown
    t.expect_exact("Our password is set")
    ask(t, "our new password", "\r")
    ask(t, "Remove? (Y/N): ", "n")
    ask(t, "their new password", "theirpw2\r")
    ask(t, edit, "q")
    ask(t, "Net fn: ", "e")
    ask(t, "system to edit", "far side\r")
    t.expect_exact("Node: Far Side, Id: us 124 0001, Type: KESTRL")
    t.expect_exact("Access: ATDT5551234")
    expect_words(t, "A non-local, we never call system, one-a-day, max baud is 28800, Role Reversal disabled")
    ask(t, "(Far Side) edit fn: ", "q")
    rec = node_file(board)[0]
    n = node(rec)
    assert field(rec, 20, 20, "Far Side") and field(rec, 0, 20, "us 124 0001"), n
    assert field(rec, 40, 20, "ourpw1") and field(rec, 60, 20, "theirpw2") and field(rec, 90, 40, "ATDT5551234"), n
    assert n["flags"] == NODE_IN_USE | NODE_NEVER_CALL | NODE_ONE_A_DAY | NODE_NO_ROLE_REVERSAL, hex(n["flags"])
    assert n["speed"] == 2880 and n["type"] == 1 and n["counter"] == 1, n
    assert "ourpw1" not in t.before and "theirpw2" not in t.before, "a password shown"

    ask(t, "Net fn: ", "e")          # Near Three disabled
    ask(t, "system to edit", "three\r")
    ask(t, "(Near Three) edit fn: ", "d")
    ask(t, "Disable? (Y/N): ", "y")
    ask(t, "(Near Three) edit fn: ", "q")
    ask(t, "Net fn: ", "v")
    t.expect_exact("Far Side             us 124 0001          never call   ??-???-?? 28800")
    t.expect_exact("Near Three           US 555 0003          DISABLED     ??-???-?? 28800")

    # Routes: mail for Far Side through Hub.
    ask(t, "Net fn: ", "o")
    ask(t, "Route fn: ", "v")
    t.expect_exact(text(board, 56))
    ask(t, "Route fn: ", "a")
    ask(t, "dest node", "hub\r")
    ask(t, "route node", "hub\r")
    t.expect_exact(text(board, 55))
    ask(t, "Route fn: ", "a")
    ask(t, "dest node", "&L\r")
    ask(t, "route node", "hub\r")
    t.expect_exact("Eh?")
    ask(t, "Route fn: ", "d")
    ask(t, "dest node to delete", "nearby\r")
    t.expect_exact(text(board, 58))
    for _ in range(2):                  # added, deleted, added again: the file holds the live route only
        ask(t, "Route fn: ", "a")
        ask(t, "dest node", "far s\r")
        ask(t, "route node", "hub\r")
        ask(t, "Route fn: ", "v")
        t.expect_exact("Far Side -> Hub")
        with open(board.path("mailrout.sys"), "rb") as f:
            routes = f.read()
        assert len(routes) == ROUTE and field(routes, 0, 20, "us 124 0001") and field(routes, 20, 20, "CA 200 0012"), routes
        if _ == 0:
            ask(t, "Route fn: ", "d")
            ask(t, "dest node to delete", "far side\r")
            t.expect_exact("Route fn: ")
            assert os.path.getsize(board.path("mailrout.sys")) == 0, "the deleted route is still in the file"
            keys(t, "v")
            t.expect_exact(text(board, 56))
    ask(t, "Route fn: ", "q")

    # Files asked of Hub, and files sent to it.
    def request(name, local=None, exists=False):
        ask(t, "Net fn: ", "r")
        ask(t, "system to request file from", "hub\r")
        ask(t, "room on Hub that has the file", "Files\r")
        ask(t, "filename", name + "\r")
        ask(t, "directory to store received file(s) in", "incoming\r")
        if local is None:
            t.expect_exact("Ambiguous requests may result in overwriting")
            return
        ask(t, "name the file will be stored under on this system", local + "\r")
        if exists:
            t.expect_exact("%s exists, and will be overwritten" % local)
            ask(t, "Is this what you want? (Y/N): ", "y")
    request("news.zip", "latest.zip")    # a latest.zip in the board's own directory is no matter
    request("*.txt")
    request("old.zip", "old.zip", exists=True)
    ask(t, "Net fn: ", "s")
    ask(t, "Enter system", "hub\r")
    ask(t, "filespec", "outgoing/*.doc\r")
    t.expect_exact(text(board, 45, "outgoing/*.doc"))
    ask(t, "Net fn: ", "s")
    ask(t, "Enter system", "hub\r")
    ask(t, "filespec", "outgoing/*.txt\r")
    ask(t, "Net fn: ", "q")
    ask(t, "Sysop fn: ", "q")
    requests = spool(board, "1.rfl")
    assert len(requests) == 3 * 124, len(requests)
    for i, (fname, local) in enumerate([("news.zip", "latest.zip"), ("*.txt", ""), ("old.zip", "old.zip")]):
        r = requests[124 * i:124 * (i + 1)]
        assert field(r, 0, 20, "Files") and field(r, 20, 20, fname), r
        assert field(r, 40, 64, "incoming") and field(r, 104, 20, local), r
    sends = spool(board, "1.sfl")
    assert len(sends) == 64 and field(sends, 0, 64, "outgoing/*.txt"), sends

    # Ann mails Nearby directly, Far Side through Hub, and all local systems.
    ask(t, "Lobby> ", "m")
    t.expect_exact("Mail> ")
    mail(t, "nearby", "joe", "Direct to Nearby.")
    mail(t, "far side", "jim", "Through the hub.")
    mail(t, "&l", "all", "To every local system.")
    direct, to_all = mail_pointers(board, "2.ml", 2)
    assert mail_pointers(board, "3.ml", 1) == [to_all], (direct, to_all)
    assert mail_pointers(board, "4.ml", 1) == [to_all], "a disabled local node gets all-local mail too"
    assert mail_pointers(board, "001000.rml", 1) == [direct + 1], "via slot 1, destination slot 0"
    for name in ("0.ml", "1.ml", "5.ml", "6.ml"):
        assert spool(board, name) is None, name
    flags = [node(r)["flags"] for r in node_file(board)]
    assert flags[0] & NODE_MAIL_WAITING == 0, "Far Side's mail went to Hub"
    assert flags[1] & (NODE_ROUTED_MAIL_WAITING | NODE_REQUESTS_WAITING | NODE_SENDS_WAITING) == \
        NODE_ROUTED_MAIL_WAITING | NODE_REQUESTS_WAITING | NODE_SENDS_WAITING, hex(flags[1])
    assert all(flags[s] & NODE_MAIL_WAITING for s in (2, 3, 4)), [hex(f) for f in flags]
    t.close()

    # Down and up again: the table file's node table mirrors the node file, and the board shows it all.
    assert stop(con) == 3
    console = con.before  # all the console showed of the run in which the passwords were typed
    check_table_mirrors_node_file(board)
    con = board.start()
    board.wait_listening()
    t = board.call()
    log_in(t, "Ann Admin", password)
    net_menu(t)
    ask(t, "Net fn: ", "v")
    for line in ["Far Side             us 124 0001          never call", "Hub                  CA 200 0012          will call",
                 "Nearby               US 555 0001          will call", "Near Three           US 555 0003          DISABLED"]:
        t.expect_exact(line)
    ask(t, "Net fn: ", "o")
    ask(t, "Route fn: ", "v")
    t.expect_exact("Far Side -> Hub")
    ask(t, "Route fn: ", "q")

    # Hub and Nearby killed: each spool file of their slots goes first; the next nodes take the slots
    # and inherit nothing; a route through a killed node is not shown.
    for name, warning in [("hub", "There are file requests outstanding"), ("nearby", "There is outgoing mail outstanding")]:
        ask(t, "Net fn: ", "e")
        ask(t, "system to edit", name + "\r")
        ask(t, "edit fn: ", "k")
        t.expect_exact(warning)
        ask(t, "Confirm? (Y/N): ", "y")
    for name in ("1.rfl", "1.sfl", "001000.rml", "2.ml"):
        gone_by = time.monotonic() + 10  # the kill is done once the board has read the last "y"
        while spool(board, name) is not None and time.monotonic() < gone_by:
            time.sleep(0.05)
        assert spool(board, name) is None, name
    assert spool(board, "3.ml") is not None
    records = node_file(board)
    assert len(records) == 7 and records[1] == bytes(NODE) and records[2] == bytes(NODE)
    ask(t, "Net fn: ", "o")
    ask(t, "Route fn: ", "v")
    t.expect_exact(text(board, 56))
    ask(t, "Route fn: ", "q")
    add_node(t, "Newcomer", "US 999 0001", 2, True, False, False)
    add_node(t, "Latecomer", "US 999 0002", 2, True, False, False)
    saved_by = time.monotonic() + 10  # the node is saved once the board has read the last key
    while True:
        records = [node(r) for r in node_file(board)]
        if [records[1]["name"], records[2]["name"]] == ["Newcomer", "Latecomer"] or time.monotonic() > saved_by:
            break
        time.sleep(0.05)
    assert [records[1]["name"], records[2]["name"]] == ["Newcomer", "Latecomer"] and len(records) == 7
    assert records[1]["flags"] == NODE_IN_USE | NODE_LOCAL and records[1]["shared"] == bytes(288)
    ask(t, "Net fn: ", "q")
    ask(t, "Sysop fn: ", "q")
    t.expect_exact("Lobby> ")
    t.close()
    assert stop(con) == 3
    check_table_mirrors_node_file(board)
    _, count, _ = table_file(board)
    assert count == 7, "killing frees a slot but keeps it"

    # The node passwords are in the node file and nowhere else: not on the line, the console, the
    # audit file, the table file or the call log.
    assert "ourpw1" not in console and "theirpw2" not in console and "Our password is not set" in console
    for root, _, files in os.walk(board.dir):
        for name in files:
            if name == "vlmrnet.sys":
                continue
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            assert b"ourpw1" not in data and b"theirpw2" not in data, name


# --- damaged network files

def write_node(rec_fields):
    rec = bytearray(NODE)
    node_id, name, flags = rec_fields
    rec[0:len(node_id)] = node_id
    rec[20:20 + len(name)] = name
    struct.pack_into("<IHH", rec, 82, 1, flags, 240)
    return bytes(rec)


def test_damaged_network_files_stop_the_start_named_and_change_nothing(board):
    set_up(board, {"networkOn": "yes"})
    good = [(b"US 123 4567", b"Farside", NODE_IN_USE), (b"US 555 0001", b"Nearby", NODE_IN_USE | NODE_LOCAL)]

    def with_nodes(nodes, rebuild=True):
        """The node file holds `nodes`; with `rebuild` the table file is made from it, as after a crash."""
        with open(board.path("vlmrnet.sys"), "wb") as f:
            f.write(b"".join(write_node(n) for n in nodes))
        if rebuild:
            os.remove(board.path("vlmrtabl.sys"))
            out, status = pexpect.run(VLMRCNFG + " " + board.dir, withexitstatus=True, encoding="latin-1", timeout=60)
            assert status == 0, out

    route = b"US 555 0001".ljust(20, b"\0") + b"US 123 4567".ljust(20, b"\0")
    nineteen = (b"US 123 456789012345", b"N" * 19, NODE_IN_USE)
    cases = [
        ("a route file of 41 bytes", lambda: open(board.path("mailrout.sys"), "wb").write(route + b"\0"),
         "mailrout.sys"),
        ("a route ID without its NUL", lambda: open(board.path("mailrout.sys"), "wb").write(b"D" * 20 + route[20:]),
         "mailrout.sys"),
        ("a route ID with FFh", lambda: open(board.path("mailrout.sys"), "wb").write(b"US \xff".ljust(20, b"\0") +
                                                                                     route[20:]), "mailrout.sys"),
        ("a node file shorter than nodeCount", lambda: os.truncate(board.path("vlmrnet.sys"), NODE), "vlmrnet.sys"),
        ("a zeroed node file", lambda: open(board.path("vlmrnet.sys"), "wb").write(bytes(2 * NODE)), "vlmrnet.sys"),
        ("a node name of 20 characters", lambda: with_nodes([good[0], (b"US 555 0001", b"N" * 20, NODE_IN_USE)]),
         "vlmrnet.sys"),
        ("a control byte in a node name", lambda: with_nodes([good[0], (b"US 555 0001", b"Ne\x07rby", NODE_IN_USE)]),
         "vlmrnet.sys"),
        ("FFh in a node ID", lambda: with_nodes([(b"US 123 \xff4567", b"Farside", NODE_IN_USE), good[1]]),
         "vlmrnet.sys"),
        ("names and IDs of 19 characters", lambda: with_nodes([good[0], nineteen]), None),
    ]
    for what, damage, named in cases:
        with_nodes(good)
        if os.path.exists(board.path("mailrout.sys")):
            os.remove(board.path("mailrout.sys"))
        damage()
        before = snapshot(board.dir)
        con = board.start()
        i = con.expect_exact(["MODEM mode; ^L for CONSOLE mode", pexpect.EOF], timeout=60)
        said = con.before
        if named is None:
            assert i == 0, "%s: the start failed: %s" % (what, said)
            assert stop(con) == 3
            records = node_file(board)
            assert field(records[1], 0, 20, nineteen[0].decode()) and field(records[1], 20, 20, "N" * 19), what
            check_table_mirrors_node_file(board)
            continue
        assert i == 1, "%s: the board started" % what
        con.wait()
        assert con.exitstatus == 2, (what, con.exitstatus)
        assert named in said, "%s: the message does not name %s: %s" % (what, named, said)
        after = snapshot(board.dir)
        changed = sorted(set(before) ^ set(after) | {n for n in before if n in after and before[n] != after[n]})
        assert not changed, "%s: changed %s" % (what, changed)


if __name__ == "__main__":
    run_tests([test_the_sysop_builds_the_network_and_a_caller_mails_through_it,
               test_damaged_network_files_stop_the_start_named_and_change_nothing])
