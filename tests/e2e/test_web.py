"""The web line: a caller in a real browser (headless Chromium driven by Playwright, tests/e2e/webcaller.js)
opens the board's page, sees the banner, signs up, posts and reads a message through the page's own
keyboard and CP437 translation, is told that transfers do not work there, and the Lobby is kept as a
screenshot; and a plain socket speaking HTTP and WebSocket by hand sends what no browser would (paths
outside the page, floods, oversized and malformed frames, connections dropped half way): the board
serves nothing but the page, stays up, and answers the next caller."""
import base64
import json
import os
import re
import socket
import struct
import sys
import time

import pexpect
import pexpect.popen_spawn

from boardtest import VELLMOR, keys, make_sysop, run_tests, sign_up, to_prompt

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.dirname(os.path.dirname(VELLMOR))
ARTIFACTS = os.path.join(BUILD, "artifacts")


def web_board_of(board):
    """The board of run_tests on a web line, started."""
    with open(board.path("vlmrport.sys"), "w") as f:
        f.write("0 web 127.0.0.1:%d ring-interval=0.5\n" % board.port)
    board.start()
    board.wait_listening()
    # Floods of calls fill the console while the test looks only at the line.
    board.read_console_aside()
    return board


# --- the browser ---

def browser(board):
    t = pexpect.popen_spawn.PopenSpawn(["node", os.path.join(HERE, "webcaller.js"),
                                        "http://127.0.0.1:%d/" % board.port], encoding="latin-1", timeout=30)
    return t


def command(t, line):
    t.send("\x1c" + line + "\n")
    t.expect("\x1c(\"[a-z]+\"|\\{.*?\\})\x1c")
    return json.loads(t.match.group(1).encode("latin-1").decode("utf-8"))  # the answer is UTF-8


def screen_until(t, text, timeout=10):
    """The rows the page shows, once `text` is among them (the terminal draws a moment after the bytes
    arrive)."""
    end = time.time() + timeout
    while True:
        screen = command(t, "screen")
        if text in "\n".join(screen["rows"]) or time.time() > end:
            return screen
        time.sleep(0.2)


def type_message(t, text):
    t.expect(r"\d+-\w{3}-\d+ \d+:\d\d")  # the editor's header line
    keys(t, text + "\r\r")
    t.expect_exact("Entry cmd: ")
    keys(t, "s")


def test_a_browser_caller_signs_up_posts_reads_and_is_told_transfers_do_not_work(board):
    # The welcome blurb begins with CP437 line art in colour.
    path = board.path(os.path.join("blurbs", "welcome.blb"))
    with open(path, "rb") as f:
        blurb = f.read()
    with open(path, "wb") as f:
        f.write(b"\x1b[1;33m\xc9\xcd\xcd\xbb \x1b[31mVellmor\x1b[0m\n" + blurb)
    board = web_board_of(board)
    t = browser(board)
    t.expect("Welcome to")
    t.expect("Lobby> ")
    screen = screen_until(t, "Lobby> ")
    shown = "\n".join(screen["rows"])
    assert "Welcome to" in shown and "Lobby> " in shown, shown
    assert "\u2554\u2550\u2550\u2557 Vellmor" in shown, shown
    assert {"xterm-fg-11", "xterm-fg-9"} <= set(screen["colours"]), screen["colours"]  # bold: the bright ones
    assert max(len(r.rstrip()) for r in screen["rows"]) <= 80 and len(screen["rows"]) == 25, screen["rows"]

    # Alice signs up and posts in the Lobby, with two letters CP437 has: typed in the page, they go
    # out as the board's bytes (0x82 and 0x8E).
    sign_up(t, "alice", "wonder1865")
    to_prompt(t, "Lobby> ")
    keys(t, "e")
    type_message(t, "Hello from the browser, caf\u00e9 \u00c4 ok.")
    t.expect("Lobby> ")
    keys(t, ".ts")
    t.expect_exact("Alice logoff")
    t.expect(r"\w> ")

    # Bob signs up (the Lobby's new messages pass by) and reads it again, newest first: the board's
    # bytes come back, and the page shows them as CP437.
    sign_up(t, "bob", "builder42")
    to_prompt(t, "Lobby> ")
    keys(t, "r")
    while t.expect(["from Alice", "Msg: "]) == 1:
        keys(t, "n")
    t.expect_exact("Hello from the browser, caf\x82 \x8e ok.")
    t.expect_exact("Msg: ")
    keys(t, "s")
    t.expect("Lobby> ")
    screen = screen_until(t, "caf\u00e9 \u00c4 ok.")
    assert "Hello from the browser, caf\u00e9 \u00c4 ok." in "\n".join(screen["rows"]), screen["rows"]

    # A transfer protocol is refused with a word on this line, and the call goes on.
    keys(t, ".rxmn")
    t.expect_exact("File transfers do not work in the browser")
    t.expect("Lobby> ")

    # The Lobby, kept.
    screen_until(t, "File transfers do not work")
    os.makedirs(ARTIFACTS, exist_ok=True)
    shot = os.path.join(ARTIFACTS, "web-lobby.png")
    command(t, "shot " + shot)
    assert os.path.getsize(shot) > 1000
    print("screenshot of the Lobby in the browser:", shot)

    keys(t, ".tq")  # Terminate quit
    t.expect("\x1c\"closed\"\x1c")
    t.send("\x1cquit\n")
    t.expect(pexpect.EOF)


# --- WebSocket and HTTP by hand ---

KEY = base64.b64encode(b"vellmor-test-key").decode()


def connect(board):
    s = socket.create_connection(("127.0.0.1", board.port), timeout=10)
    return s


def http_get(board, path):
    """The status and body of GET `path`, sent as it stands."""
    s = connect(board)
    s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % path).encode("latin-1"))
    data = b""
    s.settimeout(10)
    try:
        while True:
            got = s.recv(65536)
            if not got:
                break
            data += got
            head, _, body = data.partition(b"\r\n\r\n")
            m = re.search(rb"(?i)content-length: *(\d+)", head)
            if m and len(body) >= int(m.group(1)):
                break
    except socket.timeout:
        pass
    s.close()
    head, _, body = data.partition(b"\r\n\r\n")
    status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/") else None
    return status, body


def ws_open(board):
    s = connect(board)
    s.sendall(("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % KEY).encode())
    head = b""
    while b"\r\n\r\n" not in head:
        got = s.recv(1)
        assert got, head
        head += got
    assert head.startswith(b"HTTP/1.1 101"), head
    return s


def frame(opcode, payload, masked=True, fin=True, rsv=0, length=None):
    n = len(payload) if length is None else length
    first = (0x80 if fin else 0) | rsv << 4 | opcode
    if n < 126:
        head = struct.pack("!BB", first, (0x80 if masked else 0) | n)
    elif n < 1 << 16:
        head = struct.pack("!BBH", first, (0x80 if masked else 0) | 126, n)
    else:
        head = struct.pack("!BBQ", first, (0x80 if masked else 0) | 127, n)
    if not masked:
        return head + payload
    mask = b"\x11\x22\x33\x44"
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def ws_read(s, timeout=10):
    """The board's frames as (opcode, payload) until the connection closes or `timeout` passes; a
    connection that ended without a close frame ends with (8, b"")."""
    s.settimeout(timeout)
    data = b""
    frames = []
    end = time.time() + timeout
    try:
        while time.time() < end:
            got = s.recv(65536)
            if not got:
                frames.append((8, b""))
                break
            data += got
            while len(data) >= 2:
                n = data[1] & 0x7F
                at = 2
                if n == 126:
                    if len(data) < 4:
                        break
                    n, at = struct.unpack("!H", data[2:4])[0], 4
                elif n == 127:
                    if len(data) < 10:
                        break
                    n, at = struct.unpack("!Q", data[2:10])[0], 10
                if len(data) < at + n:
                    break
                frames.append((data[0] & 0x0F, data[at:at + n]))
                data = data[at + n:]
            if frames and frames[-1][0] == 8:
                break
    except socket.timeout:
        pass
    except ConnectionResetError:
        frames.append((8, b""))
    return frames


def text_of(frames):
    return b"".join(p for op, p in frames if op == 2).decode("latin-1")


def read_until(s, text, timeout=30):
    s.settimeout(timeout)
    seen = ""
    end = time.time() + timeout
    while text not in seen:
        assert time.time() < end, "no %r in %r" % (text, seen[-300:])
        frames = ws_read(s, 1)
        seen += text_of(frames)
        if frames and frames[-1][0] == 8:
            break
    return seen


def refused(s, timeout=15):
    """The close code of the board's close frame (None when it just closed the connection), and the
    connection's end after it."""
    s.settimeout(timeout)
    data = b""
    end = time.time() + timeout
    while time.time() < end:
        try:
            got = s.recv(65536)
        except ConnectionResetError:
            return None
        except socket.timeout:
            break
        if not got:
            return None
        data += got
        # The board's own output may come before it; the close frame is the last thing it sends.
        i = data.rfind(b"\x88")
        if i >= 0 and len(data) >= i + 4 and len(data) == i + 2 + data[i + 1]:
            code = struct.unpack("!H", data[i + 2:i + 4])[0]
            try:
                s.sendall(frame(8, data[i + 2:i + 4]))  # the close answered, as a browser does
                while s.recv(65536):
                    pass
            except ConnectionResetError:
                pass
            except socket.timeout:
                raise AssertionError("the connection is still open after the close")
            return code
    raise AssertionError("the connection is still open: %r" % data[-200:])


def rss_kb(board):
    with open("/proc/%d/status" % board.proc.pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def call(board, timeout=30):
    """A caller who is answered: one who hears busy (the board is still closing the call before)
    calls again a moment later. The caller at the Lobby prompt, and what he saw."""
    end = time.time() + timeout
    while True:
        try:
            s = ws_open(board)
            seen = read_until(s, "Lobby> ")
        except ConnectionResetError:  # turned away while the connections of a flood are let go
            assert time.time() < end, "every call reset for %d s" % timeout
            time.sleep(0.5)
            continue
        if "Lobby> " in seen or time.time() > end:
            assert "Welcome to" in seen and "Lobby> " in seen, seen
            return s
        s.close()
        time.sleep(0.5)


def answered(board):
    """A new caller gets the banner and the Lobby prompt, and hangs up."""
    call(board).close()


def test_only_the_page_is_served(board):
    board = web_board_of(board)
    status, body = http_get(board, "/")
    assert status == 200 and b"xterm.js" in body and b"vellmor.js" in body, (status, body[:200])
    assert b"File transfers" in body, "the page says that transfers do not work"
    for path in ["/xterm.js", "/xterm.css", "/vellmor.js"]:
        status, body = http_get(board, path)
        assert status == 200 and len(body) > 100, (path, status)
    with open(os.path.join(BUILD, "web", "xterm.js"), "rb") as f:
        assert http_get(board, "/xterm.js")[1] == f.read()
    for path in ["/../vlmrlog.sys", "/vlmrlog.sys", "/%2e%2e/vlmrlog.sys", "/..%2fvlmrlog.sys", "/web/",
                 "/index.html/../../vlmrlog.sys", "//etc/passwd", "/node_modules/", "/xterm.js/"]:
        status, body = http_get(board, path)
        assert status == 404, (path, status, body[:200])
        assert b"\0" not in body, "nothing of a data file"
    answered(board)


def test_bad_input_leaves_the_board_up_and_answering(board):
    board = web_board_of(board)
    answered(board)
    before = rss_kb(board)

    # Many connections opened and dropped, some half way through a request or the handshake.
    # (One the board has already turned away, past its limit of connections at once, is reset: the
    # scanner does not mind.)
    for i in range(150):
        s = connect(board)
        try:
            if i % 3 == 1:
                s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nUpgr")
            elif i % 3 == 2:
                s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          b"Sec-WebSocket-Key: " + KEY.encode() + b"\r\nSec-WebSocket-Version: 13\r\n\r\n")
        except (ConnectionResetError, BrokenPipeError):
            pass
        s.close()
    answered(board)

    # A caller who floods: a great many frames, megabytes of keys the board does not read as fast.
    s = call(board)
    burst = frame(2, b"x" * 1000) * 64
    try:
        for _ in range(100):
            s.sendall(burst)
    except OSError:
        pass  # the board may stop reading him, and a full window is his problem
    s.close()
    answered(board)

    # A message longer than any keyboard sends: refused (1009) before its bytes are taken.
    s = call(board)
    s.sendall(frame(2, b"", length=1 << 40)[:14] + b"y" * 4096)
    assert refused(s) == 1009
    answered(board)

    # Frames no browser sends: text (1003), reserved bits, an unknown opcode, a continuation with
    # nothing to continue, a new message inside a fragmented one, a fragmented control frame (1002), a
    # control frame too long (the connection dropped).
    bad = [(frame(1, b"hello"), 1003), (frame(2, b"zzz", rsv=4), 1002), (frame(3, b"zzz"), 1002),
           (frame(0, b"zzz"), 1002), (frame(2, b"zz", fin=False) + frame(2, b"zz"), 1002),
           (frame(9, b"p", fin=False), 1002), (frame(9, b"p" * 200), None)]
    for f, code in bad:
        s = call(board)
        s.sendall(f)
        got = refused(s)
        assert got == code, (f, got)
    # An unmasked frame is taken as it is (the library allows it): the keys reach the board.
    s = call(board)
    s.sendall(frame(2, b"?", masked=False))
    assert "Extended commands" in read_until(s, "Extended commands")
    s.close()
    answered(board)

    # One caller at a time: the next one is told busy and closed.
    first = call(board)
    second = ws_open(board)
    heard = text_of(ws_read(second, 10))
    assert "BUSY" in heard, heard
    first.close()
    answered(board)

    assert board.proc.isalive()
    grown = rss_kb(board) - before
    assert grown < 64 * 1024, "the board grew by %d kB" % grown


def ws_type(s, text):
    for c in text:
        s.sendall(frame(2, c.encode("latin-1")))


def test_wrong_passwords_get_the_address_refused_as_on_telnet(board):
    """The login's address throttle works on the address the web line gives: three calls that end on
    three wrong passwords each, and the address's next call is refused."""
    names = ["Bob Baker", "Cy Cole", "Di Dane"]  # three wrong passwords hold an account
    for name in names:
        make_sysop(board, name)
    board = web_board_of(board)
    for name in names:
        s = call(board)
        for i in range(3):
            ws_type(s, "l")
            read_until(s, "name")
            ws_type(s, name.lower() + "\r")
            read_until(s, "password")
            ws_type(s, "Wrong%dGuess\r" % i)
            if i < 2:
                read_until(s, "Lobby> ")
        assert ws_read(s, 20)[-1][0] == 8, "the third wrong password ends the call"
        s.close()
    board.console.wait_for("wrong passwords from 127.0.0.1: its calls are refused")
    end = time.time() + 30
    while True:
        s = ws_open(board)
        heard = text_of(ws_read(s, 10))
        s.close()
        if "BUSY" not in heard or time.time() > end:
            break
        time.sleep(0.5)
    assert "Too many wrong passwords" in heard, heard


if __name__ == "__main__":
    run_tests([test_only_the_page_is_served, test_bad_input_leaves_the_board_up_and_answering,
        test_wrong_passwords_get_the_address_refused_as_on_telnet,
        test_a_browser_caller_signs_up_posts_reads_and_is_told_transfers_do_not_work,
    ])
