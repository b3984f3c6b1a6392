#!/usr/bin/env bash
# The one benchmark command: installs what is missing, configures and builds
# with the preset, then runs the driver under Wine in a throwaway prefix on a
# private display, installer (A) against the bare Win32 program (B).
# Extra arguments go to the driver, e.g.  scripts/bench.sh --pairs 5 --verbose
# Exit status: the driver's (0 = everything measured, whatever the targets say).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/mingw-i686"

bash scripts/install-deps.sh

cmake --preset mingw-i686 >/dev/null
# Only what the benchmark runs, so a half-finished test elsewhere cannot stop it.
cmake --build --preset mingw-i686 --target skirmish_program BareWindow SkirmishBenchmark

installer="$build/Skirmish.exe"
bare="$build/bench/bare/BareWindow.exe"
driver="$build/bench/driver/SkirmishBenchmark.exe"
picture="$root/ui/res/title.bmp"
if [[ ! -f "$installer" ]]; then
    echo "bench.sh: $installer does not exist yet: build the installer first" >&2
    exit 1
fi
for file in "$bare" "$driver" "$picture"; do
    [[ -f "$file" ]] || { echo "bench.sh: missing $file" >&2; exit 1; }
done

source scripts/wine-env.sh
trap stop_test_env EXIT
# The display must exist before the prefix's first process: Wine's desktop
# process picks its graphics driver once, and without DISPLAY every later
# window creation fails.
start_xvfb
start_test_wine

winpath() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }

echo "bench.sh: running the benchmark (about a second per run)"
status=0
wine "$driver" "$@" "$(winpath "$installer")" "$(winpath "$bare")" "$(winpath "$picture")" \
    </dev/null | tr -d '\r' || status=${PIPESTATUS[0]}
exit "$status"
