#!/usr/bin/env bash
# scripts/test.sh makes only the Wines its selection needs, as
# scripts/selected-wines.sh reads them from a listing that starts no Wine:
# none for the static checks, one for a label, and every Wine when a test
# program is newer than the list its tests were last read from.
#   selected_wines.sh <source dir> <build dir>
# Runs inside scripts/test.sh, after its discovery has listed every program.
set -euo pipefail
source_dir=$1 build_dir=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-selection.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# selection (ctest arguments) | the Wines it needs
while IFS='|' read -r selection expected; do
    read -ra args <<<"$selection"
    got=$(bash "$source_dir/scripts/selected-wines.sh" "${args[@]}")
    if [[ $got == "$expected" ]]; then
        echo "ok: [$selection] needs [$got]"
    else
        fail "[$selection] needs [$got], not [$expected]"
    fi
done <<'CASES'
-R ^cpp_sources_are_clang_formatted$ -R shellcheck|
-R ^harness_reports_an_xvfb_that_fails$|
-L static|
-R Install|wine10 wine8
-L unit|wine10 wine8
-L wine8 -R Install|wine8
-R ^harness_never_touches_a_foreign_prefix.wine10$|wine10
-E wine|
CASES

# What a label selects is what the Wine's label is on: every test that starts
# through a Wine carries that Wine's label.
unlabelled=$(cd "$source_dir" && env -u SKIRMISH_WINE8_PREFIX -u SKIRMISH_WINE10_PREFIX \
    SKIRMISH_TEST_LISTING="$scratch/unlisted" ctest --preset mingw-i686 -N --show-only=json-v1 |
    python3 -c '
import json, os, sys
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command", [])
    labels = [label for prop in test.get("properties", []) if prop["name"] == "LABELS"
              for label in prop["value"]]
    if len(command) > 1 and os.path.basename(command[0]) == "with-test-wine.sh" \
            and command[1] not in labels:
        print(test["name"])
')
[[ -z $unlabelled ]] || fail "tests without their Wine's label:"$'\n'"$unlabelled"

# The discovery's own file, pointed at a program built after its list.
discovery=$build_dir/tests/e2e/e2e_window_tests.wine8_discovery.cmake
program=$build_dir/tests/e2e/e2e_window_tests.exe
[[ -f $discovery && -f $program ]] || fail "no $discovery or $program"
mkdir -p "$scratch/tree"
touch "$scratch/newer.exe"
sed "s|$program|$scratch/newer.exe|g" "$discovery" >"$scratch/tree/discovery.cmake"
grep -qF "$scratch/newer.exe" "$scratch/tree/discovery.cmake" ||
    fail "the discovery file does not name $program"
echo 'include("discovery.cmake")' >"$scratch/tree/CTestTestfile.cmake"
: >"$scratch/unlisted"
(cd "$scratch/tree" && env -u SKIRMISH_WINE8_PREFIX SKIRMISH_TEST_LISTING="$scratch/unlisted" \
    ctest -N >/dev/null)
[[ $(cat "$scratch/unlisted") == "e2e_window_tests wine8" ]] ||
    fail "a program newer than its list was listed from it: [$(cat "$scratch/unlisted")]"
# And the same file, pointed at the real program, lists from the real list.
cp "$discovery" "$scratch/tree/discovery.cmake"
: >"$scratch/unlisted"
listed=$(cd "$scratch/tree" && env -u SKIRMISH_WINE8_PREFIX SKIRMISH_TEST_LISTING="$scratch/unlisted" \
    ctest -N | grep -c '\.wine8$' || true)
[[ ! -s $scratch/unlisted && $listed -gt 0 ]] ||
    fail "the program's own list was not read: $listed tests, unlisted [$(cat "$scratch/unlisted")]"

((failures == 0)) && echo "each selection makes only the Wines it needs"
exit $((failures > 0))
