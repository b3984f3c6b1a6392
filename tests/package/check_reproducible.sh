#!/usr/bin/env bash
# Builds the release a second time, from a copy of the sources in another
# folder with the tests left out, the way a user who checks a release would
# (docs/reproducibility.md):
#   cmake --preset mingw-i686-release; cmake --build --preset mingw-i686-release
# and compares Skirmish.exe and the ZIP byte for byte with the build under test.
#   check_reproducible.sh <source dir> <build dir> <build type> <version>
set -euo pipefail
source_dir=$1 build_dir=$2 build_type=$3 version=$4
# The release preset leaves the tests and the benchmark out by itself.
case $build_type in
Release) preset=mingw-i686-release ;;
Debug) preset=mingw-i686-debug ;;
*) echo "no preset builds a $build_type release"; exit 1 ;;
esac
zip_name="package/ZelvorantSkirmishInstaller-$version-win32.zip"
for file in "$build_dir/Skirmish.exe" "$build_dir/$zip_name"; do
    [[ -f $file ]] || { echo "missing $file: build the package first (scripts/test.sh does)"; exit 1; }
done

# Another folder, with a path of another length than the first.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-rebuild.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
copy="$scratch/another/folder/for/the/same/sources"
mkdir -p "$copy"
bash "$source_dir/scripts/copy-sources.sh" "$source_dir" "$copy" ||
    { echo "could not copy the sources"; exit 1; }

echo "rebuilding in $copy"
(
    cd "$copy"
    cmake --preset "$preset" -DSKIRMISH_BUILD_TESTS=OFF -DSKIRMISH_BUILD_BENCHMARK=OFF >/dev/null
    cmake --build --preset "$preset" --target release_zip >/dev/null
) || { echo "the second build failed"; exit 1; }

status=0
for file in Skirmish.exe "$zip_name"; do
    first="$build_dir/$file" second="$copy/build/$preset/$file"
    if cmp -s "$first" "$second"; then
        echo "same bytes: $file  $(sha256sum <"$first" | cut -d' ' -f1)"
    else
        status=1
        echo "DIFFERENT: $file (offset, then the bytes in octal: first build, second build)"
        cmp -l "$first" "$second" | head -20 || true
    fi
done
exit $status
