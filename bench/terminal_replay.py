#!/usr/bin/env python3
"""Writes recorded pages to the terminal it runs in, the next at each Enter typed: the bytes a
viewer sent, replayed from a file with no work of its own, so that a terminal's own time for a
page can be set beside the viewer's. The pages file is a list of lengths on its first line,
then the pages' bytes one after another; the last is the ending, written at the Enter after
the page before it.

Usage: bench/terminal_replay.py PAGES"""
import os
import sys
import termios
import tty


def main():
    with open(sys.argv[1], "rb") as f:
        lengths = [int(n) for n in f.readline().split()]
        pages = [f.read(n) for n in lengths]
    tty_in = sys.stdin.fileno()
    saved = termios.tcgetattr(tty_in)
    tty.setraw(tty_in)
    try:
        for number, page in enumerate(pages):
            view = memoryview(page)
            while view:
                view = view[os.write(1, view):]
            while number < len(pages) - 1 and b"\r" not in os.read(tty_in, 64):
                pass
    finally:
        termios.tcsetattr(tty_in, termios.TCSANOW, saved)


if __name__ == "__main__":
    main()
