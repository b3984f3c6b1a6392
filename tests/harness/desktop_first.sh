#!/usr/bin/env bash
# The test prefix's desktop process runs before any test and holds no test's
# output: a desktop started by a test's program would keep that test's pipe
# open for as long as it lives, and ctest would wait for it. scripts/test.sh
# starts it with its output on /dev/null. Run alone (-R), this sees the
# desktop as the first test of any selection does. It starts no Wine process.
set -uo pipefail
prefix=${WINEPREFIX:?no test prefix}
desktops=()
mapfile -t environs < <(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null)
for environ in "${environs[@]}"; do
    pid=${environ#/proc/} pid=${pid%/environ}
    if { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qi 'explorer\.exe /desktop'; then
        desktops+=("$pid")
    fi
done
if ((${#desktops[@]} != 1)); then
    echo "FAIL: ${#desktops[@]} desktop processes run in $prefix before this test, not 1"
    exit 1
fi
pid=${desktops[0]}
for fd in 0 1 2; do
    held=$(readlink "/proc/$pid/fd/$fd" 2>/dev/null) || held=closed
    if [[ $held == pipe:* || $held == socket:* ]]; then
        echo "FAIL: the desktop process $pid has $held as its fd $fd: some program's output, not /dev/null"
        exit 1
    fi
done
echo "the desktop of $prefix runs, with its output away from every test's"
