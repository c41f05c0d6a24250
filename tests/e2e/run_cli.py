#!/usr/bin/env python3
"""The real program at the command line, with no window system: what only a real process
shows (its exit status when the reader of its output is gone, what a library prints on
standard error with no display at all) and the front door's options as the shell runs them.

  run_cli.py --program <tarvenox> --version <X.Y.Z> <case>...
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(ROOT, "samples")
USAGE = ("\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
         "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n")


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def no_display_env():
    """The environment of a console with no window system: no X display, no Wayland display,
    no runtime directory, no video driver chosen."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(
        filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
    return env


def run(ctx, args, **kwargs):
    return subprocess.run([ctx.program] + args, env=no_display_env(), capture_output=True,
                          timeout=30, **kwargs)


def case_help(ctx):
    for option in ("--help", "-h", "/?"):
        done = run(ctx, [option])
        check(done.returncode == 0, f"{option}: status {done.returncode}")
        out = done.stdout.decode()
        check(out.startswith(USAGE) and "man tarvenox" in out, f"{option}: {out!r}")
        check(done.stderr == b"", f"{option}: standard error {done.stderr!r}")


def case_version(ctx):
    for option in ("--version", "-V"):
        done = run(ctx, [option])
        check(done.returncode == 0, f"{option}: status {done.returncode}")
        check(done.stdout.decode() == f"tarvenox {ctx.version}\n", f"{option}: {done.stdout!r}")


def case_check_status(ctx):
    for args, status in ((["--check", os.path.join(SAMPLES, "*.IMG")], 0),
                         (["--check", os.path.join(SAMPLES, "*.PAL")], 1),
                         (["--check", os.path.join(SAMPLES, "*.TXT")], 1),
                         (["--check"], 2)):
        done = run(ctx, args)
        check(done.returncode == status, f"{args}: status {done.returncode}, not {status}")


def case_closed_pipe(ctx):
    """Standard output is a pipe whose reader is gone before the first write, so that every
    write fails at once; and the shell's own `tarvenox | head -c1` over a long report."""
    with tempfile.TemporaryDirectory() as work:
        for i in range(3000):
            open(os.path.join(work, f"F{i:04d}.IMG"), "wb").close()
        for args in ([], ["--help"], ["--check", os.path.join(work, "*.IMG")]):
            reader, writer = os.pipe()
            os.close(reader)
            try:
                done = subprocess.run([ctx.program] + args, env=no_display_env(), stdout=writer,
                                      stderr=subprocess.PIPE, timeout=30)
            finally:
                os.close(writer)
            check(done.returncode == 0, f"{args}: status {done.returncode} with the reader gone")
        pipeline = subprocess.run(
            ["bash", "-c", 'set -o pipefail; "$0" --check "$1" | head -c1 >/dev/null',
             ctx.program, os.path.join(work, "*.IMG")],
            env=no_display_env(), capture_output=True, timeout=30)
        check(pipeline.returncode == 0, f"tarvenox | head -c1: status {pipeline.returncode}")


def case_signals(ctx):
    """SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2 while a long report is being written
    each end the program as Ctrl-Break does: "^C" and status 255. The program is stopped
    mid-report: its output fills the pipe, which is not read until the signal has been sent."""
    with tempfile.TemporaryDirectory() as work:
        for i in range(20000):
            open(os.path.join(work, f"F{i:05d}.IMG"), "wb").close()
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                              signal.SIGUSR1, signal.SIGUSR2):
            process = subprocess.Popen(
                [ctx.program, "--check", os.path.join(work, "*.IMG")], env=no_display_env(),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            first = process.stdout.read(1)
            process.send_signal(signal_number)
            out, _ = process.communicate(timeout=30)
            name = signal.Signals(signal_number).name
            check(first == b"F", f"{name}: the report began {first!r}")
            check(process.returncode == 255, f"{name}: status {process.returncode}")
            check(out.endswith(b"^C\n"), f"{name}: the report ends {out[-40:]!r}")


def pending(signal_number):
    """In the child before its exec: the signal blocked and sent to itself, so that it is
    pending when the program's first instruction runs."""
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal_number})
    os.kill(os.getpid(), signal_number)


def case_signals_at_start(ctx):
    """A signal sent before the program's first instruction (pending from the exec on: blocked,
    as a careless launcher leaves it, and sent) is taken before the libraries' initialisers,
    main and the run, and is a Ctrl-Break as any other: "^C" and status 255, every time
    (status 0 once the viewer's exit routine is in place); never the end by the signal, never
    lost, never left blocked."""
    card = os.path.join(SAMPLES, "CARD.IMG")
    # The check has no exit routine; the viewer installs its own before its first word.
    for words, status in (([card], 0), (["--check", card], 255)):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT,
                              signal.SIGUSR1, signal.SIGUSR2):
            name = signal.Signals(signal_number).name
            for attempt in range(3):
                process = subprocess.Popen(
                    [ctx.program, *words], env=no_display_env(), stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, preexec_fn=lambda n=signal_number: pending(n))
                out, _ = process.communicate(timeout=30)
                check(process.returncode == status and out.endswith(b"^C\n"),
                      f"{words[0]}, {name}, run {attempt}: status {process.returncode}, "
                      f"wrote {out!r}")


def case_no_display(ctx):
    """`env -u DISPLAY tarvenox x.img` over ssh: the DOS line and status, and on standard error
    one line that says what to try; nothing a library printed on its own."""
    card = os.path.join(SAMPLES, "CARD.IMG")
    done = run(ctx, [card])
    check(done.returncode == 0, f"status {done.returncode}")
    check(done.stdout == b"EGA/VGA graphics required.\n", f"standard output {done.stdout!r}")
    expected = ("tarvenox: no window system to open a window on (neither DISPLAY nor "
                "WAYLAND_DISPLAY is set): run it in a desktop session, over ssh with X "
                "forwarding (ssh -X), or over ssh with a terminal to draw in (ssh -t); "
                f"tarvenox --check {card} reports on the pictures without one\n")
    check(done.stderr.decode() == expected, f"standard error {done.stderr!r}")
    # The names the hint gives are the program's table of displays.
    none = expected.split("; tarvenox --check")[0]
    for backend, words in (
            ("x11", "allows the X11 display alone, unset it to try SDL's too"),
            ("X11", "is none of wayland, x11, sdl and terminal and chooses nothing")):
        done = subprocess.run([ctx.program, card], capture_output=True, timeout=30,
                              env=dict(no_display_env(), TARVENOX_BACKEND=backend))
        check(done.stderr.decode().startswith(f"{none}; TARVENOX_BACKEND={backend} {words};"),
              f"TARVENOX_BACKEND={backend}: standard error {done.stderr!r}")


def case_unreachable_wayland(ctx):
    """A Wayland display named that cannot be reached (a name and no runtime directory, or no
    such socket): the DOS line, and on standard error the program's own lines only."""
    card = os.path.join(SAMPLES, "CARD.IMG")
    with tempfile.TemporaryDirectory() as runtime:
        for extra in ({"WAYLAND_DISPLAY": "junk"},
                      {"WAYLAND_DISPLAY": "junk", "XDG_RUNTIME_DIR": runtime}):
            done = subprocess.run([ctx.program, card], env=dict(no_display_env(), **extra),
                                  capture_output=True, timeout=30)
            check(done.returncode == 0, f"{extra}: status {done.returncode}")
            check(done.stdout == b"EGA/VGA graphics required.\n", f"{extra}: {done.stdout!r}")
            lines = done.stderr.decode().splitlines()
            check(lines and all(line.startswith("tarvenox: ") for line in lines),
                  f"{extra}: standard error {done.stderr!r}")


def case_bad_module(ctx):
    """A copy of the program beside a display module that cannot serve it: cut short, a FIFO,
    no shared object, one of another build. Each is refused before it is waited on, mapped or
    called, and the program goes on as where no window can be had."""
    with open(ctx.module, "rb") as f:
        module = f.read()
    with open(ctx.foreign_module, "rb") as f:
        foreign = f.read()
    cases = {
        # Inside its loaded segments, which the dynamic loader maps all the same.
        "cut short": lambda path: open(path, "wb").write(module[:4096]),
        "a FIFO": os.mkfifo,
        "no shared object": lambda path: open(path, "wb").write(b"not a module\n" * 100),
        "of another build": lambda path: open(path, "wb").write(foreign),
    }
    card = os.path.join(SAMPLES, "CARD.IMG")
    for what, make in cases.items():
        with tempfile.TemporaryDirectory() as work:
            program = os.path.join(work, "tarvenox")
            shutil.copy(ctx.program, program)
            make(os.path.join(work, "tarvenox-sdl.so"))
            env = dict(no_display_env(), TARVENOX_BACKEND="sdl")
            try:
                done = subprocess.run([program, card], env=env, capture_output=True, timeout=30)
            except subprocess.TimeoutExpired:
                raise Failure(f"{what}: the program still runs after 30 s")
        check(done.returncode == 0, f"{what}: status {done.returncode}, {done.stderr!r}")
        check(done.stdout == b"EGA/VGA graphics required.\n", f"{what}: {done.stdout!r}")
        lines = done.stderr.decode().splitlines()
        check(lines and all(line.startswith("tarvenox: ") for line in lines),
              f"{what}: standard error {done.stderr!r}")
        check("tarvenox-sdl.so" in lines[0], f"{what}: the module is not named: {lines!r}")


def case_option_hints(ctx):
    """Words written as options: the DOS output and status as for any pattern, and a line on
    standard error; the palette argument cut at its 12 characters says what is looked for."""
    with tempfile.TemporaryDirectory() as work:
        for args, hint in (
                (["-v"], "tarvenox: -v is not an option, so it is read as the pattern; did you "
                         "mean tarvenox -V?\n"),
                (["--chek"], "tarvenox: --chek is not an option, so it is read as the pattern; "
                             "did you mean tarvenox --check?\n"),
                (["--"], "tarvenox: -- ends no options here: the first argument is the "
                         "pattern, whatever it starts with\n")):
            done = run(ctx, args, cwd=work)
            check(done.returncode == 0, f"{args}: status {done.returncode}")
            check(done.stdout == b"No matching files.\n", f"{args}: {done.stdout!r}")
            check(done.stderr.decode() == hint, f"{args}: standard error {done.stderr!r}")
        pics = os.path.join(work, "PICS")
        os.mkdir(pics)
        for name in ("CARD.IMG", "GREY.PAL"):
            with open(os.path.join(SAMPLES, name), "rb") as source:
                with open(os.path.join(pics, name), "wb") as copy:
                    copy.write(source.read())
        done = run(ctx, ["--check", "PICS/CARD.IMG", "PICS/GREY.PAL"], cwd=work)
        check(b"no GREY.PA in" in done.stdout, f"the check: {done.stdout!r}")
        check(done.stderr.decode().startswith(
            "tarvenox: the palette PICS/GREY.PAL is looked for as GREY.PA: "),
            f"the check: standard error {done.stderr!r}")


CASES = {
    "help": case_help,
    "version": case_version,
    "check_status": case_check_status,
    "closed_pipe": case_closed_pipe,
    "no_display": case_no_display,
    "bad_module": case_bad_module,
    "unreachable_wayland": case_unreachable_wayland,
    "option_hints": case_option_hints,
    "signals": case_signals,
    "signals_at_start": case_signals_at_start,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--module", help="the display module built beside the program")
    parser.add_argument("--foreign-module", help="a display module of another build")
    parser.add_argument("cases", nargs="+", choices=sorted(CASES))
    ctx = parser.parse_args()
    failed = 0
    for name in ctx.cases:
        try:
            CASES[name](ctx)
            print(f"{name}: ok")
        except Failure as failure:
            failed += 1
            print(f"{name}: FAILED: {failure}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
