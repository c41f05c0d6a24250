#!/usr/bin/env python3
"""The companion programs as a user and a file manager run them: whole processes, their exit
statuses and lines on standard error, the files they leave, the installed .thumbnailer file's
Exec line, and the converter's error beside ImageMagick's.

  run_companions.py --build <build dir> --work <scratch dir> <case>...

A case that needs a program this machine lacks (ImageMagick's convert) exits with status 77,
which ctest counts as skipped.
"""

import argparse
import configparser
import fcntl
import os
import random
import re
import resource
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
from png_rows import read_png  # noqa: E402  (tools/python)
SAMPLES = os.path.join(ROOT, "samples")
SKIPPED = 77
RAW_DISK_IMAGE = "application/x-raw-disk-image"


class Failure(AssertionError):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is no PNG")
    return struct.unpack(">II", head[16:24])


def listing(directory):
    return sorted(os.listdir(directory))


class Programs:
    def __init__(self, build, work, shard=(0, 1)):
        self.build = build
        self.work = work
        self.shard = shard  # (k, n): this run takes every n-th round of a long case, from the k-th
        self.convert = os.path.join(build, "companions", "convert", "tarvenox-convert")
        self.photo = os.path.join(build, "tools", "make_photo")
        self.quality = os.path.join(build, "tools", "convert_quality")
        self.viewer = os.path.join(build, "program", "tarvenox")
        self.thumbnailer = os.path.join(build, "companions", "thumbnailer", "tarvenox-thumbnailer")
        self.oracle = os.path.join(build, "tests", "tools", "oracle_colours")

    def make_photo(self, width, height, path):
        """make_photo's picture of that size at `path`. Drawing one takes make_photo a while
        (under the sanitizers, seconds), and the same size gives the same bytes, so each size
        is drawn once for all the cases of this build of it, and copied."""
        made = os.stat(self.photo)
        cache = os.path.join(self.build, "tests", "companions", "photos",
                             f"{made.st_size}-{made.st_mtime_ns}")
        os.makedirs(cache, exist_ok=True)
        cached = os.path.join(cache, f"{width}x{height}.png")
        # Cases running at once wait for the one that draws it.
        with open(cached + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(cached):
                drawing = cached + ".drawing"
                subprocess.run([self.photo, str(width), str(height), drawing], check=True)
                os.replace(drawing, cached)
        shutil.copyfile(cached, path)

    def rounds(self, total):
        """The numbers of the rounds out of `total` that this run's shard takes."""
        k, n = self.shard
        return range(k, total, n)

    def run(self, args, cwd=None, env=None):
        return subprocess.run(args, cwd=cwd or self.work, env=env, capture_output=True,
                              text=True, timeout=60)

    def fresh(self, name):
        directory = os.path.join(self.work, name)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        return directory


def expect_failure(result, status, line=None):
    """One line on standard error and the status; nothing on standard output."""
    check(result.returncode == status, f"status {result.returncode}, not {status}: {result.stderr}")
    lines = result.stderr.splitlines()
    check(len(lines) == 1, f"{len(lines)} lines on standard error: {result.stderr!r}")
    if line is not None:
        check(lines[0] == line, f"said {lines[0]!r}, not {line!r}")
    check(result.stdout == "", f"wrote {result.stdout!r} to standard output")


def case_convert_command_line(p):
    """Help and version on standard output with status 0; usage errors status 2; an input
    that cannot be converted status 1, an output that cannot be written 4; every failure one
    line, and no output file, partial or temporary."""
    d = p.fresh("command_line")
    for flag in ("--help", "--version"):
        result = p.run([p.convert, flag], cwd=d)
        check(result.returncode == 0 and "tarvenox-convert" in result.stdout and not result.stderr,
              f"{flag}: {result.returncode} {result.stderr}")
    for args in (["a.png", "b.png"], ["A.IMG"], ["a.png", "B.IMG", "--screen"], ["--frob"]):
        expect_failure(p.run([p.convert] + args, cwd=d), 2)

    p.make_photo(800, 600, os.path.join(d, "big.png"))
    with open(os.path.join(d, "big.png"), "rb") as f:
        big = f.read()
    with open(os.path.join(d, "cut.png"), "wb") as f:
        f.write(big[: len(big) // 2])
    before = listing(d)
    expect_failure(p.run([p.convert, "big.png", "BIG.IMG"], cwd=d), 1,
                   "tarvenox-convert: big.png: 800x600 needs 240006 bytes, at most 65521: use --fit")
    expect_failure(p.run([p.convert, "cut.png", "CUT.IMG", "--fit"], cwd=d), 1)
    expect_failure(p.run([p.convert, "none.png", "NONE.IMG"], cwd=d), 1,
                   "tarvenox-convert: none.png: No such file or directory")
    expect_failure(p.run([p.convert, "big.png", "no/such/dir/BIG.IMG", "--fit"], cwd=d), 4)
    check(listing(d) == before, f"failures left files: {listing(d)}")

    result = p.run([p.convert, "big.png", "BIG.IMG", "--fit", "--dither"], cwd=d)
    check(result.returncode == 0 and not result.stderr, f"--fit: {result.stderr}")
    check(listing(d) == sorted(before + ["BIG.IMG", "BIG.PAL"]), f"left {listing(d)}")
    check(os.path.getsize(os.path.join(d, "BIG.PAL")) == 48, "BIG.PAL is not a VGA palette")
    result = p.run([p.convert, "BIG.IMG", "big-again.png"], cwd=d)
    check(result.returncode == 0 and png_size(os.path.join(d, "big-again.png")) == (416, 312),
          "BIG.IMG is not 416x312")


def png_file(path, width, height, row):
    """An 8-bit grey PNG of `height` copies of `row`, compressed as it is made."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    packer = zlib.compressobj(9)
    line = b"\0" + row
    idat = b"".join(packer.compress(line) for _ in range(height)) + packer.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0,
                                                                  0, 0, 0)) +
                chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def peak_memory(args, cwd):
    """The exit status and the peak resident memory in MiB of a whole run."""
    child = subprocess.Popen(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _pid, status, usage = os.wait4(child.pid, 0)
    child.stderr.close()
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss / 1024


def case_memory_bounded_whatever_the_png_claims(p):
    """An 8000x8000 PNG (256 MiB as RGBA if held whole) scaled down with --fit, and a header
    claiming 100000x100000 without it: the converter's peak memory stays a few MiB."""
    d = p.fresh("memory")
    width = 8000
    png_file(os.path.join(d, "big.png"), width, 8000, bytes(x * 255 // width for x in range(width)))
    status, peak = peak_memory([p.convert, "big.png", "BIG.IMG", "--fit"], d)
    print(f"  8000x8000 with --fit: peak {peak:.1f} MiB")
    check(status == 0, f"--fit failed: {status}")
    check(peak < 64, f"peak memory {peak:.1f} MiB")
    png_file(os.path.join(d, "claims.png"), 100000, 1, bytes(100000))
    with open(os.path.join(d, "claims.png"), "r+b") as f:
        f.seek(16 + 4)
        f.write(struct.pack(">I", 100000))  # the height, with the IHDR's CRC now wrong
    status, peak = peak_memory([p.convert, "claims.png", "CLAIMS.IMG"], d)
    check(status == 1, f"a lying header: status {status}")
    check(peak < 64, f"peak memory {peak:.1f} MiB")


def case_png_readers_only_for_exif_or_profile(p):
    """A plain PNG converts with the converter alone, without its image readers beside it; a
    PNG with an eXIf chunk needs them (one line saying they are missing) and, with them, comes
    out turned by its orientation (6: a quarter clockwise)."""
    d = p.fresh("png_readers")
    png_file(os.path.join(d, "plain.png"), 8, 2, bytes(range(0, 256, 32)))
    with open(os.path.join(d, "plain.png"), "rb") as f:
        plain = f.read()
    # The TIFF structure of one entry, the orientation, as a PNG holds it.
    exif = b"MM\0\x2a\0\0\0\x08\0\x01" + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + bytes(4)
    chunk = (struct.pack(">I", len(exif)) + b"eXIf" + exif +
             struct.pack(">I", zlib.crc32(b"eXIf" + exif) & 0xFFFFFFFF))
    ihdr_end = 8 + 25
    with open(os.path.join(d, "turned.png"), "wb") as f:
        f.write(plain[:ihdr_end] + chunk + plain[ihdr_end:])
    alone = os.path.join(d, "alone")
    os.makedirs(alone)
    shutil.copy(p.convert, alone)
    convert_alone = os.path.join(alone, "tarvenox-convert")
    result = p.run([convert_alone, "plain.png", "PLAIN.IMG"], cwd=d)
    check(result.returncode == 0, f"a plain PNG without the readers: {result.stderr}")
    expect_failure(p.run([convert_alone, "turned.png", "TURNED.IMG"], cwd=d), 1,
                   "tarvenox-convert: turned.png: the converter's image readers "
                   "(tarvenox-image-readers.so) are missing; reinstall tarvenox")
    for step in (["turned.png", "TURNED.IMG"], ["TURNED.IMG", "back.png"]):
        result = p.run([p.convert] + step, cwd=d)
        check(result.returncode == 0, f"{step}: {result.stderr}")
    check(png_size(os.path.join(d, "back.png")) == (2, 8),
          f"turned to {png_size(os.path.join(d, 'back.png'))}, not 2x8")


def case_photo_jpeg_fitted(p):
    """A 24-megapixel photo JPEG (made with ImageMagick) to a fitted picture: the peak memory
    stays under 64 MiB, the viewer's --check pairs the picture with its palette, and the
    picture back as a PNG has the fitted size; the JPEG cut short fails with one line."""
    magick = shutil.which("convert")
    if not magick:
        raise Skip("ImageMagick's convert is missing (scripts/setup.sh)")
    d = p.fresh("photo_jpeg")
    p.make_photo(1200, 800, os.path.join(d, "photo.png"))
    subprocess.run([magick, "photo.png", "-resize", "6000x4000!", "-quality", "90", "photo.jpg"],
                   cwd=d, check=True)
    status, peak = peak_memory([p.convert, "photo.jpg", "PHOTO.IMG", "--fit"], d)
    print(f"  6000x4000 JPEG with --fit: peak {peak:.1f} MiB")
    check(status == 0, f"--fit failed: {status}")
    check(peak < 64, f"peak memory {peak:.1f} MiB")
    report = viewer_check(p, d, ["PHOTO.IMG"])
    check(report.get("PHOTO.IMG", (None, None))[1] == "PHOTO.PAL (VGA form)", f"--check: {report}")
    check(p.run([p.convert, "PHOTO.IMG", "back.png"], cwd=d).returncode == 0, "back to PNG")
    check(png_size(os.path.join(d, "back.png")) == (440, 293),
          f"fitted to {png_size(os.path.join(d, 'back.png'))}")
    # A failure in the readers (a module the converter loads) is the converter's one line.
    with open(os.path.join(d, "photo.jpg"), "rb") as whole, \
            open(os.path.join(d, "cut.jpg"), "wb") as cut:
        cut.write(whole.read(100000))
    expect_failure(p.run([p.convert, "cut.jpg", "CUT.IMG", "--fit"], cwd=d), 1,
                   "tarvenox-convert: cut.jpg: unreadable JPEG: Premature end of input file")


def install(p, name):
    destdir = p.fresh(name)
    env = dict(os.environ, DESTDIR=destdir)
    subprocess.run(["cmake", "--install", p.build, "--prefix", "/usr/local"], env=env,
                   check=True, capture_output=True)
    return os.path.join(destdir, "usr", "local")


def thumbnailer_entry(prefix):
    """The installed .thumbnailer file's group, the environment that finds its program on PATH,
    and its Exec line's words with %s %i %o %u filled in for (source, size, output)."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.read(os.path.join(prefix, "share", "thumbnailers", "tarvenox.thumbnailer"))
    group = entry["Thumbnailer Entry"]
    env = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])

    def command(source, size, out):
        fields = {"%s": str(size), "%i": source, "%o": out,
                  "%u": "file://" + urllib.parse.quote(source), "%%": "%"}
        return [fields.get(word, word) for word in shlex.split(group["Exec"])]
    return group, env, command


def case_thumbnailer_exec_line(p):
    """The installed .thumbnailer file's Exec line, run as a file manager runs it: the program
    found on PATH by its TryExec name, %s %i %o %u filled in."""
    prefix = install(p, "thumbnailer_install")
    group, env, command = thumbnailer_entry(prefix)
    check(RAW_DISK_IMAGE in group["MimeType"].split(";"), "not offered for *.img files")
    check(shutil.which(group["TryExec"], path=env["PATH"]) is not None, "TryExec not on PATH")
    # Never the default for disk images: nothing installed names a default or asks to be
    # preferred (what gio and xdg-mime then make of the files: desktop.disk_images_never_ours).
    for root, _dirs, files in os.walk(prefix):
        for name in files:
            if name in ("mimeapps.list", "defaults.list"):
                with open(os.path.join(root, name), errors="replace") as f:
                    check(RAW_DISK_IMAGE not in f.read(), f"{name} makes disk images ours")
            if name.endswith(".desktop"):
                with open(os.path.join(root, name), errors="replace") as f:
                    check("InitialPreference" not in f.read(), f"{name} asks to be preferred")

    d = p.fresh("thumbnails")
    disk = os.path.join(d, "disk.img")
    with open(disk, "wb") as f:
        f.truncate(4 << 30)  # sparse: a 4 GiB disk image that costs no disk
    shutil.copy(os.path.join(SAMPLES, "RINGS.IMG"), d)
    shutil.copy(os.path.join(SAMPLES, "RINGS.PAL"), d)

    def thumbnail(source, size):
        out = os.path.join(d, os.path.basename(source) + f".{size}.png")
        return p.run(command(source, size, out), cwd=d, env=env), out

    for source, size, expected in ((os.path.join(SAMPLES, "CARD.IMG"), 128, (128, 41)),
                                   (os.path.join(SAMPLES, "TOWER.IMG"), 256, (145, 256)),
                                   (os.path.join(d, "RINGS.IMG"), 128, (128, 69)),
                                   (os.path.join(SAMPLES, "ICON.IMG"), 128, (37, 23))):
        result, out = thumbnail(source, size)
        check(result.returncode == 0, f"{source}: {result.stderr}")
        check(png_size(out) == expected, f"{source}: {png_size(out)}, not {expected}")
    before = listing(d)
    for source in (disk, os.path.join(SAMPLES, "RINGS.PAL")):
        result, out = thumbnail(source, 128)
        expect_failure(result, 1)
        check(not os.path.exists(out), f"{out} was written")
    check(listing(d) == before, f"a refusal left files: {listing(d)}")


def limited_run(args, cwd, env, file_size):
    """A run whose files can grow to `file_size` bytes at most: a write past that fails with
    EFBIG (SIGXFSZ ignored), as on a full disk."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=60,
                          preexec_fn=limit, restore_signals=False)


def case_thumbnailer_as_tumbler_runs_it(p):
    """As tumbler runs it: the output made first (empty, 0600, as mkstemp makes it) and held
    open through a descriptor taken before the run, then read through that descriptor: the
    whole PNG is there, in the same file. A write cut short leaves that file empty, never the
    start of a PNG; with no file there, the output appears whole or not at all; a FIFO named
    as the output is refused unopened."""
    prefix = install(p, "tumbler_way_install")
    _group, env, command = thumbnailer_entry(prefix)
    d = p.fresh("tumbler_way")
    card = os.path.join(SAMPLES, "CARD.IMG")

    descriptor, out = tempfile.mkstemp(prefix="tumbler-", suffix=".png", dir=d)
    try:
        result = p.run(command(card, 128, out), cwd=d, env=env)
        check(result.returncode == 0 and not result.stderr, f"into {out}: {result.stderr}")
        os.lseek(descriptor, 0, os.SEEK_SET)
        data = b"".join(iter(lambda: os.read(descriptor, 65536), b""))
        check(os.fstat(descriptor).st_ino == os.stat(out).st_ino, "the output was replaced")
        check(len(data) > 0, "the caller's descriptor reads an empty file")
        with open(out, "rb") as f:
            check(f.read() == data, "the name and the descriptor differ")
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (128, 41),
              "the descriptor reads no 128x41 PNG")
        check(os.stat(out).st_mode & 0o777 == 0o600, "the output's mode changed")

        # A full disk part way through: status 1, one line, the caller's file emptied.
        result = limited_run(command(card, 128, out), d, env, 1000)
        expect_failure(result, 1)
        os.lseek(descriptor, 0, os.SEEK_SET)
        check(os.read(descriptor, 16) == b"", "a cut-short write left bytes in the output")
    finally:
        os.close(descriptor)
    os.remove(out)

    before = listing(d)
    fresh = os.path.join(d, "fresh.png")
    result = limited_run(command(card, 128, fresh), d, env, 1000)
    expect_failure(result, 1)
    check(listing(d) == before, f"a cut-short new output left {listing(d)}")
    fifo = os.path.join(d, "fifo.png")
    os.mkfifo(fifo)
    expect_failure(p.run(command(card, 128, fifo), cwd=d, env=env), 1,
                   f"tarvenox-thumbnailer: {fifo}: not a regular file")
    check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO was replaced")
    result = p.run(command(card, 128, fresh), cwd=d, env=env)
    check(result.returncode == 0 and png_size(fresh) == (128, 41), f"new output: {result.stderr}")
    check(listing(d) == sorted(before + ["fifo.png", "fresh.png"]), f"left {listing(d)}")


def case_installed_samples_round_trip(p):
    """Every sample through the installed converter to PNG and back, byte for byte."""
    prefix = install(p, "convert_install")
    convert = os.path.join(prefix, "bin", "tarvenox-convert")
    for manual in ("tarvenox-convert.1", "tarvenox-thumbnailer.1"):
        check(os.path.isfile(os.path.join(prefix, "share", "man", "man1", manual)), manual)
    d = p.fresh("round_trip")
    for picture, palette, ega in (("CARD.IMG", None, False), ("SUNSET.IMG", "SUNSET.PAL", False),
                                  ("TOWER.IMG", "TOWER.PAL", False), ("ICON.IMG", None, False),
                                  ("MANDEL.IMG", "MANDEL.PAL", False),
                                  ("RINGS.IMG", "RINGS.PAL", True)):
        mode = ["--ega"] if ega else []
        png = os.path.join(d, picture + ".png")
        back = os.path.join(d, "BACK", picture)
        os.makedirs(os.path.dirname(back), exist_ok=True)
        for args in ([convert, os.path.join(SAMPLES, picture), png] + mode,
                     [convert, png, back] + mode):
            result = p.run(args, cwd=d)
            check(result.returncode == 0 and not result.stderr, f"{args}: {result.stderr}")
        for name in (picture, palette):
            if name:
                with open(os.path.join(SAMPLES, name), "rb") as a, \
                        open(os.path.join(d, "BACK", name), "rb") as b:
                    check(a.read() == b.read(), f"{name} differs after the round trip")


def case_quality_beside_imagemagick(p):
    """The converter's mean squared error after the DAC's 6-bit rounding, on a photo-like
    640x204 PNG, no worse than ImageMagick's -colors 16; both are printed."""
    magick = shutil.which("convert")
    if not magick:
        raise Skip("ImageMagick's convert is not installed")
    d = p.fresh("quality")
    p.make_photo(640, 204, os.path.join(d, "photo.png"))
    renderings = {}
    for name, args in (("ours", []), ("ours --dither", ["--dither"])):
        out = name.replace(" --", "-") + ".png"
        for step in ([p.convert, "photo.png", "PHOTO.IMG", "--force"] + args,
                     [p.convert, "PHOTO.IMG", out]):
            check(p.run(step, cwd=d).returncode == 0, f"{step} failed")
        renderings[name] = out
    for name, args in (("ImageMagick -colors 16", ["-colors", "16"]),
                       ("ImageMagick +dither -colors 16", ["+dither", "-colors", "16"])):
        out = name.split()[1].strip("+-") + ".png"
        subprocess.run([magick, "photo.png"] + args + [out], cwd=d, check=True)
        renderings[name] = out
    result = p.run([p.quality, "photo.png"] + list(renderings.values()), cwd=d)
    check(result.returncode == 0, result.stderr)
    errors = dict(zip(renderings, (float(line.split()[-1]) for line in result.stdout.splitlines())))
    for name, error in errors.items():
        print(f"  mean squared error, {name}: {error:.2f}")
    check(errors["ours"] <= errors["ImageMagick -colors 16"], "more error than ImageMagick's")
    check(errors["ours"] <= errors["ImageMagick +dither -colors 16"],
          "more error than ImageMagick's without dithering")
    check(errors["ours --dither"] <= errors["ImageMagick -colors 16"],
          "dithered, more error than ImageMagick's dithered")


def viewer_check(p, d, args):
    """What `tarvenox --check` reports for each match: DOS name -> (host name, palette text)."""
    result = p.run([p.viewer, "--check"] + args, cwd=d)
    check(result.returncode in (0, 1), f"--check {args}: status {result.returncode} {result.stderr}")
    report = {}
    for line in result.stdout.splitlines():
        name, host = line.split()[0], line.split()[0]
        if line.endswith(")") and "  (" in line:  # the host name behind a DOS name
            line, host = line[:line.rindex("  (")], line[line.rindex("  (") + 3:-1]
        palette = line[line.index("palette: ") + 9:] if "palette: " in line else None
        report[name] = (host, palette)
    return report


def colours_the_viewer_shows(p, d, palette_text, ega):
    """The 16 colours by the tests' oracle for what --check said of the palette: the file it
    named (found by its DOS name as the viewer finds it) when it is applied, else none."""
    command = [p.oracle] + (["--ega"] if ega else [])
    if palette_text and palette_text.endswith(("(VGA form)", "(EGA form)")):
        dos_name = palette_text.split()[0]
        host, _ = viewer_check(p, d, [dos_name])[dos_name]
        command.append(os.path.join(d, host))
    lines = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split("\n")
    return [tuple(int(v) for v in line.split()) for line in lines if line]


def pairing_directory(p, name):
    """The samples with their palette files, and the issue's long names: a long-named picture
    beside a palette of another long base, and a pair of holiday photos of which only the
    second has a palette."""
    d = p.fresh(name)
    for sample in os.listdir(SAMPLES):
        shutil.copy(os.path.join(SAMPLES, sample), d)
    for source, target in (("MANDEL.IMG", "longpicture1.img"), ("GREY.PAL", "longpicture0.pal"),
                           ("MANDEL.PAL", "longpicture1.pal"), ("CARD.IMG", "holiday photo 1.img"),
                           ("SUNSET.IMG", "holiday photo 2.img"),
                           ("SUNSET.PAL", "holiday photo 2.pal")):
        shutil.copy(os.path.join(SAMPLES, source), os.path.join(d, target))
    return d


def case_colours_as_the_viewer_pairs(p):
    """On one directory, the real viewer's --check names each picture's palette (VGA and /e);
    the converter's PNG (and with --ega) and the thumbnailer's pixels are in exactly the
    colours that palette gives, by the oracle. Long names pair by their aliases."""
    d = pairing_directory(p, "pairing")
    vga, ega = viewer_check(p, d, ["*.IMG"]), viewer_check(p, d, ["*.IMG", "/e"])
    hosts = {host for host, _ in vga.values()}
    check({"longpicture1.img", "holiday photo 1.img", "holiday photo 2.img"} <= hosts,
          f"--check shows {sorted(hosts)}")
    for dos_name, (host, vga_palette) in sorted(vga.items()):
        ega_palette = ega[dos_name][1]
        expected = {False: colours_the_viewer_shows(p, d, vga_palette, False),
                    True: colours_the_viewer_shows(p, d, ega_palette, True)}
        converted = {}
        for on_ega in (False, True):
            out = os.path.join(d, f"out-{dos_name}-{on_ega}.png")
            mode = ["--ega", "--aspect"] if on_ega else []
            result = p.run([p.convert, host, out] + mode, cwd=d)
            check(result.returncode == 0, f"{host}: {result.stderr}")
            _w, _h, palette, converted[on_ega] = read_png(out)
            check(palette == expected[on_ega],
                  f"{host} ({dos_name}) on {'EGA' if on_ega else 'VGA'}: the converter's colours "
                  f"are not those of {vga_palette if not on_ega else ega_palette}")
        # The thumbnail at full size, in the mode of its palette file: the converter's pixels,
        # the EGA rows repeated as the screen shows them.
        thumb = os.path.join(d, f"thumb-{dos_name}.png")
        result = p.run([p.thumbnailer, "-s", "1024", host, thumb], cwd=d)
        check(result.returncode == 0, f"{host}: {result.stderr}")
        _w, _h, _palette, rows = read_png(thumb)
        check(rows == converted[ega_palette.endswith("(EGA form)")],
              f"{host}: the thumbnail's pixels are not the viewer's colours")
    # The pairs the issue asks for: the long name's own palette, and the lone holiday palette
    # nobody's but the second photo's.
    by_host = {host: palette for host, palette in vga.values()}
    for host, palette_host in (("longpicture1.img", "longpicture1.pal"),
                               ("holiday photo 1.img", None),
                               ("holiday photo 2.img", "holiday photo 2.pal")):
        text = by_host[host]
        if palette_host is None:
            check(text == "none", f"{host}: palette {text}")
        else:
            dos_name = text.split()[0]
            check(viewer_check(p, d, [dos_name])[dos_name][0] == palette_host,
                  f"{host}: palette {text}, not {palette_host}")


def case_outputs_pair_and_lose_nothing(p):
    """The issue's repro blocks with the real programs: a long name is told by its alias and
    pairs with the palette written for it; --screen shows a long name; an output that would
    replace another picture's palette is refused with one line and nothing written, and goes
    through with --force; the same conversion runs again with --force."""
    d = p.fresh("outputs")
    p.make_photo(320, 200, os.path.join(d, "photo.png"))
    subprocess.run([p.convert, os.path.join(SAMPLES, "CARD.IMG"), os.path.join(d, "card.png")],
                   check=True)
    result = p.run([p.convert, "photo.png", "My Pic.IMG", "--verbose"], cwd=d)
    check(result.returncode == 0 and result.stderr ==
          "tarvenox-convert: the viewer shows My Pic.IMG as MYPIC~1.IMG, with My Pic.PAL as "
          "its palette\n", f"My Pic.IMG: {result.returncode} {result.stderr!r}")
    report = viewer_check(p, d, ["MYPIC~1.IMG"])
    check(report["MYPIC~1.IMG"][1] == "MYPIC~1.PAL (VGA form)", f"--check: {report}")
    check(viewer_check(p, d, ["MYPIC~1.PAL"])["MYPIC~1.PAL"][0] == "My Pic.PAL",
          "MYPIC~1.PAL is not My Pic.PAL")

    shutil.copy(os.path.join(SAMPLES, "MANDEL.IMG"), os.path.join(d, "longpicture1.img"))
    result = p.run([p.convert, "longpicture1.img", "s.png", "--screen", "-v"], cwd=d)
    check(result.returncode == 0 and "LONGPI~" in result.stderr,
          f"--screen of a long name: {result.returncode} {result.stderr!r}")
    check(png_size(os.path.join(d, "s.png")) == (640, 480), "--screen is not the whole screen")

    for args in (["photo.png", "ROSE.IMG", "--fit"], ["photo.png", "ROSE.IMG", "--fit", "--force"]):
        result = p.run([p.convert] + args, cwd=d)
        check(result.returncode == 0 and not result.stderr, f"{args}: {result.stderr}")
    before = {name: open(os.path.join(d, name), "rb").read() for name in listing(d)}
    expect_failure(p.run([p.convert, "card.png", "ROSE.PIC", "--fit"], cwd=d), 3,
                   "tarvenox-convert: ROSE.PIC: would replace ROSE.PAL, the palette of the "
                   "picture ROSE.IMG; name the output otherwise, or use --force")
    after = {name: open(os.path.join(d, name), "rb").read() for name in listing(d)}
    check(after == before, "the refusal changed the directory")
    result = p.run([p.convert, "card.png", "ROSE.PIC", "--fit", "--force"], cwd=d)
    check(result.returncode == 0 and os.path.exists(os.path.join(d, "ROSE.PIC")),
          f"--force: {result.stderr}")
    check(open(os.path.join(d, "ROSE.PAL"), "rb").read() != before["ROSE.PAL"],
          "--force left ROSE.PAL as it was")


def contents(directory):
    return {name: open(os.path.join(directory, name), "rb").read()
            for name in listing(directory) if os.path.isfile(os.path.join(directory, name))}


def no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def case_pair_whole_or_nothing(p):
    """The picture and its palette go in together or not at all: with a directory in the
    picture's place the conversion fails and the old palette stays; two conversions to one
    name at once leave the pair of one of them, never the picture of one and the palette of
    the other."""
    d = p.fresh("pair")
    p.make_photo(320, 200, os.path.join(d, "a.png"))
    os.mkdir(os.path.join(d, "PHOTO.IMG"))
    with open(os.path.join(d, "PHOTO.PAL"), "wb") as f:
        f.write(bytes(range(48)))
    before = contents(d)
    expect_failure(p.run([p.convert, "a.png", "PHOTO.IMG", "--force"], cwd=d), 4)
    check(contents(d) == before and listing(d) == sorted(list(before) + ["PHOTO.IMG"]),
          f"a failed conversion changed the directory: {listing(d)}")

    # One source in two modes, so that the two runs take as long and meet at the end.
    pairs = {}
    modes = ([], ["--ega"])
    for mode in modes:
        check(p.run([p.convert, "a.png", "OUT.IMG", "--force"] + mode, cwd=d).returncode == 0,
              mode)
        now = contents(d)
        pairs[(now["OUT.IMG"], now["OUT.PAL"])] = mode
    check(len(pairs) == 2, "the two modes make the same pair")
    expected = listing(d)
    mixed = 0
    rounds = p.rounds(300)
    for _ in rounds:
        runs = [subprocess.Popen([p.convert, "a.png", "OUT.IMG", "--force"] + mode, cwd=d,
                                 stderr=subprocess.PIPE) for mode in modes]
        for run in runs:
            run.communicate(timeout=60)
            check(run.returncode == 0, "a concurrent conversion failed")
        now = contents(d)
        mixed += (now["OUT.IMG"], now["OUT.PAL"]) not in pairs
        check(listing(d) == expected, f"left {listing(d)}")
    check(mixed == 0, f"{mixed} of {len(rounds)} concurrent pairs mixed the two conversions")


# Every signal whose default action ends a process and that a process can catch.
STOPS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1,
         signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE, signal.SIGXFSZ, signal.SIGXCPU,
         signal.SIGVTALRM, signal.SIGPROF, signal.SIGABRT, signal.SIGRTMIN + 2]


def stopped_runs(p, args, d, rounds, settle, env=None):
    """`rounds` runs of `args` (those of this run's shard), each sent a random one of STOPS at
    a random point of a run's length (or none), `settle(run)` called after each."""
    start = time.monotonic()
    check(p.run(args, cwd=d, env=env).returncode == 0, f"{args} fails")
    length = time.monotonic() - start
    settle(None)
    for round_ in p.rounds(rounds):
        rng = random.Random(19_000 + round_)
        run = subprocess.Popen(args, cwd=d, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=no_core_dumps)
        time.sleep(rng.uniform(0, length))
        stop = rng.choice(STOPS)
        try:
            run.send_signal(stop)
        except ProcessLookupError:
            pass
        run.wait(timeout=60)
        settle(stop)


def case_stops_leave_nothing(p):
    """A conversion ended by any signal that can be caught, at any point, and one whose files
    may not grow past 16 KiB (SIGXFSZ, as `ulimit -f 16`), leave the old pair or the complete
    new one, and nothing else; --screen's directory for the viewer goes too."""
    d = p.fresh("stops")
    p.make_photo(640, 480, os.path.join(d, "new.png"))
    p.make_photo(320, 200, os.path.join(d, "old.png"))
    check(p.run([p.convert, "new.png", "PHOTO.IMG", "--fit"], cwd=d).returncode == 0, "new")
    new = contents(d)
    new = (new["PHOTO.IMG"], new["PHOTO.PAL"])
    check(p.run([p.convert, "old.png", "PHOTO.IMG", "--force"], cwd=d).returncode == 0, "old")
    old = contents(d)
    expected = listing(d)

    def settle(stop):
        now = contents(d)
        check(listing(d) == expected, f"after signal {stop}: left {listing(d)}")
        check((now["PHOTO.IMG"], now["PHOTO.PAL"]) in (new, (old["PHOTO.IMG"], old["PHOTO.PAL"])),
              f"after signal {stop}: the picture and palette are of different conversions")
        for name in ("PHOTO.IMG", "PHOTO.PAL"):
            with open(os.path.join(d, name), "wb") as f:
                f.write(old[name])
    stopped_runs(p, [p.convert, "new.png", "PHOTO.IMG", "--fit", "--force"], d, 400, settle)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (16 << 10, 16 << 10))
        no_core_dumps()
    result = subprocess.run([p.convert, "new.png", "PHOTO.IMG", "--fit", "--force"], cwd=d,
                            capture_output=True, preexec_fn=limit, timeout=60)
    check(result.returncode == -signal.SIGXFSZ, f"past 16 KiB: status {result.returncode}")
    settle(signal.SIGXFSZ)

    staging = p.fresh("stops_tmp")
    env = dict(os.environ, TMPDIR=staging)

    def settle_screen(stop):
        check(listing(staging) == [], f"after signal {stop}: left {listing(staging)}")
        check(set(listing(d)) <= set(expected) | {"s.png"}, f"left {listing(d)}")
    stopped_runs(p, [p.convert, "PHOTO.IMG", "s.png", "--screen", "--force"], d, 60, settle_screen,
                 env)


def case_streams_and_names(p):
    """--help, --version and the viewer's --check fail when standard output cannot be written
    (the converter's status 4, an output not written; the others' 1); an output name of 255 bytes is converted; the thumbnailer refuses to
    write its thumbnail over the picture it reads."""
    d = p.fresh("streams")
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), d)
    for args in ([p.convert, "--help"], [p.convert, "--version"], [p.thumbnailer, "--help"],
                 [p.thumbnailer, "--version"], [p.viewer, "--help"], [p.viewer, "--version"],
                 [p.viewer, "--check", "CARD.IMG"]):
        with open("/dev/full", "w") as full:
            result = subprocess.run(args, cwd=d, stdout=full, stderr=subprocess.PIPE, text=True,
                                    timeout=60)
        # The converter's status for an output it could not write; the others' 1.
        status = 4 if args[0] == p.convert else 1
        check(result.returncode == status and result.stderr, f"{args} into /dev/full: status "
              f"{result.returncode} {result.stderr!r}")

    p.make_photo(320, 200, os.path.join(d, "photo.png"))
    long_name = "p" * 251 + ".img"
    result = p.run([p.convert, "photo.png", long_name], cwd=d)
    check(result.returncode == 0, f"a 255-byte name: {result.stderr}")
    check(os.path.exists(os.path.join(d, "p" * 251 + ".pal")), f"no palette: {listing(d)}")

    card = open(os.path.join(d, "CARD.IMG"), "rb").read()
    for output in ("CARD.IMG", "./CARD.IMG", os.path.join(d, "CARD.IMG")):
        expect_failure(p.run([p.thumbnailer, "CARD.IMG", output], cwd=d), 1)
        check(open(os.path.join(d, "CARD.IMG"), "rb").read() == card,
              f"{output}: the picture was replaced")


def case_batch_of_files(p):
    """Many files into a directory: a broken one is reported in one line naming it and the
    rest converted, the greatest status and the summary; two inputs to one output name leave the first
    one's pair; --dos-names gives two long names that shorten alike their own 8.3 names; the
    progress line is drawn on a terminal only and cleared at the end."""
    d = p.fresh("batch")
    for i in range(3):
        p.make_photo(300 + 10 * i, 200, os.path.join(d, f"photo{i}.png"))
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), d)
    with open(os.path.join(d, "photo0.png"), "rb") as f:
        start = f.read(100)
    with open(os.path.join(d, "broken.png"), "wb") as f:
        f.write(start)
    shutil.copy(os.path.join(d, "photo1.png"), os.path.join(d, "photo0.jpg"))
    args = [p.convert, "photo0.png", "broken.png", "photo1.png", "CARD.IMG", "photo2.png",
            "photo0.jpg", "--out", "out", "--fit"]
    result = p.run(args, cwd=d)
    # A broken input (1) and an output refused as another's (3): the greater.
    check(result.returncode == 3, f"status {result.returncode}: {result.stderr}")
    lines = result.stderr.splitlines()
    check(len(lines) == 3 and "\r" not in result.stderr and not result.stdout,
          f"said {result.stderr!r}")
    check(lines[-1] == "tarvenox-convert: 4 of 6 converted, 2 failed", f"summary {lines[-1]!r}")
    check(any(line.startswith("tarvenox-convert: broken.png: ") for line in lines),
          f"no line names broken.png: {lines}")
    check(any("photo0.jpg" in line for line in lines[:-1]), f"no line names photo0.jpg: {lines}")
    check(listing(os.path.join(d, "out")) == ["CARD.png", "PHOTO0.PAL", "PHOTO1.PAL",
                                               "PHOTO2.PAL", "photo0.IMG", "photo1.IMG",
                                               "photo2.IMG"],
          f"made {listing(os.path.join(d, 'out'))}")
    # The first of the two to photo0.IMG made it: photo0.png's colours, not photo1.png's.
    alone = p.fresh("batch_alone")
    check(p.run([p.convert, os.path.join(d, "photo0.png"), "photo0.IMG", "--fit"],
                cwd=alone).returncode == 0, "photo0.png alone")
    check(contents(alone) == {name: data for name, data in contents(os.path.join(d, "out")).items()
                              if name in ("photo0.IMG", "PHOTO0.PAL")},
          "photo0.IMG and its palette are not photo0.png's alone")

    for i in (1, 2):
        shutil.copy(os.path.join(d, "photo0.png"), os.path.join(d, f"holiday photo {i}.png"))
    result = p.run([p.convert, "holiday photo 1.png", "holiday photo 2.png", "photo1.png",
                    "--out", "dos", "--dos-names", "--fit"], cwd=d)
    check(result.returncode == 0 and result.stderr == "",
          f"--dos-names: {result.returncode} {result.stderr!r}")
    check(listing(os.path.join(d, "dos")) == ["HOLIDA~1.IMG", "HOLIDA~1.PAL", "HOLIDA~2.IMG",
                                               "HOLIDA~2.PAL", "PHOTO1.IMG", "PHOTO1.PAL"],
          f"--dos-names made {listing(os.path.join(d, 'dos'))}")
    report = viewer_check(p, os.path.join(d, "dos"), ["HOLIDA~2.IMG"])
    check(report["HOLIDA~2.IMG"][1] == "HOLIDA~2.PAL (VGA form)", f"--check: {report}")

    # Another picture's palette is replaced only with --force, in a batch as for one file.
    forced = os.path.join(d, "forced")
    os.mkdir(forced)
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), os.path.join(forced, "PHOTO1.PIC"))
    with open(os.path.join(forced, "PHOTO1.PAL"), "wb") as f:
        f.write(bytes(range(48)))
    before = contents(forced)
    result = p.run([p.convert, "photo1.png", "--out", "forced", "--fit"], cwd=d)
    check(result.returncode == 3 and "the palette of the picture forced/PHOTO1.PIC" in
          result.stderr and contents(forced) == before, f"unforced: {result.stderr!r}")
    result = p.run([p.convert, "photo1.png", "--out", "forced", "--fit", "--force"], cwd=d)
    check(result.returncode == 0 and contents(forced)["PHOTO1.PAL"] != before["PHOTO1.PAL"] and
          "photo1.IMG" in contents(forced), f"--force: {result.stderr!r} {listing(forced)}")

    # On a terminal: the progress line drawn over, and cleared before the summary.
    import pty
    leader, follower = pty.openpty()
    run = subprocess.Popen([p.convert, "photo1.png", "CARD.IMG", "--out", "tty", "--fit"],
                           cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=follower)
    os.close(follower)
    said = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:
            break
        if not chunk:
            break
        said += chunk
    os.close(leader)
    check(run.wait(timeout=60) == 0, f"on a terminal: status {run.returncode}")
    check(said.startswith(b"\rtarvenox-convert: 0 of 2") and
          said.endswith(b"\r\x1b[Ktarvenox-convert: 2 of 2 converted\r\n"),
          f"on a terminal said {said!r}")


def case_standard_streams(p):
    """`-` for one file: an image on standard input becomes a picture and its palette; a
    picture on standard input or from a file becomes a PNG on standard output, the same bytes
    as into a file; a picture is never written to standard output; a full standard output is
    an output not written, status 4."""
    d = p.fresh("standard")
    p.make_photo(320, 200, os.path.join(d, "photo.png"))
    shutil.copy(os.path.join(SAMPLES, "SUNSET.IMG"), d)
    shutil.copy(os.path.join(SAMPLES, "SUNSET.PAL"), d)

    def run(args, stdin=None, stdout=subprocess.PIPE):
        with open(os.path.join(d, stdin), "rb") if stdin else open(os.devnull, "rb") as given:
            return subprocess.run([p.convert] + args, cwd=d, stdin=given, stdout=stdout,
                                  stderr=subprocess.PIPE, timeout=60)

    check(run(["photo.png", "FILE.IMG"]).returncode == 0, "photo.png to FILE.IMG")
    result = run(["-", "PIPE.IMG"], stdin="photo.png")
    check(result.returncode == 0 and not result.stderr, f"- to PIPE.IMG: {result.stderr}")
    now = contents(d)
    check(now["PIPE.IMG"] == now["FILE.IMG"] and now["PIPE.PAL"] == now["FILE.PAL"],
          "the picture from standard input is not the one from the file")

    check(run(["SUNSET.IMG", "sunset.png"]).returncode == 0, "SUNSET.IMG to sunset.png")
    png = contents(d)["sunset.png"]
    for args, stdin in ((["SUNSET.IMG", "-"], None),
                        (["-", "-", "--palette", "SUNSET.PAL"], "SUNSET.IMG")):
        result = run(args, stdin=stdin)
        check(result.returncode == 0 and result.stdout == png and not result.stderr,
              f"{args}: {result.returncode} {result.stderr}")
    # Standard input beside no palette file: the 16 standard colours, as the viewer shows.
    result = run(["-", "standard.png"], stdin="SUNSET.IMG")
    check(result.returncode == 0 and contents(d)["standard.png"] != png, f"{result.stderr}")

    before = listing(d)
    for args, stdin, status in ((["photo.png", "-"], None, 2),
                                (["-", "-"], "photo.png", 1),
                                (["-", "x.png"], "photo.png", 1),
                                (["-", "X.IMG"], "SUNSET.IMG", 1)):
        result = run(args, stdin=stdin)
        expect_failure(subprocess.CompletedProcess(args, result.returncode, "",
                                                   result.stderr.decode()), status)
        check(result.stdout == b"", f"{args} wrote to standard output")
    with open("/dev/full", "wb") as full:
        result = run(["SUNSET.IMG", "-"], stdout=full)
    check(result.returncode == 4 and result.stderr ==
          b"tarvenox-convert: standard output: No space left on device\n",
          f"into /dev/full: {result.returncode} {result.stderr!r}")
    # A pipe whose reader has gone: a failure in words, not a silent SIGPIPE.
    reader, writer = os.pipe()
    os.close(reader)
    result = subprocess.run([p.convert, "SUNSET.IMG", "-"], cwd=d, stdout=writer,
                            stderr=subprocess.PIPE, timeout=60)
    os.close(writer)
    check(result.returncode == 4 and result.stderr ==
          b"tarvenox-convert: standard output: Broken pipe\n",
          f"into a closed pipe: {result.returncode} {result.stderr!r}")
    check(listing(d) == before, f"failures left {listing(d)}")


def pairs_in(directory):
    """The pictures of a directory whose own palette is beside them, by name."""
    names = listing(directory)
    return sorted(n for n in names if n.endswith(".IMG") and n[:-4] + ".PAL" in names)


def case_dos_names_unique_on_the_disk(p):
    """--dos-names takes its 8.3 names against what DIR holds as each pair is written: two
    runs one after the other keep all six pairs, two at once all forty, and 1,200 inputs split
    by xargs into four runs, two at a time, all 1,200; each pair is the viewer's (its --check),
    and none replaced."""
    d = p.fresh("dos_unique")
    subprocess.run([p.photo, "40", "30", os.path.join(d, "one.png")], check=True)
    for folder, word in (("a", "photo"), ("b", "snap")):
        os.mkdir(os.path.join(d, folder))
        for i in range(1, 4):
            shutil.copy(os.path.join(d, "one.png"), os.path.join(d, folder, f"holiday {word} {i}.png"))
    for folder in ("a", "b"):
        inputs = [os.path.join(folder, n) for n in listing(os.path.join(d, folder))]
        result = p.run([p.convert] + inputs + ["--out", "o", "--dos-names", "--fit"], cwd=d)
        check(result.returncode == 0 and result.stderr == "", f"run {folder}: {result.stderr!r}")
    made = pairs_in(os.path.join(d, "o"))
    check(made == [f"HOLIDA~{i}.IMG" for i in range(1, 7)], f"after two runs: {listing(d + '/o')}")
    report = viewer_check(p, os.path.join(d, "o"), ["*.IMG"])
    for name in made:
        check(report[name][1] == name[:-4] + ".PAL (VGA form)", f"--check {name}: {report[name]}")
    # Each new name is said with --verbose.
    result = p.run([p.convert, "a/holiday photo 1.png", "--out", "o", "--dos-names", "--fit",
                    "--verbose"], cwd=d)
    check(result.returncode == 0 and "a/holiday photo 1.png: written as o/HOLIDA~7.IMG" in
          result.stderr, f"--verbose: {result.stderr!r}")

    # Two at once, five times, twenty inputs each.
    for folder in ("c", "e"):
        os.mkdir(os.path.join(d, folder))
        for i in range(20):
            shutil.copy(os.path.join(d, "one.png"), os.path.join(d, folder, f"summer {folder} {i}.png"))
    for attempt in range(5):
        out = f"at_once{attempt}"
        runs = [subprocess.Popen([p.convert, folder, "--out", out, "--dos-names", "--fit"], cwd=d,
                                 stderr=subprocess.PIPE) for folder in ("c", "e")]
        for run in runs:
            _, said = run.communicate(timeout=120)
            check(run.returncode == 0, f"a run at once: {run.returncode} {said!r}")
        check(len(pairs_in(os.path.join(d, out))) == 40 and
              len(listing(os.path.join(d, out))) == 80, f"at once: {listing(os.path.join(d, out))}")

    # Inputs that xargs splits into runs, two at a time.
    many = os.path.join(d, "many")
    os.mkdir(many)
    names = [f"family picture {i}.png" for i in range(1200)]
    for name in names:
        os.link(os.path.join(d, "one.png"), os.path.join(many, name))
    listed = "".join(os.path.join("many", n) + "\0" for n in names)
    result = subprocess.run(["xargs", "-0", "-n", "300", "-P", "2", p.convert, "--out", "split",
                             "--dos-names", "--fit"], cwd=d, input=listed, capture_output=True,
                            text=True, timeout=600)
    check(result.returncode == 0, f"xargs: {result.returncode} {result.stderr[-500:]!r}")
    check(len(pairs_in(os.path.join(d, "split"))) == 1200 and
          len(listing(os.path.join(d, "split"))) == 2400,
          f"xargs left {len(pairs_in(os.path.join(d, 'split')))} pairs")


def case_nothing_replaced_unforced(p):
    """An existing picture, palette or PNG is replaced only with --force: the refusal names the
    file and --force, status 3, nothing changed; a new palette that the viewer would take for
    another picture in place of its own is refused the same way, and the picture keeps its
    colours (--check, and the PNG made of it); a batch converts the rest and says each
    refusal in one line."""
    d = p.fresh("unforced")
    subprocess.run([p.photo, "320", "200", os.path.join(d, "chelsea.png")], check=True)
    subprocess.run([p.photo, "200", "120", os.path.join(d, "other.png")], check=True)
    check(p.run([p.convert, "other.png", "ROCKET.IMG"], cwd=d).returncode == 0, "ROCKET.IMG")
    before = contents(d)
    expect_failure(p.run([p.convert, "chelsea.png", "ROCKET.IMG", "--fit"], cwd=d), 3,
                   "tarvenox-convert: ROCKET.IMG: exists; use --force to replace it")
    check(contents(d) == before, "the refusal changed the directory")
    expect_failure(p.run([p.convert, "ROCKET.IMG", "-o", "chelsea.png"], cwd=d), 3,
                   "tarvenox-convert: chelsea.png: exists; use --force to replace it")
    check(contents(d) == before, "the PNG's refusal changed the directory")
    result = p.run([p.convert, "chelsea.png", "ROCKET.IMG", "--fit", "--force"], cwd=d)
    check(result.returncode == 0 and contents(d)["ROCKET.IMG"] != before["ROCKET.IMG"],
          f"--force: {result.stderr!r}")

    # rose.img and its own rose.pal: a new ROSE.PAL, the exact name, would be taken first.
    rose = p.fresh("unforced_rose")
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), os.path.join(rose, "rose.img"))
    with open(os.path.join(rose, "rose.pal"), "wb") as f:
        f.write(bytes(range(0, 96, 2)))
    check(p.run([p.convert, "rose.img", os.path.join(d, "rose-before.png")], cwd=rose).returncode
          == 0, "rose.img to PNG")
    shown = viewer_check(p, rose, ["rose.img"])
    result = p.run([p.convert, os.path.join(d, "chelsea.png"), "ROSE.PIC", "--fit"], cwd=rose)
    expect_failure(result, 3)
    check("ROSE.PAL would take the place of rose.pal as the palette of the picture rose.img" in
          result.stderr and "--force" in result.stderr, f"said {result.stderr!r}")
    check(listing(rose) == ["rose.img", "rose.pal"], f"left {listing(rose)}")
    check(viewer_check(p, rose, ["rose.img"]) == shown, "rose.img's palette changed")
    check(p.run([p.convert, "rose.img", os.path.join(d, "rose-after.png")], cwd=rose).returncode
          == 0 and contents(d)["rose-after.png"] == contents(d)["rose-before.png"],
          "rose.img converts to another PNG")

    # A batch: the refused one in one line, the rest converted, status 3.
    out = os.path.join(d, "out")
    os.mkdir(out)
    shutil.copy(os.path.join(d, "ROCKET.IMG"), os.path.join(out, "other.IMG"))
    result = p.run([p.convert, "chelsea.png", "other.png", "--out", "out", "--fit"], cwd=d)
    check(result.returncode == 3 and result.stderr.splitlines() == [
        "tarvenox-convert: out/other.IMG: exists; use --force to replace it",
        "tarvenox-convert: 1 of 2 converted, 1 failed"], f"batch: {result.stderr!r}")
    check("chelsea.IMG" in listing(out), f"the rest not converted: {listing(out)}")


def case_habits_of_its_peers(p):
    """A folder as input (its images and pictures, not its folders or palettes); -o; "did you
    mean" for a mistyped option; --fit advised for --size too; what a picture given for an
    image can become; quiet on success (--verbose says the summary); Ctrl+C in a batch says
    the summary and then ends as the signal ends it; names on standard error escaped."""
    d = p.fresh("habits")
    photos = os.path.join(d, "Photos")
    os.makedirs(os.path.join(photos, "inner"))
    for i in range(3):
        subprocess.run([p.photo, "64", "48", os.path.join(photos, f"p{i}.png")], check=True)
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), photos)
    shutil.copy(os.path.join(SAMPLES, "CARD.IMG"), os.path.join(photos, "inner", "IN.IMG"))
    with open(os.path.join(photos, "CARD.PAL"), "wb") as f:
        f.write(bytes(48))
    with open(os.path.join(photos, "notes.txt"), "w") as f:
        f.write("not an image\n")
    result = p.run([p.convert, "Photos", "--out", "o", "--fit"], cwd=d)
    check(result.returncode == 0 and result.stderr == "", f"a folder: {result.stderr!r}")
    check(listing(os.path.join(d, "o")) == ["CARD.png", "P0.PAL", "P1.PAL", "P2.PAL", "p0.IMG",
                                            "p1.IMG", "p2.IMG"], f"made {listing(d + '/o')}")
    result = p.run([p.convert, "Photos", "--out", "v", "--fit", "--verbose"], cwd=d)
    check(result.returncode == 0 and result.stderr.endswith("tarvenox-convert: 4 of 4 converted\n"),
          f"--verbose: {result.stderr!r}")
    expect_failure(p.run([p.convert, "Photos", "X.IMG"], cwd=d), 1,
                   "tarvenox-convert: Photos: a folder; convert its images with --out DIR")

    result = p.run([p.convert, "Photos/p0.png", "-o", "P.IMG", "--fit"], cwd=d)
    check(result.returncode == 0 and "P.IMG" in listing(d), f"-o: {result.stderr!r}")
    expect_failure(p.run([p.convert, "Photos/p0.png", "Q.IMG", "--fir"], cwd=d), 2,
                   "tarvenox-convert: --fir: not an option; did you mean --fit? (see --help)")
    subprocess.run([p.photo, "800", "600", os.path.join(d, "big.png")], check=True)
    expect_failure(p.run([p.convert, "big.png", "BIG.IMG", "--size", "640x480"], cwd=d), 1,
                   "tarvenox-convert: big.png: 640x480 needs 153606 bytes, at most 65521: use "
                   "--fit for the largest size")
    expect_failure(p.run([p.convert, "Photos/CARD.IMG", "C.IMG"], cwd=d), 1,
                   "tarvenox-convert: Photos/CARD.IMG: a picture; a picture converts to PNG "
                   "(OUTPUT such as x.png, or - for standard output), an image (PNG, JPEG, WebP, "
                   "GIF, BMP, TIFF) to a picture")

    # A name with a newline and an escape sequence stays on its one line, escaped.
    odd = "odd\n\x1b[31mname.png"
    with open(os.path.join(d, odd), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n broken")
    result = p.run([p.convert, odd, "ODD.IMG"], cwd=d)
    expect_failure(result, 1)
    check(result.stderr.startswith("tarvenox-convert: odd\\x0A\\x1B[31mname.png: "),
          f"said {result.stderr!r}")
    result = p.run([p.thumbnailer, odd, "t.png"], cwd=d)
    expect_failure(result, 1)
    check(result.stderr.startswith("tarvenox-thumbnailer: odd\\x0A\\x1B[31mname.png: "),
          f"the thumbnailer said {result.stderr!r}")

    # Ctrl+C in a batch: the summary, then the status of the signal.
    many = os.path.join(d, "many")
    os.mkdir(many)
    subprocess.run([p.photo, "1600", "1200", os.path.join(many, "0.png")], check=True)
    for i in range(1, 40):
        os.link(os.path.join(many, "0.png"), os.path.join(many, f"{i}.png"))
    run = subprocess.Popen([p.convert, "many", "--out", "stopped", "--fit", "-j", "1"], cwd=d,
                           stderr=subprocess.PIPE, text=True)
    stopped = os.path.join(d, "stopped")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not (os.path.isdir(stopped) and pairs_in(stopped)):
        time.sleep(0.01)
    run.send_signal(signal.SIGINT)
    _, said = run.communicate(timeout=60)
    check(run.returncode == -signal.SIGINT, f"status {run.returncode}")
    lines = said.splitlines()
    check(len(lines) == 1 and re.fullmatch(r"tarvenox-convert: \d+ of 40 converted; stopped",
                                           lines[0]) is not None, f"said {said!r}")
    # A pair may be in place before the signal and not yet counted: one more at most.
    converted = int(lines[0].split()[1])
    check(converted <= len(pairs_in(stopped)) <= converted + 1,
          f"said {converted}, left {listing(stopped)}")


def case_batch_stopped_leaves_nothing(p):
    """A batch on several threads ended by a signal (SIGTERM, or any other of STOPS) once its
    first files are there: every pair in the directory complete and of one conversion, and no
    temporary file left, whichever thread took the signal and whatever the others did."""
    d = p.fresh("batch_stopped")
    names = []
    for i in range(24):
        name = f"photo{i:02}.png"
        p.make_photo(640 + 8 * i, 480, os.path.join(d, name))
        names.append(name)
    out = os.path.join(d, "out")
    alone = p.fresh("batch_stopped_alone")
    for name in names[:4]:
        check(p.run([p.convert, os.path.join(d, name), name[:-4] + ".IMG", "--fit"],
                    cwd=alone).returncode == 0, name)
    stopped = 0
    for round_ in p.rounds(40):
        rng = random.Random(19_000 + round_)
        shutil.rmtree(out, ignore_errors=True)
        run = subprocess.Popen([p.convert, *names, "--out", out, "--fit", "-j", "8"], cwd=d,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=no_core_dumps)
        # Stopped once a first file of ours is in the directory (a temporary one or an output),
        # then a little later or at once.
        while run.poll() is None and not (os.path.isdir(out) and os.listdir(out)):
            time.sleep(0.001)
        time.sleep(rng.uniform(0, 0.1))
        stop = signal.SIGTERM if round_ % 2 else rng.choice(STOPS)
        run.send_signal(stop)
        stopped += run.wait(timeout=60) == -stop
        left = listing(out)
        check(not [name for name in left if name.startswith(".")],
              f"round {round_}: temporary files left: {left}")
        pictures = {name[:-4] for name in left if name.endswith(".IMG")}
        palettes = {name[:-4].lower() for name in left if name.endswith(".PAL")}
        check({name.lower() for name in pictures} == palettes,
              f"round {round_}: pictures and palettes do not pair: {left}")
        now = contents(out)
        for name in pictures:
            if os.path.exists(os.path.join(alone, name + ".IMG")):
                check(now[name + ".IMG"] == open(os.path.join(alone, name + ".IMG"), "rb").read()
                      and now[name.upper() + ".PAL"] ==
                      open(os.path.join(alone, name.upper() + ".PAL"), "rb").read(),
                      f"round {round_}: {name} is not whole")
    check(stopped > 0, "every batch ended before its signal")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def run_cases(cases):
    """The command line's cases out of `cases` (name -> function of the programs), each
    reported; the exit status: 1 if any failed, else 77 if any was skipped, else 0."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--shard", default="1/1",
                        help="K/N: the K-th of N runs that share a long case's rounds")
    parser.add_argument("cases", nargs="+", choices=sorted(cases))
    args = parser.parse_args()
    k, n = map(int, args.shard.split("/"))
    os.makedirs(args.work, exist_ok=True)
    programs = Programs(os.path.abspath(args.build), os.path.abspath(args.work), (k - 1, n))
    status = 0
    for name in args.cases:
        try:
            cases[name](programs)
            print(f"{name}: passed")
        except Skip as skip:
            print(f"{name}: skipped: {skip}")
            status = status or SKIPPED
        except Failure as failure:
            print(f"{name}: FAILED: {failure}")
            status = 1
    return status


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(run_cases(CASES))
