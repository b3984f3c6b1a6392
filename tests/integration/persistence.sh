#!/usr/bin/env bash
# Installs, restarts the registry server, and reads the value back through Wine's
# own reg tool in both views: it must be in the 32-bit one only.
#   persistence.sh <wine-in-test-prefix.sh> <install_registry_tests.exe> <DesktopKeeper.exe>
# Every Wine call goes through the guard, which runs it in the test prefix only.
set -euo pipefail
wine=$1 tests_exe=$2 keeper=$3
key='HKLM\Software\Brannovar\Zelvorant'

# However this ends, the vendor key goes, in both views, so that no later test
# finds it. A server is started first if a failure left none, outside of this
# test's output pipe, and the desktop as scripts/test.sh started it, so that
# no later test's program starts it.
restore_prefix() {
    "$wine" --wineserver -p </dev/null >/dev/null 2>&1 || true
    "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
    local view
    for view in 32 64; do
        "$wine" reg delete 'HKLM\Software\Brannovar' /f /reg:$view </dev/null >/dev/null 2>&1 || true
    done
    bash "$(dirname "$0")/../support/helpers/desktop_keeper.sh" "$wine" "$keeper" >/dev/null || exit 1
}
trap restore_prefix EXIT

"$wine" "$tests_exe" --gtest_also_run_disabled_tests --gtest_filter=Persistence.DISABLED_InstallAndKeep

# Stop the server (it saves the registry) and start a fresh one, outside of
# this test's output pipe.
"$wine" --wineserver -k
"$wine" --wineserver -w
grep -q '^"Skirmish"="1"' "$WINEPREFIX/system.reg" || { echo "Skirmish not saved to system.reg"; exit 1; }
"$wine" --wineserver -p </dev/null >/dev/null 2>&1 || true
"$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1

out=$("$wine" reg query "$key" /v Skirmish /reg:32 </dev/null 2>&1 | tr -d '\r') || true
echo "$out"
grep -Eq 'Skirmish[[:space:]]+REG_SZ[[:space:]]+1$' <<<"$out" || { echo "no Skirmish in the 32-bit view"; exit 1; }
if "$wine" reg query "$key" /reg:64 </dev/null >/dev/null 2>&1; then
    echo "Skirmish must not be in the 64-bit view"; exit 1
fi
"$wine" reg delete 'HKLM\Software\Brannovar' /f /reg:32 </dev/null >/dev/null 2>&1
echo "persistence: value survived the restart, 32-bit view only"
