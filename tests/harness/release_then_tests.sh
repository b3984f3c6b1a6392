#!/usr/bin/env bash
# A clone that has run the tests, then built a release with the commands of
# docs/reproducibility.md, still runs its tests: the release build has a folder
# of its own and leaves the tests' build folder as it was (a release build that
# turned the tests off there made a later run find no tests at all). The ZIP is
# where the README says it is.
# The nested run makes Wine 8 only.
#   release_then_tests.sh <source dir>
set -euo pipefail
source_dir=$1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-release.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
clone="$scratch/my clone"
home="$scratch/home"
mkdir -p "$clone" "$home"
bash "$source_dir/scripts/copy-sources.sh" "$source_dir" "$clone"
cd "$clone"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# As a bare login shell has it, none of the outer run's variables.
bare() {
    env -i PATH="$PATH" HOME="$home" TMPDIR="$scratch" USER="$(id -un)" "$@"
}

# The tests' build folder as a test run leaves it.
bare cmake --preset mingw-i686 >/dev/null

# The documented release build, line by line as a user types it.
mapfile -t commands < <(sed -n 's/^    \(cmake --.*mingw-i686-release\)$/\1/p' docs/reproducibility.md)
((${#commands[@]} >= 2)) ||
    { echo "FAIL: docs/reproducibility.md gives no cmake commands for the release build"; exit 1; }
for command in "${commands[@]}"; do
    echo "release build: $command"
    bare bash -c "$command" >"$scratch/release.log" 2>&1 ||
        { cat "$scratch/release.log"; echo "FAIL: $command failed"; exit 1; }
done
# The ZIP, and the README names its folder (the tests' folder is not built).
zips=(build/*/package/ZelvorantSkirmishInstaller-*-win32.zip)
if [[ ${#zips[@]} != 1 || ! -f ${zips[0]} ]]; then
    fail "the release build wrote no single ZIP: ${zips[*]}"
elif ! grep -qF "${zips[0]%/*}/" README.md; then
    fail "README.md does not name ${zips[0]%/*}/, where the release build put the ZIP"
fi

# A test run after it finds and runs its tests.
echo "running scripts/test.sh in $clone"
status=0
output=$(bare SKIRMISH_TEST_BUILD_TARGETS=e2e_desktop_keeper SKIRMISH_TEST_WINES=wine8 \
    bash scripts/test.sh -R '^shell_scripts_pass_shellcheck$' 2>&1 </dev/null) || status=$?
sed 's/^/    | /' <<<"$output"
((status == 0)) || fail "scripts/test.sh after the release build failed with status $status"
grep -qE 'Test +#[0-9]+: shell_scripts_pass_shellcheck \.+ +Passed' <<<"$output" ||
    fail "shell_scripts_pass_shellcheck did not run and pass after the release build"
((failures == 0)) && echo "the release build left the tests' build folder as it was"
exit $((failures > 0))
