#!/usr/bin/env python3
"""Static properties of the built executable: a 32-bit (i386) GUI program with
ASLR and NX, terminal-server aware and marked free of SEH handlers (and none
registered in its code), importing system DLLs only, carrying exactly one
manifest (which asks for administrator rights and declares DPI awareness), the
version information, the icon, the title picture and the stored layout; built
with the program's own replacements of the C++ runtime's failure functions,
and, given --size-budget PICTURE KIB, no larger than the picture plus that budget.
Usage: check_executable.py EXE OBJDUMP [--without-layout] [--size-budget PICTURE KIB]"""
import os
import re
import struct
import subprocess
import sys

SYSTEM_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "ADVAPI32.DLL", "MSVCRT.DLL",
               "COMCTL32.DLL", "SHELL32.DLL"}
RT_ICON, RT_BITMAP, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 2, 10, 14, 16, 24

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def read_pe(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    machine, sections, _, _, _, optional_size, characteristics = struct.unpack_from(
        "<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
    directories = optional + 96  # PE32
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    table = []
    for i in range(sections):
        entry = optional + optional_size + i * 40
        name = data[entry:entry + 8].rstrip(b"\0").decode()
        vsize, rva, raw_size, raw_pointer = struct.unpack_from("<IIII", data, entry + 8)
        table.append((name, rva, max(vsize, raw_size), raw_pointer))
    return dict(machine=machine, characteristics=characteristics, magic=magic,
                subsystem=subsystem, dll_characteristics=dll_characteristics,
                resource_rva=resource_rva, sections=table)


def rva_to_offset(pe, rva):
    for _, start, size, raw in pe["sections"]:
        if start <= rva < start + size:
            return rva - start + raw
    raise ValueError("rva %x outside the sections" % rva)


def resources(data, pe):
    """{type: {name: [data bytes per language]}}, names as ints or strings."""
    if not pe["resource_rva"]:
        return {}
    base = rva_to_offset(pe, pe["resource_rva"])

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + i * 8)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", data, at)[0]
                name = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    result = {}
    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            blobs = []
            for _, leaf in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = rva_to_offset(pe, rva)
                blobs.append(data[start:start + size])
            result.setdefault(kind, {})[name] = blobs
    return result


def main():
    exe, objdump = sys.argv[1], sys.argv[2]
    data = open(exe, "rb").read()
    pe = read_pe(data)

    check(pe["machine"] == 0x14C, "machine type is i386 (0x%x)" % pe["machine"])
    check(pe["magic"] == 0x10B, "PE32, not PE32+")
    check(pe["subsystem"] == 2, "GUI subsystem")
    check(pe["dll_characteristics"] & 0x40, "ASLR (dynamic base)")
    check(pe["dll_characteristics"] & 0x100, "NX compatible")
    check(pe["dll_characteristics"] & 0x400, "no SEH handlers (NO_SEH)")
    check(pe["dll_characteristics"] & 0x8000, "terminal-server aware")

    dump = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    # A frame-based SEH handler is registered by storing to fs:0, the head of
    # the thread's handler list; NO_SEH is only true while nothing does.
    code = subprocess.run([objdump, "-d", exe], check=True, capture_output=True, text=True).stdout
    stores = [line.strip() for line in code.splitlines()
              if re.search(r"(,%fs:0x0|\bpop\w*\s+%fs:0x0)$", line)]
    check(not stores, "no SEH handler registered (no store to fs:0)" +
          (" (%s)" % stores[:3] if stores else ""))
    check("file format pei-i386" in subprocess.run([objdump, "-f", exe], capture_output=True,
                                                    text=True).stdout, "objdump sees pei-i386")
    imports = re.findall(r"DLL Name: (\S+)", dump)
    print("     imports: " + ", ".join(imports))
    check(bool(imports), "has an import table")
    others = [dll for dll in imports if dll.upper() not in SYSTEM_DLLS]
    check(not others, "imports system DLLs only" + (" (also %s)" % others if others else ""))

    found = resources(data, pe)
    manifests = [blob for blobs in found.get(RT_MANIFEST, {}).values() for blob in blobs]
    check(len(manifests) == 1, "exactly one manifest (found %d)" % len(manifests))
    if manifests:
        text = manifests[0].decode("utf-8", "replace")
        check('level="requireAdministrator"' in text, "manifest asks for administrator rights")
        check(re.search(r"<dpiAware[^>]*>\s*true\s*</dpiAware>", text) is not None,
              "manifest declares system DPI awareness")
        check(text.count("<supportedOS ") >= 5, "manifest lists the supported systems")
    check(len(found.get(RT_VERSION, {})) == 1, "version information present")
    version = b"".join(b for blobs in found.get(RT_VERSION, {}).values() for b in blobs)
    check("Zelvorant Skirmish Installer".encode("utf-16-le") in version,
          "version information names the product")
    check("MAINICON" in found.get(RT_GROUP_ICON, {}), "MAINICON icon group")
    icons = found.get(RT_GROUP_ICON, {}).get("MAINICON", [b""])[0]
    if icons:
        count = struct.unpack_from("<H", icons, 4)[0]
        depths = sorted(struct.unpack_from("<H", icons, 6 + i * 14 + 6)[0] for i in range(count))
        sizes = {(icons[6 + i * 14], icons[6 + i * 14 + 1]) for i in range(count)}
        check(depths == [4, 8] and sizes == {(32, 32)},
              "MAINICON holds a 16- and a 256-colour 32x32 image (%s, %s)" % (depths, sizes))
    title = found.get(RT_BITMAP, {}).get("TITLE", [b""])[0]
    if title:
        width, height, planes, bits = struct.unpack_from("<iiHH", title, 4)
        used_colours = struct.unpack_from("<I", title, 32)[0]
        check((width, abs(height), bits, used_colours) == (598, 278, 24, 0),
              "title picture is 598x278 at 24 bits with no colour table")
    else:
        check(False, "title picture present")
    expect_layout = "--without-layout" not in sys.argv
    check(("TFORM1" in found.get(RT_RCDATA, {})) == expect_layout,
          "stored layout TFORM1 " + ("present" if expect_layout else "absent"))

    # The library's own terminate handler prints this; app/Runtime.cpp's does not.
    # Its presence means the configure-time check left the replacements out.
    check(b"terminate called after throwing" not in data,
          "the C++ runtime's failure functions are app/Runtime.cpp's, not the library's "
          "(see the configure warning if not)")
    if "--size-budget" in sys.argv:
        at = sys.argv.index("--size-budget")
        picture, budget_kib = sys.argv[at + 1], int(sys.argv[at + 2])
        limit = os.path.getsize(picture) + budget_kib * 1024
        check(len(data) <= limit, "%d bytes, within the title picture + %d KiB (%d bytes; %d to spare)"
              % (len(data), budget_kib, limit, limit - len(data)))

    print("%d failed" % len(failures) if failures else "all static checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
