#!/usr/bin/env python3
"""The README's examples as a user types them: every `$ ` line of an indented block is run by
bash in a scratch directory made from the samples, and what it prints (standard output and
standard error as they interleave) is compared with the lines shown after it, up to the next
`$ ` line or the end of the block.

The shown text stands for the machine's: `/home/me` for the home directory the example runs
with, a line `...` for any further lines; empty lines at the end are not compared, since a
block cannot show them. Each example needs the files it names: FIXTURES
gives them, by the example's command; an example with no entry there fails, so that a new
example is run as soon as it is written.

  run_examples.py --build <build dir> [--readme README.md]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(ROOT, "samples")
SHOWN_HOME = "/home/me"
TITLE = "TARVENOX( - [^ ]+)?"
# A hang guard for each example, not a measure of speed.
PATIENCE = 120


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def examples(readme):
    """(line number, command, shown lines) of every `$ ` line in an indented block."""
    found = []
    current = None
    for number, line in enumerate(open(readme, encoding="utf-8").read().splitlines(), 1):
        indented = line.startswith("    ") and line.strip()
        text = line.strip()
        if indented and text.startswith("$ "):
            # A comment after the command is for the reader: two blanks, then #.
            command = re.sub(r"\s{2,}#.*$", "", text[2:])
            current = (number, command, [])
            found.append(current)
        elif indented and current is not None:
            current[2].append(text)
        else:
            current = None
    return found


def copy(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)


def picture_header(width, height):
    return bytes([(width - 1) & 255, (width - 1) >> 8, (height - 1) & 255, (height - 1) >> 8])


# What each example needs beside the samples (samples/, docs/photo.png and docs/PHOTO.IMG with
# its palette are always there, and an empty home): a function of the scratch directory and the
# home directory, and the directory the example runs in, if not the scratch one.
def aliases(scratch, _home):
    copy(os.path.join(SAMPLES, "MANDEL.IMG"), os.path.join(scratch, "pics", "my picture.img"))
    copy(os.path.join(SAMPLES, "MANDEL.PAL"), os.path.join(scratch, "pics", "my picture.pal"))


def broken(scratch, _home):
    os.makedirs(os.path.join(scratch, "broken"))
    with open(os.path.join(scratch, "broken", "FULL.IMG"), "wb") as f:
        f.write(picture_header(640, 350) + bytes(112006 - 4))
    with open(os.path.join(scratch, "broken", "SHORT.IMG"), "wb") as f:
        f.write(picture_header(320, 200) + bytes(32005 - 4))
    open(os.path.join(scratch, "broken", "EMPTY.IMG"), "wb").close()


def pictures_folder(_scratch, home):
    pictures = os.path.join(home, "Pictures")
    card = os.path.join(ROOT, "docs", "card.png")
    for i in range(199):
        copy(card, os.path.join(pictures, f"card {i:03d}.png"))
    with open(card, "rb") as f:
        whole = f.read()
    with open(os.path.join(pictures, "cut.png"), "wb") as f:
        f.write(whole[:len(whole) // 2])


def photos_tar(scratch, _home):
    copy(os.path.join(ROOT, "docs", "photo.png"), os.path.join(scratch, "beach.png"))
    subprocess.run(["tar", "-cf", "photos.tar", "beach.png"], cwd=scratch, check=True)
    os.remove(os.path.join(scratch, "beach.png"))


def rose(scratch, _home):
    copy(os.path.join(ROOT, "docs", "card.png"), os.path.join(scratch, "card.png"))
    copy(os.path.join(SAMPLES, "MANDEL.IMG"), os.path.join(scratch, "ROSE.IMG"))
    copy(os.path.join(SAMPLES, "MANDEL.PAL"), os.path.join(scratch, "ROSE.PAL"))


def grey_at_home(_scratch, home):
    copy(os.path.join(SAMPLES, "GREY.PAL"), os.path.join(home, "GREY.PAL"))


def rocket(scratch, _home):
    # A JPEG's first bytes are all the viewer looks at.
    with open(os.path.join(scratch, "rocket.jpg"), "wb") as f:
        head = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00"
        f.write(head + bytes(48213 - len(head)))


def nothing(_scratch, _home):
    pass


# command: (fixture, directory to run in, keys for a window that opens (none: it closes by
# itself) or None for no window)
FIXTURES = {
    "tarvenox --check '*.*'": (aliases, "pics", None),
    "tarvenox samples/CARD.IMG ~/GREY.PAL": (grey_at_home, None, ["Escape"]),
    "tarvenox --check 'samples/*.*'": (nothing, None, None),
    "tarvenox rocket.jpg": (rocket, None, []),
    "tarvenox --check rocket.jpg": (rocket, None, None),
    "tarvenox --check 'broken/*.IMG'": (broken, None, None),
    "tarvenox-convert docs/photo.png PHOTO.IMG": (nothing, None, None),
    "tarvenox-convert docs/photo.png PHOTO.IMG --fit": (nothing, None, None),
    "tarvenox-convert docs/photo.png PHOTO.IMG --fit --dither": (nothing, None, None),
    "tarvenox-convert docs/photo.png PHOTO.IMG --fit --ega --dither": (nothing, None, None),
    "tarvenox-convert ~/Pictures/*.png --out disk --fit --dos-names":
        (pictures_folder, None, None),
    "tarvenox-convert samples/CARD.IMG - | file -": (nothing, None, None),
    "tar -xOf photos.tar beach.png | tarvenox-convert - BEACH.IMG --fit":
        (photos_tar, None, None),
    "tarvenox-convert card.png ROSE.PIC --fit": (rose, None, None),
    "tarvenox-convert samples/SUNSET.IMG sunset.png": (nothing, None, None),
    "tarvenox-convert samples/RINGS.IMG rings.png --ega --aspect": (nothing, None, None),
    "tarvenox-convert docs/PHOTO.IMG photo-screen.png --screen": (nothing, None, None),
}


def environment(build, home, display_env=None):
    env = dict(display_env or os.environ)
    if display_env is None:
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"):
            env.pop(name, None)
    env["HOME"] = home
    env["PATH"] = os.pathsep.join([os.path.join(build, "program"),
                                   os.path.join(build, "companions", "convert"),
                                   os.path.join(build, "companions", "thumbnailer"),
                                   env.get("PATH", "/usr/bin:/bin")])
    env.pop("TARVENOX_BACKEND", None)
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                  f"suppressions={suppressions}",
                                                  "print_suppressions=0"]))
    return env


def run_in_window(command, cwd, env, keys):
    from xserver import XServer  # only where an example opens a window
    with XServer(1280, 1024) as x:
        process = subprocess.Popen(["bash", "-c", command], cwd=cwd,
                                   env=environment(env["BUILD"], env["HOME"], x.env),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            if keys:
                window = x.wait_window(TITLE, process, timeout=PATIENCE)
                x.focus(window)
                x.keys(*keys)
            output, _ = process.communicate(timeout=PATIENCE)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    return output


def matches(shown, printed):
    """Whether the printed lines are the shown ones, `...` standing for any further lines."""
    if shown and shown[-1] == "...":
        return printed[:len(shown) - 1] == shown[:-1]
    return printed == shown


def run_example(build, number, command, shown):
    fixture = FIXTURES.get(command)
    check(fixture is not None, f"README line {number}: no test runs `{command}` (FIXTURES)")
    make, directory, keys = fixture
    scratch = tempfile.mkdtemp(prefix="example-")
    try:
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        shutil.copytree(SAMPLES, os.path.join(scratch, "samples"))
        for name in ("photo.png", "card.png", "PHOTO.IMG", "PHOTO.PAL"):
            copy(os.path.join(ROOT, "docs", name), os.path.join(scratch, "docs", name))
        make(scratch, home)
        cwd = os.path.join(scratch, directory) if directory else scratch
        if keys is None:
            done = subprocess.run(["bash", "-c", command], cwd=cwd,
                                  env=environment(build, home), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=PATIENCE)
            output = done.stdout
        else:
            output = run_in_window(command, cwd, {"BUILD": build, "HOME": home}, keys)
        printed = output.decode("utf-8", "replace").replace(home, SHOWN_HOME).splitlines()
        # A block ends at an empty line, so an example cannot show the empty lines it ends in.
        while printed and not printed[-1]:
            printed.pop()
        check(matches(shown, printed),
              f"README line {number}: `{command}` printed\n  " + "\n  ".join(printed) +
              "\nwhere the README shows\n  " + "\n  ".join(shown))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    failed = 0
    shown = examples(options.readme)
    check(shown, "no examples in the README")
    for number, command, lines in shown:
        start = time.monotonic()
        try:
            run_example(build, number, command, lines)
            print(f"line {number}: {command}: ok ({time.monotonic() - start:.1f} s)")
        except Failure as failure:
            failed += 1
            print(f"FAILED: {failure}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
