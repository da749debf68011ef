#!/usr/bin/env bash
# Uses the real program as a customer would: under Xvfb with a window manager, an order of 30 photos
# goes to the local laboratory over a slowed link (a network namespace of its own, 40 Mbit/s); the
# progress window is minimised and restored five times while it sends and once while the success box
# is open, and the program is started a second time meanwhile. Then the laboratory must hold one order
# directory with every photo, and one mail. Screenshots go to OUTPUT. Needs root (the namespace).
# Usage: desktop-check.sh PROGRAM_FOLDER OUTPUT
set -euo pipefail
program_build=$(cd "$1" && pwd)
output=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d /tmp/fotozam-desktop-XXXXXX)
namespace=fotozam-desktop-$$
display=:$(( 90 + $$ % 9 ))
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    ip netns del "$namespace" 2>/dev/null || true
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$namespace"
inside() { ip netns exec "$namespace" "$@"; }
inside ip link set lo up mtu 1500
inside tc qdisc add dev lo root tbf rate 40mbit burst 64kb latency 200ms

. "$here/xvfb-desktop.sh"
start_desktop "$display" 1280x800
# The first visible window whose name is exactly this.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true; }
wait_for_window() {
    for _ in $(seq 1 300); do
        local id
        id=$(window_named "$1")
        if [ -n "$id" ]; then echo "$id"; return; fi
        sleep 0.1
    done
    echo "no window '$1' came" >&2
    shot "missing-window"
    exit 1
}

mkdir -p "$work/program" "$work/photos"
cp "$program_build/fotozam" "$work/program/"
printf '[Dane]\r\nImie=Jan\r\nNazw=Kowalski\r\nAdr=ul. D\xb3uga 1\r\nMail=jan@example.pl\r\nTel=600100200\r\nOdbior=Osobisty\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\nPapier=B\xb3yszcz\xb9cy\r\n' > "$work/program/Ust.ini"
photos=()
for i in $(seq -w 1 30); do
    # A JPEG's first marker, then noise: the program takes a file for what its bytes are.
    { printf '\377\330\377'; head -c 2999997 /dev/urandom; } > "$work/photos/zdjecie_$i.jpg"
    photos+=("$work/photos/zdjecie_$i.jpg")
done

inside "$here/run-with-lab.sh" "$work/program" "$work/lab" --lab-only > "$work/lab.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -f "$work/program/fsrv.ini" ] && break; sleep 0.1; done

inside env DISPLAY="$display" "$work/program/fotozam" "${photos[@]}" > "$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
form=$(first_window_matching "zamówienie odbitek")
[ -n "$form" ] || { echo "the form did not come" >&2; shot "missing-form"; xdotool search --onlyvisible --name . getwindowname %@ >&2 || true; exit 1; }
sleep 1
shot "1-form-with-30-photos"

xdotool windowactivate --sync "$form"
# "Wyślij zamówienie", at its place on the form.
xdotool mousemove --window "$form" 460 20 click 1
progress=$(wait_for_window "Dodaj katalog")
sleep 1
shot "2-sending"
for round in 1 2 3 4 5; do
    xdotool windowminimize --sync "$progress"
    sleep 0.5
    shot "3-minimised-$round"
    xdotool windowactivate --sync "$progress" 2>/dev/null || xdotool windowmap "$progress"
    sleep 0.5
done
shot "4-restored"

# A second start on the same folder while the order goes: it says so and brings the first forward.
inside env DISPLAY="$display" "$work/program/fotozam" > "$work/second.log" 2>&1 &
second_pid=$!
sleep 1.5
shot "5-second-start"
xdotool key --clearmodifiers Return
for _ in $(seq 1 50); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second_pid" 2>/dev/null; then echo "the second start did not end" >&2; exit 1; fi
sleep 0.5
shot "6-first-window-forward"

# The success box: while it is open, the progress window is minimised and restored once more.
for _ in $(seq 1 600); do
    [ -n "$(find "$work/lab/mail" -name '*.eml' 2>/dev/null)" ] && break
    sleep 0.2
done
sleep 1
shot "7-success-box"
if progress_now=$(window_named "Dodaj katalog") && [ -n "$progress_now" ]; then
    xdotool windowminimize --sync "$progress_now" || true
    sleep 0.5
    xdotool windowactivate "$progress_now" 2>/dev/null || xdotool windowmap "$progress_now" || true
    sleep 0.5
fi
shot "8-success-box-after-restore"
xdotool key --clearmodifiers Return
sleep 3
shot "9-after-the-order"

orders=$(find "$work/lab/ftp" -mindepth 1 -maxdepth 1 -type d | wc -l)
mails=$(find "$work/lab/mail" -type f -name '*.eml' | wc -l)
order=$(find "$work/lab/ftp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
whole=0
for photo in "${photos[@]}"; do
    cmp -s "$photo" "$order/$(basename "$photo")" && whole=$((whole + 1))
done
echo "order directories: $orders, mails: $mails, photos whole: $whole of ${#photos[@]}"
[ "$orders" = 1 ] && [ "$mails" = 1 ] && [ "$whole" = 30 ]
