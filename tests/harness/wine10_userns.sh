#!/usr/bin/env bash
# Every Wine 10 process of the run lives in one user namespace, and not in the
# caller's, as root as for a plain user: the prefix's server and desktop,
# started by the run's own calls, and a program this test starts by a call of
# its own. A Wine server debugs only the programs of its own namespace, so a
# call outside it would lose every program started as a debuggee; and a root
# run outside any namespace would not test a plain user's way.
#   wine10_userns.sh <wine-in-test-prefix.sh>   (through with-test-wine.sh wine10)
set -uo pipefail
guard=$1
prefix=${WINEPREFIX:?no test prefix}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-userns-test.XXXXXX")
feed="" program=""
cleanup() {
    [[ -z $feed ]] || exec {feed}>&-
    [[ -z $program ]] || { kill "$program" 2>/dev/null; wait "$program" 2>/dev/null; }
    rm -rf "$scratch"
}
trap cleanup EXIT

# A command prompt that lives until its input closes, marked so it is found.
mark="SKIRMISH_USERNS_TEST=$$.$RANDOM"
mkfifo "$scratch/input"
env "$mark" "$guard" cmd <"$scratch/input" >/dev/null 2>&1 &
program=$!
exec {feed}>"$scratch/input"

# pid:kind of the running processes in the prefix that live inside a Wine 10
# call (bubblewrap gives each its own mount namespace; ctest and the test
# scripts here share this one), "own" for this test's.
mounts=$(readlink /proc/self/ns/mnt)
found=()
for _ in {1..100}; do
    found=()
    own=0
    mapfile -t environs < <(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null)
    for environ in "${environs[@]}"; do
        pid=${environ#/proc/} pid=${pid%/environ}
        grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null && continue
        [[ $(readlink "/proc/$pid/ns/mnt" 2>/dev/null) != "$mounts" ]] || continue
        line=$({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null) || continue
        if grep -qzxF "$mark" "/proc/$pid/environ" 2>/dev/null; then
            found+=("$pid:own")
            own=1
        elif [[ $line == *wineserver* ]]; then
            found+=("$pid:server")
        else
            found+=("$pid:other")
        fi
    done
    ((own)) && break
    sleep 0.1
done

mine=$(readlink /proc/self/ns/user)
initial=$(readlink /proc/1/ns/user 2>/dev/null) || initial=""
[[ " ${found[*]} " == *":own "* ]] || fail "the command prompt this test started never ran in $prefix"
[[ " ${found[*]} " == *":server "* ]] || fail "no Wine server runs in $prefix"
first=""
for entry in "${found[@]}"; do
    pid=${entry%%:*} kind=${entry#*:}
    ns=$(readlink "/proc/$pid/ns/user" 2>/dev/null) || continue
    echo "$kind $pid: $ns ($({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | cut -c1-60))"
    [[ -n $first ]] || first=$ns
    [[ $ns == "$first" ]] || fail "$kind $pid lives in $ns, another namespace than $first"
    [[ $ns != "$mine" ]] || fail "$kind $pid lives in this test's own namespace $mine, outside the run's"
    [[ -z $initial || $ns != "$initial" ]] || fail "$kind $pid lives in the host's initial namespace"
done

# Its input closed, the prompt ends by itself.
exec {feed}>&-
feed=""
status=0
wait "$program" || status=$?
program=""
((status == 0)) || fail "the command prompt ended with status $status"

((failures == 0)) && echo "every Wine 10 process of $prefix shares one user namespace, not this test's"
exit $((failures > 0))
