#!/usr/bin/env bash
# Builds the release package and checks that it holds the tested executable,
# the README and a checksum that matches.
set -euo pipefail
build_dir=$1 exe=$2 version=$3
zip="$build_dir/package/ZelvorantSkirmishInstaller-$version-win32.zip"
rm -f "$zip"
cmake --build "$build_dir" --target package >/dev/null
[[ -f "$zip" ]] || { echo "no package at $zip"; exit 1; }
echo "package: $zip"
unzip -l "$zip"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"
for file in Skirmish.exe README.md Skirmish.exe.sha256; do
    [[ -f "$scratch/$file" ]] || { echo "missing from the package: $file"; exit 1; }
done
cmp "$scratch/Skirmish.exe" "$exe" || { echo "the packaged Skirmish.exe is not the tested one"; exit 1; }
(cd "$scratch" && sha256sum -c Skirmish.exe.sha256) || { echo "checksum does not match"; exit 1; }
echo "the package holds the tested Skirmish.exe"
