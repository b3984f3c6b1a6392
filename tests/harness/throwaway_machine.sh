#!/usr/bin/env bash
# The check ctest runs before it reads any test of a native Windows build:
# without SKIRMISH_THROWAWAY_MACHINE=1 it stops with its own message first,
# naming the variable; with it, it lets the run go on.
#   throwaway_machine.sh <cmake> <tests/require_throwaway_machine.cmake>
set -uo pipefail
cmake=$1 check=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# value of SKIRMISH_THROWAWAY_MACHINE ("unset" for none) | expected
for row in "unset|refuse" "|refuse" "0|refuse" "yes|refuse" "1|run"; do
    IFS='|' read -r value expected <<<"$row"
    env=(env -u SKIRMISH_THROWAWAY_MACHINE)
    [[ $value != unset ]] && env+=(SKIRMISH_THROWAWAY_MACHINE="$value")
    status=0
    output=$("${env[@]}" "$cmake" -P "$check" 2>&1) || status=$?
    label="SKIRMISH_THROWAWAY_MACHINE=${value:-(empty)}"
    [[ $value == unset ]] && label="SKIRMISH_THROWAWAY_MACHINE unset"
    if [[ $expected == run ]]; then
        if ((status != 0)) || [[ -n $output ]]; then
            fail "$label: the check stopped the run: $output"
        else
            echo "$label: the tests run"
        fi
    elif ((status == 0)); then
        fail "$label: the check let the tests run"
    elif [[ $(head -1 <<<"$output") != "ctest: refusing to run the tests on this Windows machine." ]]; then
        fail "$label: the refusal is not the first thing printed: $output"
    elif ! grep -qF 'set SKIRMISH_THROWAWAY_MACHINE=1' <<<"$output"; then
        fail "$label: the refusal does not name the opt-in: $output"
    else
        echo "$label: refused"
    fi
done
exit $((failures > 0))
