#!/usr/bin/env bash
# The Windows installer as a customer's PC meets it, under 64-bit Wine with Xvfb and openbox, run by an
# ordinary user of its own who cannot write the program's folder (as on Windows, where Program Files
# is the administrator's): a silent install with its Start menu entry and its entry among the
# installed programs; the installed program started with a photo, its form on the screen (screenshot),
# alive after the thread that read the photo's preview retired, and the customer's files in
# %APPDATA%\Fotozam once the window is closed; then a silent uninstall, which must remove the program
# and its entries and leave the customer's files.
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
cleanup() {
    as_customer wineserver --kill 2> /dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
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
as_customer wine "Z:$work/$(basename "$installer")" /S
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
as_customer wine "C:\\Program Files\\Fotozam\\Odinstaluj.exe" /S
as_customer wineserver --wait
[ ! -e "$folder" ] || fail "left in Program Files: $(find "$folder" | head)"
[ ! -e "$menu" ] || fail "the Start menu entry is left"
! as_customer wine reg query "$uninstall_key" > /dev/null 2>&1 || fail "the uninstall entry is left"
[ -f "$appdata/Ust.ini" ] || fail "the uninstaller removed the customer's files"
echo "uninstalled silently: the program, its Start menu entry and its uninstall entry are gone; the customer's files stay"
