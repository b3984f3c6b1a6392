#!/usr/bin/env bash
# scripts/run.sh in a player's shell, with every tool it could start replaced
# by a stand-in that records its call, so nothing really runs:
#  - what it refuses before anything is installed, built or started (a Proton
#    prefix, a prefix that is a file, another user's, one in a folder the user
#    may not look into, or a mistyped one, a WINE that is no program), each
#    with its reason and a non-zero status;
#  - what it notices later (a Wine that does not run, a failed build, Wine
#    ending before its window shows), within seconds, with Wine's own message
#    and its status passed on;
#  - the way through: the sub-build quiet, a new prefix announced before Wine
#    makes it and its window waited for as long as that takes, the screenshot
#    in the build folder, nothing left in TMPDIR;
#  - and the end, normal or by Ctrl+C (during the build, which leaves none of
#    the compiler's temporary files, or while the program runs, on the user's
#    display too): the private display goes only after Wine's processes on it,
#    which would otherwise say "X connection to :N broken", and nothing is left.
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
# A program started on the private display brings Wine's desktop process with
# it, which stays connected to the display until the prefix's server ends (a
# second after the last program) and, as Xlib does, says so if the display
# goes first. Like an X server, the stand-in Xvfb ends on SIGINT.
mkdir "$scratch/bin"
# Its interpreter by absolute path: "bash" on PATH is a stand-in too.
printf '#!%s\n' "$BASH" >"$scratch/bin/stand-in"
cat >>"$scratch/bin/stand-in" <<'FAKE'
tool=${0##*/}
echo "$tool $* WINEDEBUG=${WINEDEBUG-unset}" >>"$FAKE_CALLS"
ok() { [[ " ${FAKE_OK:-} " == *" $tool "* ]]; }
desktop() {
    [[ -s $FAKE_XVFB_PID ]] || return 0 # the user's own display
    touch "$FAKE_SERVER"
    (
        trap '' INT
        # The pid is read once; a display counts as gone when it is gone twice
        # in a row, so that a look that fails on a busy machine (a fork refused)
        # is not taken for the display's end.
        local xvfb gone=0
        xvfb=$(<"$FAKE_XVFB_PID")
        while [[ -f $FAKE_SERVER ]]; do
            if kill -0 "$xvfb" 2>/dev/null; then
                gone=0
            elif ((++gone >= 2)); then
                echo "X connection to :97 broken (explicit kill or server shutdown)." >&2
                exit 1
            fi
            sleep 0.1
        done
    ) &
}
program_ended() { (trap '' INT; sleep 1; rm -f "$FAKE_SERVER") & }
case $tool in
wine)
    if [[ ${1:-} == --version ]]; then
        [[ ${FAKE_WINE:-} == broken ]] && { echo "wine: could not load ntdll.so" >&2; exit 1; }
        echo "wine-8.0 (stand-in)"; exit 0
    fi
    echo "stand-in wine: started $*"
    case ${FAKE_WINE:-} in
    dies) echo "wine: '$WINEPREFIX' is not owned by you" >&2; exit 3 ;;
    shows) desktop; touch "$FAKE_WINDOW"; sleep 1.5; rm -f "$FAKE_WINDOW"; program_ended; exit 0 ;;
    # A new prefix: its window comes after more than 30 s.
    late) desktop; sleep 32; touch "$FAKE_WINDOW"; sleep 1.5; rm -f "$FAKE_WINDOW"; program_ended; exit 0 ;;
    # Runs until it is ended; Ctrl+C alone does not end it, as it does not end
    # a windowed program under Wine.
    runs)
        trap '' INT
        desktop
        touch "$FAKE_WINDOW"
        sleep 300 &
        trap 'kill $!; rm -f "$FAKE_WINDOW"; program_ended; exit 143' TERM
        wait ;;
    esac
    exit "${FAKE_WINE_STATUS:-1}" ;;
wineserver)
    if [[ ${1:-} == -w ]]; then
        while [[ -f ${FAKE_SERVER:-/nonexistent} ]]; do sleep 0.1; done
    fi ;;
cmake)
    for i in $(seq 1 20); do echo "-- sub-build line $i"; done
    # GCC's temporary files, in TMPDIR as GCC puts them; ended by Ctrl+C, its
    # link-time optimisation leaves these two.
    temporaries=("${TMPDIR:-/tmp}/ccQ3xLz1.lto_wrapper_args" "${TMPDIR:-/tmp}/ccR8bTa2")
    touch "${temporaries[@]}"
    [[ ${FAKE_BUILD:-} == slow ]] && sleep 60
    rm -f "${temporaries[@]}"
    ok || { echo "CMake Error: the stand-in build fails"; exit 1; } ;;
Xvfb)
    echo 97 >&3
    echo $$ >"$FAKE_XVFB_PID"
    exec perl -e '$SIG{INT} = $SIG{TERM} = "DEFAULT"; sleep 300' ;;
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
    "$scratch/plain" "$scratch/home/.wine" "$scratch/others" "$scratch/locked" "$scratch/read-only"
touch "$scratch/games/a/version" "$scratch/games/b/config_info" "$scratch/a file"
# A prefix of another user: made so when root, else one that root owns.
others="$scratch/others"
if [[ $(id -u) -eq 0 ]]; then
    chown nobody "$others"
else
    others=/usr
fi
# Folders the user may not look into or write to, as another user's home is:
# run.sh must ask what the user may do. Root may do anything, so as root those
# runs go in a user namespace of their own, where root's files are still its
# own but its right to override their modes is gone.
chmod 000 "$scratch/locked"
chmod 555 "$scratch/read-only"
trap 'chmod 700 "$scratch/locked" "$scratch/read-only"; rm -rf "$scratch"' EXIT
as_user=()
[[ $(id -u) -ne 0 ]] || as_user=(unshare --user --)
wrap=()
tmp="$scratch/tmp"
mkdir "$tmp"

# The command that runs run.sh: "run_sh_command WINEPREFIX WINE DISPLAY
# [VAR=value...]" (empty: unset), into the array command, with a fresh calls file.
run_sh_command() {
    local prefix=$1 wine=$2 display=$3
    shift 3
    calls="$scratch/calls"
    : >"$calls"
    rm -f "$scratch/xvfb.pid"
    command=("${wrap[@]}" env -u WINEPREFIX -u WINE -u WINESERVER -u DISPLAY -u WINEDEBUG -u FAKE_OK -u FAKE_WINE
        HOME="$scratch/home" TMPDIR="$tmp" PATH="$scratch/bin:$PATH" FAKE_CALLS="$calls"
        FAKE_WINDOW="$scratch/window" FAKE_SERVER="$scratch/server" FAKE_XVFB_PID="$scratch/xvfb.pid")
    [[ -n $prefix ]] && command+=(WINEPREFIX="$prefix")
    [[ -n $wine ]] && command+=(WINE="$wine")
    [[ -n $display ]] && command+=(DISPLAY="$display")
    command+=("$@" "$BASH" "$clone/scripts/run.sh")
    label="WINEPREFIX=${prefix:-unset}${wine:+ WINE=$wine}${display:+ DISPLAY=$display}${*:+ $*}"
}
# Whatever the run left in TMPDIR is a failure, and goes.
nothing_left() {
    local left
    left=$(ls -A "$tmp")
    [[ -z $left ]] || { fail "$label: left in TMPDIR: $left"; rm -rf "${tmp:?}"/*; }
}
# Runs run.sh: "run WINEPREFIX WINE DISPLAY [VAR=value...]", leaving output,
# status, calls and seconds.
run() {
    local started
    run_sh_command "$@"
    started=$SECONDS
    status=0
    output=$("${command[@]}" 2>&1 </dev/null) || status=$?
    seconds=$((SECONDS - started))
    nothing_left
}
# Runs run.sh as a terminal does, in a process group of its own, and presses
# Ctrl+C (SIGINT to the whole group) once a call or a line of its output
# matches the pattern: "interrupt PATTERN WINEPREFIX WINE DISPLAY
# [VAR=value...]". Waits until the group is gone, then leaves output and status.
interrupt() {
    local pattern=$1 pid waited
    shift
    run_sh_command "$@"
    set -m
    "${command[@]}" >"$scratch/output" 2>&1 </dev/null &
    pid=$!
    set +m
    for ((waited = 0; waited < 300; waited++)); do
        grep -q -- "$pattern" "$calls" "$scratch/output" && break
        sleep 0.1
    done
    kill -INT -- "-$pid"
    for ((waited = 0; waited < 300; waited++)); do
        kill -0 -- "-$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 -- "-$pid" 2>/dev/null; then
        fail "$label: run.sh or the programs it started still run 30 s after Ctrl+C"
        kill -KILL -- "-$pid"
    fi
    status=0
    wait "$pid" || status=$?
    output=$(<"$scratch/output")
    nothing_left
}
says() { grep -qF -- "$1" <<<"$output" || { fail "$label: the output does not say \"$1\": $output"; return 1; }; }
no_x_error() {
    ! grep -F "X connection" <<<"$output" || { fail "$label: the display went before Wine: $output"; return 1; }
}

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
    "$scratch/locked/.wine||you may not look into $scratch/locked"
    "$scratch/locked||you may not read and write the Wine prefix $scratch/locked (its mode is d---------)"
    "$scratch/read-only/prefix||you may not write to $scratch/read-only"
    "$scratch/plain|$scratch/no/such/wine|is not a program"
)
for row in "${refusals[@]}"; do
    IFS='|' read -r prefix wine text <<<"$row"
    wrap=()
    [[ $text != "you may not "* ]] || wrap=("${as_user[@]}")
    run "$prefix" "$wine" ""
    wrap=()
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
    # (A Wine named by WINE is asked for its version first.)
    first=$(grep -v '^wine --version' "$calls" | head -1)
    if [[ $first != "bash scripts/install-deps.sh "* ]]; then
        fail "$label: run.sh should go on to install and build, but called: ${first:-nothing}: $output"
    elif says "Wine prefix ${prefix:-$scratch/home/.wine}"; then
        echo "goes on: $label"
    fi
done

# A Wine that does not run is refused before the build; one named by WINE,
# which nothing installed here can mend, before anything is installed.
for wine in "" "$scratch/bin/wine"; do
    run "$scratch/plain" "$wine" ":99" FAKE_OK=bash FAKE_WINE=broken
    if ((status == 0)); then
        fail "$label: a broken Wine was not refused"
    elif grep -q '^cmake ' "$calls"; then
        fail "$label: built before checking Wine"
    elif [[ -n $wine ]] && grep -v '^wine --version' "$calls" | grep -q .; then
        fail "$label: called $(grep -v '^wine --version' "$calls" | head -1) before refusing the named Wine"
    elif says "does not run" && says "could not load ntdll.so"; then
        echo "refused a broken Wine: $label"
    fi
done

# Ctrl+C during the build ends the run at once and leaves no build log, nor
# the compiler's temporary files.
interrupt '^cmake ' "$scratch/plain" "" ":99" FAKE_OK="bash cmake" FAKE_BUILD=slow
if ((status == 0)); then
    fail "$label: Ctrl+C during the build ended with status 0: $output"
elif grep -q '^wine [^-]' "$calls"; then
    fail "$label: started the program after Ctrl+C: $output"
elif grep -qF "the build failed" <<<"$output"; then
    fail "$label: calls Ctrl+C a failed build: $output"
else
    echo "Ctrl+C during the build ends it with status $status, nothing left: $label"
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
# ... a window that shows is saved in the build folder, and after the
# program's normal end the display goes only after Wine's desktop.
run "$scratch/plain" "" "" FAKE_OK="bash cmake" FAKE_WINE=shows
shot="$clone/build/mingw-i686/run-screenshot.png"
if ((status != 0)); then
    fail "$label: status $status: $output"
elif [[ ! -s $shot ]]; then
    fail "$label: no screenshot at $shot: $output"
elif says "screenshot of it saved to $shot" && no_x_error; then
    echo "the screenshot is in the build folder, the display ended after Wine: $label"
fi
rm -f "$shot"
# ... a new prefix's window is waited for while Wine makes the prefix, which
# takes longer than an existing prefix's start.
run "$scratch/new prefix" "" "" FAKE_OK="bash cmake" FAKE_WINE=late
if ((status != 0)); then
    fail "$label: status $status: $output"
elif [[ ! -s $shot ]]; then
    fail "$label: no screenshot of a window that came after $seconds s: $output"
elif says "waiting up to 120 s for the window while Wine makes the new prefix" && no_x_error; then
    echo "a new prefix's window is waited for ($seconds s): $label"
fi
# ... and Ctrl+C while the program runs ends it, then Wine, then the display.
interrupt 'press Ctrl+C to end it' "$scratch/plain" "" "" FAKE_OK="bash cmake" FAKE_WINE=runs
if ((status == 0)); then
    fail "$label: Ctrl+C ended with status 0: $output"
elif says "screenshot of it saved" && says "press Ctrl+C to end it" && no_x_error; then
    echo "Ctrl+C while the program runs ends it before the display, with status $status: $label"
fi
# On the user's own display Ctrl+C ends the program too (interrupt fails a
# run whose programs outlive it).
interrupt 'stand-in wine: started' "$scratch/plain" "" ":99" FAKE_OK="bash cmake" FAKE_WINE=runs
if ((status == 0)); then
    fail "$label: Ctrl+C ended with status 0: $output"
elif says "Ctrl+C ends it"; then
    echo "Ctrl+C ends the program on the user's display, with status $status: $label"
fi
exit $((failures > 0))
