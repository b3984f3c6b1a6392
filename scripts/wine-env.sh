# Sourced by the test and run scripts. A private Wine prefix and X display for
# one run, so that tests never touch the user's own prefix or screen.
#   start_test_wine   - throwaway WINEPREFIX (64-bit), one wineserver kept alive
#   start_xvfb        - a private virtual display, exported as DISPLAY
#   stop_test_env     - ends both and removes the prefix (also run on exit)

_skirmish_xvfb_pid=""
_skirmish_prefix=""

# Registry settings every test run needs:
#  - Managed=N: without a window manager, Wine's managed windows draw no caption
#    and stall about 2 s whenever a top-level window hides;
#  - no crash dialog, which would block a test for ever;
#  - 96 pixels per inch unless a test sets otherwise.
_skirmish_test_registry() {
    cat <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="Y"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060
REG
}

start_test_wine() {
    _skirmish_prefix=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-wine.XXXXXX")
    export WINEPREFIX="$_skirmish_prefix"
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    echo "wine-env: initialising a throwaway prefix in $WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wineboot -i </dev/null >/dev/null 2>&1
    # A fresh prefix starts its RPC service only after one server restart;
    # until then every virtual desktop waits 10 s for it.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1 || true
    local regfile="$WINEPREFIX/drive_c/skirmish-tests.reg"
    _skirmish_test_registry >"$regfile"
    wine regedit /S 'C:\skirmish-tests.reg' </dev/null >/dev/null 2>&1
    # Wine's background services must start outside of ctest: they inherit the
    # output pipe of the first process, and ctest would wait for them for ever.
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
}

start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
    _skirmish_xvfb_pid=$!
    local display
    read -r display <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display"
    echo "wine-env: private display $DISPLAY"
}

stop_test_env() {
    if [[ -n "$_skirmish_prefix" ]]; then
        WINEPREFIX="$_skirmish_prefix" wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX="$_skirmish_prefix" wineserver -w >/dev/null 2>&1 || true
        rm -rf "$_skirmish_prefix"
        _skirmish_prefix=""
    fi
    if [[ -n "$_skirmish_xvfb_pid" ]]; then
        kill "$_skirmish_xvfb_pid" 2>/dev/null || true
        wait "$_skirmish_xvfb_pid" 2>/dev/null || true
        _skirmish_xvfb_pid=""
    fi
}
