#!/usr/bin/env bash
# Starts the program against the local laboratory (real FTP, mail and web servers on 127.0.0.1),
# and stops the laboratory when the program ends. When the program's fsrv.ini names another host,
# that laboratory is used and nothing is started or written. Without a display, one demo order is
# sent through the same program offscreen instead, and what arrived is shown.
# Usage: run-with-lab.sh PROGRAM_FOLDER LAB_FOLDER [--lab-only]
set -euo pipefail
program=$(cd "$1" && pwd)
lab=$(mkdir -p "$2" && cd "$2" && pwd)
mode=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
repository=$(dirname "$here")

if [ -f "$program/fsrv.ini" ]; then
    host=$(iconv -f CP1250 -t UTF-8 "$program/fsrv.ini" | tr -d '\r' | sed -n 's/^[[:space:]]*[Hh][Oo][Ss][Tt][[:space:]]*=[[:space:]]*//p' | head -n 1)
    if [ -n "$host" ] && [ "$host" != 127.0.0.1 ]; then
        echo "fsrv.ini names the laboratory at $host: the program talks to it, no local laboratory is started."
        exec "$program/fotozam"
    fi
fi

/usr/bin/python3 "$here/lab/lab.py" --folder "$lab" > "$lab/lab.out" 2> "$lab/lab.err" &
lab_pid=$!
trap 'kill "$lab_pid" 2>/dev/null; wait "$lab_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    [ -s "$lab/lab.out" ] && break
    kill -0 "$lab_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$lab/lab.out" ]; then
    echo "The local laboratory did not start:" >&2
    cat "$lab/lab.err" >&2
    exit 1
fi
read -r ftp_port smtp_port web_port < <(head -n 1 "$lab/lab.out" | /usr/bin/python3 -c \
    'import json, sys; p = json.load(sys.stdin)["ports"]; print(p["ftps"], p["smtp-starttls"], p["https"])')
# The program talks to the lab's encrypted servers, trusting the lab's own certificate authority.
"$here/lab/write-program-files.sh" "$program" "$ftp_port" "$smtp_port" "$web_port" "$lab/web" "$lab/tls/ca.pem"

cat <<INFO
The local laboratory is running on 127.0.0.1, every connection in TLS:
  orders arrive in   $lab/ftp/      (FTPS port $ftp_port)
  e-mails arrive in  $lab/mail/     (SMTP port $smtp_port, STARTTLS)
  the price list for "Aktualizuj cennik" is $lab/web/.setcen.txt (HTTPS port $web_port)
To use the program with a real laboratory, put its fsrv.ini (Host, Port, Www) and price list
into $program/ ; then this command starts no local laboratory.
INFO

if [ "$mode" = --lab-only ]; then
    echo "Press Ctrl+C to stop the laboratory."
    wait "$lab_pid"
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$program/fotozam"
else
    echo
    echo "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set): sending one demo order through the"
    echo "same program offscreen instead."
    screenshots="$(dirname "$program")/screenshots"
    status=0
    "$program/fotozam-demo" "$repository/samples/photos" "$screenshots" || status=$?
    echo
    echo "On the laboratory's FTP server:"
    (cd "$lab/ftp" && find . -type f | sort | sed 's|^\./|  |')
    echo "In its mailbox:"
    for mail in "$lab"/mail/*.eml; do
        [ -e "$mail" ] || { echo "  nothing"; break; }
        echo "  $(basename "$mail"): $(grep -m 1 '^Subject:' "$mail" | tr -d '\r')"
    done
    echo "Screenshots: $screenshots/order-form-filled.png, $screenshots/progress-window.png"
    exit "$status"
fi
