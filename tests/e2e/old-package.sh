#!/usr/bin/env bash
# Builds the Debian package of an earlier commit once (the program and its icon alone, not its
# tests), for the upgrade test, and prints its path; later runs print the one already built.
# Exits 3 when this clone lacks the commit (a shallow one).
# Usage: old-package.sh OUTPUT_FOLDER COMMIT
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
commit=$2
built=$(ls "$out"/*.deb 2>/dev/null | head -n 1 || true)
if [ -n "$built" ]; then echo "$built"; exit 0; fi
repository=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
git -C "$repository" cat-file -e "$commit^{commit}" 2>/dev/null || { echo "this clone lacks commit $commit" >&2; exit 3; }
rm -rf "$out/source" "$out/build"
mkdir -p "$out/source"
git -C "$repository" archive "$commit" | tar -x -C "$out/source"
{
    cmake -S "$out/source" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
    cmake --build "$out/build" --target fotozam icon
    (cd "$out/build" && cpack)
} > "$out/build.log" 2>&1 || { cat "$out/build.log" >&2; exit 1; }
mv "$out"/build/*.deb "$out/"
rm -rf "$out/source" "$out/build"
ls "$out"/*.deb
