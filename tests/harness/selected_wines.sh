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
unlabelled=$(cd "$source_dir" && env -u SKIRMISH_TEST_RUN_FILE \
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
(cd "$scratch/tree" && env -u SKIRMISH_TEST_RUN_FILE SKIRMISH_TEST_LISTING="$scratch/unlisted" \
    ctest -N >/dev/null)
[[ $(cat "$scratch/unlisted") == "e2e_window_tests wine8" ]] ||
    fail "a program newer than its list was listed from it: [$(cat "$scratch/unlisted")]"
# And the same file, pointed at the real program, lists from the real list.
cp "$discovery" "$scratch/tree/discovery.cmake"
: >"$scratch/unlisted"
listed=$(cd "$scratch/tree" && env -u SKIRMISH_TEST_RUN_FILE SKIRMISH_TEST_LISTING="$scratch/unlisted" \
    ctest -N | grep -c '\.wine8$' || true)
[[ ! -s $scratch/unlisted && $listed -gt 0 ]] ||
    fail "the program's own list was not read: $listed tests, unlisted [$(cat "$scratch/unlisted")]"

# A run of one Wine alone writes no list for the other: the other's listing
# reads this Wine's list of the same build, with its own ending and Wine.
wine=${SKIRMISH_TEST_WINE:?run this through scripts/with-test-wine.sh}
other=wine10
[[ $wine == wine10 ]] && other=wine8
# A parameter gtest prints as "N-byte object <bytes>" names its bytes, pointers
# and padding among them, which differ from one listing to the next.
names_in() {
    sed -n 's/^add_test(\[=*\[\([^]]*\)\].*/\1/p' "$1" | sed 's/[0-9]*-byte object <[^>]*>/<object>/' | sort
}
own_list=$(sed -n 's/^ *include("\(.*\)_include\.cmake")$/\1_tests.cmake/p' \
    "$build_dir/tests/e2e/e2e_window_tests.${wine}_discovery.cmake" | head -n 1)
other_discovery=$build_dir/tests/e2e/e2e_window_tests.${other}_discovery.cmake
other_list=$(sed -n 's/^ *include("\(.*\)_include\.cmake")$/\1_tests.cmake/p' "$other_discovery" | head -n 1)
[[ -f $own_list && -n $other_list ]] || fail "no list [$own_list] of $wine or none named for $other"
discovery_text=$(<"$other_discovery")
echo "${discovery_text//"$other_list"/$scratch/never-written.cmake}" >"$scratch/tree/discovery.cmake"
: >"$scratch/unlisted"
(cd "$scratch/tree" && env -u SKIRMISH_TEST_RUN_FILE \
    SKIRMISH_TEST_LISTING="$scratch/unlisted" ctest -N --show-only=json-v1) >"$scratch/derived.json"
derived=$(python3 -c '
import json, os, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    command = test.get("command", [])
    started = os.path.basename(command[0]) + " " + command[1] if len(command) > 1 else "?"
    print(test["name"] + " " + started)
' "$scratch/derived.json" | sort)
expected=$(names_in "$own_list" | sed "s/\.$wine\$/.$other with-test-wine.sh $other/")
[[ ! -s $scratch/unlisted ]] || fail "$other's list was taken for unwritten: [$(cat "$scratch/unlisted")]"
[[ -n $expected && $derived == "$expected" ]] ||
    fail "$other's listing from $wine's list differs:"$'\n'"$(diff <(echo "$expected") <(echo "$derived") | head -n 5)"

# That holds while a program lists the same tests under each Wine: where both
# lists are of the program now built, they say so.
for own_discovery in "$build_dir"/tests/*/*."${wine}"_discovery.cmake; do
    own=$(sed -n 's/^ *include("\(.*\)_include\.cmake")$/\1_tests.cmake/p' "$own_discovery" | head -n 1)
    theirs=$(sed -n 's/^ *include("\(.*\)_include\.cmake")$/\1_tests.cmake/p' \
        "${own_discovery/.${wine}_discovery/.${other}_discovery}" | head -n 1)
    program=$(sed -n 's/^ *set(_skirmish_program "\(.*\)")$/\1/p' "$own_discovery")
    [[ -f $own && -f $theirs && -f $program && $own -nt $program && $theirs -nt $program ]] || continue
    [[ $(names_in "$own" | sed "s/\.$wine\$//") == "$(names_in "$theirs" | sed "s/\.$other\$//")" ]] ||
        fail "${program##*/} lists other tests under $other than under $wine"
done

((failures == 0)) && echo "each selection makes only the Wines it needs"
exit $((failures > 0))
