#!/usr/bin/env python3
"""Writes the release ZIP so that the same files always give the same bytes.

    make_release_zip.py OUT.zip NAME=PATH... [--checksum NAME=SUMS]

Entries go in the order given, each with a fixed time (1980-01-01 00:00, the
earliest a ZIP can hold), fixed attributes and no extra fields: nothing of the
build folder, its clock, its user or its umask reaches the archive. Entries
named *.txt get CRLF line ends, so that Notepad shows their lines.

--checksum NAME=SUMS writes the SHA-256 of the entry NAME to the file SUMS, in
the form `sha256sum -c` reads, and adds that file last, under its own name.
"""
import hashlib
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def parse(argv):
    """The output, the (name, path) entries and the optional (name, sums) checksum."""
    args = list(argv)
    checksum = None
    if "--checksum" in args:
        at = args.index("--checksum")
        if at + 1 >= len(args) or "=" not in args[at + 1]:
            return None
        checksum = tuple(args[at + 1].split("=", 1))
        del args[at : at + 2]
    if len(args) < 2 or any("=" not in arg for arg in args[1:]):
        return None
    entries = [tuple(arg.split("=", 1)) for arg in args[1:]]
    if checksum and checksum[0] not in dict(entries):
        return None
    return args[0], entries, checksum


def write_replacing(path, data):
    """Writes a file whole or not at all: a failed build leaves no half of it."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(data)
    os.replace(partial, path)


def stored(name, data):
    """The bytes an entry holds."""
    if name.endswith(".txt"):
        return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return data


def add_entry(archive, name, data):
    entry = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    entry.create_system = 3  # Unix, so that the mode below means what it says
    entry.external_attr = 0o100644 << 16
    entry.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(entry, data, compresslevel=9)


def main(argv):
    parsed = parse(argv[1:])
    if parsed is None:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, entries, checksum = parsed
    contents = []
    for name, path in entries:
        with open(path, "rb") as source:
            contents.append((name, stored(name, source.read())))
    if checksum:
        name, sums = checksum
        digest = hashlib.sha256(dict(contents)[name]).hexdigest()
        line = f"{digest}  {name}\n".encode()
        write_replacing(sums, line)
        contents.append((os.path.basename(sums), stored(os.path.basename(sums), line)))

    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    partial = out + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in contents:
            add_entry(archive, name, data)
    os.replace(partial, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
