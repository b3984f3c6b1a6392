#!/usr/bin/env bash
# The test command on a newcomer's machine: from a copy of the tree at a path
# with a space, with a TMPDIR with a space, no locale at all and a home of its
# own, scripts/test.sh runs a few tests that break under each of these (a
# foreign prefix refused, a failing Xvfb reported, a non-ASCII file name under
# Wine), and afterwards nothing of the run is left in that TMPDIR or home.
# It runs under the Wine this test runs under (SKIRMISH_TEST_WINE), with the
# Wine 10 root of the outer run named in SKIRMISH_WINE10_ROOT rather than a
# second one in that home.
#   awkward_clone.sh <source dir>
set -euo pipefail
source_dir=$1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-awkward.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
clone="$scratch/my projects/skirmish"
tmp="$scratch/tmp dir"
home="$scratch/home dir"
mkdir -p "$clone" "$tmp" "$home"
bash "$source_dir/scripts/copy-sources.sh" "$source_dir" "$clone"

wine=${SKIRMISH_TEST_WINE:?run this through scripts/with-test-wine.sh}
tests="^(harness_never_touches_a_foreign_prefix\\.$wine|harness_reports_an_xvfb_that_fails|Names/Title\\..*/NonAscii\\.$wine)\$"
echo "running scripts/test.sh in $clone"
status=0
# As a bare login shell has it: no LANG or LC_*, none of this run's variables.
output=$(cd "$clone" && env -i PATH="$PATH" HOME="$home" TMPDIR="$tmp" USER="$(id -un)" \
    SKIRMISH_TEST_BUILD_TARGETS=e2e_window_tests SKIRMISH_TEST_WINES="$wine" \
    ${SKIRMISH_WINE10_ROOT:+SKIRMISH_WINE10_ROOT="$SKIRMISH_WINE10_ROOT"} \
    bash scripts/test.sh -R "$tests" 2>&1 </dev/null) || status=$?
sed 's/^/    | /' <<<"$output"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
((status == 0)) || fail "scripts/test.sh failed with status $status"
# Each of the three ran and passed (a filter that matched less would pass too).
for name in "harness_never_touches_a_foreign_prefix.$wine" harness_reports_an_xvfb_that_fails \
    "Names/Title.IsTheFileNameUpToItsFirstFullStopLowerCasedAfterTheFirstLetter/NonAscii.$wine"; do
    grep -qE "Test +#[0-9]+: ${name//./\\.} \.+ +Passed" <<<"$output" || fail "$name did not run and pass"
done
for place in "$tmp" "$home"; do
    left=$(cd "$place" && find . -mindepth 1 | sort)
    [[ -z $left ]] || fail "the run left this in ${place##*/}:"$'\n'"$left"
done
((failures == 0)) && echo "green from $clone, and nothing left behind"
exit $((failures > 0))
