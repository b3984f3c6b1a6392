#!/usr/bin/env bash
# Starts or stops the desktop keeper for the end-to-end tests under Wine.
#   desktop_keeper.sh start|stop <wine> <DesktopKeeper.exe>
# where <wine> is the guard that runs Wine only in the
# test prefix (scripts/wine-in-test-prefix.sh).
# The keeper runs detached, with its output away from ctest's pipe, so that
# the desktop process it brings up does not hold any test's output open.
set -euo pipefail
action=$1 wine=$2 keeper=$3
case $action in
start)
    setsid "$wine" "$keeper" keep </dev/null >/dev/null 2>&1 &
    "$wine" "$keeper" wait
    echo "desktop keeper: ready"
    ;;
stop)
    "$wine" "$keeper" stop
    echo "desktop keeper: stopped"
    ;;
*)
    echo "usage: $0 start|stop <wine> <keeper>" >&2
    exit 2
    ;;
esac
