#!/usr/bin/env bash
# The framework's tiers hold: nothing in framework/base/ includes a
# framework/gui/ header, and the window-free test program, which links only the
# base, imports neither USER32 nor GDI32.
# Usage: check_tiers.sh SOURCE_DIR OBJDUMP WINDOW_FREE_TEST_EXE
set -euo pipefail
source_dir=$1 objdump=$2 window_free_exe=$3
failed=0

if upward=$(grep -rnE '#[[:space:]]*include[[:space:]]*"framework/gui/' "$source_dir/framework/base"); then
    echo "check_tiers: framework/base/ includes the windowing tier:" >&2
    echo "$upward" >&2
    failed=1
fi

imports=$("$objdump" -p "$window_free_exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [[ -z $imports ]]; then
    echo "check_tiers: no imports read from $window_free_exe" >&2
    exit 1
fi
if windowing=$(grep -ixE 'user32\.dll|gdi32\.dll' <<<"$imports"); then
    echo "check_tiers: the window-free test program imports $(echo $windowing)" >&2
    failed=1
fi
[[ $failed -eq 0 ]] && echo "check_tiers: base stays window-free (imports: $(echo $imports))"
exit $failed
