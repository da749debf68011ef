#!/usr/bin/env bash
# Writes the server files that point the program at the local laboratory: fsrv.ini and a current
# price list in the program's folder, and a second price list with other prices for the lab's web
# server, so that "Aktualizuj cennik" visibly changes something. Both files are in code page 1250,
# prices written with "," as a Polish laboratory writes them, whatever this machine's locale. With a
# certificate authority's file the ports are the lab's TLS servers: FTPS, mail with STARTTLS, HTTPS,
# and the authority goes beside the program as the laboratory's own certificate.
# Usage: write-program-files.sh PROGRAM_FOLDER FTP_PORT SMTP_PORT WEB_PORT WEB_FOLDER [CA_FILE]
set -euo pipefail
program=$1 ftp_port=$2 smtp_port=$3 web_port=$4 web=$5 ca=${6:-}
mkdir -p "$program" "$web"
tls=no www=127.0.0.1:$web_port
if [ -n "$ca" ]; then
    tls=yes www=https://127.0.0.1:$web_port
    cp "$ca" "$program/certyfikat.pem"
else
    rm -f "$program/certyfikat.pem"
fi

write_cp1250() { iconv -f UTF-8 -t CP1250 > "$1.tmp" && mv "$1.tmp" "$1"; }
sep=,

# price_list FACTOR_PERCENT: a price list valid for three more years, every price scaled.
price_list() {
    local percent=$1
    printf '[Data]\r\nrok=%s\r\nmc=12\r\ndn=31\r\n' "$(( $(date +%Y) + 3 ))"
    printf '[Cena]\r\n'
    while read -r item grosze; do
        local scaled=$(( grosze * percent / 100 ))
        printf '%s=%d%s%02d\r\n' "$item" $(( scaled / 100 )) "$sep" $(( scaled % 100 ))
    done <<'PRICES'
8,9x12,7 39
10,2x15,2 45
12,7x17,8 99
15,2x21,2 149
17,8x24 249
20,3x30 399
20,3x25 349
24x30 699
30x45 1299
PRICES
    printf '[Odbior]\r\nOsobisty=0%s00\r\nPoczta=%d%s%02d\r\n' "$sep" $(( 1250 * percent / 10000 )) "$sep" $(( 1250 * percent / 100 % 100 ))
    printf '[SMTP]\r\nServer=127.0.0.1\r\nPort=%s\r\nTls=%s\r\nMail=zamowienia@fotolab.example\r\nUser=zamowienia@fotolab.example\r\n' \
        "$smtp_port" "$tls"
}

printf '[Dane]\r\nNazwa=Fotozam – zamówienie odbitek\r\nHost=127.0.0.1\r\nPort=%s\r\nTls=%s\r\nWww=%s\r\n' \
    "$ftp_port" "$tls" "$www" | write_cp1250 "$program/fsrv.ini"
price_list 100 | write_cp1250 "$program/.setcen.txt"
price_list 90 | write_cp1250 "$web/.setcen.txt"
