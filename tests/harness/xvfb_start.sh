#!/usr/bin/env bash
# start_xvfb against a stand-in Xvfb (a real one cannot be made to fail on
# demand): one that dies at once, one that never answers, one that works, one
# that writes its number and the newline apart, as a loaded machine sees them.
# A failure must end start_xvfb with its reason within the limit, leaving no
# process behind and no DISPLAY set; success exports the display it reported.
#   xvfb_start.sh <scripts/wine-env.sh>
set -uo pipefail
wine_env=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-xvfb-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/Xvfb" <<'FAKE'
#!/usr/bin/env bash
echo "$$" >"$FAKE_XVFB_PIDFILE"
case "$FAKE_XVFB_MODE" in
dies) echo "Fatal server error: no screens found" >&2; exit 1 ;;
silent) exec sleep 300 ;;
ready) echo 97 >&3; exec sleep 300 ;;
split) printf 98 >&3; sleep 0.7; echo >&3; exec sleep 300 ;; # as Xvfb writes it, under load
esac
FAKE
chmod +x "$scratch/bin/Xvfb"

# mode | expected status | text expected in the output | display expected afterwards
cases=(
    "dies|1|no screens found|:5"
    "silent|1|no display within 1 s|:5"
    "ready|0|private display :97|:97"
    "split|0|private display :98|:98"
)
for row in "${cases[@]}"; do
    IFS='|' read -r mode want_status want_text want_display <<<"$row"
    pidfile="$scratch/$mode.pid"
    # Each case in a shell of its own, as the scripts source it.
    output=$(env -u SKIRMISH_TEST_DISPLAY -u SKIRMISH_TEST_PREFIX PATH="$scratch/bin:$PATH" FAKE_XVFB_MODE="$mode" FAKE_XVFB_PIDFILE="$pidfile" \
        SKIRMISH_XVFB_WAIT_S=1 DISPLAY=:5 bash -c '
            set -euo pipefail
            source "$1"
            status=0
            start_xvfb || status=$?
            echo "status=$status display=$DISPLAY harness=${SKIRMISH_TEST_DISPLAY:-none}"
            [[ $status -eq 0 ]] && stop_test_env
            exit 0' _ "$wine_env" 2>&1)
    status_line=$(grep '^status=' <<<"$output" || true)
    if [[ $status_line != "status=$want_status display=$want_display "* ]]; then
        fail "$mode: expected status $want_status and DISPLAY $want_display, got: $output"
    elif ! grep -qF "$want_text" <<<"$output"; then
        fail "$mode: the output does not say \"$want_text\": $output"
    elif ((want_status != 0)) && [[ $status_line != *"harness=none" ]]; then
        fail "$mode: a failed start still exported SKIRMISH_TEST_DISPLAY: $output"
    else
        echo "$mode: as expected"
    fi
    if [[ -s $pidfile ]] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
        fail "$mode: the stand-in Xvfb is still running"
        kill "$(cat "$pidfile")"
    fi
done
exit $((failures > 0))
