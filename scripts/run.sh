#!/usr/bin/env bash
# Builds the installer and starts it under Wine in your own prefix (WINEPREFIX,
# else Wine's default ~/.wine: where a Linux player's game lives) on your
# display. Without a display it starts a private virtual one, saves a
# screenshot of the window once it is shown and prints where it is.
#   WINE=/path/to/wine   use that Wine instead of the one on PATH (for example
#                        Proton's own, for a Proton prefix)
# Wine's own diagnostics are kept quiet unless WINEDEBUG is set.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/mingw-i686/Skirmish.exe
prefix=${WINEPREFIX:-$HOME/.wine}
wine=${WINE:-wine}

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
    cat >&2 <<MESSAGE
run: $prefix looks like a Proton prefix. Debian's Wine would
upgrade it to its own version, which can break the game in it. Start the
installer with Proton's own tools instead:

    protontricks-launch --appid $app_id $exe

or name Proton's own wine for this script:

    WINE=".../Proton <version>/files/bin/wine" WINEPREFIX="$prefix" bash scripts/run.sh
MESSAGE
    exit 1
fi
[[ -n ${WINEDEBUG+set} ]] || export WINEDEBUG=-all
if [[ -n ${WINEPREFIX:-} ]]; then
    echo "run: Wine prefix $prefix (from WINEPREFIX)"
else
    echo "run: Wine prefix $prefix (Wine's default; set WINEPREFIX for another)"
fi

bash scripts/install-deps.sh
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 --target skirmish_program

if [[ -n "${DISPLAY:-}" ]]; then
    echo "run: starting $exe under $wine on $DISPLAY in $prefix"
    exec "$wine" "$exe"
fi

echo "run: no display is set; starting a private virtual display"
source scripts/wine-env.sh
start_xvfb
trap 'stop_test_env' EXIT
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
shot="${TMPDIR:-/tmp}/skirmish-window.png"
rm -f "$shot"
for _ in $(seq 1 300); do
    if window=$(shown_window); then
        sleep 1 # let the first paint land
        import -window "$window" "$shot"
        echo "run: the window is shown; screenshot of it saved to $shot"
        break
    fi
    sleep 0.1
done
[[ -f "$shot" ]] || echo "run: the window did not appear within 30 s" >&2
echo "run: the program keeps running on $DISPLAY; press Ctrl+C to end it"
wait "$program" || true
