#!/usr/bin/env bash
# `make run` on a machine without a display: the program's own binaries in a fresh program folder,
# the local laboratory started by the same script, one demo order; then the order on the lab's disk
# and the mail in its folder are checked.
# Usage: make-run-demo.sh SOURCE_FOLDER PROGRAM_BUILD_FOLDER
set -euo pipefail
source=$1 built=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$built/fotozam" "$built/fotozam-demo" "$work/bin/"
printf '[Dane]\r\nImie=Ola\r\n' > "$work/bin/Ust.ini"

env -u DISPLAY -u WAYLAND_DISPLAY "$source/tools/run-with-lab.sh" "$work/bin" "$work/lab" > "$work/out.txt" 2>&1 || {
    cat "$work/out.txt"
    exit 1
}

fail() { echo "FAILED: $*"; cat "$work/out.txt"; exit 1; }
orders=("$work"/lab/ftp/*/)
[ ${#orders[@]} -eq 1 ] || fail "expected one order directory"
order=${orders[0]}
case "$(basename "$order")" in *_Jan_Kowalski) ;; *) fail "order directory $(basename "$order")" ;; esac
# The 4:3 samples arrive cut to the default print size's paper, 8,9x12,7, as the form fills it.
for photo in "$source"/samples/photos/*.jpg; do
    python3 - "$photo" "$order/$(basename "$photo")" <<'SHAPE' || fail "$(basename "$photo") is not the sample cut to the paper"
import struct, sys

def size(path):
    data = open(path, "rb").read()
    at = 2
    while at + 9 <= len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    sys.exit(1)

sample, arrived = size(sys.argv[1]), size(sys.argv[2])
shape = arrived[0] / arrived[1]
sys.exit(0 if arrived[0] == sample[0] and abs(shape / (12.7 / 8.9) - 1) <= 0.01 else 1)
SHAPE
done
local_copy=$(ls "$work"/bin/*.txt)
cmp -s "$local_copy" "$order/Opis.Txt" || fail "Opis.Txt differs from the local copy"
grep -q "^Subject: $(basename "$order")" "$work/lab/mail/0001.eml" || fail "no mail with the order name"
[ ! -e "$work/lab/mail/0002.eml" ] || fail "more than one mail"
[ "$(cat "$work/bin/Ust.ini")" = "$(printf '[Dane]\r\nImie=Ola\r\n')" ] || fail "the customer's Ust.ini changed"
grep -q '^Host=127.0.0.1' <(tr -d '\r' < "$work/bin/fsrv.ini") || fail "fsrv.ini does not point at the lab"
grep -q '^Tls=yes' <(tr -d '\r' < "$work/bin/fsrv.ini") || fail "the order did not go over FTPS"
[ -s "$work/bin/certyfikat.pem" ] || fail "the lab's certificate is not beside the program"
echo "1 passed, 0 failed"
