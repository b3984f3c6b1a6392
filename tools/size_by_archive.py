#!/usr/bin/env python3
"""Bytes each archive (or the program's own objects) puts into the executable,
summed from a GNU ld map file (-Wl,-Map=FILE) over the sections that reach the
file, after garbage collection. Usage: size_by_archive.py Skirmish.exe.map
(the build writes the map beside the executable; with the cross preset, the
shipped program's is build/mingw-i686/program/Skirmish.exe.map)."""
import collections
import os
import re
import sys

# One input section: " .text  0x00401000  0x1a4 path/to/lib.a(member.o)"; a long
# section name puts the address and size on the next line.
ENTRY = re.compile(r"^ (\.\S+|COMMON)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
# Sections that are not loaded into the image, or are discarded before it.
SKIPPED = (".debug", ".stab", ".comment", ".gnu.lto")


def group(section, path):
    """The program's own code (objects and archives of the build tree, given
    by relative paths), its resources, or the system library by file name."""
    if section.startswith(".rsrc"):
        return "resources (.rsrc)"
    archive = re.match(r"(.*\.a)\((.*)\)$", path)
    library = archive.group(1) if archive else path
    # LTO hands the linker its own objects back under temporary names.
    if not os.path.isabs(library) or ".ltrans" in library:
        return "own code"
    return os.path.basename(library)


def main():
    sizes = collections.Counter()
    in_discarded = False
    pending = None
    for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
        if line.startswith("Discarded input sections"):
            in_discarded = True
            continue
        if line.startswith("Memory map") or line.startswith("Linker script and memory map"):
            in_discarded = False
            continue
        if in_discarded:
            continue
        # A long input section name alone on its line.
        alone = re.match(r"^ (\.\S+)\s*$", line)
        if alone:
            pending = alone.group(1)
            continue
        match = ENTRY.match(line)
        if not match:
            pending = None
            continue
        name = match.group(1) or pending
        pending = None
        size = int(match.group(3), 16)
        if not name or name.startswith(SKIPPED) or size == 0:
            continue
        sizes[group(name, match.group(4).strip())] += size
    total = sum(sizes.values())
    for name, size in sizes.most_common():
        print("%10d  %6.1f K  %s" % (size, size / 1024, name))
    print("%10d  %6.1f K  total of the input sections" % (total, total / 1024))


if __name__ == "__main__":
    main()
