#!/usr/bin/env bash
# A CMake user's habit, pointed at a player's prefix: every way of running the
# tests must refuse before any Wine process starts, name the test script, and
# leave the prefix byte for byte as it was.
#   foreign_prefix.sh <source dir> <build dir> <ctest> <wine-in-test-prefix.sh>
# Runs inside scripts/test.sh, so the harness's own prefix and display exist.
set -euo pipefail
source_dir=$1 build_dir=$2 ctest=$3 guard=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

: "${SKIRMISH_TEST_PREFIX:?run this inside scripts/test.sh}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-foreign.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The player's prefix: ~/.wine of a home of its own, holding the game vendor's
# key with a marker in it. Nothing else, so any Wine process would show by
# the files it creates (wineboot fills an empty prefix).
home="$scratch/home"
player="$home/.wine"
mkdir -p "$player"
cat >"$player/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Brannovar\\Zelvorant\\PlayerMarker] 1700000000
#time=1da0000000000000
"Saved"="the player's own data"
REG
snapshot() {
    (cd "$1" && find . -printf '%y %m %s %T@ %p\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
before=$(snapshot "$player")

# Wine's server for a prefix lives in a folder named after the prefix folder's
# device and inode: server-<dev>-<inode>, under /tmp/.wine-<uid> upstream and
# under a private $TMPDIR/wine-XXXXXX in Debian's build. It stays once a server
# has run. The listing with times shows a server started for the prefix, even
# in a folder left behind by an older prefix whose inode was reused.
server_dirs() {
    local dev ino name
    read -r dev ino < <(stat -c '%d %i' "$1")
    name=$(printf 'server-%x-%x' "$dev" "$ino")
    find /tmp/.wine-"$(id -u)"/"$name" /tmp/wine-*/"$name" "${TMPDIR:-/tmp}"/wine-*/"$name" \
        -maxdepth 1 -user "$(id -u)" \
        -printf '%p %T@\n' 2>/dev/null | sort -u || true # find fails where there is none
}
# The same rule finds the harness's own server, so the check below can fail.
[[ -n $(server_dirs "$SKIRMISH_TEST_PREFIX") ]] ||
    fail "no server folder found for the test prefix $SKIRMISH_TEST_PREFIX: the check is wrong"
servers_before=$(server_dirs "$player")

# The refused runs write their logs (Testing/) into a copy of the test
# configuration (the presets and every CTestTestfile, byte for byte), never
# into the running suite's build tree.
mirror="$scratch/source"
mkdir -p "$mirror"
cp "$source_dir/CMakePresets.json" "$mirror/"
for preset_dir in "$mirror/build/mingw-i686" "$mirror/build/mingw-i686-debug"; do
    mkdir -p "$preset_dir"
    (cd "$build_dir" && find . -name CTestTestfile.cmake -print0 | xargs -0 cp --parents -t "$preset_dir")
done
tree="$mirror/build/mingw-i686"

# One call per way in: folder, environment, then the command, word by word
# (paths may hold spaces). "player" points WINEPREFIX at the player's prefix
# with the harness's variables gone; "default" leaves WINEPREFIX unset (Wine
# would use ~/.wine, the same folder); "leaked" keeps the harness's variables
# but points WINEPREFIX at the player.
must_refuse() {
    local dir=$1 environment=$2 status=0 output label
    shift 2
    local env
    case $environment in
    player) env=(env -u SKIRMISH_TEST_PREFIX -u SKIRMISH_TEST_DISPLAY HOME="$home" WINEPREFIX="$player") ;;
    default) env=(env -u SKIRMISH_TEST_PREFIX -u SKIRMISH_TEST_DISPLAY -u WINEPREFIX HOME="$home") ;;
    leaked) env=(env HOME="$home" WINEPREFIX="$player") ;;
    # Harness variables set by hand to the player's prefix: it has no marker.
    faked) env=(env HOME="$home" WINEPREFIX="$player" SKIRMISH_TEST_PREFIX="$player") ;;
    # The test prefix itself, but another display than the private one.
    otherdisplay) env=(env DISPLAY=":$((${SKIRMISH_TEST_DISPLAY#:} + 1))") ;;
    esac
    output=$(cd "$dir" && "${env[@]}" "$@" 2>&1 </dev/null) || status=$?
    label="[$environment] $*"
    label=${label/"$guard"/wine-in-test-prefix.sh}
    if ((status == 0)); then
        fail "$label succeeded; it must refuse"
    elif ! grep -qF 'bash scripts/test.sh' <<<"$output"; then
        fail "$label failed without naming bash scripts/test.sh:"$'\n'"$output"
    elif grep -qE '^ *Test +#|Total Tests:' <<<"$output"; then
        fail "$label listed or ran tests before refusing:"$'\n'"$output"
    elif [[ $(grep -v '^Test project ' <<<"$output" | head -1) != "wine-in-test-prefix: refusing"* ]]; then
        # ctest's own "Test project <folder>" line comes before anything else.
        fail "$label printed something else before its refusal:"$'\n'"$output"
    else
        echo "refused: $label"
        # What the user sees, once.
        [[ -n ${shown:-} ]] || { shown=1; sed 's/^/    | /' <<<"$output"; }
    fi
}
must_refuse "$tree" player "$ctest" -N
must_refuse "$tree" player "$ctest"
must_refuse "$tree" player "$ctest" -R Install -j 2
must_refuse "$mirror" player "$ctest" --preset mingw-i686 -R Install
must_refuse "$mirror" player "$ctest" --preset mingw-i686-debug -N
must_refuse "$tree" default "$ctest" -R "Persistence|survive"
must_refuse "$tree" leaked "$ctest" -N
must_refuse "$scratch" player "$guard" cmd /c exit 0
must_refuse "$scratch" player "$guard" --wineserver -k
must_refuse "$scratch" leaked "$guard" cmd /c exit 0
must_refuse "$scratch" leaked "$guard" --wineserver -k
must_refuse "$scratch" faked "$guard" cmd /c exit 0
must_refuse "$scratch" otherdisplay "$guard" cmd /c exit 0

# scripts/test.sh asks ctest two things without a prefix: which Wines a
# selection needs (a listing, from the last discovery's lists) and, when it
# needs none, the run itself. Neither starts Wine, here or in a player's prefix.
bare=(env -u SKIRMISH_TEST_PREFIX -u SKIRMISH_TEST_DISPLAY -u SKIRMISH_TEST_RUN_FILE
    HOME="$home" WINEPREFIX="$player")
echo no_wine=1 >"$scratch/no-wine-run"
status=0
output=$(cd "$tree" && "${bare[@]}" SKIRMISH_TEST_RUN_FILE="$scratch/no-wine-run" "$ctest" --output-on-failure \
    -R never_touches 2>&1 </dev/null) ||
    status=$?
if ((status == 0)) || ! grep -qF 'with-test-wine: this run made no Wine' <<<"$output"; then
    fail "a run without Wine let a Wine test start (status $status):"$'\n'"$output"
fi
status=0
# The window tests: the nested run of harness_runs_from_a_newcomers_clone
# builds them, and no other test program.
output=$(cd "$tree" && "${bare[@]}" SKIRMISH_TEST_LISTING="$scratch/unlisted" "$ctest" -N \
    -R '^Names/Title' 2>&1 </dev/null) || status=$?
if ((status != 0)) || ! grep -qE 'Test +#[0-9]+: Names/Title.*\.wine(8|10)$' <<<"$output"; then
    fail "the listing without Wine did not list the window tests (status $status):"$'\n'"$output"
fi

# The guard lets the harness's own runs through (else nothing above means much).
"$guard" --check || fail "the guard refuses the test run's own prefix and display"

after=$(snapshot "$player")
if [[ $before != "$after" ]]; then
    fail "the player's prefix changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
fi
grep -qF '[Software\\Brannovar\\Zelvorant\\PlayerMarker]' "$player/system.reg" ||
    fail "the player's marker key is gone"
[[ $(server_dirs "$player") == "$servers_before" ]] || fail "a wineserver was started for the player's prefix"

((failures == 0)) && echo "the player's prefix is untouched, and every run refused"
exit $((failures > 0))
