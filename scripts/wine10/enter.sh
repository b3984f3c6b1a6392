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
clone=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
binds=(--bind "$root" / --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys --bind /tmp /tmp)
for place in "$clone" "${HOME:-}" "${TMPDIR:-}" "$PWD"; do
    [[ -n $place && $place != / && -d $place ]] && binds+=(--bind "$place" "$place")
done
# Debian 13's Wine 10 (10.0~repack-6) cannot have TMPDIR set: its wineserver
# then aborts ("free(): invalid pointer") whatever the folder, even /tmp
# (measured). Without it, its server folders go to /tmp, as Wine 8's do
# without one; Windows programs take their temporary folder from the prefix.
exec bwrap "${binds[@]}" --chdir "$PWD" --setenv PATH /usr/bin:/bin --unsetenv TMPDIR \
    -- "/usr/bin/$program" "$@"
