#!/usr/bin/env python3
"""Fails when a product source includes a header of a layer above its own.

The layers, bottom up: image, adapter, names (the DOS name rules), files (the safe open and the
module loader) and the display interface;
the machine (one run's state); the DOS services; the graphics operations; the viewer. A host backend sees only the
display interface and what the backends share (the presentation, the icon, the picture's
place, the record of the rows shown, the places of the keys by their Linux codes, the signal
wake-up, the module entry, the loss of a window system). A backend reports
physical key presses through the display interface; what a press means to the BIOS (its
codes, the Alt+keypad composition, the type-ahead) is the DOS layer's, once for every display,
so the BIOS key table sits there and no backend can reach it.
The Linux front door (front/) stands in front of the viewer; the program (program/: its entry,
the table of displays and the choice among them, the module loader) is where it meets a
backend and the run. The companion programs in
companions/ stand beside the viewer: they use its rules (the picture layout and acceptance,
the colour model and palette forms, the names, the safe open), never a copy, and the
converter's --screen runs the viewer's entry on the headless display.
"""
import os
import pathlib
import re
import sys

# What every backend may use: the display interface and the pieces they share.
HOST_INTERFACE = [
    "platform/host/display.h", "platform/host/display_loss.h", "platform/host/frame_presentation.h",
    "platform/host/window_icon.h", "platform/host/picture_rect.h",
    "platform/host/wake_pipe.h", "platform/host/module_interface.h", "platform/host/module_entry.h",
    "platform/host/forced_end.h", "platform/host/busy_server.h", "platform/host/shown_screen.h",
    "platform/host/evdev_key_places.h"
]

# What the companion programs may use of the product: the picture layout and acceptance, the
# colour model and palette forms, the DOS name rules and the safe open; tarvenox-convert
# --screen runs the viewer itself on the headless display.
COMPANION_BASE = ["image/", "platform/adapter/adapter.h", "platform/adapter/colour_model.h",
                  "platform/adapter/palette_file.h", "platform/names/",
                  "platform/files/safe_open.h", "platform/files/checked_module.h"]
VIEWER_RUN = ["viewer/viewer.h", "platform/machine/run.h",
              "platform/host/headless/headless_display.h"]

# Folder (or file) -> the headers and folders its files may include, beyond their own folder.
ALLOWED = {
    "image/": [],
    "platform/adapter/": [],
    "platform/names/": [],
    # The safe open and the module loader need no run: the companions use them too.
    "platform/files/": ["platform/names/"],
    "platform/host/": [],
    "platform/host/headless/": ["platform/host/display.h"],
    "platform/host/sdl/": HOST_INTERFACE,
    "platform/host/x11/": HOST_INTERFACE,
    "platform/host/wayland/": HOST_INTERFACE,
    "platform/host/terminal/": HOST_INTERFACE,
    "platform/machine/": ["platform/adapter/", "platform/names/", "platform/host/display.h",
                          "platform/host/display_loss.h", "platform/host/forced_end.h"],
    "platform/dos/": ["platform/system.h", "platform/machine/", "platform/adapter/",
                      "platform/names/", "platform/files/safe_open.h", "platform/host/display.h"],
    "platform/graphics/": ["platform/graphics.h", "platform/system.h", "platform/machine/",
                           "platform/adapter/", "image/"],
    "platform/graphics.h": [],
    "platform/system.h": [],
    # Beside the two faces, the rules the viewer shares with the companions: the palette forms
    # and the own-palette name.
    "viewer/": ["platform/graphics.h", "platform/system.h", "image/",
                "platform/adapter/palette_file.h", "platform/names/own_palette.h"],
    # The Linux front door: runs the viewer (and its rules, for the check) on a machine, and
    # reads host directories with the DOS name rules for its hints; what the graphics start-up
    # found tells it that no window could be had; the adapter's screen sizes, for the check.
    "front/": ["viewer/viewer.h", "viewer/key_table.h", "platform/system.h", "platform/graphics.h", "platform/machine/", "image/",
               "platform/dos/arguments.h", "platform/dos/host_paths.h", "platform/names/",
               "platform/adapter/palette_file.h", "platform/adapter/adapter.h"],
    "program/": ["front/front_door.h", "platform/machine/run.h",
                        "platform/machine/host_process.h", "platform/host/x11/x11_display.h",
                        "platform/host/wayland/wayland_display.h",
                        "platform/host/terminal/terminal_at_hand.h",
                        "platform/host/display.h", "platform/host/module_interface.h",
                        "platform/host/forced_end.h", "platform/files/checked_module.h"],
    "companions/common/": COMPANION_BASE,
    "companions/convert/": ["companions/common/", "companions/screen/screen_capture.h"]
                           + COMPANION_BASE,
    # The converter's --screen: the viewer itself, run on the headless display.
    "companions/screen/": ["companions/common/"] + COMPANION_BASE + VIEWER_RUN,
    "companions/thumbnailer/": ["companions/common/"] + COMPANION_BASE,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def rule_for(path):
    best = None
    for key in ALLOWED:
        if path == key or (key.endswith("/") and path.startswith(key)):
            if best is None or len(key) > len(best):
                best = key
    return best


def sources(root):
    """The .h and .cpp files of the tree, build directories left out unwalked: tests write
    and remove files in them while this runs."""
    for directory, subdirectories, files in os.walk(root):
        if pathlib.Path(directory) == root:
            subdirectories[:] = [d for d in subdirectories if "build" not in d]
        subdirectories[:] = [d for d in subdirectories if not d.startswith(".")]
        for name in files:
            if name.endswith((".h", ".cpp")):
                yield pathlib.Path(directory) / name


CODE = re.compile(r"`([^`]+)`")


def documented_table(root):
    """The table of docs/ARCHITECTURE.md: each row's folders or files, and what they may
    include ("nothing" for none)."""
    table = {}
    text = (root / "docs" / "ARCHITECTURE.md").read_text()
    for line in text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not line.startswith("| `"):
            continue
        for key in CODE.findall(cells[0]):
            table[key] = CODE.findall(cells[1])
    return table


def table_faults(root):
    """Where the table here and the one in docs/ARCHITECTURE.md part ways."""
    documented = documented_table(root)
    faults = []
    for key, allowed in ALLOWED.items():
        if key not in documented:
            faults.append(f"docs/ARCHITECTURE.md: no row for {key}, which may include {allowed}")
        elif sorted(documented[key]) != sorted(allowed):
            faults.append(f"docs/ARCHITECTURE.md: {key} may include {documented[key]} there, "
                          f"{allowed} here")
    for key in documented:
        if key not in ALLOWED:
            faults.append(f"docs/ARCHITECTURE.md: a row for {key}, which this table lacks")
    return faults


def main(root):
    root = pathlib.Path(root)
    faults = table_faults(root)
    for source in sorted(sources(root)):
        path = source.relative_to(root).as_posix()
        rule = rule_for(path)
        if rule is None:
            continue
        own = rule if rule.endswith("/") else None
        for header in INCLUDE.findall(source.read_text(errors="replace")):
            if own and header.startswith(own) and rule_for(header) == rule:
                continue
            if any(header == a or (a.endswith("/") and header.startswith(a))
                   for a in ALLOWED[rule]):
                continue
            faults.append(f"{path}: includes {header}, outside what {rule} may use")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
