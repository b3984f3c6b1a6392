#!/usr/bin/env bash
# One Wine alone, in a copy of the tree, under the Wine this test runs under
# (SKIRMISH_TEST_WINE): a run with SKIRMISH_TEST_WINES naming it runs its
# tests and none of the other Wine's, though that Wine's test lists were never
# written; a run of its label afterwards makes it alone; and a selection of
# the other Wine's tests is known to need that Wine alone, without a listing.
# Cheap selections only: the end-to-end window tests are the one program built.
#   one_wine_alone.sh <source dir>
set -euo pipefail
source_dir=$1
wine=${SKIRMISH_TEST_WINE:?run this through scripts/with-test-wine.sh}
other=wine10
[[ $wine == wine10 ]] && other=wine8

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-one-wine.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
clone="$scratch/clone"
mkdir -p "$clone" "$scratch/tmp" "$scratch/home"
bash "$source_dir/scripts/copy-sources.sh" "$source_dir" "$clone"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A test of each kind under each Wine: one a ctest command, one discovered.
tests='^(harness_never_touches_a_foreign_prefix|Names/Title\..*/NonAscii)\.wine(8|10)$'
in_clone() {
    (cd "$clone" && env -i PATH="$PATH" HOME="$scratch/home" TMPDIR="$scratch/tmp" USER="$(id -un)" \
        SKIRMISH_TEST_BUILD_TARGETS=e2e_window_tests \
        ${SKIRMISH_WINE10_ROOT:+SKIRMISH_WINE10_ROOT="$SKIRMISH_WINE10_ROOT"} "$@" 2>&1 </dev/null)
}
# Each of the two passed under this Wine, nothing ran under the other, and
# only this Wine was made.
ran_alone() {
    local output=$1 name
    for name in "harness_never_touches_a_foreign_prefix.$wine" \
        "Names/Title.IsTheFileNameUpToItsFirstFullStopLowerCasedAfterTheFirstLetter/NonAscii.$wine"; do
        grep -qE "Test +#[0-9]+: ${name//./\\.} \.+ +Passed" <<<"$output" || fail "$2: $name did not run and pass"
    done
    ! grep -E "Test +#[0-9]+: [^ ]*\.$other " <<<"$output" || fail "$2: a test of $other ran"
    ! grep -q "Wine ${other#wine} is" <<<"$output" || fail "$2: made $other"
}

echo "SKIRMISH_TEST_WINES=$wine bash scripts/test.sh -R '$tests', in $clone"
status=0
output=$(in_clone SKIRMISH_TEST_WINES="$wine" bash scripts/test.sh -R "$tests") || status=$?
sed 's/^/    | /' <<<"$output"
((status == 0)) || fail "SKIRMISH_TEST_WINES=$wine: scripts/test.sh failed with status $status"
ran_alone "$output" "SKIRMISH_TEST_WINES=$wine"

echo "bash scripts/test.sh -L $wine -R '$tests', in the same clone"
status=0
output=$(in_clone bash scripts/test.sh -L "$wine" -R "$tests") || status=$?
sed 's/^/    | /' <<<"$output"
((status == 0)) || fail "-L $wine: scripts/test.sh failed with status $status"
ran_alone "$output" "-L $wine"
! grep -q 'new since their tests were last listed' <<<"$output" || fail "-L $wine: a list was taken for out of date"

# What the other Wine's tests need, read from this Wine's lists alone.
# selection | the Wines it needs
while IFS='|' read -r selection expected; do
    read -ra args <<<"$selection"
    got=$(in_clone bash scripts/selected-wines.sh "${args[@]}")
    [[ $got == "$expected" ]] && echo "ok: [$selection] needs [$got]" ||
        fail "[$selection] needs [$got], not [$expected]"
done <<CASES
-R NonAscii|wine10 wine8
-L $other -R NonAscii|$other
-L $other|$other
-R shellcheck|
CASES

((failures == 0)) && echo "$wine alone, then its label, then the other's selection: each as it should"
exit $((failures > 0))
