# shellcheck shell=bash
# Sourced by the platform tests (tests/platform): environments that the shared
# test prefix cannot be, each a display and a 32-bit prefix of its own, made
# with the functions of wine-env.sh and marked as that prefix is, so that
# scripts/wine-in-test-prefix.sh lets the tests' Wine run there and nowhere else.
#   start_platform_env eight-bit   - an 8 bpp (PseudoColor) Xvfb
#   start_platform_env shell       - Wine's virtual desktop "shell", with its taskbar
#   start_platform_env two-monitor - Xorg with the dummy driver, two RandR
#                                    outputs: 1024x768 primary, 800x600 to its right
#   start_platform_env small-display - an Xvfb of 320x192, smaller than the main
#                                    window, with no virtual desktop
#   stop_platform_env              - ends the server and the display, removes the prefix
# Only from inside a run of scripts/test.sh: the guard's own check comes first.
set -euo pipefail

_platform_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$_platform_root/scripts/wine-env.sh"

_platform_xorg_pid=""
_platform_xorg_dir=""
# Xorg with the dummy driver comes up in about a second; beyond this it will not.
SKIRMISH_XORG_WAIT_S=${SKIRMISH_XORG_WAIT_S:-10}

_platform_xorg_config() {
    # One screen whose two RandR outputs are the monitors. The dummy driver
    # connects an output other than the first only once it has a mode, which
    # "Enable" gives it at start-up. RandR's own Xinerama reports the same two.
    # (Two screens joined by Xinerama turn RandR off, and Wine 10 then puts
    # the second monitor on top of the first.)
    cat <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Monitor"
    Identifier "primary"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Option "PreferredMode" "1024x768"
    Option "Primary" "true"
EndSection
Section "Monitor"
    Identifier "second"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Option "PreferredMode" "800x600"
    Option "RightOf" "primary"
    Option "Enable" "true"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 16384
    Option "Monitor-DUMMY0" "primary"
    Option "Monitor-DUMMY1" "second"
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "primary"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 1824 768
    EndSubSection
EndSection
CONF
}

# Xorg on a free display number, as start_xvfb starts Xvfb: it reports the
# number on a descriptor once it is ready. Gives up with Xorg's log.
_platform_start_xorg() {
    local fifo fd display="" part="" waited=0
    _platform_xorg_dir=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-xorg.XXXXXX")
    mkdir "$_platform_xorg_dir/conf.d" # empty: no system snippets
    _platform_xorg_config >"$_platform_xorg_dir/xorg.conf"
    fifo="$_platform_xorg_dir/displayfd"
    mkfifo "$fifo"
    exec {fd}<>"$fifo"
    rm -f "$fifo"
    Xorg -displayfd 3 -config "$_platform_xorg_dir/xorg.conf" -configdir "$_platform_xorg_dir/conf.d" \
        -noreset -nolisten tcp -novtswitch -sharevts -logfile "$_platform_xorg_dir/Xorg.log" \
        3>&"$fd" </dev/null >"$_platform_xorg_dir/stderr" 2>&1 &
    _platform_xorg_pid=$!
    # The server writes the number and its newline apart: a read that times
    # out between them keeps the number in part.
    until read -r -t 0.5 -u "$fd" part; do
        display+=$part
        waited=$((waited + 1))
        if ! kill -0 "$_platform_xorg_pid" 2>/dev/null || ((waited >= SKIRMISH_XORG_WAIT_S * 2)); then
            exec {fd}<&-
            echo "wine-platform-env: Xorg reported no display within $SKIRMISH_XORG_WAIT_S s; its output and log:" >&2
            cat "$_platform_xorg_dir/stderr" "$_platform_xorg_dir/Xorg.log" 2>/dev/null | sed 's/^/    /' >&2
            _platform_stop_xorg
            return 1
        fi
    done
    display+=$part
    exec {fd}<&-
    export DISPLAY=":$display"
    export SKIRMISH_TEST_DISPLAY="$DISPLAY"
    echo "wine-platform-env: two-monitor Xorg on $DISPLAY"
}

_platform_stop_xorg() {
    if [[ -n $_platform_xorg_pid ]]; then
        kill "$_platform_xorg_pid" 2>/dev/null || true
        wait "$_platform_xorg_pid" 2>/dev/null || true
        _platform_xorg_pid=""
    fi
    if [[ -n $_platform_xorg_dir ]]; then
        rm -rf "$_platform_xorg_dir"
        _platform_xorg_dir=""
    fi
}

# Settings on top of the shared ones, for the shell desktop; they take effect
# at the next server start.
_platform_shell_registry() {
    cat <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="shell"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"shell"="1024x768"
REG
}

start_platform_env() {
    local kind=$1
    bash "$_platform_root/scripts/wine-in-test-prefix.sh" --check || return 1
    case $kind in
    eight-bit) SKIRMISH_XVFB_SCREEN=1024x768x8 start_xvfb ;;
    small-display) SKIRMISH_XVFB_SCREEN=320x192x24 start_xvfb ;;
    shell) start_xvfb ;;
    two-monitor) _platform_start_xorg ;;
    *)
        echo "wine-platform-env: no environment $kind" >&2
        return 2
        ;;
    esac
    SKIRMISH_WINEARCH=win32 start_test_wine
    if [[ $kind == shell ]]; then
        # Wine 8's shell desktop shows no taskbar while the menu builder is
        # off (measured), so it runs here, writing its menus and launchers
        # into the throwaway prefix rather than the user's home.
        export WINEDLLOVERRIDES="mscoree,mshtml="
        export XDG_CONFIG_HOME="$WINEPREFIX/xdg/config" XDG_DATA_HOME="$WINEPREFIX/xdg/data"
        mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
        _platform_shell_registry >"$WINEPREFIX/drive_c/skirmish-platform.reg"
        wine regedit /S 'C:\skirmish-platform.reg' </dev/null >/dev/null 2>&1
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        wineserver -p </dev/null >/dev/null 2>&1 || true
        wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    fi
    echo "wine-platform-env: $kind ready"
}

stop_platform_env() {
    stop_test_env
    _platform_stop_xorg
}
