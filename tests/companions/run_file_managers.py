#!/usr/bin/env python3
"""What a desktop makes of the installed files, asked through the desktop's own programs: the
types and default programs by gio and xdg-mime, and thumbnails by the real tumbler over D-Bus.
Each runs in scratch XDG directories that hold only the installed files (and the system's
shared-mime-info database), never the user's.

  run_file_managers.py --build <build dir> --work <scratch dir> <case>...

A case whose programs this machine lacks exits with status 77, which ctest counts as skipped.
"""

import glob
import hashlib
import os
import queue
import shutil
import subprocess
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # the companions' module below stays uncompiled in the tree
from run_companions import (RAW_DISK_IMAGE, SAMPLES, Skip, check, install, listing, png_size,
                            run_cases)

FLOPPY_IMAGE = "application/x-raw-floppy-disk-image"
SYSTEM_MIME_DATABASE = "/usr/share/mime/packages/freedesktop.org.xml"
THUMBNAILER1 = "org.freedesktop.thumbnails.Thumbnailer1"


def need(*programs):
    for program in programs:
        if not shutil.which(program):
            raise Skip(f"{program} is not installed")


def scratch_desktop(p, name):
    """The installed share/ and the system's types (which GLib needs even to tell a PNG) alone
    under a scratch root, and a plain environment that looks nowhere else: no desktop named
    (so xdg-mime reads the files itself), no user settings."""
    need("update-mime-database")
    if not os.path.isfile(SYSTEM_MIME_DATABASE):
        raise Skip(f"{SYSTEM_MIME_DATABASE} is not installed")
    prefix = install(p, name + "_install")
    root = p.fresh(name)
    share = os.path.join(root, "share")
    shutil.copytree(os.path.join(prefix, "share"), share)
    packages = os.path.join(share, "mime", "packages")
    os.makedirs(packages, exist_ok=True)
    shutil.copy(SYSTEM_MIME_DATABASE, packages)
    home = os.path.join(root, "home")
    os.makedirs(home)
    env = {"PATH": os.path.join(prefix, "bin") + os.pathsep + "/usr/bin:/bin", "HOME": home,
           "LANG": "C.UTF-8", "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
           "XDG_DATA_DIRS": share, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_CONFIG_DIRS": os.path.join(root, "etc", "xdg"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache"), "GIO_USE_VFS": "local"}
    run(["update-mime-database", os.path.join(share, "mime")], env)
    return root, share, env


def run(args, env, check_status=True):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)
    check(not check_status or result.returncode == 0,
          f"{' '.join(args)}: status {result.returncode}: {result.stderr}")
    return result.stdout


def case_disk_images_never_ours(p):
    """With the installed files and the system's types, a picture is typed as a disk image
    (as on any desktop), and the viewer is no program of that type nor of the floppy images
    under it, by gio and by xdg-mime; it is still a program a user can pick for them (as a
    file manager's "Open With Other Application" records it), and then it is the default."""
    need("gio", "xdg-mime", "update-desktop-database")
    root, share, env = scratch_desktop(p, "desktop_types")
    run(["update-desktop-database", os.path.join(share, "applications")], env)

    files = os.path.join(root, "files")
    os.makedirs(files)
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), files)
    with open(os.path.join(files, "disk.img"), "wb") as f:
        f.truncate(1 << 20)
    for name in ("CARD.IMG", "disk.img"):
        said = run(["gio", "info", "-a", "standard::content-type", os.path.join(files, name)], env)
        check(f"standard::content-type: {RAW_DISK_IMAGE}" in said, f"{name} is typed: {said}")

    for mime_type in (RAW_DISK_IMAGE, FLOPPY_IMAGE):
        said = run(["gio", "mime", mime_type], env)
        check("tarvenox" not in said, f"gio lists the viewer for {mime_type}: {said}")
        said = run(["xdg-mime", "query", "default", mime_type], env, check_status=False)
        check("tarvenox" not in said, f"xdg-mime gives the viewer for {mime_type}: {said}")

    run(["gio", "mime", RAW_DISK_IMAGE, "tarvenox.desktop"], env)
    said = run(["gio", "mime", RAW_DISK_IMAGE], env)
    check(f"Default application for “{RAW_DISK_IMAGE}”: tarvenox.desktop" in said,
          f"the user's choice of the viewer did not hold: {said}")
    said = run(["xdg-mime", "query", "default", RAW_DISK_IMAGE], env)
    check(said.strip() == "tarvenox.desktop", f"xdg-mime after the user's choice: {said}")


def tumblerd():
    for path in sorted(glob.glob("/usr/lib/*/tumbler-1/tumblerd") +
                       glob.glob("/usr/lib*/tumbler-1/tumblerd") +
                       glob.glob("/usr/libexec/tumbler-1/tumblerd")):
        if os.access(path, os.X_OK):
            return path
    raise Skip("tumblerd is not installed")


def lines_of(stream):
    """A queue that receives the stream's lines as they come, then None at its end."""
    lines = queue.Queue()

    def pump():
        for line in stream:
            lines.put(line)
        lines.put(None)
    threading.Thread(target=pump, daemon=True).start()
    return lines


def next_line(lines, deadline, waiting_for):
    try:
        line = lines.get(timeout=max(0.0, deadline - time.monotonic()))
    except queue.Empty:
        line = None
    check(line is not None, f"no {waiting_for} in time")
    return line


def signals_until_finished(lines, handle, deadline):
    """The thumbnail service's signals about request `handle` as (member, its arguments as one
    text), up to its Finished, from dbus-monitor's lines: a message's first line unindented,
    its arguments indented under it."""
    found, message = [], None

    def keep(message):
        if message and message[1] and message[1][0] == f"uint32 {handle}":
            found.append((message[0], " ".join(message[1])))

    while not (found and found[-1][0] == "Finished"):
        line = next_line(lines, deadline, f"Finished for request {handle}")
        if not line.startswith(" "):
            keep(message)
            ours = f"interface={THUMBNAILER1};" in line
            message = (line.rsplit("member=", 1)[-1].strip(), []) if ours else None
        elif message:
            message[1].append(line.strip())
            if message[0] == "Finished":  # its one argument, and nothing need follow
                keep(message)
                message = None
    return found


def case_tumbler_thumbnails_a_picture(p):
    """The real tumbler on a private session bus, with the installed .thumbnailer file as its
    only one, asked over D-Bus as a file manager asks it for the normal size: it makes the
    pictures' thumbnails (VGA and EGA palettes) in the thumbnail cache, with their Thumb::URI,
    reports the disk image as an error and makes none for it, and leaves no temporary file."""
    need("dbus-daemon", "dbus-monitor", "gdbus")
    daemon = tumblerd()
    root, _share, env = scratch_desktop(p, "tumbler")
    pictures = os.path.join(root, "pictures")
    os.makedirs(pictures)
    for sample in ("CARD.IMG", "RINGS.IMG", "RINGS.PAL"):
        shutil.copy(os.path.join(SAMPLES, sample), pictures)
    with open(os.path.join(pictures, "disk.img"), "wb") as f:
        f.truncate(4 << 30)  # sparse
    env["TMPDIR"] = os.path.join(root, "tmp")
    os.makedirs(env["TMPDIR"])
    uri = {name: "file://" + urllib.parse.quote(os.path.join(pictures, name))
           for name in ("CARD.IMG", "RINGS.IMG", "disk.img")}

    started = []
    log = open(os.path.join(root, "tumblerd.log"), "w")
    try:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        started.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        check(env["DBUS_SESSION_BUS_ADDRESS"], "the session bus gave no address")
        monitor = subprocess.Popen(["dbus-monitor", "--session", "type='signal'"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        started.append(monitor)
        lines = lines_of(monitor.stdout)
        deadline = time.monotonic() + 60
        # The monitor loses its own name once it sees every message.
        while "member=NameLost" not in next_line(lines, deadline, "monitor"):
            pass
        started.append(subprocess.Popen([daemon], env=env, stdout=log, stderr=log))
        run(["gdbus", "wait", "--session", "--timeout", "60", THUMBNAILER1], env)
        said = run(["gdbus", "call", "--session", "--dest", THUMBNAILER1, "--object-path",
                    "/org/freedesktop/thumbnails/Thumbnailer1", "--method",
                    THUMBNAILER1 + ".Queue", str(list(uri.values())),
                    str([RAW_DISK_IMAGE] * len(uri)), "normal", "default", "0"], env)
        handle = int(said.strip().strip("(,)").split()[-1])
        signals = signals_until_finished(lines, handle, deadline)
    finally:
        for process in reversed(started):
            process.terminate()
            process.wait(timeout=30)
        log.close()

    ready = " ".join(text for member, text in signals if member == "Ready")
    errors = " ".join(text for member, text in signals if member == "Error")
    cache = os.path.join(env["XDG_CACHE_HOME"], "thumbnails", "normal")
    for name, size in (("CARD.IMG", (128, 41)), ("RINGS.IMG", (128, 69))):
        check(uri[name] in ready, f"no Ready for {name}: {signals}")
        thumbnail = os.path.join(cache, hashlib.md5(uri[name].encode()).hexdigest() + ".png")
        check(os.path.isfile(thumbnail), f"no thumbnail of {name} in the cache")
        check(png_size(thumbnail) == size, f"{name}: {png_size(thumbnail)}, not {size}")
        with open(thumbnail, "rb") as f:
            check(b"Thumb::URI\0" + uri[name].encode() in f.read(), f"{name}: no Thumb::URI")
    check(uri["disk.img"] in errors and uri["disk.img"] not in ready,
          f"the disk image was not refused: {signals}")
    disk_thumbnail = hashlib.md5(uri["disk.img"].encode()).hexdigest() + ".png"
    check(not os.path.exists(os.path.join(cache, disk_thumbnail)), "a disk image thumbnail")
    check(listing(env["TMPDIR"]) == [], f"temporary files left: {listing(env['TMPDIR'])}")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
