#!/usr/bin/env bash
# Wine for the tests, and only in the throwaway prefix and on the private
# display that scripts/wine-env.sh made for this run. Anywhere else (a
# player's ~/.wine, a prefix named by hand, the user's own screen) it refuses
# before any Wine process starts: the tests delete registry keys, change the
# display settings and stop the Wine server.
#   wine-in-test-prefix.sh PROGRAM [ARGS...]       wine PROGRAM ARGS (CTest's emulator)
#   wine-in-test-prefix.sh --wineserver [ARGS...]  wineserver ARGS
#   wine-in-test-prefix.sh --check                 the check alone: 0 when allowed
# CTest runs this check once more before it reads any test (tests/CMakeLists.txt).
set -euo pipefail

refuse() {
    cat >&2 <<MESSAGE
wine-in-test-prefix: refusing to start Wine: $1.
The tests delete registry keys, change display settings and stop the Wine
server, so they run only in a throwaway prefix on a private display. Run them
with the test script, which makes both (extra arguments go to ctest):

    bash scripts/test.sh
    bash scripts/test.sh -R Install -j 4

MESSAGE
    exit 1
}

prefix=${WINEPREFIX:-}
harness_prefix=${SKIRMISH_TEST_PREFIX:-}
harness_display=${SKIRMISH_TEST_DISPLAY:-}
[[ -n $prefix ]] ||
    refuse "WINEPREFIX is not set, so Wine would use your own prefix ~/.wine"
[[ -n $harness_prefix && -n $harness_display ]] ||
    refuse "no test run made a prefix for this shell (WINEPREFIX is $prefix)"
[[ $prefix == "$harness_prefix" ]] ||
    refuse "WINEPREFIX ($prefix) is not the prefix of this test run ($harness_prefix)"
[[ ${DISPLAY:-} == "$harness_display" ]] ||
    refuse "DISPLAY (${DISPLAY:-unset}) is not the private display of this test run ($harness_display)"
# The marker is written by start_test_wine into the folder it made; it names
# the folder and the display, so neither a copy nor a guess passes.
marker="$prefix/.skirmish-test-prefix"
[[ -f $marker && ! -L $marker ]] ||
    refuse "$prefix was not made by the test script (it has no test-prefix marker)"
grep -qxF "prefix=$prefix" "$marker" && grep -qxF "display=$harness_display" "$marker" ||
    refuse "the test-prefix marker in $prefix names another prefix or display"

case ${1:-} in
--check) exit 0 ;;
--wineserver) shift; exec wineserver "$@" ;;
"") echo "usage: $0 PROGRAM [ARGS...] | --wineserver [ARGS...] | --check" >&2; exit 2 ;;
*) exec wine "$@" ;;
esac
