#!/usr/bin/env bash
# The one test command: installs what is missing, configures, builds (the
# release package too) and runs every test under Wine in a throwaway prefix on
# a private display. Tests run nowhere else: scripts/wine-in-test-prefix.sh,
# CTest's emulator, refuses any other prefix or display.
# Extra arguments go to ctest. Exits non-zero on any failure.
#   SKIRMISH_TEST_BUILD_TARGETS="a b"  build only these targets (no package)
set -euo pipefail
cd "$(dirname "$0")/.."
# Wine maps Unix file names through the locale's character set: without one
# (su -, ssh, a bare container) non-ASCII file names fail. A locale the user
# chose stays; C.UTF-8 is on every Debian.
if [[ -z ${LC_ALL:-}${LC_CTYPE:-}${LANG:-} ]]; then
    export LANG=C.UTF-8
fi

started=$(date +%s)
# Every process this run starts carries this mark, so that none outlives it.
SKIRMISH_TEST_RUN="$$.$(date +%s%N)"
export SKIRMISH_TEST_RUN
bash scripts/install-deps.sh

cmake --preset mingw-i686 >/dev/null
if [[ -n ${SKIRMISH_TEST_BUILD_TARGETS:-} ]]; then
    # Only these targets, for a run of a few tests (the harness's nested run).
    read -ra targets <<<"$SKIRMISH_TEST_BUILD_TARGETS"
    cmake --build --preset mingw-i686 --target "${targets[@]}" e2e_desktop_keeper
else
    cmake --build --preset mingw-i686
    # The tests check the package; they never build anything themselves.
    cmake --build --preset mingw-i686 --target package
fi

source scripts/wine-env.sh
trap stop_test_env EXIT
# The display first: the prefix's desktop process binds to the display it starts on.
start_xvfb
start_test_wine
export SKIRMISH_EXPECT_WOW64=1
# The desktop process, before any test: started by a test's program, it would
# hold that test's output open and ctest would wait for it (DesktopKeeper.cpp).
bash tests/e2e/desktop_keeper.sh "$PWD/scripts/wine-in-test-prefix.sh" \
    build/mingw-i686/tests/e2e/e2e_desktop_keeper.exe

status=0
ctest --preset mingw-i686 -j "$(nproc)" "$@" || status=$?
# Each environment ends its own processes; one left now escaped them.
stop_test_env
left=$(end_processes_with "SKIRMISH_TEST_RUN=$SKIRMISH_TEST_RUN")
if [[ -n $left ]]; then
    echo "test.sh: these processes of the run outlived it and were ended now:" >&2
    sed 's/^/    /' <<<"$left" >&2
    ((status)) || status=1
fi
echo "test.sh: finished in $(( $(date +%s) - started )) s with status $status"
exit $status
