#!/usr/bin/env python3
"""What the see-through pixels of an image are best laid over, measured: a few images with
transparency (and one without) made here, each converted to a picture with every background
in question, and the picture read back as a PNG in the colours the viewer shows.

  background_choice.py [--build build]

For each image and background it prints the mean squared error per channel on the 0-255
scale over the opaque pixels (the part of the image that has colours of its own to keep) and,
for the images with an outline, the share of the outline's pixels that the picture shows
clearly apart from the background beside them (at least a quarter of the way from black to
white on every channel, as a distance): 0% is an outline swallowed by the background.
"auto" stands for: black or white, whichever is farther from the mean of the opaque pixels at
the edge of the transparency (black where no opaque pixel meets a see-through one). The last
lines ("figure: ...") are what bench/figures.sh puts in docs/figures.md.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
from built_program import built  # noqa: E402  (tools/python)
from png_rows import read_png  # noqa: E402  (tools/python)


def write_rgba(path, width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y) = (r, g, b, a)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def sprite(outline):
    """64x64 pixel art: a ball shaded in 40 steps of red and a leaf in 10 of green (more
    colours than a picture has, so some must merge), a 1-pixel outline around them, on full
    transparency."""
    def inside(x, y):
        return (x - 30) ** 2 + (y - 30) ** 2 < 22 ** 2 or (40 <= x <= 58 and 44 <= y <= 56)

    def pixel(x, y):
        if inside(x, y):
            if x >= 40 and y >= 44 and (x - 30) ** 2 + (y - 30) ** 2 >= 22 ** 2:
                step = (x - 40) // 2
                return (40 + 8 * step, 140 + 10 * step, 50 + 4 * step, 255)
            step = min(39, ((x - 8) ** 2 + (y - 8) ** 2) ** 0.5 * 40 // 62)
            return (250 - int(step) * 4, 200 - int(step) * 4, 120 - int(step) * 2, 255)
        near = any(inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        return outline + (255,) if near else (0, 0, 0, 0)
    return 64, 64, pixel


def icon():
    """96x96: a rounded square of a blue gradient, its edge fading over 3 pixels, with a soft
    dark shadow below and right, as desktop icons are drawn."""
    def coverage(x, y, x0, y0, x1, y1, radius, soft):
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - radius
        return min(1.0, max(0.0, 0.5 - distance / soft))

    def pixel(x, y):
        body = coverage(x, y, 8, 8, 82, 82, 14, 3)
        shadow = coverage(x, y, 12, 14, 88, 90, 14, 10) * 0.5
        r, g, b = 40 + x, 90 + y, 200 + (x + y) // 8
        alpha = body + shadow * (1 - body)
        if alpha <= 0:
            return (0, 0, 0, 0)
        # The body over the shadow (black), as one premultiplied colour.
        return (round(r * body / alpha), round(g * body / alpha), round(b * body / alpha),
                round(alpha * 255))
    return 96, 96, pixel


def screenshot():
    """120x80 without transparency: a window of flat greys, a title bar and lines of text."""
    def pixel(x, y):
        if y < 10:
            return (40, 80, 160, 255) if not (4 <= y <= 6 and x % 7 < 4 and x < 60) else \
                (255, 255, 255, 255)
        if 14 <= y < 70 and 6 <= x < 114 and (y - 14) % 8 < 5 and (x * 13 + y) % 9 < 5:
            return (20, 20, 20, 255)
        return (236, 236, 232, 255)
    return 120, 80, pixel


IMAGES = {
    "pixel art, dark outline": (sprite((20, 16, 24)), True),
    "pixel art, light outline": (sprite((250, 250, 240)), True),
    "icon, soft alpha edges": (icon(), False),
    "screenshot, no alpha": (screenshot(), False),
}


def edge_choice(width, height, pixel):
    """Black or white, whichever is farther from the mean of the opaque pixels at the edge of
    the transparency (4-adjacent to a fully see-through one)."""
    total, count = 0, 0
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            if a < 255:
                continue
            if any(0 <= x + dx < width and 0 <= y + dy < height and pixel(x + dx, y + dy)[3] == 0
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                total += (r + g + b) / 3
                count += 1
    return "white" if count and total / count < 128 else "black"


# The least difference between an outline and the background beside it that still shows it:
# a quarter of the way from black to white on every channel.
VISIBLE = 64 * 3 ** 0.5


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b)) ** 0.5


def measure(convert, work, name, image, outlined, background):
    width, height, pixel = image
    source = os.path.join(work, "in.png")
    write_rgba(source, width, height, pixel)
    for path in ("OUT.IMG", "OUT.PAL", "out.png"):
        if os.path.exists(os.path.join(work, path)):
            os.remove(os.path.join(work, path))
    subprocess.run([convert, source, os.path.join(work, "OUT.IMG"), "--background", background],
                   check=True)
    subprocess.run([convert, os.path.join(work, "OUT.IMG"), os.path.join(work, "out.png")],
                   check=True)
    shown = read_png(os.path.join(work, "out.png"))[3]
    error, opaque, kept, outline = 0, 0, 0, 0
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            if a == 255:
                error += sum((p - q) ** 2 for p, q in zip((r, g, b), shown[y][x]))
                opaque += 3
            if not outlined or a != 255:
                continue
            beside = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                      if 0 <= x + dx < width and 0 <= y + dy < height and
                      pixel(x + dx, y + dy)[3] == 0]
            if beside:
                outline += 1
                kept += all(distance(shown[v][u], shown[y][x]) >= VISIBLE for u, v in beside)
    return error / opaque, 100 * kept / outline if outlined else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    convert = built(os.path.abspath(args.build), "tarvenox-convert")
    figures = []
    print(f"{'image':28} {'background':16} {'MSE opaque':>10} {'outline kept':>13}")
    with tempfile.TemporaryDirectory() as work:
        for name, (image, outlined) in IMAGES.items():
            auto = edge_choice(*image)
            for background in ("black", "white", "grey", "auto"):
                chosen = auto if background == "auto" else background
                mse, kept = measure(convert, work, name, image, outlined, chosen)
                label = f"auto ({chosen})" if background == "auto" else background
                survives = "    -" if kept is None else f"{kept:5.1f}%"
                print(f"{name:28} {label:16} {mse:10.2f} {survives:>13}")
                figures.append(f"figure: background image={name.replace(' ', '_')} "
                               f"background={background} chosen={chosen} mse={mse:.2f}" +
                               ("" if kept is None else f" kept={kept:.1f}"))
    print("\n".join(figures))


if __name__ == "__main__":
    main()
