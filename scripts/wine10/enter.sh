#!/usr/bin/env bash
# Wine 10 for the test run: runs the Wine program this is called as (wine,
# wineserver, wineboot, winepath) from the Debian 13 root that scripts/wine10-root.sh
# made, named by SKIRMISH_WINE10_ROOT. The test run puts this folder first on
# PATH for the Wine 10 half; everything else stays as the host has it.
#
# bubblewrap makes the root the file system, with the host's /dev, /proc,
# /sys and /tmp, and the host folders the tests use at the same paths: the
# clone (its build), HOME, TMPDIR and the current folder. Nothing else is
# shared or hidden: the network namespace stays the host's, so the host's X
# servers are reached, and a Wine server started in one call serves the next.
# Every call joins the run's one user namespace, named by SKIRMISH_WINE10_USERNS
# (start_wine10_userns in scripts/wine-env.sh), as root and as a plain user
# alike: a Wine server can debug only the programs of its own namespace.
set -euo pipefail
program=${0##*/}
root=${SKIRMISH_WINE10_ROOT:-}
if [[ -z $root || ! -x $root/usr/lib/wine/wine ]]; then
    echo "$program (Wine 10): SKIRMISH_WINE10_ROOT (${root:-unset}) names no Wine 10 root; make one with bash scripts/wine10-root.sh" >&2
    exit 1
fi
case $program in
wine | wineserver | wineboot | winepath) ;;
*)
    echo "enter.sh: call it through one of its links (wine, wineserver, wineboot, winepath)" >&2
    exit 2
    ;;
esac
# "PID user:[INODE] RUN": the holder's namespace, opened here and checked to be
# the one named, so that a holder gone (and its number taken) is refused.
read -r holder_pid holder_ns _ <<<"${SKIRMISH_WINE10_USERNS:-}"
if [[ ! ${holder_pid:-} =~ ^[0-9]+$ ]] || ! { exec {userns}<"/proc/$holder_pid/ns/user"; } 2>/dev/null ||
    [[ $(readlink "/proc/self/fd/$userns") != "${holder_ns:-}" ]]; then
    echo "$program (Wine 10): SKIRMISH_WINE10_USERNS (${SKIRMISH_WINE10_USERNS:-unset}) names no live user namespace of this run; Wine 10 runs only inside scripts/test.sh or scripts/bench.sh (start_wine10_userns)" >&2
    exit 1
fi
clone=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
binds=(--bind "$root" / --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys --bind /tmp /tmp)
for place in "$clone" "${HOME:-}" "${TMPDIR:-}" "$PWD"; do
    [[ -n $place && $place != / && -d $place ]] && binds+=(--bind "$place" "$place")
done
# Debian 13's Wine 10 (10.0~repack-6) cannot have TMPDIR set: its wineserver
# then aborts ("free(): invalid pointer") whatever the folder, even /tmp
# (measured). Without it, its server folders go to /tmp, as Wine 8's do
# without one; Windows programs take their temporary folder from the prefix.
exec bwrap --userns "$userns" "${binds[@]}" --chdir "$PWD" --setenv PATH /usr/bin:/bin --unsetenv TMPDIR \
    -- "/usr/bin/$program" "$@"
