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
for photo in "$source"/samples/photos/*.jpg; do
    cmp -s "$photo" "$order/$(basename "$photo")" || fail "$(basename "$photo") differs on the server"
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
