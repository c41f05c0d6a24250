"""A program of the build tree, found by its name wherever the build puts it."""
import os
import sys


def built(build, name):
    """A built program by its name, wherever the build tree puts it (the newest, should a move
    of a target have left an old copy behind)."""
    found = [os.path.join(folder, name) for folder, _dirs, files in os.walk(build)
             if name in files and os.access(os.path.join(folder, name), os.X_OK)]
    if not found:
        sys.exit(f"{os.path.basename(sys.argv[0])}: no {name} in {build} (build it first)")
    return max(found, key=os.path.getmtime)
