#!/usr/bin/env bash
# The process that holds the Wine 10 user namespace (start_wine10_userns)
# ends with the run that started it, whichever way the run ends: its own end,
# a failing command, Ctrl+C, SIGTERM or SIGKILL. Until then a second call of
# the same run keeps it, and another run gets its own. It needs no Wine.
#   userns_holder.sh <scripts/wine-env.sh>
set -uo pipefail
wine_env=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-holder-test.XXXXXX")
holders=()
cleanup() {
    local pid
    for pid in "${holders[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT

running() { [[ -e /proc/$1 ]] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

# A run's shell, in its own process group with SIGINT not ignored, as a run
# in a terminal has it: starts the holder, writes SKIRMISH_WINE10_USERNS to
# $scratch/NAME, then does what it is told, ending as a test run does
# (stop_test_env on exit).
run_script='
set -e
source "$0"
trap stop_test_env EXIT
start_wine10_userns
echo "$SKIRMISH_WINE10_USERNS" >"$1.tmp"
mv "$1.tmp" "$1"
eval "$2"'

# name | what the run does once the holder runs | how the test ends it
for row in 'stopped|stop_test_env; touch "$1.stopped"; sleep 60|none, while it runs on' \
    "fails|false|none" "ctrl-c|sleep 60|INT to its group" "terminated|sleep 60|TERM to the shell" \
    "killed|sleep 60|KILL to the shell"; do
    IFS='|' read -r name action ending <<<"$row"
    setsid env --default-signal=INT SKIRMISH_TEST_RUN="holder-test.$$.$name" \
        bash -c "$run_script" "$wine_env" "$scratch/$name" "$action" </dev/null >"$scratch/$name.out" 2>&1 &
    shell=$!
    for _ in {1..100}; do [[ -s $scratch/$name ]] && break; sleep 0.1; done
    if [[ ! -s $scratch/$name ]]; then
        fail "$name: the run started no holder: $(cat "$scratch/$name.out")"
        kill -KILL "$shell" 2>/dev/null
        continue
    fi
    read -r holder ns run <"$scratch/$name"
    holders+=("$holder")
    [[ $run == "holder-test.$$.$name" ]] || fail "$name: the holder is named for run $run"
    if [[ $name == ctrl-c ]]; then
        # What lets the test run's final sweep find it.
        grep -qzxF "SKIRMISH_TEST_RUN=$run" "/proc/$holder/environ" 2>/dev/null ||
            fail "the holder does not carry the run's mark"
    fi
    case $ending in
    "none, while it runs on")
        # stop_test_env alone ends it, the shell still there.
        for _ in {1..100}; do [[ -e $scratch/$name.stopped ]] && break; sleep 0.1; done
        if [[ ! -e $scratch/$name.stopped ]]; then
            fail "$name: the run did not go on after stop_test_env: $(cat "$scratch/$name.out")"
        elif running "$holder"; then
            fail "$name: stop_test_env left the holder $holder running"
        fi
        kill -KILL "$shell"
        ;;
    "INT to its group") kill -INT -- "-$shell" ;;
    "TERM to the shell") kill -TERM "$shell" ;;
    "KILL to the shell") kill -KILL "$shell" ;;
    esac
    wait "$shell" 2>/dev/null
    for _ in {1..50}; do running "$holder" || break; sleep 0.1; done
    if running "$holder"; then
        fail "$name: the holder $holder ($ns) outlived its run"
    else
        echo "$name: the holder ended with the run"
    fi
    # What a killed shell left (its sleep), after the holder was looked at.
    kill -KILL -- "-$shell" 2>/dev/null
done

# Within one run a second start keeps the holder; another run makes its own.
out=$(SKIRMISH_TEST_RUN="holder-test.$$.same" bash -c '
    source "$0"
    start_wine10_userns && first=$SKIRMISH_WINE10_USERNS
    start_wine10_userns && echo "$first|$SKIRMISH_WINE10_USERNS"
    SKIRMISH_TEST_RUN=another start_wine10_userns && echo "$SKIRMISH_WINE10_USERNS"
    stop_test_env' "$wine_env" 2>&1)
first=$(sed -n '1s/|.*//p' <<<"$out") second=$(sed -n '1s/.*|//p' <<<"$out")
other=$(sed -n 2p <<<"$out")
holders+=("${first%% *}" "${other%% *}")
[[ -n $first && $first == "$second" ]] || fail "a second start in the same run changed the holder: $out"
[[ -n $other && ${other%% *} != "${first%% *}" ]] || fail "another run joined this run's holder: $out"

((failures == 0)) && echo "the Wine 10 namespace's holder ends with its run every way"
exit $((failures > 0))
