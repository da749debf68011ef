#!/usr/bin/env bash
# Runs every fuzz target for the given seconds, each from a copy of its seed corpus, and ends with
# one line per target: its executions, and whether it found anything.
# Usage: run-all.sh TARGET_FOLDER SECONDS
set -uo pipefail
targets=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work="$targets/runs"
summary=() failed=0
for target in "$targets"/Fuzz*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$work/$name/corpus"
    mkdir -p "$corpus" "$work/$name/artifacts"
    cp -n "$here/corpus/$name"/* "$corpus/" 2>/dev/null || true
    echo "== $name for $seconds s"
    if "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$name/artifacts/" "$corpus" > "$work/$name/log.txt" 2>&1; then
        result=clean
    else
        result="FOUND A FAULT (see $work/$name/)"
        failed=1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name/log.txt" | grep -o '[0-9]*$' || echo "?")
    summary+=("$name: $runs runs, $result")
done
echo
printf '%s\n' "${summary[@]}"
exit $failed
