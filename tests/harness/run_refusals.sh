#!/usr/bin/env bash
# scripts/run.sh in a player's shell: a prefix that looks like Proton's is
# refused with the command to use instead, before anything is installed, built
# or started; any other prefix goes on to the build. Every tool run.sh could
# start is a stand-in that records its call and fails, so nothing really runs.
#   run_refusals.sh <scripts/run.sh>
set -uo pipefail
run_sh=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-run-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for tool in bash cmake ninja wine wine64 wineserver wineboot Xvfb sudo apt-get protontricks-launch; do
    printf '#!/bin/sh\necho "%s $* WINEDEBUG=${WINEDEBUG-unset}" >>"$FAKE_CALLS"\nexit "${FAKE_STATUS:-1}"\n' \
        "$tool" >"$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done
steam="$scratch/steam/steamapps/compatdata"
mkdir -p "$steam/4711/pfx" "$scratch/games/a/pfx" "$scratch/games/b/pfx" "$scratch/games/c/pfx" \
    "$scratch/plain" "$scratch/home/.wine"
touch "$scratch/games/a/version" "$scratch/games/b/config_info"

# WINEPREFIX | WINE | expected: "refuse:<text>" or "build"
cases=(
    "$steam/4711/pfx||refuse:protontricks-launch --appid 4711 build/mingw-i686/Skirmish.exe"
    "$steam/4711/pfx/||refuse:protontricks-launch --appid 4711"
    "$scratch/games/a/pfx||refuse:protontricks-launch --appid <id>"
    "$scratch/games/b/pfx||refuse:looks like a Proton prefix"
    "$scratch/plain||build"
    "$scratch/games/c/pfx||build"
    "$steam/4711/pfx|$scratch/proton/files/bin/wine|build"
    "||build"
)
for row in "${cases[@]}"; do
    IFS='|' read -r prefix wine expected <<<"$row"
    calls="$scratch/calls"
    : >"$calls"
    env=(env -u WINEPREFIX -u WINE -u DISPLAY HOME="$scratch/home" PATH="$scratch/bin:$PATH" FAKE_CALLS="$calls")
    [[ -n $prefix ]] && env+=(WINEPREFIX="$prefix")
    [[ -n $wine ]] && env+=(WINE="$wine")
    status=0
    output=$("${env[@]}" "$BASH" "$run_sh" 2>&1 </dev/null) || status=$?
    label="WINEPREFIX=${prefix:-unset}${wine:+ WINE=$wine}"
    case $expected in
    refuse:*)
        if ((status == 0)); then
            fail "$label: run.sh did not refuse"
        elif ! grep -qF "${expected#refuse:}" <<<"$output"; then
            fail "$label: the refusal does not say \"${expected#refuse:}\": $output"
        elif [[ -s $calls ]]; then
            fail "$label: run.sh started $(head -1 "$calls") before refusing"
        else
            echo "refused: $label"
        fi
        ;;
    build)
        first=$(head -1 "$calls")
        want_prefix=${prefix:-$scratch/home/.wine}
        if [[ $first != "bash scripts/install-deps.sh "* ]]; then
            fail "$label: run.sh should go on to install and build, but called: ${first:-nothing}: $output"
        elif ! grep -qF "Wine prefix $want_prefix" <<<"$output"; then
            fail "$label: run.sh does not say which prefix it uses: $output"
        else
            echo "goes on: $label"
        fi
        ;;
    esac
done
# On a display, the program starts under the chosen wine, with Wine's own
# diagnostics quiet unless the user asked for them.
for wanted in unset "+seh"; do
    calls="$scratch/calls"
    : >"$calls"
    env=(env -u WINEPREFIX -u WINE -u WINEDEBUG HOME="$scratch/home" PATH="$scratch/bin:$PATH"
        FAKE_CALLS="$calls" FAKE_STATUS=0 DISPLAY=:99 WINEPREFIX="$scratch/plain")
    [[ $wanted != unset ]] && env+=(WINEDEBUG="$wanted")
    "${env[@]}" "$BASH" "$run_sh" >/dev/null 2>&1 </dev/null
    expected=$([[ $wanted == unset ]] && echo "-all" || echo "$wanted")
    started=$(grep '^wine ' "$calls")
    if [[ $started != "wine build/mingw-i686/Skirmish.exe WINEDEBUG=$expected" ]]; then
        fail "WINEDEBUG $wanted: expected the program under wine with WINEDEBUG=$expected, got: ${started:-no wine call}"
    else
        echo "WINEDEBUG $wanted: the program ran with WINEDEBUG=$expected"
    fi
done
exit $((failures > 0))
