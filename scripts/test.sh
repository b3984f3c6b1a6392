#!/usr/bin/env bash
# The one test command: installs what is missing, configures, builds (the
# release package too) and runs every test under Wine in a throwaway prefix on
# a private display. Tests run nowhere else: scripts/wine-in-test-prefix.sh,
# CTest's emulator, refuses any other prefix or display.
# Every Wine test runs twice, once under each Wine: Debian 12's Wine 8 and
# Wine 10 from a Debian 13 root that scripts/wine10-root.sh makes once and
# keeps outside the clone. Each Wine has its own prefix and display.
# Extra arguments go to ctest; a selection makes only the Wines its tests run
# under (none for the static checks alone). Exits non-zero on any failure.
#   SKIRMISH_TEST_BUILD_TARGETS="a b"  build only these targets (no package)
#   SKIRMISH_TEST_WINES="wine8"        make these Wines only, and run only
#                                      their tests (and those without Wine)
set -euo pipefail
cd "$(dirname "$0")/.."
# Wine maps Unix file names through the locale's character set: without one
# (su -, ssh, a bare container) non-ASCII file names fail. A locale the user
# chose stays; C.UTF-8 is on every Debian.
if [[ -z ${LC_ALL:-}${LC_CTYPE:-}${LANG:-} ]]; then
    export LANG=C.UTF-8
fi

# The Wines this run makes: a wrong name is refused before anything is built.
read -ra wines <<<"${SKIRMISH_TEST_WINES:-wine8 wine10}"
for wine in "${wines[@]}"; do
    if [[ $wine != wine8 && $wine != wine10 ]]; then
        echo "test.sh: SKIRMISH_TEST_WINES names \"$wine\": it takes wine8, wine10 or both" >&2
        echo "    (the tests of one Wine alone: bash scripts/test.sh -L wine8)" >&2
        exit 2
    fi
done
if ((${#wines[@]} == 0)); then
    echo "test.sh: SKIRMISH_TEST_WINES names no Wine (bash scripts/test.sh -L wine8 runs Wine 8's tests alone)" >&2
    exit 2
fi

started=$(date +%s)
# Every process this run starts carries this mark, so that none outlives it.
SKIRMISH_TEST_RUN="$$.$(date +%s%N)"
export SKIRMISH_TEST_RUN
bash scripts/install-deps.sh

# The tests on, whatever an earlier configure of this folder chose (the
# release build once shared it).
cmake --preset mingw-i686 -DSKIRMISH_BUILD_TESTS=ON >/dev/null
# The run's state for the scripts it starts, one "key=value" a line: the
# prefix and display of each Wine it makes ("wine8_prefix=..."), and
# "no_wine=1" when it makes none (scripts/with-test-wine.sh, the guard's and
# the discovery's files in cmake/tests). Named by SKIRMISH_TEST_RUN_FILE and
# removed at the end: a shell outside a run names none.
SKIRMISH_TEST_RUN_FILE=$(mktemp "$PWD/build/mingw-i686/test-run.XXXXXX")
export SKIRMISH_TEST_RUN_FILE
trap 'rm -f "$SKIRMISH_TEST_RUN_FILE"' EXIT
if [[ -n ${SKIRMISH_TEST_BUILD_TARGETS:-} ]]; then
    # Only these targets, for a run of a few tests (the harness's nested run).
    read -ra targets <<<"$SKIRMISH_TEST_BUILD_TARGETS"
    cmake --build --preset mingw-i686 --target "${targets[@]}" e2e_desktop_keeper
else
    cmake --build --preset mingw-i686
    # The tests check the package; they never build anything themselves.
    cmake --build --preset mingw-i686 --target release_zip
fi

# The tests of a Wine the run does not make are left out of the selection,
# whatever else it selects. ctest leaves out a test only when its labels match
# every -LE given, so the Wine's label joins each of the caller's.
ctest_args=("$@")
unmade=()
for wine in wine8 wine10; do
    [[ " ${wines[*]} " == *" $wine "* ]] || unmade+=("$wine")
done
if ((${#unmade[@]})); then
    unmade_labels="^($(IFS='|' && echo "${unmade[*]}"))\$"
    excluded=0
    for i in "${!ctest_args[@]}"; do
        if [[ ${ctest_args[i]} == -LE || ${ctest_args[i]} == --label-exclude ]] && ((i + 1 < ${#ctest_args[@]})); then
            ctest_args[i + 1]="(${ctest_args[i + 1]})|$unmade_labels"
            excluded=1
        fi
    done
    ((excluded)) || ctest_args+=(-LE "$unmade_labels")
    echo "test.sh: SKIRMISH_TEST_WINES=\"${wines[*]}\": the tests of ${unmade[*]} are left out (-L ${wines[0]} selects one Wine's tests in any run)"
fi
# Only the Wines the selected tests need: none for the static checks alone. A
# run of every test needs every Wine, without asking.
needed=all
if (($#)); then
    needed=$(bash scripts/selected-wines.sh "${ctest_args[@]}")
fi
if [[ $needed != all ]]; then
    for i in "${!wines[@]}"; do
        [[ " $needed " == *" ${wines[i]} "* ]] || unset "wines[i]"
    done
    wines=("${wines[@]}")
    if ((${#wines[@]} == 0)); then
        echo "test.sh: none of the selected tests runs under Wine: no prefix or display made"
        echo no_wine=1 >>"$SKIRMISH_TEST_RUN_FILE"
    fi
fi
if [[ " ${wines[*]} " == *" wine10 "* ]]; then
    # Made once (a few minutes), then used as it is; a failure says how to retry.
    SKIRMISH_WINE10_ROOT=$(bash scripts/wine10-root.sh)
    export SKIRMISH_WINE10_ROOT
fi

source scripts/wine-env.sh
trap 'stop_test_env; rm -f "$SKIRMISH_TEST_RUN_FILE"' EXIT
# One prefix and display for each Wine. The display first: the prefix's
# desktop process binds to the display it starts on. Wine 8's last, so that
# ctest itself runs with that one (its check of the prefix asks for one).
wine10_path="$PWD/scripts/wine10:$PATH"
for wine in wine10 wine8; do
    [[ " ${wines[*]} " == *" $wine "* ]] || continue
    if [[ $wine == wine10 ]]; then
        PATH=$wine10_path start_xvfb
        PATH=$wine10_path start_test_wine
        echo "test.sh: Wine 10 is $(PATH=$wine10_path wine --version)"
    else
        start_xvfb
        start_test_wine
        echo "test.sh: Wine 8 is $(wine --version)"
    fi
    printf '%s_prefix=%s\n%s_display=%s\n' "$wine" "$WINEPREFIX" "$wine" "$DISPLAY" >>"$SKIRMISH_TEST_RUN_FILE"
done
export SKIRMISH_EXPECT_WOW64=1
# The desktop process, before any test: started by a test's program, it would
# hold that test's output open and ctest would wait for it (DesktopKeeper.cpp).
for wine in "${wines[@]}"; do
    scripts/with-test-wine.sh "$wine" bash tests/support/helpers/desktop_keeper.sh \
        "$PWD/scripts/wine-in-test-prefix.sh" build/mingw-i686/tests/support/helpers/e2e_desktop_keeper.exe
done

status=0
ctest --preset mingw-i686 -j "$(nproc)" "${ctest_args[@]}" || status=$?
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
