"""The images the converter's quality is weighed on beside ImageMagick and pngquant: photos,
illustrations, a texture, pixel art and a screenshot, each an RGB PNG within the picture limits
(at most 640x480 and 65,521 bytes of 4-bit pixels), so that every side gets the very same
file and no side scales it.

  MakeSet(work, make_photo) -> [(name, kind, file)]
"""

import os
import subprocess

# Within the limits with room to spare: 400x300 needs 60,006 bytes.
LARGEST = "400x300>"
FONTS = "/usr/share/fonts/truetype/dejavu"  # fonts-dejavu-core
PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"  # python3-skimage


def _magick(args, cwd):
    subprocess.run(["convert"] + args, cwd=cwd, check=True)


def _pixel_art(path, cwd):
    """An 80x60 scene of flat colours (a sky and a ground in bands, a sun, a tree, a house, a
    figure: 27 colours, more than a picture has), drawn without smoothing, then every pixel
    made 4x4 (-filter point), as pixel art is shown."""
    draw = []

    def box(colour, x0, y0, x1, y1):
        draw.extend(["-fill", colour, "-draw", f"rectangle {x0},{y0} {x1},{y1}"])

    for i, colour in enumerate(["#1b2a4a", "#243a63", "#2f4c7c", "#3b6096", "#4a76ad",
                                "#5b8cc2"]):
        box(colour, 0, i * 6, 79, i * 6 + 5)
    for i, colour in enumerate(["#2e5e1e", "#3c7326", "#4b8a2f", "#5aa138"]):
        box(colour, 0, 36 + i * 6, 79, 41 + i * 6)
    draw += ["-fill", "#ffd23f", "-draw", "circle 64,9 64,15",
             "-fill", "#fff1a8", "-draw", "circle 64,9 64,12"]
    box("#6b4423", 10, 26, 13, 40)
    draw += ["-fill", "#1f6b2a", "-draw", "circle 11,22 11,30",
             "-fill", "#2f8a3a", "-draw", "circle 9,20 9,24",
             "-fill", "#b23a2e", "-draw", "polygon 30,24 44,14 58,24"]
    box("#e0c9a6", 32, 24, 56, 40)
    box("#7a4f2a", 42, 31, 46, 40)
    box("#8fd3ff", 35, 27, 39, 31)
    box("#8fd3ff", 50, 27, 54, 31)
    box("#f2b48c", 66, 36, 69, 39)
    box("#c0392b", 65, 40, 70, 45)
    box("#2c3e91", 65, 46, 70, 50)
    box("#3d2314", 66, 35, 69, 35)
    box("#9b59b6", 20, 48, 23, 51)
    box("#e67e22", 26, 50, 29, 53)
    _magick(["-size", "80x60", "xc:black", "+antialias"] + draw +
            ["-filter", "point", "-resize", "400%", "PNG24:" + path], cwd)


def _screenshot(path, cwd):
    """A 400x300 desktop: a gradient behind a window with a title bar, smoothed text, a link,
    two gradient bars and buttons, a terminal of monospaced text, a panel with a clock."""
    sans, bold, mono = (os.path.join(FONTS, name) for name in
                        ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"))

    def text(x, y, words):
        return ["-draw", f"text {x},{y} '{words}'"]

    _magick(["-size", "400x300", "gradient:#3a6ea5-#0f2340",
             "-fill", "#d8d8d4", "-draw", "rectangle 30,30 330,250",
             "-fill", "#2b579a", "-draw", "rectangle 30,30 330,50",
             "-font", bold, "-pointsize", "12", "-fill", "white"] + text(38, 45, "Notes - Editor") +
            ["-fill", "#e04040", "-draw", "rectangle 312,34 326,46",
             "-fill", "white", "-draw", "rectangle 40,60 320,200",
             "-font", sans, "-pointsize", "11", "-fill", "#202020"] +
            text(46, 76, "The quick brown fox jumps over the lazy dog.") +
            text(46, 92, "Pictures of 16 colours, 640 by 480 at most.") +
            ["-fill", "#1a5fb4"] + text(46, 108, "https://example.org/pictures/index.html") +
            ["-fill", "#202020"] + text(46, 124, "Sixteen colours chosen among 262,144.") +
            ["-fill", "#d0d0d0", "-draw", "rectangle 40,210 120,238", "-fill", "#202020"] +
            text(62, 228, "Cancel") +
            ["-fill", "black", "-draw", "rectangle 200,130 390,290",
             "-font", mono, "-pointsize", "10", "-fill", "#33dd55"] +
            text(206, 146, "$ ls -l pictures") +
            ["-fill", "#cccccc"] + text(206, 160, "CARD.IMG  65286  12:04") +
            text(206, 174, "CARD.PAL     48  12:04") +
            ["-fill", "#5599ff"] + text(206, 188, "photos/") +
            ["-fill", "#33dd55"] + text(206, 202, "$ _") +
            ["(", "-size", "120x16", "gradient:#ff8800-#ffee00", ")", "-geometry", "+40+140",
             "-composite",
             "(", "-size", "120x16", "gradient:#00aa88-#0044cc", ")", "-geometry", "+40+160",
             "-composite",
             "-fill", "#2b2b2b", "-draw", "rectangle 0,284 400,300",
             "-fill", "white"] + text(340, 296, "18:42") + ["PNG24:" + path], cwd)


def MakeSet(work, make_photo):
    """Writes the set into work; returns (name, kind, file name) for each image."""
    subprocess.run([make_photo, "640", "204", "photo.png"], cwd=work, check=True)
    images = [("make_photo", "photo", "photo.png")]
    # ImageMagick's own test images, shrunk into the limits where they are bigger.
    for name, kind in (("rose", "photo"), ("wizard", "illustration"),
                       ("logo", "illustration"), ("granite", "texture")):
        _magick([f"{name}:", "-alpha", "off", "-resize", LARGEST, f"PNG24:{name}.png"], work)
        images.append((name, kind, f"{name}.png"))
    _pixel_art("pixel_art.png", work)
    images.append(("pixel_art", "pixel art", "pixel_art.png"))
    _screenshot("screenshot.png", work)
    images.append(("screenshot", "screenshot", "screenshot.png"))
    if not os.path.isdir(PHOTOS):
        raise SystemExit(f"quality_set: no {PHOTOS} (python3-skimage, scripts/setup.sh)")
    for name, source, shape in (("chelsea", "chelsea.png", ["-resize", LARGEST]),
                                ("coffee", "coffee.png", ["-resize", LARGEST]),
                                # Grain as a small sensor leaves it, the same on every run.
                                ("rocket_noisy", "rocket.jpg",
                                 ["-gravity", "center", "-crop", "640x204+0+0", "+repage",
                                  "-seed", "7", "-attenuate", "0.6", "+noise", "Gaussian"])):
        _magick([os.path.join(PHOTOS, source)] + shape +
                ["-strip", "-alpha", "off", "-depth", "8", f"PNG24:{name}.png"], work)
        images.append((name, "photo", f"{name}.png"))
    return images
