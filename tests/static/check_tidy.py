#!/usr/bin/env python3
"""clang-tidy with the repository's .clang-tidy over the program's own sources
(app/, ui/, install/, framework/), compiled as the cross build compiles them:
the build's compile commands, the i686-w64-mingw32 target, and the cross
compiler's C++ library and MinGW-w64 headers. Any finding fails.
Usage: check_tidy.py SOURCE_DIR BUILD_DIR CXX_COMPILER"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import time

TIDY = "clang-tidy-14"
FOLDERS = ("app", "ui", "install", "framework")


def cross_includes(cxx):
    """The cross compiler's C++ library and Windows header folders, which clang
    does not find by itself. GCC's own builtin headers are left out: clang
    brings its own."""
    verbose = subprocess.run([cxx, "-E", "-x", "c++", "-", "-v"], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True).stderr
    found = re.search(r"#include <\.\.\.> search starts here:\n(.*?)End of search list",
                      verbose, re.S)
    folders = [line.strip() for line in found.group(1).splitlines()] if found else []
    return [os.path.realpath(f) for f in folders
            if "/include/c++" in f or f.rstrip("/").endswith("i686-w64-mingw32/include")]


def main():
    source_dir, build_dir, cxx = (os.path.realpath(a) for a in sys.argv[1:4])
    if not shutil.which(TIDY):
        print("check_tidy: %s is missing: run scripts/install-deps.sh" % TIDY, file=sys.stderr)
        return 1
    database = os.path.join(build_dir, "compile_commands.json")
    if not os.path.isfile(database):
        print("check_tidy: no %s (CMAKE_EXPORT_COMPILE_COMMANDS)" % database, file=sys.stderr)
        return 1
    ours = tuple(os.path.join(source_dir, f) + os.sep for f in FOLDERS)
    files = sorted({entry["file"] for entry in json.load(open(database))
                    if entry["file"].endswith(".cpp") and entry["file"].startswith(ours)})
    if not files:
        print("check_tidy: no program sources in %s" % database, file=sys.stderr)
        return 1
    includes = cross_includes(cxx)
    if not includes:
        print("check_tidy: %s names no C++ library folders" % cxx, file=sys.stderr)
        return 1
    extra = ["--target=i686-w64-mingw32"] + [a for f in includes for a in ("-isystem", f)]
    command = [TIDY, "--quiet", "-p", build_dir] + ["--extra-arg-before=" + a for a in extra]

    def tidy(path):
        run = subprocess.run(command + [path], capture_output=True, text=True)
        # Drop the counts of what was suppressed in system headers.
        noise = re.compile(r"^(\d+ warnings?( and \d+ errors?)? generated\.|Suppressed \d+ "
                           r"warnings|Use -header-filter)")
        lines = [l for l in (run.stdout + run.stderr).splitlines() if l and not noise.match(l)]
        return path, run.returncode, lines

    started = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        for path, code, lines in pool.map(tidy, files):
            if code != 0 or lines:
                failed.append(os.path.relpath(path, source_dir))
                print("\n".join(lines) or "%s: clang-tidy failed (%d)" % (path, code))
    elapsed = time.monotonic() - started
    if failed:
        print("check_tidy: findings in %d of %d program sources (%.1f s): %s"
              % (len(failed), len(files), elapsed, ", ".join(failed)), file=sys.stderr)
        return 1
    print("check_tidy: %d program sources are clean (%.1f s)" % (len(files), elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
