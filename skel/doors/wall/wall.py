#!/usr/bin/env python3
"""The Wall: a one-liner wall door for Vellmor. A caller reads the latest lines on the wall and may
write one of his own. Run by the board with the drop file door32.sys (or door.sys) as its argument,
the caller's line on its standard input and output; the wall is kept in wall.txt in the directory
it runs in (the door's directory), one line per entry: date, name, text."""
import datetime
import fcntl
import os
import select
import sys

SHOWN = 15          # lines of the wall shown
WIDTH = 60          # longest line a caller may write
IDLE_SECONDS = 180  # a caller who types nothing this long leaves the door
WALL = "wall.txt"

stdin = sys.stdin.fileno()
out = sys.stdout.buffer


def say(text=""):
    out.write(text.replace("\n", "\r\n").encode("latin-1", "replace"))
    out.flush()


def caller_name(drop_path):
    """The caller's name from the drop file: line 7 (the handle) of door32.sys, line 1 of door.sys."""
    try:
        with open(drop_path, encoding="latin-1") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    wanted = 0 if os.path.basename(drop_path).lower() == "door.sys" else 6
    return lines[wanted].strip() if len(lines) > wanted and lines[wanted].strip() else None


def key():
    """One byte from the caller; None when he hangs up or stays idle too long."""
    ready, _, _ = select.select([stdin], [], [], IDLE_SECONDS)
    if not ready:
        return None
    got = os.read(stdin, 1)
    return got[0] if got else None


def read_line():
    """A line typed by the caller, echoed as he types; None for Escape, Control-C or a hang-up."""
    text = ""
    while True:
        c = key()
        if c is None or c in (3, 27):
            return None
        if c == 13:
            return text
        if c in (8, 127):
            if text:
                text = text[:-1]
                say("\b \b")
        elif 32 <= c < 127 and len(text) < WIDTH:
            text += chr(c)
            say(chr(c))


def wall_lines():
    try:
        with open(WALL, encoding="latin-1") as f:
            return f.read().splitlines()[-SHOWN:]
    except FileNotFoundError:
        return []


def add_line(name, text):
    stamp = datetime.datetime.now().strftime("%d-%b-%y %H:%M")
    with open(WALL, "a", encoding="latin-1") as f:
        fcntl.flock(f, fcntl.LOCK_EX)  # two boards may share one wall
        f.write("%s %s: %s\n" % (stamp, name, text))


def main():
    if len(sys.argv) != 2:
        say("The Wall needs the drop file as its argument (see vlmrcnfg.sys).\n")
        return 1
    name = caller_name(sys.argv[1])
    if name is None:
        say("The Wall cannot read the drop file %s.\n" % sys.argv[1])
        return 1
    say("\n--- The Wall " + "-" * 50 + "\n")
    lines = wall_lines()
    for line in lines:
        say(line + "\n")
    if not lines:
        say("Nobody has written on the wall yet.\n")
    say("-" * 63 + "\n")
    say("Your line for the wall (Enter alone writes nothing):\n> ")
    text = read_line()
    say("\n")
    if text is None:
        return 0
    text = text.strip()
    if text:
        add_line(name, text)
        say("Written. Thanks, %s!\n" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
