#!/usr/bin/env bash
# Checks, without building anything, that the release package holds exactly
# the tested executable, the players' README.txt and a checksum that matches,
# in that order and with fixed entry times, and that README.txt is written for
# a player on Windows: CRLF, short, plain text, naming the registry key and
# value as the program writes them and the same reg commands as README.md.
# scripts/test.sh builds the package before ctest.
#   check_package.sh <build dir> <Skirmish.exe> <version> <release/README.txt> <README.md>
set -euo pipefail
build_dir=$1 exe=$2 version=$3 readme_txt=$4 readme_md=$5
zip="$build_dir/package/ZelvorantSkirmishInstaller-$version-win32.zip"
[[ -f "$zip" ]] || {
    echo "no package at $zip: build it first (cmake --build $build_dir --target release_zip)"
    exit 1
}
echo "package: $zip"
unzip -l "$zip"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

entries=$(unzip -Z1 "$zip" | tr '\n' ' ')
[[ $entries == "Skirmish.exe README.txt Skirmish.exe.sha256 " ]] ||
    { echo "the package holds \"$entries\", not Skirmish.exe README.txt Skirmish.exe.sha256"; exit 1; }
# zipinfo's long listing: the date and time are the 8th and 9th fields.
stamps=$(unzip -Z -l "$zip" | awk '/^-/ { print $8, $9 }' | sort -u)
[[ $stamps == "80-Jan-01 00:00" ]] || fail "entry times are not the fixed 1980-01-01 00:00: $stamps"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skirmish-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"
cmp "$scratch/Skirmish.exe" "$exe" || fail "the packaged Skirmish.exe is not the tested one"
(cd "$scratch" && sha256sum -c Skirmish.exe.sha256) || fail "checksum does not match"

# README.txt: the source's text, with CRLF line ends for Notepad.
txt="$scratch/README.txt"
cmp -s <(tr -d '\r' <"$txt") "$readme_txt" || fail "the packaged README.txt is not release/README.txt"
lf=$(grep -c $'[^\r]$\|^$' "$txt" || true)
((lf == 0)) || fail "README.txt has $lf lines without CRLF"
lines=$(wc -l <"$txt")
((lines <= 80)) || fail "README.txt has $lines lines; a player's README stays within 80"
! LC_ALL=C grep -nP '[^\x00-\x7f]' "$txt" || fail "README.txt has characters beyond ASCII (above)"
# No Markdown, and no file that the ZIP does not hold.
! grep -nE '!\[|\]\(' "$txt" || fail "README.txt has a Markdown image or link (above)"
while read -r name; do
    [[ -f $scratch/$name ]] || fail "README.txt names $name, which the ZIP does not hold"
done < <(grep -oE '[A-Za-z0-9_.-]+\.(exe|txt|sha256|md|png|zip|bmp)\b' "$txt" | sort -u)

# The key and value as the program writes them: its key names are in the executable.
for text in 'HKEY_LOCAL_MACHINE\Software\Brannovar\Zelvorant' 'Skirmish = "1"' 'REG_SZ'; do
    grep -qF "$text" "$txt" || fail "README.txt does not name $text"
done
for name in Software Brannovar Zelvorant Skirmish; do
    grep -qaF "$name" "$exe" || fail "Skirmish.exe has no string $name: README.txt names another key"
done
# The same reg commands as README.md, character for character.
reg_commands() { grep -oE 'reg (query|delete) "[^"]*"( /[a-z]+(:[0-9]+)?( [A-Za-z]+)?)*' "$1" | sort -u; }
md_commands=$(reg_commands "$readme_md")
txt_commands=$(reg_commands "$txt")
grep -qF 'reg query "HKLM\Software\Brannovar\Zelvorant" /v Skirmish /reg:32' <<<"$md_commands" ||
    fail "README.md gives no reg query of the value in the 32-bit view"
[[ $md_commands == "$txt_commands" ]] ||
    fail "README.txt and README.md give different reg commands:"$'\n'"$(diff <(echo "$md_commands") <(echo "$txt_commands"))"

((failures == 0)) && echo "the package holds the tested Skirmish.exe and a player's README.txt"
exit $((failures > 0))
