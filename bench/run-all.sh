#!/usr/bin/env bash
# Runs every benchmark program in the given folder, then repeats the summary lines of all of them:
# one figure a line, "name: value unit (goal: …)".
set -euo pipefail
folder=${1:?usage: run-all.sh BENCH_FOLDER}
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
here=$(dirname "$0")
# Programs built from Google Benchmark sources, then whole-process comparisons driven by scripts.
for program in "$folder"/*_bench "$here"/*_bench.py; do
    echo "== $(basename "$program")"
    case "$program" in
        *.py) run=(/usr/bin/python3 "$program" "$folder") ;;
        *) run=("$program") ;;
    esac
    "${run[@]}" | tee -a /dev/stderr | sed -n '/^Summary$/,$p' | sed '1d' >> "$summary"
done
echo
echo "Benchmark summary"
cat "$summary"
