#!/usr/bin/env python3
"""Writes docs/figures.md from what bench/figures.sh collected in its work directory: the
"figure: ..." lines of the script benchmarks, the JSON of the Google Benchmark programs and the
"meta: ..." lines (dates, load). Run by bench/figures.sh; not meant to be run alone.

  figures_tables.py WORK OUT --mode full|quick --cpus LIST --one-cpu N --repetitions N
                    --walk-pictures N
"""

import argparse
import json
import os
import platform
import statistics

STANDARD_KEYS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
                 "repetitions", "repetition_index", "threads", "iterations", "real_time",
                 "cpu_time", "time_unit", "items_per_second", "bytes_per_second",
                 "error_occurred", "error_message", "aggregate_name", "aggregate_unit"}
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
LABELS = {"x11": "tarvenox, X11 display", "sdl": "tarvenox, SDL display", "feh": "feh",
          "imv": "imv"}


def figure_lines(path):
    """Each "figure:" line as a dict: its words without "=" under "kind", "what"..., the rest
    by name."""
    figures = []
    if not os.path.exists(path):
        return figures
    for line in open(path):
        words = line.split()
        if not words or words[0] != "figure:":
            continue
        entry = {}
        plain = [w for w in words[1:] if "=" not in w]
        entry["kind"] = plain[0]
        if len(plain) > 1:
            entry["program"] = plain[1]
        for word in words[1:]:
            if "=" in word:
                key, value = word.split("=", 1)
                entry[key] = value
        figures.append(entry)
    return figures


def figures_by_program(path, kind):
    """The "figure:" lines of one kind, by the program each is about."""
    return {f["program"]: f for f in figure_lines(path) if f["kind"] == kind}


class Bench:
    """One Google Benchmark program's runs: medians over all repetitions, in milliseconds."""

    def __init__(self, path):
        self.runs = {}
        self.failed = {}
        if not os.path.exists(path):
            return
        for run in json.load(open(path))["benchmarks"]:
            if run.get("run_type") != "iteration":
                continue
            if run.get("error_occurred"):
                self.failed[run["run_name"]] = run.get("error_message", "failed")
                continue
            self.runs.setdefault(run["run_name"], []).append(run)

    def has(self, name):
        return name in self.runs

    def count(self, name):
        return len(self.runs.get(name, []))

    def ms(self, name):
        runs = self.runs[name]
        return statistics.median(r["real_time"] * TO_MS[r["time_unit"]] for r in runs)

    def counter(self, name, key):
        return statistics.median(r[key] for r in self.runs[name])

    def find(self, prefix):
        return [name for name in self.runs if name.startswith(prefix)]


def fmt_ms(ms):
    if ms == 0:
        return "0 ms"
    if ms >= 100:
        return f"{ms:.0f} ms"
    if ms >= 1:
        return f"{ms:.1f} ms"
    if ms >= 0.01:
        return f"{ms:.3f} ms"
    return f"{ms * 1000:.2f} µs"


def plural(count, word):
    return f"{count} {word}" if int(count) == 1 else f"{count} {word}s"


def ratio(value, base, digits=2):
    """A ratio as the tables give it: "1.23×"."""
    return f"{value / base:.{digits}f}×"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def terminal_section(work, load):
    """The table of the terminal display: in xterm beside the X11 window, and the bytes a page
    in a pseudo-terminal for each way of drawing."""
    terminals = [f for step in ("terminal", "terminal_kitty")
                 for f in figure_lines(os.path.join(work, f"{step}.out"))
                 if f["kind"] == "terminal_xterm"]
    pty = [f for f in figure_lines(os.path.join(work, "terminal_pty.out"))
           if f["kind"] == "terminal_pty"]
    if not terminals and not pty:
        return []
    out = ["## The terminal: paging over sixel, kitty and text cells", ""]
    if terminals:
        out += [f"`bench/terminal_xterm.py`. Compared: 100 pictures (the samples over and over, "
                f"each with its palette) at scale 2 (1280×960) on Xvfb 1920×1200: the viewer in "
                f"`xterm -ti vt340` drawing sixel (214×75 cells of 6×13, the picture from the "
                f"first cell) and in kitty (`--terminal kitty`: its graphics protocol, OpenGL in "
                f"software, cells of its font just enough for 2x), each beside the same bytes "
                f"replayed from a file into the same terminal (`bench/terminal_replay.py`: the "
                f"terminal's own time for the page; goal: the viewer within 1.3× of it), and the "
                f"viewer's X11 window. End point: Enter pressed through XTEST until the next "
                f"picture's probed pixels show their colours, within 3 steps of each of red, "
                f"green and blue on both sides (sixel gives colours in percent; "
                f"`bench/screen_probe`). Repetitions: "
                + "; ".join(f"{plural(t['runs'], 'run')} of each in {t['program'].split('_')[0]}"
                            f" ({t['pages']} pages)" for t in terminals) +
                f", interleaved, the order turned every round; medians over all the pages. "
                f"The bytes a page are what the viewer writes for these "
                f"pages in a pseudo-terminal of the terminal's size that answers as xterm does "
                f"(256 registers, images up to 2000×2000). {load('terminal')}.", ""]
        rows = []
        for f in terminals:
            shown, x11 = float(f["page_ms"]), float(f["x11_page_ms"])
            replay = float(f["replay_page_ms"])
            terminal, mode = f["program"].split("_", 1)
            rows += [[f"tarvenox in {terminal}, {mode}", fmt_ms(shown), ratio(shown, replay, 2),
                      ratio(shown, x11, 1),
                      f"{f['kib_min']}-{f['kib_max']} KiB (median {f['kib_median']})"],
                     [f"the same bytes replayed into {terminal}", fmt_ms(replay), "1.00×",
                      ratio(replay, x11, 1), "the same"]]
        rows.append(["tarvenox, X11 display", fmt_ms(float(terminals[0]["x11_page_ms"])), "-",
                     "1.0×", "-"])
        out.append(table(["program", "key to next picture", "vs replay", "vs X11 window",
                          "bytes a page"], rows))
        out.append("")
    if pty:
        out += [f"`bench/terminal_paging.py`. The viewer in a pseudo-terminal of 128×49 cells "
                f"of 10×20 pixels (the screen at 2x, 1280×960) that nothing renders, for each way "
                f"it draws: paging through the samples (each page a new picture), and through "
                f"one picture under five names (a page changes only the panel's file name, so "
                f"only its band of cell rows is sent). End point: Enter until the next page's "
                f"last byte has come. Repetitions: {plural(pty[0]['count'], 'page')} of each "
                f"case, the cases interleaved, medians. {load('terminal_pty')}.", ""]
        out.append(table(["drawing", "pages", "bytes a page", "key to page sent"],
                         [[f["mode"], f["pages"].replace("_", " "),
                           f"{f['kib_min']}-{f['kib_max']} KiB (median {f['kib_median']})",
                           fmt_ms(float(f["ms"]))] for f in pty]))
        out.append("")
    return out


PEERS = ("tarvenox-convert", "ImageMagick", "pngquant")


def quality_section(work, load):
    """The converter's error and time beside ImageMagick and pngquant on each image of the
    set, with the mean over the set."""
    quality = [f for f in figure_lines(os.path.join(work, "convert.out"))
               if f["kind"] == "quality"]
    if not quality:
        return []
    images = list(dict.fromkeys(f["image"] for f in quality))
    out = ["### Quality on a set of images", "",
           f"`bench/convert_time.py` and `bench/quality_set.py`, whole processes on one core. "
           f"Compared: the same RGB PNG on every side, each within the picture limits so that "
           f"no side scales it: the photo-like image above, ImageMagick's own `rose:` (a "
           f"photo), `wizard:` and `logo:` (illustrations, shrunk into 400×300) and `granite:` "
           f"(a texture of 12 colours), pixel art (an 80×60 scene of 27 flat colours drawn "
           f"without smoothing, each pixel made 4×4) and a screenshot (a desktop drawn by "
           f"ImageMagick: gradients, a window, smoothed text, a terminal), and photos from "
           f"outside the project, scikit-image's as Debian's python3-skimage ships them "
           f"(`chelsea` and `coffee` shrunk into 400×300, and `rocket_noisy`, a 640×204 strip "
           f"of its rocket launch with Gaussian grain), their colour profiles dropped, each to "
           f"16 colours without and with Floyd-Steinberg dithering, the same options as "
           f"above. End point: "
           f"the process has ended. Quality: the mean squared error against the source per "
           f"channel on the 0-255 scale after the DAC's 6-bit rounding (tools/convert_quality); "
           f"the mean is over the {len(images)} images, each weighing the same. Repetitions: "
           f"{quality[0]['runs']} warm runs of each side for each image, interleaved, the order "
           f"turned every round, medians. {load('convert')}.", ""]
    rows = []
    for how, manner in (("plain", "no"), ("dither", "Floyd-Steinberg")):
        entries = {(f["image"], f["program"]): f for f in quality if f["work"] == how}
        for image in images:
            first = entries[(image, PEERS[0])]
            mse = [float(entries[(image, p)]["mse"]) for p in PEERS]
            ms = [float(entries[(image, p)]["ms"]) for p in PEERS]
            rows.append([f"`{image}` ({first['type'].replace('_', ' ')}, "
                         f"{first['size'].replace('x', '×')})", manner] +
                        [f"{e:.2f}" for e in mse] + [fmt_ms(t) for t in ms])
        mse = [statistics.mean(float(entries[(i, p)]["mse"]) for i in images) for p in PEERS]
        ms = [statistics.mean(float(entries[(i, p)]["ms"]) for i in images) for p in PEERS]
        rows.append([f"**mean of the {len(images)}**", manner] + [f"**{e:.2f}**" for e in mse] +
                    [f"**{fmt_ms(t)}**" for t in ms])
    out.append(table(["image", "dithering", "error: tarvenox-convert", "ImageMagick", "pngquant",
                      "time: tarvenox-convert", "ImageMagick", "pngquant"], rows))
    out.append("")
    out += quality_losses(quality, images)
    return out


def quality_losses(quality, images):
    """Where we lose, said in words: each image on which a peer is faster at no more error, or
    leaves less error."""
    faster, better = [], []
    for how, manner in (("plain", "without dithering"), ("dither", "dithered")):
        entries = {(f["image"], f["program"]): f for f in quality if f["work"] == how}
        for image in images:
            ours = entries[(image, PEERS[0])]
            for peer in PEERS[1:]:
                theirs = entries[(image, peer)]
                ms, mse = float(theirs["ms"]), float(theirs["mse"])
                if ms < float(ours["ms"]) and mse <= float(ours["mse"]):
                    faster.append(f"`{image}` {manner}, {peer} in {fmt_ms(ms)} against our "
                                  f"{fmt_ms(float(ours['ms']))}")
                if mse < float(ours["mse"]):
                    better.append(f"`{image}` {manner}, {peer} {mse:.2f} against our "
                                  f"{float(ours['mse']):.2f}")
    return [("Where a peer is first at no more error: " + "; ".join(faster) + "."
             if faster else "No peer is first at no more error on any image."),
            "",
            ("Where a peer leaves less error: " + "; ".join(better) + "."
             if better else "No peer leaves less error on any image."),
            ""]


def speed_section(work, load):
    """libimagequant's speed setting against its error, beside the converter and ImageMagick."""
    speed = [f for f in figure_lines(os.path.join(work, "quantiser.out")) if f["kind"] == "speed"]
    if not speed:
        return []
    out = ["### The quantiser's speed setting", "",
           f"`bench/quantiser_speed.py`, whole processes on one core. Compared: each photo of "
           f"the set above to 16 colours without dithering: pngquant (libimagequant alone, "
           f"`--posterize 2`, `--nofs`) at each `--speed` from 1 (slowest, least error) to 8, "
           f"beside `tarvenox-convert` at its own setting and ImageMagick's `+dither -colors "
           f"16`. End point: the process has ended. Error as above. Repetitions: "
           f"{speed[0]['runs']} warm runs of each, interleaved, the order turned every round, "
           f"medians. {load('quantiser')}.", ""]
    rows = []
    for image in dict.fromkeys(f["image"] for f in speed):
        entries = [f for f in speed if f["image"] == image]
        ours = next(f for f in entries if f["program"] == "tarvenox-convert")
        for f in entries:
            setting = {"ours": "its own", "-": "-"}.get(f["speed"], f["speed"])
            rows.append([f"`{image}` ({f['size'].replace('x', '×')})", f["program"], setting,
                         fmt_ms(float(f["ms"])), ratio(float(f["ms"]), float(ours["ms"])),
                         f"{float(f['mse']):.2f}"])
    out.append(table(["image", "program", "speed", "time", "vs tarvenox-convert",
                      "mean squared error"], rows))
    out.append("")
    return out


def thumbnailer_section(work, load):
    """The thumbnailer beside gdk-pixbuf-thumbnailer, whole processes."""
    thumbnails = figure_lines(os.path.join(work, "thumbnailer.out"))
    if not thumbnails:
        return []
    out = ["## The thumbnailer beside gdk-pixbuf-thumbnailer", "",
           f"`bench/thumbnailer_time.py`, whole processes on one core, as a file manager runs "
           f"them (`-s SIZE INPUT OUTPUT`). Compared: the same 640×204 picture, `SUNSET.IMG` "
           f"with its palette for ours and the same pixels in the same colours as a PNG (made "
           f"by tarvenox-convert) for gdk-pixbuf-thumbnailer, at the thumbnail folders' two "
           f"sizes; and ours on the same picture under an 8-letter name with no palette of its "
           f"own, whose palette lookup reads the directory (200 other pictures' names beside "
           f"it). End point: the process has ended, the thumbnail written. Repetitions: "
           f"{thumbnails[0]['runs']} warm runs of each, interleaved, the order turned every "
           f"round, medians. {load('thumbnailer')}.", ""]
    rows = []
    for size in dict.fromkeys(f["size"] for f in thumbnails):
        entries = [f for f in thumbnails if f["size"] == size]
        base = float(next(f["ms"] for f in entries if f["program"] == "gdk-pixbuf-thumbnailer"))
        for f in entries:
            program = f["program"] + (", no palette" if f["case"] == "lookup" else "")
            rows.append([size, program, fmt_ms(float(f["ms"])), ratio(float(f["ms"]), base)])
    out.append(table(["size", "program", "time", "vs gdk-pixbuf-thumbnailer"], rows))
    out.append("")
    slower = [f"{f['size']} pixels{', no palette' if f['case'] == 'lookup' else ''}"
              for f in thumbnails if f["program"] != "gdk-pixbuf-thumbnailer" and
              float(f["ms"]) > float(next(g["ms"] for g in thumbnails if g["size"] == f["size"]
                                          and g["program"] == "gdk-pixbuf-thumbnailer"))]
    out.append("Where gdk-pixbuf-thumbnailer is first: " + "; ".join(slower) + "." if slower
               else "gdk-pixbuf-thumbnailer is first in no case.")
    out.append("")
    return out


def batch_section(work, load, cpus):
    """A folder of photos at once against one at a time."""
    batch = figure_lines(os.path.join(work, "convert_batch.out"))
    if not batch:
        return []
    f = batch[0]
    cores = int(f["cores"])
    out = ["## The converter: a folder at once", "",
           f"`bench/convert_batch.py`, whole processes pinned to the cores {cpus}. Compared: "
           f"the same {f['files']} photo-like images (tools/make_photo, 560-800 by 420-600 "
           f"pixels) with `--fit` into an empty directory, `tarvenox-convert INPUT... --out DIR "
           f"--fit -j 1` against the default, a thread on each of the {cores} cores the process "
           f"may use. End point: the process has ended, every output written. Repetitions: "
           f"{plural(f['runs'], 'run')} of each, interleaved, the order turned every round, "
           f"after a warm-up run; medians. Goal: the folder at least 0.8 × {cores} = "
           f"{0.8 * cores:.1f} times faster than one at a time. {load('convert_batch')}.", ""]
    out.append(table(["side", "time", "CPU time", "speed-up", "of the cores"],
                     [["`-j 1`", f"{float(f['one_s']):.2f} s", f"{float(f['one_cpu_s']):.2f} s",
                       "1.00×", "-"],
                      [f"default ({cores} threads)", f"{float(f['all_s']):.2f} s",
                       f"{float(f['all_cpu_s']):.2f} s", f"{float(f['ratio']):.2f}×",
                       f"{float(f['share']):.2f}"]]))
    out.append("")
    return out


def decode_section(work, load):
    """Our readers beside libvips: a 24-megapixel JPEG, the start, the PNG path."""
    decode = figure_lines(os.path.join(work, "decode.out"))
    if not decode:
        return []
    kb = {f["work"]: f["kb"] for f in decode if f["kind"] == "jpeg"}
    entries = {(f["work"], f["program"]): f for f in decode if f["kind"] == "decode"}
    runs = next(f["runs"] for f in decode if f["kind"] == "decode")
    out = ["## The converter: a 24-megapixel JPEG, beside ImageMagick and libvips", "",
           f"`bench/decode_choice.py`, whole processes on one core. Compared: a photo-like "
           f"6000×4000 JPEG (tools/make_photo at 1500×1000, enlarged, quality 90), baseline and "
           f"the same pixels progressive, to the fitted 440×293: `tarvenox-convert photo.jpg "
           f"PHOTO.IMG --fit` (decoded at 1/8 by libjpeg, averaged, 16 colours chosen, the "
           f"files written) against ImageMagick at its best (`convert -define "
           f"jpeg:size=880x586 photo.jpg -resize 440x293 +dither -colors 16 PNG8:`: libjpeg's "
           f"shrink on load, then the same work) and `bench/vips_fit_probe.c` (libvips' "
           f"`vips_thumbnail`, shrink on load, to the fitted RGB pixels in memory only: less "
           f"work). A progressive JPEG "
           f"can be scaled only once its last scan is in, so libjpeg holds the whole image's "
           f"coefficients, 2 bytes a sample. Beside them the start (`--version`) and the PNG "
           f"path (the photo-like 640×204 PNG to a picture), ours alone and with libvips loaded "
           f"(`LD_PRELOAD`). End point: the process has ended; peak RSS as `/usr/bin/time` "
           f"gives it. Repetitions: {runs} warm runs each, interleaved, the order turned every "
           f"round, medians. Goal: the 24-megapixel JPEG under 64 MB. {load('decode')}.", ""]
    rows = []
    names = {"ours": "tarvenox-convert", "libvips": "libvips", "ours_vips":
             "tarvenox-convert with libvips loaded", "today": "tarvenox-convert (baseline)",
             "magick": "ImageMagick, shrink on load (`-define jpeg:size=880x586`)"}
    works = {"jpeg": f"24 MP baseline JPEG ({kb.get('jpeg', '?')} KB) to 440×293",
             "jpeg-progressive": f"24 MP progressive JPEG ({kb.get('jpeg-progressive', '?')} KB) "
                                 f"to 440×293",
             "start": "start: `--version` (libvips: started and stopped)",
             "png": "PNG path: 640×204 RGB PNG to a picture"}
    for work_name, label in works.items():
        for program in ("today", "ours", "ours_vips", "magick", "libvips"):
            f = entries.get((work_name, program))
            if f:
                rows.append([label, names[program], fmt_ms(float(f["ms"])),
                             f"{float(f['rss_mb']):.1f} MB"])
    out.append(table(["work", "program", "time", "peak RSS"], rows))
    out.append("")
    return out


def background_section(work):
    """What the see-through pixels are laid over: the error and the outline kept."""
    lines = figure_lines(os.path.join(work, "background.out"))
    if not lines:
        return []
    out = ["## The converter: the background of see-through pixels", "",
           "`bench/background_choice.py`, deterministic (no times). Each image converted with "
           "each background; the mean squared error per channel over the opaque pixels, and for "
           "the outlined pixel art the share of outline pixels shown at least a quarter of the "
           "scale apart from the background beside them. \"automatic\": black or white, "
           "whichever is farther from the opaque pixels at the edge of the transparency.", ""]
    rows = []
    for image in dict.fromkeys(f["image"] for f in lines):
        row = [image.replace("_", " ")]
        for background in ("black", "white", "grey", "auto"):
            f = next(g for g in lines if g["image"] == image and g["background"] == background)
            cell = f["mse"] + (f", {float(f['kept']):.0f}%" if "kept" in f else "")
            row.append(cell + (f" ({f['chosen']})" if background == "auto" else ""))
        rows.append(row)
    out.append(table(["image", "black", "white", "grey", "automatic"], rows))
    out.append("")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("out")
    parser.add_argument("--mode", required=True)
    parser.add_argument("--cpus", required=True)
    parser.add_argument("--one-cpu", required=True)
    parser.add_argument("--repetitions", type=int, required=True)
    parser.add_argument("--walk-pictures", type=int, required=True)
    a = parser.parse_args()
    work = a.work

    meta = {"load": {}}
    for line in open(os.path.join(work, "meta")):
        words = line.split()
        if words[1] == "load":
            meta["load"][words[2]] = " ".join(words[3:6])
        else:
            meta[words[1]] = " ".join(words[2:])
    model = "unknown CPU"
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break

    def load(step):
        return f"Load average before it: {meta['load'].get(step, '?')} (1, 5, 15 min)"

    out = []
    add = out.append
    add("# Performance figures")
    add("")
    add(f"Generated by `bench/figures.sh` ({a.mode} run); do not edit by hand, run it again. "
        f"Machine: {os.cpu_count()} cores (nproc), {model}, Linux {platform.release()}, shared "
        f"with other builds (the load average before each table is given). Started "
        f"{meta.get('started', '?')}, ended {meta.get('ended', '?')}. Build: Release (the dev "
        f"preset's options with `CMAKE_BUILD_TYPE=Release`). Every comparison runs both sides "
        f"on the same cores (taskset): the window benchmarks (X server, program and detector) "
        f"and the converter's folder at once on cores {a.cpus}, every other on core "
        f"{a.one_cpu}. Ratios are of medians over all repetitions, the sides interleaved.")
    add("")

    # The window: first picture.
    start = figures_by_program(os.path.join(work, "startup.out"), "start")
    if start:
        feh = start["feh"]
        add("## The window: the first picture")
        add("")
        add(f"`bench/startup_time.sh`. Compared: the same picture, `CARD.IMG` (640×204), in "
            f"a 1280×960 window at scale 2 on Xvfb 1920×1200: the viewer on each display (its "
            f"640×480 screen scaled twice, the picture at the top left) and feh (the picture as a "
            f"PNG in the same colours, made by tarvenox-convert, zoomed 200 % without smoothing "
            f"in a window of that size, the picture in the middle). End point: from the exec "
            f"until all 24 probed pixels of the picture, from its top to its bottom, show their "
            f"colour on the server "
            f"(`bench/first_pixel`, the one detector for every program). Repetitions: "
            f"{plural(feh['runs'], 'warm run')} each, interleaved, the order turned every "
            f"round, medians; "
            f"wake-ups: the median of {feh['idle_runs']} runs counting context switches over 2 s "
            f"of waiting; peak RSS: the maximum over all runs. {load('startup')}.")
        add("")
        rows = []
        for p in ("x11", "sdl", "feh"):
            f = start[p]
            ms, rss = float(f["first_ms"]), float(f["rss_kb"])
            rows.append([LABELS[p], fmt_ms(ms), ratio(ms, float(feh["first_ms"])),
                         f["wakeups"], f"{rss / 1024:.1f} MB",
                         ratio(rss, float(feh["rss_kb"]))])
        add(table(["program", "first picture", "vs feh", "wake-ups/s while waiting", "peak RSS",
                   "vs feh"], rows))
        add("")

    # The window on Wayland: first picture.
    wayland = figures_by_program(os.path.join(work, "wayland.out"), "wayland")
    if wayland:
        imv = wayland["imv"]
        add("## The window on Wayland: the first picture")
        add("")
        add(f"`bench/wayland_start.py`. Compared: the same picture, `CARD.IMG` (640×204), in a "
            f"1280×960 window at scale 2 on a private headless sway of 1920×1200 (wlroots, "
            f"software rendering): the viewer's SDL display (its 640×480 screen scaled twice, "
            f"the picture at the top left) and imv (`imv-wayland`: the picture as a PNG in the "
            f"same colours, made by tarvenox-convert, fitted into a 1280×960 window with nearest "
            f"neighbour, which is scale 2, the picture in the middle). End point: from the exec "
            f"until 24 probed pixels of the picture show their colours in a grim capture, the "
            f"one detector for both, timed at the middle of that capture (one capture takes "
            f"{fmt_ms(float(imv['capture_ms']))}, the resolution of these figures). "
            f"Repetitions: {plural(imv['runs'], 'warm run')} each, interleaved, the order "
            f"turned every round, medians. {load('wayland')}.")
        add("")
        rows = []
        for p in ("sdl", "imv"):
            ms = float(wayland[p]["first_ms"])
            rows.append([LABELS[p], fmt_ms(ms), ratio(ms, float(imv["first_ms"]))])
        add(table(["program", "first picture", "vs imv"], rows))
        add("")

    # The native Wayland display beside a bare wl_shm client, imv and SDL's display.
    native = figures_by_program(os.path.join(work, "wayland_native.out"), "wayland_native")
    if native:
        bare = native["bare"]
        add("## The Wayland display beside a bare wl_shm client")
        add("")
        add(f"`bench/wayland_native.py`. Compared: the viewer's native Wayland display, "
            f"`bench/bare_wl_shm.c` (a plain C program on libwayland-client and libxkbcommon: "
            f"xdg-shell, two wl_shm buffers on memfds, a commit after each configure, frame "
            f"callbacks; it shows the very frames the viewer shows, read as raw pixels after its "
            f"exec), imv (`imv-wayland`, the pictures as PNGs in the same colours, fitted with "
            f"nearest neighbour) and the viewer's SDL display, each in a 1280×960 window at scale "
            f"2 on a private headless sway of 1920×1200 (wlroots, software rendering). Pictures: "
            f"`CARD.IMG`, then `SUNSET.IMG` after a key (Return; Right for imv) typed by wtype, "
            f"timed from wtype's exec. End point, the same for all: the last row of the picture "
            f"that differs from what was shown before, seen by a 1×1 grim capture polled in a "
            f"loop. Peak RSS: VmHWM after the second picture; wake-ups: the process's context "
            f"switches over one second of waiting for a key. Repetitions: "
            f"{plural(bare['runs'], 'warm run')} each, interleaved, the order turned every "
            f"round, medians. Goal: within 1.1× of the bare client for both pictures, peak RSS "
            f"within 1.5×, no wake-ups while waiting. {load('wayland_native')}.")
        add("")
        labels = {"native": "tarvenox, Wayland display", "bare": "bare_wl_shm",
                  "imv": LABELS["imv"], "sdl": LABELS["sdl"]}
        rows = []
        for p in ("native", "bare", "imv", "sdl"):
            if p not in native:
                continue
            f = native[p]
            rows.append([labels[p], fmt_ms(float(f["first_ms"])),
                         ratio(float(f["first_ms"]), float(bare["first_ms"])),
                         fmt_ms(float(f["next_ms"])),
                         ratio(float(f["next_ms"]), float(bare["next_ms"])),
                         f"{float(f['rss_kb']) / 1024:.1f} MB",
                         ratio(float(f["rss_kb"]), float(bare["rss_kb"])), f["wakeups"]])
        add(table(["program", "first picture", "vs bare", "key to next picture", "vs bare",
                   "peak RSS", "vs bare", "wake-ups/s while waiting"], rows))
        add("")

    # The window: paging.
    paging = figure_lines(os.path.join(work, "paging.out"))
    if paging:
        runs = paging[0]["runs"]
        add("## The window: paging")
        add("")
        add(f"`bench/paging_time.py`. Compared: 100 pictures (the samples over and over, each "
            f"with its palette); the viewer on each display pages with Enter, feh with Right "
            f"through the same pictures as PNGs in the same colours (made by tarvenox-convert), "
            f"zoomed by the viewer's scale without smoothing in a window of the viewer's size "
            f"(centred there): on 800×600 both at scale 1 (640×480), on 1920×1200 both at "
            f"scale 2 (1280×960). End "
            f"point: a key pressed through XTEST until the next picture's probed pixels (six, "
            f"from its top to its bottom) show their colours (`bench/screen_probe`, one round "
            f"trip for every probe); the start "
            f"is from the spawn to the first picture, the window found through xdotool (less "
            f"precise than the table above); the last key until the program has ended (feh: "
            f"`--on-last-slide quit`). Repetitions: {plural(runs, 'run')} of each program, "
            f"interleaved, "
            f"the order turned every round; a key to the next picture is the median over every "
            f"page of every run, the rest medians of the runs. {load('paging')}.")
        add("")
        rows = []
        for screen in ("800x600", "1920x1200"):
            entries = {f["program"]: f for f in paging
                       if f["kind"] == "paging" and f["screen"] == screen}
            if not entries:
                continue
            feh = entries["feh"]
            for p in ("x11", "sdl", "feh"):
                f = entries[p]
                page = float(f["page_ms"])
                rows.append([f"{screen.replace('x', '×')}, scale {f['scale']}", LABELS[p],
                             fmt_ms(float(f["start_ms"])), fmt_ms(page),
                             ratio(page, float(feh["page_ms"])),
                             fmt_ms(float(f["pages_ms"])), fmt_ms(float(f["end_ms"]))])
        add(table(["screen", "program", "start", "key to next picture", "vs feh", "99 pages",
                   "last key to end"], rows))
        add("")
        bursts = [f for f in paging if f["kind"] == "burst"]
        if bursts:
            add("The viewer alone (feh passes over keys that queue up while it draws, so it has no "
                "such figure): 100 Enter keys typed 4 ms apart by xdotool, from the first key "
                "until the program has ended, and how much of that came after the last key; "
                f"medians of {plural(runs, 'run')}.")
            add("")
            add(table(["screen", "program", "100 keys to the end", "after the last key"],
                      [[f["screen"].replace("x", "×"), LABELS[f["program"]],
                        fmt_ms(float(f["total_ms"])), fmt_ms(float(f["lag_ms"]))]
                       for f in bursts]))
            add("")

    # The window beside a bare XCB program.
    bare = figure_lines(os.path.join(work, "bare.out"))
    if bare:
        first = next(f for f in bare if f["kind"] == "bare")
        versions = {f["program"]: f for f in bare if f["kind"] == "version"}
        add("## The X11 display beside a bare XCB program")
        add("")
        add(f"`bench/bare_time.py`. Compared: the viewer's X11 display and `bench/bare_xcb.c`, "
            f"a plain C program on libxcb and xcb-shm that shows the very frames the viewer "
            f"shows (rendered headless, read from a file of 32-bit pixels after its exec) in a "
            f"window of the same size at the same scale, the frame at the top left, sent in "
            f"bands of 256 KB: through a ring of four shared-memory bands with MIT-SHM over a "
            f"local socket, else PutImage requests. On three kinds of server: Xvfb with MIT-SHM, "
            f"Xvfb without it (`-extension MIT-SHM`), and Xvfb reached over TCP "
            f"(`-listen tcp`, `DISPLAY=localhost:N`), where no shared memory reaches the "
            f"server. First picture: `CARD.IMG` (640×204) from the exec until its 24 probed "
            f"pixels show (`bench/first_pixel`); paging: {first['pages']} pages, `CARD.IMG` and "
            f"`SUNSET.IMG` in turns, from Return pressed through XTEST until the next picture's "
            f"probed pixels show (`bench/screen_probe`). Repetitions: "
            f"{plural(first['runs'], 'warm run')} of each for the first picture, "
            f"{plural(first['paging_runs'], 'run')} for paging (the median over every page), "
            f"interleaved, the order turned every round. Goal: both at most 1.1× the bare "
            f"program. {load('bare')}.")
        add("")
        rows = []
        names = {"shm": "with MIT-SHM", "noshm": "without MIT-SHM", "tcp": "over TCP"}
        for f in bare:
            if f["kind"] != "bare" or f["program"] != "x11":
                continue
            b = next(g for g in bare if g["kind"] == "bare" and g["program"] == "bare"
                     and g["screen"] == f["screen"] and g["server"] == f["server"])
            start, bare_start = float(f["start_ms"]), float(b["start_ms"])
            page, bare_page = float(f["page_ms"]), float(b["page_ms"])
            rows.append([f"Xvfb {f['screen'].replace('x', '×')} {names[f['server']]}, scale "
                         f"{f['scale']}", f"{start:.2f} ms", f"{bare_start:.2f} ms",
                         ratio(start, bare_start), fmt_ms(page), fmt_ms(bare_page),
                         ratio(page, bare_page)])
        add(table(["server", "first picture", "bare_xcb", "ratio", "key to next picture",
                   "bare_xcb", "ratio"], rows))
        add("")
        if versions:
            x11, c = float(versions["x11"]["ms"]), float(versions["bare"]["ms"])
            add(f"The start alone, `--version` from the spawn until the process has ended "
                f"(medians of {plural(versions['x11']['runs'], 'interleaved run')}): tarvenox "
                f"{x11:.2f} ms, bare_xcb {c:.2f} ms, {x11 / c:.2f}×.")
            add("")

    out += terminal_section(work, load)

    # The converter.
    convert = figure_lines(os.path.join(work, "convert.out"))
    if convert:
        runs = convert[0]["runs"]
        add("## The converter beside ImageMagick and pngquant")
        add("")
        add(f"`bench/convert_time.py`, whole processes on one core. Compared: the same input on "
            f"every side, a photo-like 640×204 RGB PNG (tools/make_photo) to 16 colours, without "
            f"dithering (`tarvenox-convert`, `convert +dither -colors 16 PNG8:`, `pngquant "
            f"--nofs`) and with Floyd-Steinberg dithering on every side (`--dither`, `-dither "
            f"FloydSteinberg`, pngquant's default); pngquant with `--speed 3 --posterize 2`, "
            f"libimagequant as the converter drives it. And the same 16-colour 640×204 picture "
            f"stored uncompressed (`CARD.IMG`, and for ImageMagick the same pixels as a 4-bit "
            f"BMP) to an indexed PNG. End point: the process has ended. Quality: the mean "
            f"squared error against the source per channel on the 0-255 scale, after the DAC's "
            f"6-bit rounding (tools/convert_quality). Repetitions: {runs} warm runs each, "
            f"interleaved, the order turned every round, medians. {load('convert')}.")
        add("")
        works = {"to-picture-plain": "PNG to 16 colours, no dithering",
                 "to-picture-dither": "PNG to 16 colours, Floyd-Steinberg dithering",
                 "to-png": "16-colour picture to indexed PNG"}
        rows = []
        for work_name, label in works.items():
            entries = [f for f in convert if f["work"] == work_name]
            ours = next(float(f["ms"]) for f in entries if f["program"] == "tarvenox-convert")
            for f in entries:
                ms = float(f["ms"])
                rows.append([label, f["program"], fmt_ms(ms), ratio(ms, ours),
                             f.get("mse", "")])
        add(table(["work", "program", "time", "vs tarvenox-convert", "mean squared error"], rows))
        add("")
    out += quality_section(work, load)
    out += speed_section(work, load)
    out += thumbnailer_section(work, load)
    out += batch_section(work, load, a.cpus)
    out += decode_section(work, load)
    out += background_section(work)

    # The walk.
    walk = Bench(os.path.join(work, "file_walk_bench.json"))
    if walk.runs or walk.failed:
        add("## The walk over big directories")
        add("")
        add("`build/bench/file_walk_bench`, in-process on the headless display, files that are "
            "too short to be pictures (`*.*`), warm (each side run once before timing). Each "
            "pair runs its two sides in turns over the same directory, the first side swapped "
            "every iteration; the figures are the medians over 9 iterations each. The walk: "
            "every match found, opened, passed over, the screen reset, to \"No more files.\"; "
            "the check: `--check`, every match found, opened, judged and reported in a line; "
            f"the bare loop: readdir, sort, then open, fstat and close a file. End point: the "
            f"run's return, after its last match. "
            f"{load('file_walk_bench')}.")
        add("")
        rows = []
        for name in sorted(walk.find("BM_CheckBesideWalk/"), key=lambda n: int(n.split("/")[1])):
            rows.append([f"{int(name.split('/')[1]):,}", "the check",
                         f"{walk.counter(name, 'check_us_per_match'):.2f} µs", "the walk",
                         f"{walk.counter(name, 'walk_us_per_match'):.2f} µs",
                         f"{walk.counter(name, 'ratio'):.2f}×"])
        for name in walk.find("BM_WalkBesideBareLoop/"):
            rows.append([f"{int(name.split('/')[1]):,}", "the walk",
                         f"{walk.counter(name, 'walk_us_per_file'):.2f} µs", "the bare loop",
                         f"{walk.counter(name, 'bare_us_per_file'):.2f} µs",
                         f"{walk.counter(name, 'ratio'):.2f}×"])
        add(table(["files", "work", "a file", "against", "a file", "ratio"], rows))
        add("")
        rows = []
        for name in walk.find("BM_FirstPictureOfABigDirectory/"):
            rows.append(["the first picture of a 100,000-entry directory (`P*.IMG`)",
                         f"{fmt_ms(walk.ms(name))} to the first key wait, "
                         f"{plural(round(walk.counter(name, 'directory_reads')), 'directory read')}"])
        for name in walk.find("BM_PagesOfABigDirectory/"):
            changing = name.split("/")[2] == "1"
            when = "changed every 0.2 s during the run" if changing else \
                "changed 0.1 s before the run"
            rows.append([f"100 pictures in a 100,000-entry directory, a key every 20 ms, the "
                         f"directory {when}",
                         f"slowest page {walk.counter(name, 'slowest_page_ms'):.1f} ms, median "
                         f"{walk.counter(name, 'median_page_ms'):.2f} ms, run CPU "
                         f"{walk.counter(name, 'run_cpu_s'):.2f} s, "
                         f"{plural(round(walk.counter(name, 'directory_reads')), 'directory read')}"])
        syscalls = os.path.join(work, "syscalls.out")
        if os.path.exists(syscalls):
            calls = {}
            for line in open(syscalls):
                parts = line.split()
                if len(parts) in (5, 6) and parts[3].isdigit() and parts[-1] != "total":
                    calls[parts[-1]] = int(parts[3])
            # Every call of the run counts, the start's and the rare ones' too: a figure of the
            # frequent ones alone would leave out what a match also costs now and then.
            per_match = {name: n / 10000 for name, n in calls.items()}
            frequent = {name: n for name, n in per_match.items() if n >= 0.5}
            rest = sum(n for name, n in per_match.items() if name not in frequent)
            rows.append(["system calls of `--check` a match, over 10,000 files of 2 bytes "
                         "(`strace -f -c`, every call of the run over the matches; too short "
                         "for a header, they are never read: a file with one adds its read)",
                         f"{sum(per_match.values()):.2f} in all: " +
                         ", ".join(f"`{name}` {n:.1f}" for name, n in
                                   sorted(frequent.items(), key=lambda kv: -kv[1])) +
                         f", the other {len(per_match) - len(frequent)} kinds {rest:.2f}"])
        if rows:
            add(table(["work", "figure (the times: medians of the iterations)"], rows))
            add("")
        for name, error in walk.failed.items():
            add(f"{name} failed: {error}")
            add("")

    # Presenting a frame.
    present = Bench(os.path.join(work, "present_bench.json"))
    if present.runs:
        add("## Presenting a frame")
        add("")
        add(f"`build/bench/present_bench`, in-process, buffers warm and aligned to 64 bytes. "
            f"Compared: each way of turning a 640×480 frame of colour indices into 32-bit pixels "
            f"against a plain memcpy of as many output bytes (1,228,800 at 1x, 4,915,200 for "
            f"the frame scaled twice); and the sharp scaler against nearest neighbour at the "
            f"same output size from the same frame. End point: the last output byte written. "
            f"Repetitions: {a.repetitions}, interleaved at "
            f"random (`--benchmark_enable_random_interleaving`), medians. "
            f"{load('present_bench')}.")
        add("")
        rows = []
        pairs = [(n, "Memcpy") for n in present.find("Expand/")]
        pairs += [("ExpandFrameIntoPaddedRows", "Memcpy"),
                  ("ExpandFrameScaledTwice", "MemcpyScaledTwiceSize")]
        for name, base in pairs:
            if present.has(name) and present.has(base):
                rows.append([f"`{name}`", f"`{base}`", fmt_ms(present.ms(name)),
                             fmt_ms(present.ms(base)),
                             ratio(present.ms(name), present.ms(base))])
        for name in sorted(present.find("Sharp/")):
            base = "Nearest/" + name.split("/", 1)[1]
            if present.has(base):
                rows.append([f"`{name}`", f"`{base}`", fmt_ms(present.ms(name)),
                             fmt_ms(present.ms(base)),
                             ratio(present.ms(name), present.ms(base))])
        add(table(["work", "against", "time", "its time", "ratio"], rows))
        add("")

    upload = Bench(os.path.join(work, "x11_upload_bench.json"))
    if upload.runs:
        add("## The frame to an X server")
        add("")
        add(f"`build/bench/x11_upload_bench` on its own Xvfb 1920×1200, a 640×480 frame to a "
            f"1280×960 window, timed to the server's answer after the last request. Compared: "
            f"the client scaling the frame into shared memory and the server copying it (what "
            f"the X11 display does, there in bands) against the server scaling a 1x upload "
            f"through RENDER with a nearest filter, whole and in bands of 48 rows; a copy of the "
            f"window's 4.9 MB in the client for scale. Repetitions: {a.repetitions}, "
            f"interleaved at random, medians. {load('x11_upload_bench')}.")
        add("")
        rows = []
        for client, server in (("BM_ClientScaled", "BM_ServerScaled"),
                               ("BM_ClientScaledInBands", "BM_ServerScaledInBands")):
            c, s = client + "/real_time", server + "/real_time"
            if upload.has(c) and upload.has(s):
                rows.append([f"`{client}`", fmt_ms(upload.ms(c)), f"`{server}`",
                             fmt_ms(upload.ms(s)), ratio(upload.ms(s), upload.ms(c))])
        add(table(["client-scaled", "time", "server-scaled", "time", "server / client"], rows))
        if upload.has("BM_CopyWindowBytes/real_time"):
            add("")
            add(f"A copy of the window's bytes in the client: "
                f"{fmt_ms(upload.ms('BM_CopyWindowBytes/real_time'))}.")
        add("")

    draw = Bench(os.path.join(work, "draw_bench.json"))
    if draw.runs:
        add("## Drawing a picture")
        add("")
        add(f"`build/bench/draw_bench`, in-process. Compared: drawing a picture into the "
            f"emulated screen against a plain copy of as many frame bytes (the floor) and "
            f"beside SDL2_image loading the same pixels from a 16-colour PCX, a reference of "
            f"another format and end point (the loaded surface, not the frame), so no ratio is "
            f"taken of it. End point: every pixel in the frame. Repetitions: "
            f"{a.repetitions}, interleaved at random, medians. {load('draw_bench')}.")
        add("")
        rows = []
        for name in draw.find("Draw/"):
            size = name.split("/", 1)[1]
            copy, pcx = "Memcpy/" + size, "PcxLoad/" + size
            if draw.has(copy) and draw.has(pcx):
                d = draw.ms(name)
                rows.append([size.split("/")[0].replace("x", "×"), fmt_ms(d),
                             fmt_ms(draw.ms(copy)), ratio(d, draw.ms(copy)),
                             fmt_ms(draw.ms(pcx))])
        add(table(["picture", "draw", "memcpy", "draw / memcpy", "PCX load (reference)"], rows))
        add("")

    rows = []
    show = Bench(os.path.join(work, "show_image_bench.json"))
    for name in show.runs:
        rows.append(["`show_image_bench`: a whole ShowImage of a 640×204 picture, warm (open, "
                     "checks, read, palette look-up, panel, drawing, the key wait answered)",
                     fmt_ms(show.ms(name))])
    thumbnail = Bench(os.path.join(work, "thumbnail_bench.json"))
    labels = {"BM_RefuseDiskImage": "`thumbnail_bench`: refusing a 4 GiB disk image",
              "BM_RefuseSmallNonPicture": "`thumbnail_bench`: refusing a 4,000-byte non-picture",
              "BM_ThumbnailOfWidePicture": "`thumbnail_bench`: a 128-pixel thumbnail of a "
                                           "640×204 picture"}
    for name in thumbnail.runs:
        rows.append([labels.get(name, f"`{name}`"), fmt_ms(thumbnail.ms(name))])
    memory = os.path.join(work, "walk_memory.out")
    if os.path.exists(memory):
        lines = open(memory).read().splitlines()
        resident = [int(l.split()[-2]) for l in lines if l.startswith("picture ")]
        last = next((l for l in lines if l.startswith("walked ")), None)
        if resident and last:
            # The kernel's high-water mark may lag the last reading a little.
            peak = max(resident + [int(last.split()[-2])])
            rows.append([f"`walk_memory {a.walk_pictures}`: resident memory at the first "
                         f"picture, and the peak over a walk of {a.walk_pictures:,} pictures of "
                         f"304×431 with their palettes",
                         f"{resident[0] / 1024:.1f} MB, peak {peak / 1024:.1f} MB"])
    if rows:
        add("## Single figures")
        add("")
        add(f"In-process, warm, on one core, each to the return of the work named; the times "
            f"are medians of {a.repetitions} repetitions, interleaved at random. "
            f"{load('show_image_bench')}.")
        add("")
        add(table(["work", "figure"], rows))
        add("")

    failures = []
    for name in ("present_bench", "x11_upload_bench", "draw_bench", "show_image_bench",
                 "thumbnail_bench"):
        for run, error in Bench(os.path.join(work, name + ".json")).failed.items():
            failures.append(f"- `{name}` `{run}`: {error}")
    if failures:
        add("Failed, so missing above:")
        add("")
        out.extend(failures)
        add("")
    add(f"Load average at the end: {meta['load'].get('end', '?')}.")
    with open(a.out, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
