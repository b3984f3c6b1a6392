#!/usr/bin/env bash
# scripts/run.sh in a player's shell, with every tool it could start replaced
# by a stand-in that records its call, so nothing really runs:
#  - what it refuses before anything is installed, built or started (a Proton
#    prefix, a prefix that is a file, another user's or a mistyped one, a WINE
#    that is no program), each with its reason and a non-zero status;
#  - what it notices later (a Wine that does not run, a failed build, Wine
#    ending before its window shows), within seconds, with Wine's own message
#    and its status passed on;
#  - and the way through: the sub-build quiet, a new prefix announced before
#    Wine makes it, the screenshot in the build folder, nothing left in TMPDIR.
#   run_refusals.sh <scripts/run.sh>
set -uo pipefail
run_sh=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-run-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# run.sh works from its own clone: a copy of its scripts at a path with a space.
clone="$scratch/my clone"
mkdir -p "$clone/scripts"
cp "$run_sh" "$(dirname "$run_sh")/wine-env.sh" "$clone/scripts/"
exe="$clone/build/mingw-i686/Skirmish.exe"
quoted_exe=$(printf '%q' "$exe")

# One stand-in for every tool. Each records its call; a tool named in FAKE_OK
# succeeds, any other fails, so a run stops at the first tool it should not reach.
mkdir "$scratch/bin"
# Its interpreter by absolute path: "bash" on PATH is a stand-in too.
printf '#!%s\n' "$BASH" >"$scratch/bin/stand-in"
cat >>"$scratch/bin/stand-in" <<'FAKE'
tool=${0##*/}
echo "$tool $* WINEDEBUG=${WINEDEBUG-unset}" >>"$FAKE_CALLS"
ok() { [[ " ${FAKE_OK:-} " == *" $tool "* ]]; }
case $tool in
wine)
    if [[ ${1:-} == --version ]]; then
        [[ ${FAKE_WINE:-} == broken ]] && { echo "wine: could not load ntdll.so" >&2; exit 1; }
        echo "wine-8.0 (stand-in)"; exit 0
    fi
    echo "stand-in wine: started $*"
    case ${FAKE_WINE:-} in
    dies) echo "wine: '$WINEPREFIX' is not owned by you" >&2; exit 3 ;;
    shows) touch "$FAKE_WINDOW"; sleep 1.5; rm -f "$FAKE_WINDOW"; exit 0 ;;
    esac
    exit "${FAKE_WINE_STATUS:-1}" ;;
cmake)
    for i in $(seq 1 20); do echo "-- sub-build line $i"; done
    ok || { echo "CMake Error: the stand-in build fails"; exit 1; } ;;
Xvfb) echo 97 >&3; exec sleep 300 ;;
xwininfo)
    [[ -f ${FAKE_WINDOW:-/nonexistent} ]] || exit 0
    if [[ $1 == -root ]]; then
        echo '     0x400011 "Zelvorant Skirmish Installer": ("skirmish.exe" "Wine")  378x274+0+0  +0+0'
    else
        echo '  Map State: IsViewable'
    fi ;;
import) echo "picture" >"${!#}" ;;
*) ok || exit 1 ;;
esac
FAKE
chmod +x "$scratch/bin/stand-in"
for tool in bash cmake ninja wine wine64 wineserver wineboot Xvfb xwininfo import sudo apt-get protontricks-launch; do
    ln -s stand-in "$scratch/bin/$tool"
done
mkdir -p "$scratch/proton/files/bin"
ln -s "$scratch/bin/stand-in" "$scratch/proton/files/bin/wine"

steam="$scratch/steam/steamapps/compatdata"
mkdir -p "$steam/4711/pfx" "$scratch/games/a/pfx" "$scratch/games/b/pfx" "$scratch/games/c/pfx" \
    "$scratch/plain" "$scratch/home/.wine" "$scratch/others"
touch "$scratch/games/a/version" "$scratch/games/b/config_info" "$scratch/a file"
# A prefix of another user: made so when root, else one that root owns.
others="$scratch/others"
if [[ $(id -u) -eq 0 ]]; then
    chown nobody "$others"
else
    others=/usr
fi
tmp="$scratch/tmp"
mkdir "$tmp"

# Runs run.sh: "run WINEPREFIX WINE DISPLAY [VAR=value...]" (empty: unset),
# leaving output, status, calls and seconds.
run() {
    local prefix=$1 wine=$2 display=$3 started
    shift 3
    calls="$scratch/calls"
    : >"$calls"
    local env=(env -u WINEPREFIX -u WINE -u DISPLAY -u WINEDEBUG -u FAKE_OK -u FAKE_WINE HOME="$scratch/home"
        TMPDIR="$tmp" PATH="$scratch/bin:$PATH" FAKE_CALLS="$calls" FAKE_WINDOW="$scratch/window")
    [[ -n $prefix ]] && env+=(WINEPREFIX="$prefix")
    [[ -n $wine ]] && env+=(WINE="$wine")
    [[ -n $display ]] && env+=(DISPLAY="$display")
    started=$SECONDS
    status=0
    output=$("${env[@]}" "$@" "$BASH" "$clone/scripts/run.sh" 2>&1 </dev/null) || status=$?
    seconds=$((SECONDS - started))
    label="WINEPREFIX=${prefix:-unset}${wine:+ WINE=$wine}${display:+ DISPLAY=$display}${*:+ $*}"
    local left
    left=$(ls -A "$tmp")
    [[ -z $left ]] || { fail "$label: left in TMPDIR: $left"; rm -rf "${tmp:?}"/*; }
}
says() { grep -qF -- "$1" <<<"$output" || { fail "$label: the output does not say \"$1\": $output"; return 1; }; }

# Refused before any tool runs: WINEPREFIX | WINE | the text of the refusal
refusals=(
    "$steam/4711/pfx||protontricks-launch --appid 4711 $quoted_exe"
    "$steam/4711/pfx||$(printf '%q' "$clone/scripts/run.sh") --build-only"
    "$steam/4711/pfx/||or take Skirmish.exe from the release ZIP"
    "$scratch/games/a/pfx||protontricks-launch --appid <id>"
    "$scratch/games/b/pfx||looks like a Proton prefix"
    "$scratch/a file||is not a folder"
    "$others||not to you"
    "$scratch/mistyped/prefix||is WINEPREFIX mistyped?"
    "$scratch/plain|$scratch/no/such/wine|is not a program"
)
for row in "${refusals[@]}"; do
    IFS='|' read -r prefix wine text <<<"$row"
    run "$prefix" "$wine" ""
    if ((status == 0)); then
        fail "$label: run.sh did not refuse"
    elif [[ -s $calls ]]; then
        fail "$label: run.sh started $(head -1 "$calls") before refusing"
    elif says "$text"; then
        echo "refused: $label"
    fi
done
# Once built, the Proton refusal names the program and no build.
mkdir -p "${exe%/*}" && touch "$exe"
run "$steam/4711/pfx" "" ""
if ((status != 0)) && says "The program is $exe." && says "protontricks-launch --appid 4711 $quoted_exe"; then
    grep -qF -- "--build-only" <<<"$output" && fail "$label: names a build for a built program: $output"
    echo "refused, naming the built program: $label"
else
    fail "$label: expected a refusal that names the built program: $output"
fi
rm -rf "$clone/build"

# Any other prefix goes on to install and build: WINEPREFIX | WINE
for row in "$scratch/plain|" "$scratch/games/c/pfx|" "$steam/4711/pfx|$scratch/proton/files/bin/wine" "|"; do
    IFS='|' read -r prefix wine <<<"$row"
    run "$prefix" "$wine" ""
    first=$(head -1 "$calls")
    if [[ $first != "bash scripts/install-deps.sh "* ]]; then
        fail "$label: run.sh should go on to install and build, but called: ${first:-nothing}: $output"
    elif says "Wine prefix ${prefix:-$scratch/home/.wine}"; then
        echo "goes on: $label"
    fi
done

# A Wine that does not run is refused before the build.
run "$scratch/plain" "" ":99" FAKE_OK=bash FAKE_WINE=broken
if ((status == 0)); then
    fail "$label: a broken Wine was not refused"
elif grep -q '^cmake ' "$calls"; then
    fail "$label: built before checking Wine"
elif says "does not run" && says "could not load ntdll.so"; then
    echo "refused a broken Wine: $label"
fi

# A failed build shows its output and stops; a good one stays quiet.
run "$scratch/plain" "" ":99" FAKE_OK=bash
if ((status == 0)) || grep -q '^wine [^-]' "$calls"; then
    fail "$label: a failed build did not stop the run: $output"
elif says "-- sub-build line 20" && says "CMake Error: the stand-in build fails" && says "the build failed"; then
    echo "a failed build shows its output: $label"
fi

# On a display, the program starts under the chosen wine, by its absolute
# path, with Wine's own diagnostics quiet unless the user asked for them, and
# its exit status is run.sh's.
for wanted in unset "+seh"; do
    extra=(FAKE_OK="bash cmake" FAKE_WINE_STATUS=7)
    [[ $wanted != unset ]] && extra+=(WINEDEBUG="$wanted")
    run "$scratch/plain" "" ":99" "${extra[@]}"
    expected=$([[ $wanted == unset ]] && echo "-all" || echo "$wanted")
    started=$(grep '^wine [^-]' "$calls")
    if [[ $started != "wine $exe WINEDEBUG=$expected" ]]; then
        fail "WINEDEBUG $wanted: expected the program under wine with WINEDEBUG=$expected, got: ${started:-no wine call}"
    elif ((status != 7)); then
        fail "$label: the program's status 7 became $status"
    elif grep -qF -- "-- sub-build line" <<<"$output"; then
        fail "$label: the build's own output is shown: $output"
    else
        echo "WINEDEBUG $wanted: the program ran with WINEDEBUG=$expected, its status passed on, the build quiet"
    fi
done

# A prefix that does not exist yet is announced, with where and how big,
# before Wine makes it.
run "$scratch/new prefix" "" ":99" FAKE_OK="bash cmake" FAKE_WINE_STATUS=0
notice=$(grep -n "does not exist yet" <<<"$output" | cut -d: -f1)
started=$(grep -n "stand-in wine: started" <<<"$output" | cut -d: -f1)
if [[ -z $notice || -z $started ]] || ((notice > started)); then
    fail "$label: no notice of the new prefix before Wine started: $output"
elif says "$scratch/new prefix" && says "1.3 GB"; then
    echo "a new prefix is announced first: $label"
fi

# Without a display: Wine that ends at once ends run.sh at once, with its
# own message and status.
run "$scratch/plain" "" "" FAKE_OK="bash cmake" FAKE_WINE=dies
if ((status != 3)); then
    fail "$label: Wine's status 3 became $status: $output"
elif ((seconds > 10)); then
    fail "$label: run.sh took $seconds s to notice that Wine ended"
elif says "is not owned by you" && says "before the window was shown"; then
    grep -qF "keeps running" <<<"$output" && fail "$label: claims the program keeps running: $output"
    echo "Wine's failure passed on in $seconds s: $label"
fi
# ... and a window that shows is saved in the build folder.
run "$scratch/plain" "" "" FAKE_OK="bash cmake" FAKE_WINE=shows
shot="$clone/build/mingw-i686/run-screenshot.png"
if ((status != 0)); then
    fail "$label: status $status: $output"
elif [[ ! -s $shot ]]; then
    fail "$label: no screenshot at $shot: $output"
elif says "screenshot of it saved to $shot"; then
    echo "the screenshot is in the build folder: $label"
fi
exit $((failures > 0))
