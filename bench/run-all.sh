#!/usr/bin/env bash
# Runs every benchmark program in the given folder, then repeats the summary lines of all of them:
# one figure a line, "name: value unit (goal: …)".
set -euo pipefail
folder=${1:?usage: run-all.sh BENCH_FOLDER}
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
for program in "$folder"/*_bench; do
    echo "== $(basename "$program")"
    "$program" | tee /dev/stderr | sed -n '/^Summary$/,$p' | sed '1d' >> "$summary"
done
echo
echo "Benchmark summary"
cat "$summary"
