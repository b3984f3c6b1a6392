#!/usr/bin/env bash
# Builds the installer and starts it under Wine in your own prefix (WINEPREFIX,
# else Wine's default ~/.wine: where a Linux player's game lives) on your
# display. Without a display it starts a private virtual one, saves a
# screenshot once the window is shown and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 --target skirmish_program
exe=build/mingw-i686/Skirmish.exe

if [[ -n "${DISPLAY:-}" ]]; then
    echo "run: starting $exe under Wine on $DISPLAY (prefix: ${WINEPREFIX:-$HOME/.wine})"
    exec wine "$exe"
fi

echo "run: no display is set; starting a private virtual display"
source scripts/wine-env.sh
start_xvfb
trap 'stop_test_env' EXIT
# Wine's desktop process binds to the display its server started on: if your
# prefix's server already runs for another display, the window shows there.
wine "$exe" &
program=$!

shot="${TMPDIR:-/tmp}/skirmish-window.png"
for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Zelvorant Skirmish Installer"'; then
        sleep 1 # let the first paint land
        import -window root "$shot"
        echo "run: the window is shown; screenshot saved to $shot"
        break
    fi
    sleep 0.1
done
[[ -f "$shot" ]] || echo "run: the window did not appear within 30 s" >&2
echo "run: the program keeps running on $DISPLAY; press Ctrl+C to end it"
wait "$program" || true
