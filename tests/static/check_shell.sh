#!/usr/bin/env bash
# Every shell script of the repository passes shellcheck at warning level:
# the scripts a user runs, the CI entry and the test scripts.
#   check_shell.sh <source dir>
set -euo pipefail
source_dir=$1
command -v shellcheck >/dev/null ||
    { echo "shellcheck is not installed (bash scripts/install-deps.sh installs it)"; exit 1; }
cd "$source_dir"
scripts=(.ci/run)
while IFS= read -r -d '' script; do
    scripts+=("$script")
done < <(find scripts tests tools -name '*.sh' -print0 | sort -z)
echo "shellcheck $(shellcheck --version | sed -n 's/^version: //p') over ${#scripts[@]} scripts"
shellcheck -S warning "${scripts[@]}"
echo "no findings"
