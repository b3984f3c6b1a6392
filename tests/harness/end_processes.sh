#!/usr/bin/env bash
# end_processes_with, which ends what a Wine server left behind, against
# stand-ins that no server knows: detached processes with the entry in their
# environment end and are named, a child of one too; a process whose value
# only begins like the entry's, one without it, and the shell that asks
# (whose own environment holds it) stay.
#   end_processes.sh <scripts/wine-env.sh>
set -uo pipefail
wine_env=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-end-test.XXXXXX")
standins=()
cleanup() {
    local pid
    for pid in "${standins[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT

entry="SKIRMISH_END_TEST=$$.$RANDOM"
# start NAME ENV...: a detached sleep with that environment; its pid in $scratch/NAME
start() {
    local name=$1
    shift
    setsid env "$@" bash -c 'echo $$ >"$0"; exec sleep 300' "$scratch/$name" </dev/null >/dev/null 2>&1 &
}
start marked "$entry"
start longer "${entry}0"
start unmarked "SKIRMISH_END_TEST_OTHER=1"
# A child of a marked process, started by it.
setsid env "$entry" bash -c 'sleep 300 & echo $! >"$0"; exec sleep 300' "$scratch/child" </dev/null >/dev/null 2>&1 &
for name in marked longer unmarked child; do
    for _ in {1..50}; do [[ -s $scratch/$name ]] && break; sleep 0.1; done
    standins+=("$(cat "$scratch/$name")")
done
pid_of() { cat "$scratch/$1"; }
running() { [[ -e /proc/$1 ]] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

out=$(env "$entry" bash -c 'source "$0"; end_processes_with "$1"; echo "asker $BASHPID ended"' "$wine_env" "$entry")
status=$?
echo "$out"
((status == 0)) || fail "end_processes_with ended with status $status"
grep -q '^asker [0-9]* ended$' <<<"$out" || fail "the asking shell did not survive its own call"
for name in marked child; do
    running "$(pid_of $name)" && fail "the $name stand-in still runs"
    grep -q "^$(pid_of $name) sleep 300$" <<<"$out" || fail "the $name stand-in was not named"
done
for name in longer unmarked; do
    running "$(pid_of $name)" || fail "the $name stand-in was ended"
    grep -q "^$(pid_of $name) " <<<"$out" && fail "the $name stand-in was named"
done
# Nothing is left to end: the call comes back empty.
again=$(bash -c 'source "$0"; end_processes_with "$1"' "$wine_env" "$entry")
[[ -z $again ]] || fail "a second call ended: $again"

((failures == 0)) && echo "end_processes_with: ends exactly the marked processes"
exit $((failures > 0))
