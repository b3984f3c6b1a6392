#!/usr/bin/env bash
# Copies the files git would commit into an existing folder: the tracked ones
# and the new ones not ignored, as they are in the working tree (a clean clone
# has no others). A tree that is no git checkout is copied whole but for its
# build and .git folders. The tests that run in a copy of the tree use it.
#   copy-sources.sh <source dir> <destination dir>
set -euo pipefail
source_dir=$1 destination=$2
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r cp --parents -t "$destination")
else
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$destination" -xf -
fi
