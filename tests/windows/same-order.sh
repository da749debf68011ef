#!/usr/bin/env bash
# Sends the same sample order (tests/windows/SampleOrder.cpp by the core, or SampleFormOrder.cpp through
# the real form) from the Linux build and from the Windows build under Wine, over FTPS and mail with
# STARTTLS, each to a local laboratory of its own, and checks that both laboratories received the same
# bytes: the order directory (names and contents) and the mail; and that both local copies of the
# description are the same.
# Usage: same-order.sh LINUX_SAMPLE_ORDER WINDOWS_SAMPLE_ORDER_EXE
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/fotozam-same-order-XXXXXX)
pids=()
cleanup() {
    [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_lab() {
    mkdir -p "$1"
    /usr/bin/python3 "$source/tools/lab/lab.py" --folder "$1" --only ftp --only smtp > "$1.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 200); do grep -q '"ports"' "$1.out" 2> /dev/null && return; sleep 0.1; done
    echo "the laboratory in $1 did not start" >&2
    exit 1
}
port() { /usr/bin/python3 -c 'import json, sys; print(json.loads(open(sys.argv[1]).readline())["ports"][sys.argv[2]])' "$1.out" "$2"; }

start_lab "$work/linux-lab"
start_lab "$work/windows-lab"
mkdir -p "$work/linux" "$work/windows"
"$1" "$(port "$work/linux-lab" ftps)" "$(port "$work/linux-lab" smtp-starttls)" "$work/linux-lab/tls/ca.pem" "$work/linux"
# Wine shows Linux's root as drive Z:.
wine "$2" "$(port "$work/windows-lab" ftps)" "$(port "$work/windows-lab" smtp-starttls)" "Z:$work/windows-lab/tls/ca.pem" "Z:$work/windows"

diff -r "$work/linux-lab/ftp" "$work/windows-lab/ftp"
cmp "$work/linux-lab/mail/0001.eml" "$work/windows-lab/mail/0001.eml"
cmp "$work/linux/2026_12_13_18_30_05.txt" "$work/windows/2026_12_13_18_30_05.txt"
order=$(ls "$work/linux-lab/ftp")
echo "the same at both laboratories: $order/ holding $(cd "$work/linux-lab/ftp/$order" && ls | tr '\n' ' ')and a mail of $(wc -c < "$work/linux-lab/mail/0001.eml") bytes"
