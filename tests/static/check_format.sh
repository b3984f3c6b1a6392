#!/usr/bin/env bash
# Every tracked C++ file of the repository is formatted as .clang-format says.
# Fails with the files to reformat and the command that does it.
# Usage: check_format.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
format=clang-format-14
command -v "$format" >/dev/null || {
    echo "check_format: $format is missing: run scripts/install-deps.sh" >&2
    exit 1
}

# A checkout owned by another user is still read (git would refuse it).
mapfile -d '' files < <(git -C "$source_dir" -c safe.directory='*' ls-files -z -- \
    '*.cpp' '*.cc' '*.c' '*.h' '*.hpp')
if [[ ${#files[@]} -eq 0 ]]; then
    echo "check_format: no C++ files listed by git in $source_dir" >&2
    exit 1
fi

cd "$source_dir"
present=()
for file in "${files[@]}"; do
    [[ -f $file ]] && present+=("$file") # not a file deleted but not yet committed
done
# One run over all of them; each unformatted place is reported as file:line:col.
if report=$("$format" --dry-run -Werror "${present[@]}" 2>&1); then
    echo "check_format: all ${#present[@]} C++ files are formatted"
    exit 0
fi
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [[ ${#unformatted[@]} -eq 0 ]]; then
    echo "$report" >&2
    echo "check_format: $format failed" >&2
    exit 1
fi
echo "check_format: ${#unformatted[@]} of ${#present[@]} C++ files are not formatted as .clang-format says:" >&2
printf '  %s\n' "${unformatted[@]}" >&2
echo "Fix them with: $format -i$(printf ' %q' "${unformatted[@]}")" >&2
exit 1
