#!/usr/bin/env python3
"""Every repository path that a tracked file names (in a comment, a document or
a script) exists: a file, a folder, a pair of files named by their stem
(framework/base/Registry for Registry.h and Registry.cpp), a brace list
(Focus.{h,cpp}) or a glob that matches something. A path is a word that
starts with one of the repository's top-level folders, written without a
folder or variable before it; placeholders such as wine10-<key> are left out.
Usage: check_paths.py SOURCE_DIR"""
import glob
import os
import re
import subprocess
import sys

# Files that are not text, and a path written as a placeholder or a pattern.
BINARY = (".png", ".bmp", ".ico", ".zip")
PLACEHOLDER = re.compile(r"<[^>/]*>")


def expand_braces(path):
    found = re.search(r"\{([^{}]*)\}", path)
    if not found:
        return [path]
    return [expanded
            for choice in found.group(1).split(",")
            for expanded in expand_braces(path[:found.start()] + choice + path[found.end():])]


def exists(source_dir, path):
    full = os.path.join(source_dir, path)
    if any(c in path for c in "*?["):
        return bool(glob.glob(full))
    if os.path.exists(full):
        return True
    # A stem names the files that share it: Registry for Registry.h and .cpp.
    return bool(glob.glob(glob.escape(full) + ".*"))


def main():
    source_dir = os.path.realpath(sys.argv[1])
    tracked = subprocess.run(["git", "-C", source_dir, "ls-files", "-z"], capture_output=True,
                             text=True, check=True).stdout.split("\0")
    top = sorted({name.split("/")[0] for name in tracked if "/" in name})
    # A top-level folder, then at least one more part; not after a letter, a
    # slash, a dot or a variable, so build/mingw-i686/tests/... and
    # ${CMAKE_BINARY_DIR}/tests/... are not repository paths.
    word = re.compile(r"(?<![\w./$\-])((?:%s)/[\w.{},*<>/\-]*)" % "|".join(map(re.escape, top)))
    missing = []
    for name in tracked:
        if not name or name.endswith(BINARY):
            continue
        try:
            with open(os.path.join(source_dir, name), encoding="utf-8") as text:
                lines = text.read().splitlines()
        except (UnicodeDecodeError, FileNotFoundError):
            continue
        for number, line in enumerate(lines, 1):
            for found in word.finditer(line):
                path = found.group(1)
                if PLACEHOLDER.search(path):
                    continue
                # Trailing punctuation and the ends of CMake's and the shell's
                # expressions are not part of the path.
                path = re.sub(r"[.,>}]+$", "", path.rstrip("/")) or path
                for candidate in expand_braces(path):
                    if not exists(source_dir, candidate):
                        missing.append("%s:%d: %s" % (name, number, candidate))
    for line in missing:
        print("check_paths: names a path that does not exist: " + line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
