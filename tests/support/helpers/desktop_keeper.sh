#!/usr/bin/env bash
# Starts the desktop keeper of the test prefix, and with it the prefix's
# desktop process, before the first test (scripts/test.sh) or after a test
# restarted the Wine server; returns once the desktop is up.
#   desktop_keeper.sh <wine> <DesktopKeeper.exe>
# where <wine> is the guard that runs Wine only in the
# test prefix (scripts/wine-in-test-prefix.sh).
# The keeper runs detached, with its output away from ctest's pipe, so that
# the desktop process it brings up does not hold any test's output open. It
# ends with the prefix's Wine server.
set -euo pipefail
wine=$1 keeper=$2
setsid "$wine" "$keeper" keep </dev/null >/dev/null 2>&1 &
if ! "$wine" "$keeper" wait; then
    echo "desktop keeper: the desktop of $WINEPREFIX did not come up" >&2
    exit 1
fi
echo "desktop keeper: ready"
