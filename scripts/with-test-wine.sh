#!/usr/bin/env bash
# Runs a command with one of the test run's Wines: its throwaway prefix, its
# private display and, for Wine 10, its programs first on PATH.
#   with-test-wine.sh wine8|wine10 COMMAND [ARGS...]
# scripts/test.sh makes a prefix and a display for each Wine and names them in
# its run file (SKIRMISH_TEST_RUN_FILE: "wine8_prefix=...", "wine8_display=...");
# every Wine test's command starts with this (tests/WineTests.cmake). Where the
# file names none for this Wine (a bare ctest, or a run that made the other
# Wine only), the run's prefix is taken away too, so that
# scripts/wine-in-test-prefix.sh refuses: one Wine never runs in the other's
# prefix.
set -euo pipefail
# The value of KEY in the run file, or nothing.
run_value() {
    local key value
    [[ -n ${SKIRMISH_TEST_RUN_FILE:-} && -f $SKIRMISH_TEST_RUN_FILE ]] || return 0
    while IFS='=' read -r key value; do
        [[ $key == "$1" ]] && { printf '%s' "$value"; return 0; }
    done <"$SKIRMISH_TEST_RUN_FILE"
    return 0
}
wine=${1:-}
shift || true
case $wine in
wine8) ;;
wine10)
    PATH="$(cd "$(dirname "$0")" && pwd)/wine10:$PATH"
    ;;
*)
    echo "usage: $0 wine8|wine10 COMMAND [ARGS...]" >&2
    exit 2
    ;;
esac
prefix=$(run_value "${wine}_prefix") display=$(run_value "${wine}_display")
if [[ $(run_value no_wine) == 1 ]]; then
    echo "with-test-wine: this run made no Wine, as none of the tests it selected needs one" >&2
    exit 1
elif [[ -n $prefix && -n $display ]]; then
    export WINEPREFIX=$prefix SKIRMISH_TEST_PREFIX=$prefix DISPLAY=$display SKIRMISH_TEST_DISPLAY=$display
else
    unset SKIRMISH_TEST_PREFIX SKIRMISH_TEST_DISPLAY
fi
export SKIRMISH_TEST_WINE=$wine
exec "$@"
