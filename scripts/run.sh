#!/usr/bin/env bash
# Builds the installer and starts it under Wine in your own prefix (WINEPREFIX,
# else Wine's default ~/.wine: where a Linux player's game lives) on your
# display; Ctrl+C ends it. Without a display it starts a private virtual one,
# saves a screenshot of the window once it is shown (waiting up to 30 s, or
# 120 s while Wine makes a new prefix) and prints where it is; the display goes
# after the program and Wine's own processes on it, also on Ctrl+C.
#   WINE=/path/to/wine   use that Wine instead of the one on PATH (for example
#                        Proton's own, for a Proton prefix)
#   --build-only         install what is missing and build, without Wine
# Wine's own diagnostics are kept quiet unless WINEDEBUG is set. Exits with the
# program's status, or non-zero with the reason when it cannot start it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$PWD/build/mingw-i686
exe=$build_dir/Skirmish.exe
build_command="bash $(printf '%q' "$PWD/scripts/run.sh") --build-only"
prefix=${WINEPREFIX:-$HOME/.wine}
wine=${WINE:-wine}

case ${1:-} in
"") build_only=0 ;;
--build-only) build_only=1 ;;
*) echo "usage: bash scripts/run.sh [--build-only]" >&2; exit 2 ;;
esac

refuse() {
    echo "run: $*" >&2
    exit 1
}

# What a run leaves goes on every way out. Ctrl+C ends the run once the
# command it reached has ended (the build, a wait for the program), and then
# this clean-up runs too.
build_tmp=""
private_display=0
program=""
# A program under Wine ignores Ctrl+C: it has a few seconds to end by itself
# (Wine passes Ctrl+C to a console program), then it is ended.
end_program() {
    local waited
    [[ -n $program ]] || return 0
    for ((waited = 0; waited < 30; waited++)); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
}
cleanup() {
    [[ -z $build_tmp ]] || rm -rf "$build_tmp"
    if ((private_display)); then
        end_wine_on_private_display
        stop_test_env
    else
        end_program
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

install_deps() {
    bash scripts/install-deps.sh
}
# The build's own output only when it fails: a first build prints a page of it.
# GCC's own temporary files go to a folder of the run's, which goes with the
# run: a compiler ended by Ctrl+C leaves some of them behind.
build() {
    echo "run: building $exe"
    build_tmp=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-run-build.XXXXXX")
    local build_log=$build_tmp/build.log
    if ! { TMPDIR=$build_tmp cmake --preset mingw-i686 &&
        TMPDIR=$build_tmp cmake --build --preset mingw-i686 --target skirmish_program; } \
        >"$build_log" 2>&1 </dev/null; then
        cat "$build_log" >&2
        refuse "the build failed (its output is above)"
    fi
    rm -rf "$build_tmp"
    build_tmp=""
}

if ((build_only)); then
    install_deps
    build
    echo "run: built $exe"
    exit 0
fi

# Steam's Proton keeps a game's prefix in compatdata/<app id>/pfx, beside its
# own "version" and "config_info" files. Debian's Wine upgrades any prefix it
# starts in to its own version, which can break the game there.
looks_like_proton() {
    local dir=${1%/}
    [[ $dir == */compatdata/*/pfx ]] && return 0
    [[ ${dir##*/} == pfx && (-f ${dir%/*}/version || -f ${dir%/*}/config_info) ]]
}
if [[ -z ${WINE:-} ]] && looks_like_proton "$prefix"; then
    app_id=${prefix%/}
    app_id=${app_id%/pfx}
    app_id=${app_id##*/}
    [[ $app_id =~ ^[0-9]+$ ]] || app_id='<id>'
    if [[ -f $exe ]]; then
        built="The program is $exe."
    else
        built="The program, $exe, is not built yet: build it without starting
Wine with

    $build_command

or take Skirmish.exe from the release ZIP (and use its path below)."
    fi
    cat >&2 <<MESSAGE
run: $prefix looks like a Proton prefix. Debian's Wine would
upgrade it to its own version, which can break the game in it. Start the
installer with Proton's own tools instead.
$built

    protontricks-launch --appid $app_id $(printf '%q' "$exe")

or name Proton's own wine for this script:

    WINE=".../Proton <version>/files/bin/wine" WINEPREFIX=$(printf '%q' "$prefix") bash scripts/run.sh
MESSAGE
    exit 1
fi

# The prefix: a folder of yours, or none yet (Wine makes it). Wine refuses a
# folder of another user or one it cannot read (another user's ~/.wine), and a
# mistyped path would silently become a new prefix.
parent=$(dirname "$prefix")
[[ ! -d $parent || -x $parent ]] ||
    refuse "you may not look into $parent, so Wine cannot use the prefix $prefix: point WINEPREFIX at a prefix of yours"
if [[ -e $prefix || -L $prefix ]]; then
    [[ -d $prefix ]] || refuse "WINEPREFIX $prefix is not a folder: point WINEPREFIX at a Wine prefix"
    [[ -O $prefix ]] ||
        refuse "the Wine prefix $prefix belongs to $(stat -c %U "$prefix"), not to you: Wine runs only in a prefix of yours"
    [[ -r $prefix && -w $prefix && -x $prefix ]] ||
        refuse "you may not read and write the Wine prefix $prefix (its mode is $(stat -c %A "$prefix")): Wine cannot use it"
    new_prefix=0
else
    [[ -d $parent ]] ||
        refuse "neither the Wine prefix $prefix nor its parent folder exists: is WINEPREFIX mistyped?"
    [[ -w $parent ]] ||
        refuse "you may not write to $parent, so Wine cannot make the prefix $prefix there: point WINEPREFIX at a prefix of yours"
    new_prefix=1
fi
# An explicit WINE must be a program that runs, which nothing installed here
# changes; Debian's wine is checked once it is installed (below).
check_wine() {
    version=$("$wine" --version 2>&1 </dev/null) ||
        refuse "$wine does not run (${version:-no output}): install Wine, or name a working one with WINE="
}
if [[ -n ${WINE:-} ]]; then
    [[ -f $wine && -x $wine ]] || command -v "$wine" >/dev/null 2>&1 ||
        refuse "WINE=$wine is not a program: name Wine's own wine (for Proton, .../files/bin/wine)"
    check_wine
fi

[[ -n ${WINEDEBUG+set} ]] || export WINEDEBUG=-all
if [[ -n ${WINEPREFIX:-} ]]; then
    echo "run: Wine prefix $prefix (from WINEPREFIX)"
else
    echo "run: Wine prefix $prefix (Wine's default; set WINEPREFIX for another)"
fi

install_deps
[[ -n ${WINE:-} ]] || check_wine
build
if ((new_prefix)); then
    echo "run: $prefix does not exist yet: $version will make a new prefix there" \
        "(about 1.3 GB, a minute or so) before the program starts"
fi

# On your display it runs as long as you keep it, and Ctrl+C ends it.
if [[ -n "${DISPLAY:-}" ]]; then
    echo "run: starting $exe under $wine on $DISPLAY in $prefix; Ctrl+C ends it"
    "$wine" "$exe" &
    program=$!
    status=0
    wait "$program" || status=$?
    program=""
    exit "$status"
fi

echo "run: no display is set; starting a private virtual display"
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
# The prefix's server, beside the chosen wine (Proton has its own).
wineserver=${WINESERVER:-$(dirname "$(command -v "$wine")")/wineserver}
[[ -x $wineserver ]] || wineserver=wineserver
# Every Wine process on the display (the program, Wine's desktop) says "X
# connection to :N broken" if the display goes first. So the program goes
# first: a few seconds to end of Ctrl+C by itself, then it is ended. Wine's
# desktop ends with the prefix's server, a few seconds after its last program;
# a server that other programs of the prefix keep running (on another display)
# is waited for only so long.
end_wine_on_private_display() {
    end_program
    local status=0
    WINEPREFIX=$prefix timeout 20 "$wineserver" -w </dev/null >/dev/null 2>&1 || status=$?
    ((status != 124)) ||
        echo "run: Wine still runs in $prefix after 20 s (another of its programs?); ending the display anyway" >&2
}
private_display=1
# The display in a process group of its own: the terminal's Ctrl+C goes to its
# foreground group, and would end the display before the programs on it.
set -m
start_xvfb
set +m
# Wine's desktop process binds to the display its server started on: if your
# prefix's server already runs for another display, the window shows there.
echo "run: starting $exe under $wine on $DISPLAY in $prefix"
"$wine" "$exe" &
program=$!

# The shown window itself, not the whole screen: its X window by its title.
shown_window() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null |
        awk '/"Zelvorant Skirmish Installer"/ { print $1 }'); do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
# Into the build folder: the shared temporary folder may hold another user's file.
mkdir -p "$build_dir"
shot=$build_dir/run-screenshot.png
rm -f "$shot"
shown=0
# A new prefix takes Wine a minute or more before the program starts.
if ((new_prefix)); then
    window_wait_s=120
    echo "run: waiting up to $window_wait_s s for the window while Wine makes the new prefix"
else
    window_wait_s=30
fi
deadline=$((SECONDS + window_wait_s))
while ((SECONDS < deadline)); do
    kill -0 "$program" 2>/dev/null || break
    if window=$(shown_window); then
        sleep 1 # let the first paint land
        if import -window "$window" "$shot"; then
            echo "run: the window is shown; screenshot of it saved to $shot"
        else
            echo "run: the window is shown; its screenshot failed" >&2
        fi
        shown=1
        break
    fi
    sleep 0.1
done
if ! kill -0 "$program" 2>/dev/null; then
    status=0
    wait "$program" || status=$?
    program=""
    if ((shown)); then
        echo "run: the program ended with status $status"
    else
        echo "run: Wine ended with status $status before the window was shown (its own message is above)" >&2
        ((status != 0)) || status=1
    fi
    exit "$status"
fi
((shown)) || echo "run: the window did not appear within $window_wait_s s" >&2
echo "run: the program keeps running on $DISPLAY; press Ctrl+C to end it"
status=0
wait "$program" || status=$?
program=""
echo "run: the program ended with status $status"
exit "$status"
