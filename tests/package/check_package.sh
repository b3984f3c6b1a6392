#!/usr/bin/env bash
# Checks, without building anything, that the release package holds the
# tested executable, the README and a checksum that matches, in that order and
# with fixed entry times. scripts/test.sh builds the package before ctest.
#   check_package.sh <build dir> <Skirmish.exe> <version> <README.md>
set -euo pipefail
build_dir=$1 exe=$2 version=$3 readme=$4
zip="$build_dir/package/ZelvorantSkirmishInstaller-$version-win32.zip"
[[ -f "$zip" ]] || {
    echo "no package at $zip: build it first (cmake --build $build_dir --target package)"
    exit 1
}
echo "package: $zip"
unzip -l "$zip"

entries=$(unzip -Z1 "$zip" | tr '\n' ' ')
[[ $entries == "Skirmish.exe README.md Skirmish.exe.sha256 " ]] ||
    { echo "the package holds \"$entries\", not Skirmish.exe README.md Skirmish.exe.sha256"; exit 1; }
# zipinfo's long listing: the date and time are the 8th and 9th fields.
stamps=$(unzip -Z -l "$zip" | awk '/^-/ { print $8, $9 }' | sort -u)
[[ $stamps == "80-Jan-01 00:00" ]] || { echo "entry times are not the fixed 1980-01-01 00:00: $stamps"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"
cmp "$scratch/Skirmish.exe" "$exe" || { echo "the packaged Skirmish.exe is not the tested one"; exit 1; }
cmp "$scratch/README.md" "$readme" || { echo "the packaged README.md is not the source's"; exit 1; }
(cd "$scratch" && sha256sum -c Skirmish.exe.sha256) || { echo "checksum does not match"; exit 1; }
echo "the package holds the tested Skirmish.exe"
