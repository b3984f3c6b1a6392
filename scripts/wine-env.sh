# shellcheck shell=bash
# Sourced by the test and run scripts. A private Wine prefix and X display for
# one run, so that tests never touch the user's own prefix or screen.
#   start_xvfb        - a private virtual display, exported as DISPLAY and
#                       SKIRMISH_TEST_DISPLAY; fails if Xvfb does not come up
#                       (its screen: SKIRMISH_XVFB_SCREEN, default 1024x768x24)
#   start_test_wine   - throwaway WINEPREFIX (64-bit unless SKIRMISH_WINEARCH
#                       says otherwise), one wineserver kept alive, with the
#                       Wine that comes first on PATH;
#                       marks the prefix and exports it as SKIRMISH_TEST_PREFIX,
#                       which scripts/wine-in-test-prefix.sh requires
#   start_wine10_userns
#                     - the user namespace that every Wine 10 call of this
#                       run joins, exported as SKIRMISH_WINE10_USERNS;
#                       start_test_wine calls it for Wine 10 (scripts/wine10)
#   stop_test_env     - ends every server and display these started, and
#                       every process left in their prefixes, and removes the
#                       prefixes and their Wine server folders (also run on
#                       exit), then the user namespace's holder
# Each start may be called more than once (the test run makes one prefix and
# display for each Wine); the exports name the latest.
#   end_processes_with NAME=VALUE
#                     - ends the processes with that in their environment

_skirmish_xvfb_pids=()
_skirmish_xvfb_logs=()
_skirmish_prefixes=()
# The PATH each prefix was made with, which names its Wine.
_skirmish_prefix_paths=()
# The process that holds the Wine 10 user namespace, if this shell started it.
_skirmish_userns_pid=""
# How long Xvfb may take to report its display number.
SKIRMISH_XVFB_WAIT_S=${SKIRMISH_XVFB_WAIT_S:-20}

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
    if [[ -z ${SKIRMISH_TEST_DISPLAY:-} || ${DISPLAY:-} != "$SKIRMISH_TEST_DISPLAY" ]]; then
        echo "wine-env: start_xvfb first: the prefix's desktop binds to the display it starts on" >&2
        return 1
    fi
    local prefix
    # Wine 10 is the one whose programs come from a scripts/wine10 folder
    # (links to enter.sh, or copies of it in a copied tree).
    if [[ $(dirname "$(readlink -f "$(command -v wineserver)")") == */scripts/wine10 ]]; then
        start_wine10_userns || return 1
    fi
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-wine.XXXXXX")
    _skirmish_prefixes+=("$prefix")
    _skirmish_prefix_paths+=("$PATH")
    # The mark that lets the tests' Wine run here, and nowhere else.
    printf 'prefix=%s\ndisplay=%s\n' "$prefix" "$DISPLAY" >"$prefix/.skirmish-test-prefix"
    export WINEPREFIX="$prefix"
    export SKIRMISH_TEST_PREFIX="$prefix"
    export WINEARCH=${SKIRMISH_WINEARCH:-win64}
    export WINEDEBUG=-all
    # No Mono or Gecko installers, and no menu builder, which would make
    # menu and desktop folders in the user's home.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    echo "wine-env: initialising a throwaway prefix in $WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wineboot -i </dev/null >/dev/null 2>&1
    # Wine draws the caption buttons with Marlett; without it the close box
    # is the letter "r". Only ever in this throwaway prefix.
    local marlett=/usr/share/wine/fonts/marlett.ttf
    if [[ -f $marlett ]]; then
        cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
    else
        echo "wine-env: $marlett is missing (package fonts-wine): caption buttons will be letters" >&2
    fi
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

# Wine 10 runs through bubblewrap (scripts/wine10/enter.sh). A Wine server
# debugs its programs with ptrace, which the kernel allows only within one
# user namespace (or from one with rights over it): a program started as a
# debuggee by a Wine server of a sibling namespace aborts at its start. A
# plain user's bubblewrap makes a namespace for each call, root's none; so
# for both, every Wine 10 call of a run joins this one, held by a process
# that maps the user to itself, as bubblewrap does. Calls under the same run
# (SKIRMISH_TEST_RUN), the platform tests' among them, join the one the run
# made; another run (the harness's nested one) makes its own. The holder ends
# with stop_test_env, or with the shell that started it, however that ends.
start_wine10_userns() {
    if [[ -n ${SKIRMISH_WINE10_USERNS:-} ]]; then
        local held_pid held_ns held_run
        read -r held_pid held_ns held_run <<<"$SKIRMISH_WINE10_USERNS"
        if [[ $held_run == "${SKIRMISH_TEST_RUN:-none}" &&
            $(readlink "/proc/$held_pid/ns/user" 2>/dev/null) == "$held_ns" ]]; then
            return 0
        fi
    fi
    # Once more if the first holder fails: it failed rarely, on a loaded
    # machine, for a reason not yet known, so each failure says what it was.
    if ! _skirmish_start_userns_holder; then
        echo "wine-env: the user namespace's holder failed ($_skirmish_holder_failure); starting another" >&2
        if ! _skirmish_start_userns_holder; then
            echo "wine-env: no user namespace for Wine 10 (unshare --user --map-current-user: $_skirmish_holder_failure)" >&2
            return 1
        fi
    fi
    _skirmish_userns_pid=$_skirmish_holder_pid
    export SKIRMISH_WINE10_USERNS="$_skirmish_holder_pid $_skirmish_holder_ns ${SKIRMISH_TEST_RUN:-none}"
}

# One try at the holder: sets _skirmish_holder_pid and _skirmish_holder_ns, or
# _skirmish_holder_failure with what its start printed and how it ended.
_skirmish_start_userns_holder() {
    local pid ns="" mine waited errors status
    mine=$(readlink /proc/self/ns/user)
    errors=$(mktemp "${TMPDIR:-/tmp}/skirmish-userns.XXXXXX") || {
        _skirmish_holder_failure="no file for its messages"
        return 1
    }
    # Started from this shell itself, so that its death signal follows this
    # shell; in the background, so that Ctrl+C reaches it only through
    # stop_test_env, after the Wine servers that live in it.
    env -u WINEPREFIX unshare --user --map-current-user -- setpriv --pdeathsig KILL -- \
        sleep infinity </dev/null >/dev/null 2>"$errors" &
    pid=$!
    for ((waited = 0; waited < 100; waited++)); do
        if [[ $(cat "/proc/$pid/comm" 2>/dev/null) == sleep ]]; then
            ns=$(readlink "/proc/$pid/ns/user" 2>/dev/null) || ns=""
            [[ -n $ns && $ns != "$mine" ]] && break
        fi
        _skirmish_running "$pid" || break
        ns=""
        sleep 0.1
    done
    if [[ -n $ns ]]; then
        rm -f "$errors"
        _skirmish_holder_pid=$pid
        _skirmish_holder_ns=$ns
        return 0
    fi
    if _skirmish_running "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        status="no namespace of its own after 10 s"
    else
        status="it ended"
    fi
    wait "$pid" 2>/dev/null
    status+=" with status $?"
    local printed
    printed=$(tr '\n' ' ' <"$errors")
    _skirmish_holder_failure="$status; it printed: ${printed% }"
    rm -f "$errors"
    return 1
}

start_xvfb() {
    # Xvfb writes its display number to fd 3 once it is ready. The FIFO is
    # opened read-write, so opening it never waits for Xvfb; reading waits in
    # short steps, checking that Xvfb is still alive, up to a limit.
    local fifo fd display="" part="" waited=0 pid log
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    exec {fd}<>"$fifo"
    rm -f "$fifo"
    log=$(mktemp "${TMPDIR:-/tmp}/skirmish-xvfb.XXXXXX")
    # Without the prefix of an earlier start in its environment: the end of
    # that prefix ends every process that names it.
    env -u WINEPREFIX Xvfb -displayfd 3 -screen 0 "${SKIRMISH_XVFB_SCREEN:-1024x768x24}" -nolisten tcp \
        3>&"$fd" </dev/null >"$log" 2>&1 &
    pid=$!
    # The server writes the number and its newline apart: a read that times
    # out between them keeps the number in part.
    until read -r -t 0.5 -u "$fd" part; do
        display+=$part
        if ! kill -0 "$pid" 2>/dev/null; then
            exec {fd}<&-
            echo "wine-env: Xvfb ended before it reported a display:" >&2
            sed 's/^/    /' "$log" >&2
            _skirmish_stop_xvfb "$pid" "$log"
            return 1
        fi
        waited=$((waited + 1))
        if ((waited >= SKIRMISH_XVFB_WAIT_S * 2)); then
            exec {fd}<&-
            echo "wine-env: Xvfb reported no display within $SKIRMISH_XVFB_WAIT_S s; stopped it" >&2
            _skirmish_stop_xvfb "$pid" "$log"
            return 1
        fi
    done
    display+=$part
    exec {fd}<&-
    _skirmish_xvfb_pids+=("$pid")
    _skirmish_xvfb_logs+=("$log")
    export DISPLAY=":$display"
    export SKIRMISH_TEST_DISPLAY="$DISPLAY"
    echo "wine-env: private display $DISPLAY"
}

# Ends one Xvfb and removes its log.
_skirmish_stop_xvfb() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    rm -f "$2"
}

# Wine's server keeps its socket in a folder named after the prefix folder's
# device and inode: server-<dev>-<inode> (hexadecimal), under /tmp/.wine-<uid>
# upstream and under a private $TMPDIR/wine-XXXXXX in Debian's build. Both stay
# after the server ends; this removes the one of the given prefix, and its
# parent when nothing else is left in it.
_skirmish_remove_server_dir() {
    local dev ino name dir
    read -r dev ino < <(stat -c '%d %i' "$1") || return 0
    name=$(printf 'server-%x-%x' "$dev" "$ino")
    for dir in "${TMPDIR:-/tmp}"/wine-*/"$name" /tmp/wine-*/"$name" "/tmp/.wine-$(id -u)/$name"; do
        [[ -d $dir && -O $dir ]] || continue
        rm -rf "$dir"
        rmdir "${dir%/*}" 2>/dev/null || true
    done
}

# True while the process runs: neither gone nor a zombie.
_skirmish_running() {
    local key value
    while read -r key value; do
        [[ $key == State: ]] && { [[ $value != Z* ]]; return; }
    done 2>/dev/null <"/proc/$1/status"
    return 1
}

# The processes whose environment holds NAME=VALUE, but for this shell and
# those it runs in: they are ended (SIGKILL) and described on stdout, one a
# line. Processes of other users are not readable and never match.
end_processes_with() {
    local entry=$1 pid key value environ described
    local -a found pids
    local ours=" "
    pid=$BASHPID
    while [[ -n $pid && $pid != 0 ]]; do
        ours+="$pid "
        key="" value=""
        while read -r key value; do
            [[ $key == PPid: ]] && break
        done 2>/dev/null <"/proc/$pid/status"
        [[ $key == PPid: ]] || break
        pid=$value
    done
    # A second look, in case one of them had started another.
    for _ in 1 2 3; do
        # Read to its end before anything is judged: the grep carries the
        # entry too, and a process substitution's grep may still be running.
        mapfile -t found <<<"$(grep -lzxF -- "$entry" /proc/[0-9]*/environ 2>/dev/null)"
        pids=()
        for environ in "${found[@]}"; do
            [[ -n $environ ]] || continue
            pid=${environ#/proc/} pid=${pid%/environ}
            [[ $ours == *" $pid "* ]] || ! _skirmish_running "$pid" || pids+=("$pid")
        done
        ((${#pids[@]})) || return 0
        for pid in "${pids[@]}"; do
            described=$({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null) || described=""
            kill -KILL "$pid" 2>/dev/null && echo "$pid ${described% }"
        done
        for _ in {1..50}; do
            for pid in "${pids[@]}"; do
                _skirmish_running "$pid" && break
                pid=""
            done
            [[ -z $pid ]] && break
            sleep 0.1
        done
    done
}

stop_test_env() {
    local i prefix left
    for ((i = ${#_skirmish_prefixes[@]} - 1; i >= 0; i--)); do
        prefix=${_skirmish_prefixes[i]}
        PATH=${_skirmish_prefix_paths[i]} WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
        PATH=${_skirmish_prefix_paths[i]} WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 || true
        # wineserver -k ends only the processes its server knows in full: one
        # still starting then (a service being started) waits for ever for
        # the server's reply, with the files it inherited open, in a prefix
        # about to be removed. Whatever still runs in the prefix ends here.
        left=$(end_processes_with "WINEPREFIX=$prefix")
        if [[ -n $left ]]; then
            echo "wine-env: ended what outlived the Wine server of $prefix:" >&2
            sed 's/^/    /' <<<"$left" >&2
        fi
        _skirmish_remove_server_dir "$prefix"
        rm -rf "$prefix"
    done
    _skirmish_prefixes=()
    _skirmish_prefix_paths=()
    unset SKIRMISH_TEST_PREFIX
    for ((i = ${#_skirmish_xvfb_pids[@]} - 1; i >= 0; i--)); do
        _skirmish_stop_xvfb "${_skirmish_xvfb_pids[i]}" "${_skirmish_xvfb_logs[i]}"
    done
    _skirmish_xvfb_pids=()
    _skirmish_xvfb_logs=()
    unset SKIRMISH_TEST_DISPLAY
    # Last: the Wine 10 servers ended above were reached through it.
    if [[ -n $_skirmish_userns_pid ]]; then
        kill -KILL "$_skirmish_userns_pid" 2>/dev/null || true
        wait "$_skirmish_userns_pid" 2>/dev/null || true
        _skirmish_userns_pid=""
        unset SKIRMISH_WINE10_USERNS
    fi
}
