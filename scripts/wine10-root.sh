#!/usr/bin/env bash
# Makes, once, the Debian 13 root that holds the second Wine of the test run
# (Wine 10, the base of the runners players use), and prints its folder.
#   bash scripts/wine10-root.sh           make it if it is missing, print the folder
#   bash scripts/wine10-root.sh --path    print the folder it is (or would be) in
#
# The root is kept outside the clone, in
#   ${XDG_CACHE_HOME:-~/.cache}/skirmish/wine10-<key>
# where the key is a digest of what goes into it, so a changed package list
# makes a new root beside the old one. SKIRMISH_WINE10_ROOT names a root that
# is already made (the nested run of the harness passes its own this way) and
# is used as it is. It is made under a temporary name and renamed when
# complete: an interrupted make never leaves a half root to be used.
# Programs run in it through scripts/wine10/enter.sh (bubblewrap); the X
# servers stay the host's.
set -euo pipefail

suite=trixie
architectures=amd64,i386
# What the tests need of the Wine side: both Wines (a 64-bit prefix redirects
# the 32-bit registry view as Windows does), Wine's fonts, and, for both
# architectures, the X extension libraries that Wine's X11 driver loads at run
# time (XRandR and Xinerama for the two monitors among them: Wine 10 places
# each monitor by the display mode of its RandR output). Wine recommends them, so a
# player's Wine has them; mmdebstrap installs no recommendations. Without
# libXi, Wine 10 hangs a program whose window covers the screen; without
# libXrandr the screen read 0x0 after a small virtual desktop (docs/wine.md).
x_libraries=(libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1
    libxxf86vm1)
packages=(wine wine32:i386 wine64 fonts-wine "${x_libraries[@]}" "${x_libraries[@]/%/:i386}")
# Measured: what mmdebstrap fetches for this list (index files and packages).
download_estimate="about 400 MB"

key=$(printf '%s\n' "layout 1" "$suite" "$architectures" "${packages[@]}" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-${HOME:?HOME is not set}/.cache}/skirmish
root=$cache/wine10-$key

if [[ -n ${SKIRMISH_WINE10_ROOT:-} ]]; then
    root=$SKIRMISH_WINE10_ROOT
    if [[ ${1:-} != --path && ! -x $root/usr/lib/wine/wine ]]; then
        echo "wine10-root: SKIRMISH_WINE10_ROOT=$root holds no Wine (no usr/lib/wine/wine)" >&2
        exit 1
    fi
    echo "$root"
    exit 0
fi
if [[ ${1:-} == --path || -d $root ]]; then
    echo "$root"
    exit 0
fi

fail() {
    cat >&2 <<MESSAGE
wine10-root: $1 failed${2:+ ($2)}.
Nothing was kept. Once the cause is mended, make it again with:

    bash scripts/wine10-root.sh

MESSAGE
    exit 1
}

for tool in mmdebstrap bwrap; do
    command -v "$tool" >/dev/null || fail "looking for $tool" "install it: bash scripts/install-deps.sh"
done
# The packages come from the Debian archive the host itself uses.
mirror=${SKIRMISH_WINE10_MIRROR:-$(apt-cache policy 2>/dev/null |
    awk '$3 ~ /^bookworm\/main$/ && $4 == "amd64" { print $2; exit }')}
[[ -n $mirror ]] || fail "finding the host's Debian archive" \
    "no bookworm/main source in apt-cache policy; name one with SKIRMISH_WINE10_MIRROR"

mkdir -p "$cache"
partial=$(mktemp -d "$cache/.wine10-$key.partial.XXXXXX")
cleanup() { [[ -z $partial ]] || rm -rf "$partial"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

{
    echo "wine10-root: making the Wine 10 root once, in $root"
    echo "wine10-root: it downloads $download_estimate of Debian 13 packages and takes a minute or a few, most of it the download;"
    echo "wine10-root: later runs use it as it is (delete the folder to make it again)"
} >&2
started=$(date +%s)
# mmdebstrap says each stage on its own; a tick every 30 s shows it still works.
(
    while sleep 30; do
        echo "wine10-root: still working ($(($(date +%s) - started)) s)" >&2
    done
) &
ticker=$!
status=0
# unshare mode works without root (user namespaces); the tar stream is
# unpacked as the user who runs this, so the user owns (and can delete) it.
mmdebstrap --mode=unshare --variant=minbase --architectures="$architectures" \
    --include="$(IFS=,; echo "${packages[*]}")" "$suite" - "deb $mirror $suite main" \
    2> >(sed -u 's/^/wine10-root: mmdebstrap: /' >&2) |
    tar -C "$partial" -x --exclude='./dev/*' || status=$?
kill "$ticker" 2>/dev/null || true
wait "$ticker" 2>/dev/null || true
((status == 0)) || fail "downloading and installing the Debian 13 packages" "status $status"
[[ -x $partial/usr/lib/wine/wine ]] || fail "checking the new root" "it holds no usr/lib/wine/wine"
# Another run may have made it meanwhile: then that one is used.
if mv -T "$partial" "$root" 2>/dev/null; then
    partial=""
elif [[ ! -x $root/usr/lib/wine/wine ]]; then
    fail "renaming the new root into place"
fi
echo "wine10-root: ready in $(($(date +%s) - started)) s: $root" >&2
echo "$root"
