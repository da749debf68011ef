#!/usr/bin/env bash
# Uses the real program as a customer would: under Xvfb with a window manager, an order of 30 photos
# goes to the local laboratory over a slowed link (a network namespace of its own, 20 Mbit/s: the
# order still goes while the window is minimised, restored and a second copy started, on a busy machine too).
# First a double-click on a photo hands it to the desktop's viewer, one that never answers, and the
# customer types into Uwagi meanwhile. Then the order goes: the form is minimised and restored five
# times while it sends (the progress window must come back above it), the program is started a
# second time, and "Przerwij" is pressed by the keyboard. Sent again, the order is finished, and the
# progress window is minimised and restored while its success box is open. Then the laboratory must
# hold one order directory with every photo, and one mail, and Alt+F4 must end the program.
# Screenshots go to OUTPUT. Needs root (the namespace).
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
inside tc qdisc add dev lo root tbf rate 20mbit burst 64kb latency 200ms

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
write_customer_data "$work/program/Ust.ini"
write_noise_photos "$work/photos"
photos=("$work"/photos/zdjecie_*.jpg)

inside "$here/run-with-lab.sh" "$work/program" "$work/lab" --lab-only > "$work/lab.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -f "$work/program/fsrv.ini" ] && break; sleep 0.1; done

# The desktop's viewer for JPEG photos writes down what it was given and never answers.
mkdir -p "$work/xdg/data/applications" "$work/xdg/config"
printf '#!/bin/sh\necho "$1" > %s/viewer-opened\nexec sleep 600\n' "$work" > "$work/silent-viewer"
chmod +x "$work/silent-viewer"
printf '[Desktop Entry]\nType=Application\nName=Silent viewer\nExec=%s/silent-viewer %%f\nMimeType=image/jpeg;\n' "$work" \
    > "$work/xdg/data/applications/silent-viewer.desktop"
printf '[Default Applications]\nimage/jpeg=silent-viewer.desktop\n' > "$work/xdg/config/mimeapps.list"
desktop_env=(DISPLAY="$display" XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config" XDG_DATA_DIRS="$work/xdg/data:/usr/share")

inside env "${desktop_env[@]}" "$work/program/fotozam" "${photos[@]}" > "$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
form=$(first_window_matching "zamówienie odbitek")
[ -n "$form" ] || { echo "the form did not come" >&2; shot "missing-form"; xdotool search --onlyvisible --name . getwindowname %@ >&2 || true; exit 1; }
sleep 1
shot "1-form-with-30-photos"

# A double-click on the first photo, then Uwagi typed into: the form must take the keys at once.
xdotool windowactivate --sync "$form"
uwagi_picture "$form" before
xdotool mousemove --window "$form" 220 332 click --repeat 2 --delay 80 1
sleep 0.5
xdotool mousemove --window "$form" 170 215 click 1
xdotool type --delay 40 "Proszę o matowe"
sleep 1
uwagi_picture "$form" after
shot "2-typed-after-the-double-click"
grep -q "^$work/photos/zdjecie_[0-9]*\.jpg\$" "$work/viewer-opened" 2>/dev/null || { echo "the viewer was not given the photo" >&2; exit 1; }
uwagi_changed before after || { echo "Uwagi did not take the keys" >&2; exit 1; }
echo "the viewer was given the photo and never answered; Uwagi took the keys meanwhile"

# The stacking order, bottom to top, by window id.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, / /g'; }
above() { # whether window $1 is stacked above window $2
    local order i=0 first=-1 second=-1
    order=$(stacking)
    for id in $order; do
        [ $((id)) = $(($1)) ] && first=$i
        [ $((id)) = $(($2)) ] && second=$i
        i=$((i + 1))
    done
    [ "$first" -gt "$second" ] && [ "$second" -ge 0 ]
}

xdotool windowactivate --sync "$form"
# "Wyślij zamówienie", at its place on the form.
xdotool mousemove --window "$form" 460 20 click 1
progress=$(wait_for_window "Dodaj katalog")
sleep 1
shot "3-sending"
for round in 1 2 3 4 5; do
    xdotool windowminimize --sync "$form"
    sleep 0.5
    shot "4-form-minimised-$round"
    xdotool windowactivate --sync "$form" 2>/dev/null || xdotool windowmap "$form"
    sleep 0.5
    [ -n "$(window_named "Dodaj katalog")" ] || { shot "progress-lost"; echo "the progress window did not come back with the form" >&2; exit 1; }
    above "$progress" "$form" || { shot "progress-below"; echo "the progress window is under the form after round $round" >&2; exit 1; }
done
shot "5-form-restored"
echo "the progress window came back above the form after each of 5 minimises"

# A second start on the same folder while the order goes: it says so and brings the first forward.
inside env "${desktop_env[@]}" "$work/program/fotozam" > "$work/second.log" 2>&1 &
second_pid=$!
sleep 1.5
shot "6-second-start"
xdotool key --clearmodifiers Return
for _ in $(seq 1 50); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second_pid" 2>/dev/null; then echo "the second start did not end" >&2; exit 1; fi
sleep 0.5
shot "7-first-window-forward"

# "Przerwij" by the keyboard: the progress window has the focus, its button the key.
xdotool windowactivate --sync "$(window_named "Dodaj katalog")" 2>/dev/null || true
xdotool key --clearmodifiers space
# The order stops at its next wait and says it was kept for the next send.
box=$(wait_for_window "Fotozam")
[ "$(xdotool getwindowname "$box")" = Fotozam ] || { echo "the box is titled \"$(xdotool getwindowname "$box")\", not as the program" >&2; exit 1; }
sleep 0.5
shot "8-stopped"
xdotool key --clearmodifiers Return
sleep 1
[ -z "$(window_named "Dodaj katalog")" ] || { shot "progress-left"; echo "Przerwij did not end the order" >&2; exit 1; }
# The photos whole on the server then: the question to finish the order (screenshot 9) counts them.
whole_photos() {
    local order whole=0
    order=$(find "$work/lab/ftp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    for photo in "${photos[@]}"; do
        cmp -s "$photo" "$order/$(basename "$photo")" && whole=$((whole + 1))
    done
    echo "$whole"
}
echo "Przerwij by the keyboard stopped the order with $(whole_photos) photos whole on the server"

# Sent again: the program asks to finish the order; Tak (the default) finishes it.
xdotool windowactivate --sync "$form"
xdotool mousemove --window "$form" 460 20 click 1
sleep 1
shot "9-finish-question"
xdotool key --clearmodifiers Return
progress=$(wait_for_window "Dodaj katalog")

# The success box: while it is open, the progress window is minimised and restored once more.
for _ in $(seq 1 600); do
    [ -n "$(find "$work/lab/mail" -name '*.eml' 2>/dev/null)" ] && break
    sleep 0.2
done
sleep 1
shot "10-success-box"
if progress_now=$(window_named "Dodaj katalog") && [ -n "$progress_now" ]; then
    xdotool windowminimize --sync "$progress_now" || true
    sleep 0.5
    xdotool windowactivate "$progress_now" 2>/dev/null || xdotool windowmap "$progress_now" || true
    sleep 0.5
fi
shot "11-success-box-after-restore"
xdotool key --clearmodifiers Return
sleep 3
shot "12-after-the-order"

orders=$(find "$work/lab/ftp" -mindepth 1 -maxdepth 1 -type d | wc -l)
mails=$(find "$work/lab/mail" -type f -name '*.eml' | wc -l)
whole=$(whole_photos)
echo "order directories: $orders, mails: $mails, photos whole: $whole of ${#photos[@]}"
[ "$orders" = 1 ] && [ "$mails" = 1 ] && [ "$whole" = 30 ]

xdotool windowactivate --sync "$form" key --clearmodifiers alt+F4
for _ in $(seq 1 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$program_pid" 2>/dev/null || { echo "Alt+F4 did not end the program" >&2; exit 1; }
echo "Alt+F4 ended the program"
