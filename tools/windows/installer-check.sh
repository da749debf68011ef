#!/usr/bin/env bash
# The Windows installer as a customer's PC meets it, under 64-bit Wine with Xvfb and openbox, run by an
# ordinary user of its own who cannot write the program's folder (as on Windows, where Program Files
# is the administrator's): a silent install with its Start menu entry and its entry among the
# installed programs; the installed program started with a photo, its form on the screen (screenshot),
# alive after the thread that read the photo's preview retired, and the customer's files in
# %APPDATA%\Fotozam once the window is closed; then a silent uninstall, which must remove the program
# and its entries and leave the customer's files.
# Then as a customer installs by hand: the licence, the Start menu folder and the finish page with
# its run checkbox (screenshots); the program the installer starts writes nothing into its folder,
# though Wine lets it. With that program: a double-click on a photo (Wine's viewer takes it through
# DDE) while Uwagi is typed into and Alt+F4 ends it; an order over a slowed link (a network namespace
# of its own) with the form minimised and restored while it goes, the progress window above it each
# time, and "Przerwij" pressed by the keyboard ending it. Finally an uninstall removes the entry from
# the chosen Start menu folder.
# Usage: installer-check.sh INSTALLER OUTPUT   (as root)
set -euo pipefail
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
output=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
customer=fotozam-klient
id "$customer" > /dev/null 2>&1 || useradd --create-home --shell /usr/sbin/nologin "$customer"

work=$(mktemp -d /tmp/fotozam-installer-XXXXXX)
chmod 755 "$work"
chown "$customer" "$work"
display=:$(( 70 + $$ % 9 ))
pids=()
as_customer() { runuser -u "$customer" -- env WINEPREFIX="$work/wine" WINEDEBUG=-all DISPLAY="$display" HOME="$work" "$@"; }
namespace=fotozam-wine-$$
cleanup() {
    as_customer wineserver --kill 2> /dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    ip netns del "$namespace" 2> /dev/null || true
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

. "$here/xvfb-desktop.sh"
start_desktop "$display" 1024x700
cp "$installer" "$work/"
as_customer wineboot --init > "$work/wineboot.log" 2>&1

drive=$work/wine/drive_c
folder="$drive/Program Files/Fotozam"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Fotozam.lnk"
appdata="$drive/users/$customer/AppData/Roaming/Fotozam"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fotozam'

start=$(date +%s.%N)
as_customer wine "Z:$work/$(basename "$installer")" /S || fail "the silent install ended with status $?"
as_customer wineserver --wait
echo "installed silently in $(awk "BEGIN { printf \"%.1f\", $(date +%s.%N) - $start }") s: $(find "$folder" -type f | wc -l) files," \
     "$(du -sh "$folder" | cut -f1) in C:\\Program Files\\Fotozam"
[ -f "$folder/fotozam.exe" ] || fail "no fotozam.exe in Program Files"
[ -f "$menu" ] || fail "no Start menu entry"
as_customer wine reg query "$uninstall_key" /v DisplayName | grep -q Fotozam || fail "no entry among the installed programs"
echo "Start menu entry and uninstall entry are there"

# As on Windows, the customer cannot write the program's folder.
chmod -R a-w "$folder"
# A photo given at the start is read for its preview on a worker thread, which retires after 30 s
# without work: the program must outlive that thread and still end when its window is closed.
convert -size 1200x800 gradient:skyblue-seagreen "$work/lato.jpg"
as_customer wine "C:\\Program Files\\Fotozam\\fotozam.exe" "Z:$work/lato.jpg" > "$work/program.log" 2>&1 &
pids+=($!)
form=$(first_window_matching "Fotozam")
[ -n "$form" ] || fail "the form did not appear"
sleep 2
shot windows-order-form
sleep 35
pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || fail "the program ended by itself after its preview thread retired"
echo "the program lives on after its preview thread retired"
xdotool windowactivate --sync "$form" key alt+F4
for _ in $(seq 1 300); do pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || break; sleep 0.1; done
! pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || fail "the program did not end after its window was closed"
[ -f "$appdata/Ust.ini" ] || fail "the customer's Ust.ini is not in %APPDATA%\\Fotozam"
echo "the customer's files in %APPDATA%\\Fotozam: $(ls -A "$appdata" | tr '\n' ' ')"

chmod -R u+w "$folder"
as_customer wine "C:\\Program Files\\Fotozam\\Odinstaluj.exe" /S || fail "the silent uninstall ended with status $?"
as_customer wineserver --wait
[ ! -e "$folder" ] || fail "left in Program Files: $(find "$folder" | head)"
[ ! -e "$menu" ] || fail "the Start menu entry is left"
! as_customer wine reg query "$uninstall_key" > /dev/null 2>&1 || fail "the uninstall entry is left"
[ -f "$appdata/Ust.ini" ] || fail "the uninstaller removed the customer's files"
echo "uninstalled silently: the program, its Start menu entry and its uninstall entry are gone; the customer's files stay"

# --- Installed by hand, as a customer does, and started from the installer's last page ---
rm -rf "$appdata"
as_customer wine "Z:$work/$(basename "$installer")" > "$work/installer.log" 2>&1 &
pids+=($!)
setup=$(first_window_matching "Instalator Fotozam")
[ -n "$setup" ] || fail "the installer's window did not appear"
sleep 1
shot installer-1-licence
xdotool windowactivate --sync "$setup" key Return   # "Zgadzam się"
sleep 1
xdotool key Return                                  # the folder: "Dalej"
sleep 1
shot installer-2-start-menu
xdotool key Return                                  # the Start menu folder "Fotozam": "Zainstaluj"
for _ in $(seq 1 300); do [ -f "$folder/Odinstaluj.exe" ] && break; sleep 0.1; done
sleep 3
shot installer-3-finish
installed_files=$(cd "$folder" && find . | sort)
xdotool key Return                                  # "Zakończ", with "Uruchom Fotozam" ticked
form=$(first_window_matching "zamówienie odbitek")
[ -n "$form" ] || fail "the installer's run checkbox started no program"
sleep 2
shot installer-4-started-program
xdotool windowactivate --sync "$form" key alt+F4
for _ in $(seq 1 300); do pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || break; sleep 0.1; done
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Fotozam/Fotozam.lnk" ] || fail "no entry in the chosen Start menu folder"
[ -f "$appdata/Ust.ini" ] || fail "the program the installer started kept no Ust.ini in %APPDATA%\\Fotozam"
[ "$(cd "$folder" && find . | sort)" = "$installed_files" ] \
    || fail "the program wrote into its folder: $(diff <(echo "$installed_files") <(cd "$folder" && find . | sort) | grep '^>' | tr '\n' ' ')"
echo "installed by hand: the program its last page started kept its files in %APPDATA%\\Fotozam, nothing in its folder"

# --- A double-click on a photo while the customer types ---
photos_folder="$work/Zdjęcia z wakacji nad morzem 2026/Dzień pierwszy na plaży w Łebie"
mkdir -p "$photos_folder"
convert -size 1200x800 gradient:gold-coral "$photos_folder/IMG_20260704_181512.jpg"
chown -R "$customer" "$work/Zdjęcia z wakacji nad morzem 2026"
as_customer wine "C:\\Program Files\\Fotozam\\fotozam.exe" "Z:$photos_folder/IMG_20260704_181512.jpg" > "$work/program.log" 2>&1 &
pids+=($!)
form=$(first_window_matching "zamówienie odbitek")
[ -n "$form" ] || fail "the form did not appear"
sleep 3
xdotool windowactivate --sync "$form"
uwagi_picture "$form" before
xdotool mousemove --window "$form" 220 324 click --repeat 2 --delay 80 1
sleep 3
xdotool windowactivate --sync "$form"
xdotool mousemove --window "$form" 170 215 click 1
xdotool type --delay 40 "Proszę o matowe"
sleep 1
uwagi_picture "$form" after
shot windows-typed-after-the-double-click
uwagi_changed before after || fail "Uwagi did not take the keys after the double-click"
xdotool windowactivate --sync "$form" key alt+F4
for _ in $(seq 1 100); do pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || break; sleep 0.1; done
! pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || fail "Alt+F4 did not end the program after the double-click"
pkill -u "$customer" -f 'iexplore\.exe' || true
echo "after a double-click on a photo the form took the keys, and Alt+F4 ended the program"

# --- An order: the form minimised and restored while it goes, then Przerwij by the keyboard ---
ip netns add "$namespace"
inside() { ip netns exec "$namespace" "$@"; }
inside ip link set lo up mtu 1500
inside tc qdisc add dev lo root tbf rate 40mbit burst 64kb latency 200ms
rm -f "$folder/fsrv.ini"
inside "$here/run-with-lab.sh" "$folder" "$work/lab" --lab-only > "$work/lab.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -f "$folder/fsrv.ini" ] && break; sleep 0.1; done
[ -f "$folder/fsrv.ini" ] || fail "the local laboratory did not start: $(cat "$work/lab.log")"
write_customer_data "$appdata/Ust.ini"
chown "$customer" "$appdata/Ust.ini"
write_noise_photos "$work"
order_photos=()
for photo in "$work"/zdjecie_*.jpg; do order_photos+=("Z:$photo"); done
chown "$customer" "$work"/zdjecie_*.jpg
inside runuser -u "$customer" -- env WINEPREFIX="$work/wine" WINEDEBUG=-all DISPLAY="$display" HOME="$work" \
    wine "C:\\Program Files\\Fotozam\\fotozam.exe" "${order_photos[@]}" > "$work/order.log" 2>&1 &
pids+=($!)
form=$(first_window_matching "zamówienie odbitek")
[ -n "$form" ] || fail "the form did not appear for the order"
sleep 3
xdotool windowactivate --sync "$form"
xdotool mousemove --window "$form" 460 20 click 1    # "Wyślij zamówienie"
progress=""
for _ in $(seq 1 300); do
    progress=$(xdotool search --onlyvisible --name '^Dodaj katalog$' 2> /dev/null | head -n 1 || true)
    [ -n "$progress" ] && break
    sleep 0.1
done
[ -n "$progress" ] || { shot windows-no-progress; fail "the progress window did not appear"; }
sleep 1
shot windows-sending
# Whether the progress window is the one seen where it stands on the screen: nothing covers it.
on_top() {
    import -window root "$work/screen.png"
    eval "$(xdotool getwindowgeometry --shell "$progress")"
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/seen.png"
    import -window "$progress" "$work/own.png"
    local differ
    differ=$(compare -metric AE -fuzz 10% "$work/seen.png" "$work/own.png" null: 2>&1 || true)
    [ "${differ%% *}" -lt $(( WIDTH * HEIGHT / 10 )) ]
}
for round in 1 2 3; do
    xdotool windowminimize --sync "$form"
    sleep 1
    xdotool windowactivate --sync "$form" 2> /dev/null || xdotool windowmap "$form"
    sleep 1
    on_top || { shot "windows-progress-covered-$round"; fail "the progress window is under the form after restore $round"; }
done
shot windows-form-restored
echo "the progress window came back above the form after each of 3 minimises"
xdotool windowactivate --sync "$progress" 2> /dev/null || true
xdotool key --clearmodifiers space                    # "Przerwij", which has the focus
box=$(first_window_matching "^Fotozam$")
[ -n "$box" ] || { shot windows-not-stopped; fail "Przerwij by the keyboard did not stop the order"; }
[ "$(xdotool getwindowname "$box")" = Fotozam ] || fail "the box is titled \"$(xdotool getwindowname "$box")\", not as the program"
sleep 0.5
shot windows-stopped
xdotool key --clearmodifiers Return
sleep 2
[ -z "$(xdotool search --onlyvisible --name '^Dodaj katalog$' 2> /dev/null || true)" ] || fail "the progress window stayed after the stop"
xdotool windowactivate --sync "$form" key alt+F4
for _ in $(seq 1 100); do pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || break; sleep 0.1; done
! pgrep -u "$customer" -f 'fotozam\.exe' > /dev/null || fail "Alt+F4 did not end the program after the order"
echo "Przerwij by the keyboard ended the order; $(find "$work/lab/ftp" -mindepth 2 -type f | wc -l) files had reached the server"

as_customer wine "C:\\Program Files\\Fotozam\\Odinstaluj.exe" /S || fail "the uninstall ended with status $?"
as_customer wineserver --wait
[ ! -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Fotozam" ] || fail "the chosen Start menu folder is left"
echo "uninstalled: the entry and the Start menu folder chosen by hand are gone"
