#!/usr/bin/env python3
"""Fails when a C++ file that git tracks is not as clang-format (with the tree's .clang-format)
would write it."""
import subprocess
import sys


def main(root):
    files = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"], check=True,
                           capture_output=True, text=True).stdout.split()
    if not files:
        return 0
    run = subprocess.run(["clang-format", "--dry-run", "--Werror", *files], cwd=root,
                         capture_output=True, text=True)
    unformatted = sorted({line.split(":")[0] for line in run.stderr.splitlines()
                          if "clang-format-violations" in line})
    for name in unformatted:
        print(f"{name}: not formatted; clang-format -i {name}")
    return 1 if run.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
