# Sourced by the checks that use the real program on a desktop: starts Xvfb on display (of the given
# size) with openbox as its window manager, both killed by the caller's clean-up through pids, their
# logs in work; the screenshot helper, and what the checks of an order share (the customer's data, noise
# photos, the Uwagi field's pictures). Expects work, output and pids to be set.
# Usage: start_desktop DISPLAY WIDTHxHEIGHT
start_desktop() {
    Xvfb "$1" -screen 0 "$2x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=$1
    for _ in $(seq 1 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    openbox > "$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 1
}

shot() { import -window root "$output/$1.png"; echo "screenshot: $output/$1.png"; }

# The first visible window whose name matches the pattern, waited for up to 10 s; empty when none came.
first_window_matching() {
    local found=""
    for _ in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# The customer's Ust.ini of a whole order (code page 1250), written to the given file.
write_customer_data() {
    printf '[Dane]\r\nImie=Jan\r\nNazw=Kowalski\r\nAdr=ul. D\xb3uga 1\r\nMail=jan@example.pl\r\nTel=600100200\r\nOdbior=Osobisty\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\nPapier=B\xb3yszcz\xb9cy\r\n' > "$1"
}

# 30 photos of 3 MB, zdjecie_01.jpg … zdjecie_30.jpg in the folder: a JPEG's first marker, then noise
# (the program takes a file for what its bytes are).
write_noise_photos() {
    for i in $(seq -w 1 30); do
        { printf '\377\330\377'; head -c 2999997 /dev/urandom; } > "$1/zdjecie_$i.jpg"
    done
}

# The Uwagi field of the form window $1 as it looks now, saved as $work/uwagi-$2.png; and whether
# it changed between two such pictures (more than 50 pixels), the keys typed having reached it.
uwagi_picture() { import -window "$1" -crop 180x60+85+190 +repage "$work/uwagi-$2.png"; }
uwagi_changed() {
    local changed
    changed=$(compare -metric AE "$work/uwagi-$1.png" "$work/uwagi-$2.png" null: 2>&1 || true)
    [ "${changed%% *}" -gt 50 ]
}
