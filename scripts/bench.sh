#!/usr/bin/env bash
# The one benchmark command: installs what is missing, configures and builds
# with the preset, then runs the driver under Wine in a throwaway prefix on a
# private display: the installer (A) against the bare Win32 program doing the
# same required work (B, the floor), and the minimal window (C, for reference).
# Extra arguments go to the driver, e.g.  scripts/bench.sh --pairs 5 --verbose
#   SKIRMISH_BENCH_WINE=wine10   under Wine 10 from its Debian 13 root
#                                (scripts/wine10-root.sh) instead of Wine 8
# Exit status: the driver's (0 = everything measured, whatever the targets say).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/mingw-i686"

bash scripts/install-deps.sh

cmake --preset mingw-i686 >/dev/null
# Only what the benchmark runs, so a half-finished test elsewhere cannot stop it.
cmake --build --preset mingw-i686 --target skirmish_program BareWindow MinimalWindow \
    SkirmishBenchmark

installer="$build/Skirmish.exe"
bare="$build/bench/bare/BareWindow.exe"
minimal="$build/bench/bare/MinimalWindow.exe"
driver="$build/bench/driver/SkirmishBenchmark.exe"
picture="$root/ui/res/title.bmp"
if [[ ! -f "$installer" ]]; then
    echo "bench.sh: $installer does not exist yet: build the installer first" >&2
    exit 1
fi
for file in "$bare" "$minimal" "$driver" "$picture"; do
    [[ -f "$file" ]] || { echo "bench.sh: missing $file" >&2; exit 1; }
done

case ${SKIRMISH_BENCH_WINE:-wine8} in
wine8) ;;
wine10)
    SKIRMISH_WINE10_ROOT=$(bash scripts/wine10-root.sh)
    export SKIRMISH_WINE10_ROOT
    PATH="$root/scripts/wine10:$PATH"
    ;;
*)
    echo "bench.sh: SKIRMISH_BENCH_WINE is wine8 or wine10, not $SKIRMISH_BENCH_WINE" >&2
    exit 2
    ;;
esac

source scripts/wine-env.sh
trap stop_test_env EXIT
# The display must exist before the prefix's first process: Wine's desktop
# process picks its graphics driver once, and without DISPLAY every later
# window creation fails.
start_xvfb
start_test_wine
# After the prefix: Wine 10's calls need the user namespace it comes with.
echo "bench.sh: $(wine --version)"

winpath() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }

echo "bench.sh: running the benchmark (about a second per run)"
status=0
wine "$driver" "$@" "$(winpath "$installer")" "$(winpath "$bare")" "$(winpath "$picture")" \
    "$(winpath "$minimal")" </dev/null | tr -d '\r' || status=${PIPESTATUS[0]}

# Where A's bytes come from: its own configuration's linker map, if it has one.
map="$build/program/Skirmish.exe.map"
[[ -f "$map" ]] || map="$build/Skirmish.exe.map"
if [[ -f "$map" ]]; then
    echo
    echo "A by library, from the linker map (sections before alignment and headers):"
    python3 tools/size_by_archive.py "$map"
fi
exit "$status"
