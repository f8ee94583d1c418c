#!/usr/bin/env bash
# Runs a libFuzzer program once over every file below a corpus folder, each file whole and in name order,
# as fuzz/ReplayMain.cpp does in the builds without libFuzzer: the corpus replay test of a fuzz target.
#
#   replay-corpus.sh PROGRAM CORPUS_DIR
#
# Given files (not a folder), libFuzzer runs each one once and fuzzes nothing. Exit code 0 when every
# input ran without a crash, an abort or a sanitizer report; 2 when the folder holds no file.
set -euo pipefail
program=$1
corpus=$2
mapfile -d '' files < <(find "$corpus" -type f -print0 | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
    echo "no inputs found in $corpus" >&2
    exit 2
fi
# In batches, so a large corpus stays well inside the system's limit on a command line.
for ((i = 0; i < ${#files[@]}; i += 500)); do
    "$program" "${files[@]:i:500}"
done
echo "replayed ${#files[@]} inputs" >&2
