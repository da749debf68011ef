#!/usr/bin/env bash
# The form as a customer on a dark desktop sees it (Xvfb, openbox, qt6ct's "darker" colour scheme):
# started with an out-of-date price list while the laboratory serves none, then with phone photos
# (HEIC, PNG, WebP) added as "open with" adds them, the list brought up to date from the form, a
# photo removed and brought back with Ctrl+Z, and the order sent to the local laboratory. Then the
# laboratory must hold the photos as JPEGs under ".jpg" names, and the customer's folder no copy.
# Screenshots go to OUTPUT.
# Usage: look-check.sh PROGRAM_BUILD BENCH_BUILD OUTPUT
set -euo pipefail
program_build=$(cd "$1" && pwd)
bench_build=$(cd "$2" && pwd)
output=$(mkdir -p "$3" && cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d /tmp/fotozam-look-XXXXXX)
display=:$(( 80 + $$ % 9 ))
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

. "$here/xvfb-desktop.sh"
start_desktop "$display" 1024x700
form_shot() { import -window "$form" "$output/$1.png"; echo "screenshot: $output/$1.png"; }
click_form() { xdotool mousemove --window "$form" "$1" "$2" click 1; }

# A dark colour scheme as the desktop's settings tool writes it, at the default font size, so that the
# form has its designed layout and the clicks below land on their buttons.
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORMTHEME=qt6ct
mkdir -p "$XDG_CONFIG_HOME/qt6ct"
printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n[Fonts]\ngeneral="DejaVu Sans,9,-1,5,50,0,0,0,0,0"\n' \
    > "$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"

mkdir -p "$work/program" "$work/photos"
cp "$program_build/fotozam" "$work/program/"
printf '[Dane]\r\nImie=Ola\r\nNazw=Nowak\r\nAdr=ul. Polna 2\r\nMail=ola@example.pl\r\nTel=600100200\r\nOdbior=Osobisty\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\nPapier=B\xb3yszcz\xb9cy\r\n' > "$work/program/Ust.ini"
"$bench_build/jpeg_from_photo_tool" --make 4032 3024 "$work/photos/IMG_0001.HEIC"
"$bench_build/jpeg_from_photo_tool" --make 1170 2532 "$work/photos/zrzut_ekranu.png"
"$bench_build/jpeg_from_photo_tool" --make 1600 1200 "$work/photos/naklejka.webp"

"$here/run-with-lab.sh" "$work/program" "$work/lab" --lab-only > "$work/lab.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -f "$work/program/fsrv.ini" ] && [ -f "$work/lab/web/.setcen.txt" ] && break; sleep 0.1; done
# Out of date here, and nothing to download yet.
sed -i 's/^rok=.*/rok=2020\r/' "$work/program/.setcen.txt"
mv "$work/lab/web/.setcen.txt" "$work/published.txt"

"$work/program/fotozam" > "$work/program.log" 2>&1 &
pids+=($!)
# The designed box comes before the form.
first_window_matching "^Information\$" > /dev/null
sleep 0.5
shot "1-price-list-out-of-date-box"
xdotool key --clearmodifiers Return
form=$(first_window_matching "zamówienie odbitek")
[ -n "$form" ] || { echo "the form did not come" >&2; shot "missing-form"; exit 1; }
sleep 1
shot "2-download-failed-box"
xdotool key --clearmodifiers Return
sleep 0.5

# "Open with": the photos come to the running form.
"$work/program/fotozam" "$work/photos/IMG_0001.HEIC" "$work/photos/zrzut_ekranu.png" "$work/photos/naklejka.webp" \
    > "$work/second.log" 2>&1 &
sleep 1.5
xdotool key --clearmodifiers Return
sleep 3
form_shot "price-list-expired"

cp "$work/published.txt" "$work/lab/web/.setcen.txt"
# "Aktualizuj cennik" beside the grey send button.
click_form 348 20
sleep 1.5
shot "3-downloaded-box"
xdotool key --clearmodifiers Return
sleep 0.5

# The second photo removed with Delete, then brought back with Ctrl+Z.
click_form 200 318
xdotool key --clearmodifiers Delete
sleep 0.5
shot "4-photo-removed"
xdotool key --clearmodifiers ctrl+z
sleep 1
form_shot "form-dark"

click_form 460 20
for _ in $(seq 1 300); do
    [ -n "$(find "$work/lab/mail" -name '*.eml' 2>/dev/null)" ] && break
    sleep 0.2
done
sleep 1
shot "5-sent-box"
xdotool key --clearmodifiers Return
sleep 1

order=$(find "$work/lab/ftp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
arrived=$(cd "$order" && ls | tr '\n' ' ')
copies=$(find "$work/program" -name '.fotozam-jpeg-*' | wc -l)
echo "arrived: $arrived; copies left in the customer's folder: $copies"
for name in IMG_0001.jpg zrzut_ekranu.jpg naklejka.jpg; do
    identify -format "$name: %m %wx%h\n" "$order/$name"
done
[ -f "$order/IMG_0001.jpg" ] && [ -f "$order/zrzut_ekranu.jpg" ] && [ -f "$order/naklejka.jpg" ] && [ "$copies" = 0 ]
