#!/usr/bin/env bash
# Fails when one of the given static libraries holds a thread_local object with a destructor. With
# mingw-w64, a thread's thread_local storage is freed before such destructors run, so they work on
# freed memory as the thread ends (in Qt's own case, a crash of every thread that had used it).
# Usage: thread-local-destructors.sh NM LIBRARY...
set -euo pipefail
nm=$1
shift
found=$("$nm" -A "$@" | grep -E ' U _{0,2}cxa_thread_atexit' || true)
if [ -n "$found" ]; then
    printf 'thread_local objects with a destructor, in:\n%s\n' "$found" >&2
    exit 1
fi
echo "no thread_local object with a destructor in $*"
