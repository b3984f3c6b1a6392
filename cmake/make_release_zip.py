#!/usr/bin/env python3
"""Writes the release ZIP so that the same files always give the same bytes.

    make_release_zip.py OUT.zip NAME=PATH...

Entries go in the order given, each with a fixed time (1980-01-01 00:00, the
earliest a ZIP can hold), fixed attributes and no extra fields: nothing of the
build folder, its clock, its user or its umask reaches the archive. Entries
named *.txt get CRLF line ends, so that Notepad shows their lines.
"""
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def main(argv):
    if len(argv) < 3 or any("=" not in arg for arg in argv[2:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    partial = out + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for arg in argv[2:]:
            name, path = arg.split("=", 1)
            with open(path, "rb") as source:
                data = source.read()
            if name.endswith(".txt"):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            entry = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            entry.create_system = 3  # Unix, so that the mode below means what it says
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data, compresslevel=9)
    os.replace(partial, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
