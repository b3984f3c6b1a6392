#!/usr/bin/env bash
# Regenerate the artwork with tools/make_assets.py into a scratch folder and
# compare it byte for byte with the committed copies in ui/res/.  Exit 0 when
# all match.
# Usage: check_assets.sh [SOURCE_DIR]   (default: this checkout)
set -u
source_dir="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
res="$source_dir/ui/res"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

if ! python3 "$source_dir/tools/make_assets.py" "$tmp"; then
    echo "make_assets.py failed" >&2
    exit 2
fi

status=0
for f in title.bmp skirmish.ico; do
    if [ ! -f "$res/$f" ]; then
        echo "missing: ui/res/$f" >&2
        status=1
    elif ! cmp -s "$tmp/$f" "$res/$f"; then
        echo "differs: ui/res/$f (run tools/make_assets.py to regenerate)" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "assets match"
exit "$status"
