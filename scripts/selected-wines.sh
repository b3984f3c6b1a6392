#!/usr/bin/env bash
# Which Wines the tests a ctest selection picks run under, asked before any
# Wine is made (scripts/test.sh makes only those): a listing that starts no
# Wine, from the names each test program's last discovery found
# (cmake/tests/WineDiscovery.cmake.in). Prints the Wines, space-separated and
# none for a selection without Wine tests, or "all" when it cannot tell: a
# test program built since its tests were last listed, or a listing that fails.
#   selected-wines.sh [CTEST ARGS...]      from the source folder, after a build
set -euo pipefail
cd "$(dirname "$0")/.."
unlisted=$(mktemp)
trap 'rm -f "$unlisted"' EXIT
# The prefixes of an outer run would make the listing start Wine there.
if ! listing=$(env -u SKIRMISH_TEST_RUN_FILE \
    SKIRMISH_TEST_LISTING="$unlisted" ctest --preset mingw-i686 -N \
    --show-only=json-v1 "$@" 2>/dev/null); then
    echo all
elif [[ -s $unlisted ]]; then
    echo "test.sh: some test programs are new since their tests were last listed, so every Wine is made" >&2
    echo all
else
    # A Wine test starts through scripts/with-test-wine.sh, which names its Wine.
    python3 -c '
import json, os, sys
wines = {test["command"][1] for test in json.load(sys.stdin)["tests"]
         if len(test.get("command", [])) > 1
         and os.path.basename(test["command"][0]) == "with-test-wine.sh"}
print(" ".join(sorted(wines)))
' <<<"$listing" || echo all
fi
