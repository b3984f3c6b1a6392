#!/usr/bin/env bash
# The two-monitor environment's Xorg start against a stand-in Xorg (a real
# one cannot be made to fail on demand): one that dies at once, one that never
# answers, one that works, one that writes its number and the newline apart.
# A failure must end the start with Xorg's output and log within the limit,
# leaving no process and no files behind; success exports the display it
# reported, and the configuration asks for one screen with two RandR outputs
# side by side, the second enabled from the start.
#   xorg_start.sh <scripts/wine-platform-env.sh>
set -uo pipefail
platform_env=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-xorg-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/tmp"
cat >"$scratch/bin/Xorg" <<'FAKE'
#!/usr/bin/env bash
echo $$ >"$FAKE_XORG_PIDFILE"
while (($#)); do
    case $1 in
    -logfile) log=$2; shift ;;
    -config) cp "$2" "$FAKE_XORG_PIDFILE.conf" ;;
    esac
    shift
done
echo "(EE) the log of the stand-in" >"$log"
case $FAKE_XORG_MODE in
dies) echo "Fatal server error: no screens found" >&2; exit 1 ;;
silent) exec sleep 300 ;;
ready) echo 96 >&3; exec sleep 300 ;;
split) printf 95 >&3; sleep 0.7; echo >&3; exec sleep 300 ;; # as Xorg writes it, under load
esac
FAKE
chmod +x "$scratch/bin/Xorg"

# mode | expected status | texts expected in the output (;-separated) | display afterwards
cases=(
    "dies|1|no screens found;the log of the stand-in|:5"
    "silent|1|no display within 1 s;the log of the stand-in|:5"
    "ready|0|two-monitor Xorg on :96|:96"
    "split|0|two-monitor Xorg on :95|:95"
)
for row in "${cases[@]}"; do
    IFS='|' read -r mode want_status want_texts want_display <<<"$row"
    pidfile="$scratch/$mode.pid"
    output=$(env -u SKIRMISH_TEST_DISPLAY PATH="$scratch/bin:$PATH" FAKE_XORG_MODE=$mode \
        FAKE_XORG_PIDFILE="$pidfile" SKIRMISH_XORG_WAIT_S=1 DISPLAY=:5 TMPDIR="$scratch/tmp" bash -c '
            source "$1"
            status=0
            _platform_start_xorg || status=$?
            echo "status=$status display=$DISPLAY"
            [[ $status -eq 0 ]] && _platform_stop_xorg
            exit 0' _ "$platform_env" 2>&1)
    status_line=$(grep '^status=' <<<"$output" || true)
    if [[ $status_line != "status=$want_status display=$want_display" ]]; then
        fail "$mode: expected status $want_status and DISPLAY $want_display, got: $output"
    else
        IFS=';' read -ra texts <<<"$want_texts"
        missing=""
        for text in "${texts[@]}"; do
            grep -qF "$text" <<<"$output" || missing+=" \"$text\""
        done
        [[ -z $missing ]] && echo "$mode: as expected" || fail "$mode: the output lacks$missing: $output"
    fi
    if [[ -s $pidfile ]] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
        fail "$mode: the stand-in Xorg is still running"
        kill "$(cat "$pidfile")"
    fi
    [[ -z $(ls -A "$scratch/tmp") ]] || fail "$mode: left files behind: $(ls -A "$scratch/tmp")"
done

config="$scratch/ready.pid.conf"
for line in 'Option "Monitor-DUMMY0" "primary"' 'Option "Monitor-DUMMY1" "second"' \
    'Option "PreferredMode" "1024x768"' 'Option "PreferredMode" "800x600"' 'Option "RightOf" "primary"' \
    'Option "Enable" "true"' 'Virtual 1824 768' 'Driver "dummy"'; do
    grep -qF "$line" "$config" || fail "the configuration lacks: $line"
done
exit $((failures > 0))
