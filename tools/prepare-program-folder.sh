#!/usr/bin/env bash
# Gives a program folder the laboratory's server settings and a current price list, so that the
# order form opens priced and usable. Files already there are kept: the customer's Ust.ini, and a
# laboratory's own fsrv.ini or price list.
# Usage: prepare-program-folder.sh PROGRAM_FOLDER
set -euo pipefail
folder=${1:?usage: prepare-program-folder.sh PROGRAM_FOLDER}
mkdir -p "$folder"

# The program reads its files in code page 1250 and prices with the locale's decimal separator.
write_cp1250() { iconv -f UTF-8 -t CP1250 > "$1"; }
sep=$(locale decimal_point 2>/dev/null || true)
[ -n "$sep" ] || sep=,
price() { printf '%s%s%s' "${1%.*}" "$sep" "${1#*.}"; }

if [ ! -e "$folder/fsrv.ini" ]; then
    printf '[Dane]\r\nNazwa=Fotozam – zamówienie odbitek\r\nHost=ftp.fotolab.example\r\n' \
        | write_cp1250 "$folder/fsrv.ini"
fi

if [ ! -e "$folder/.setcen.txt" ]; then
    year=$(( $(date +%Y) + 3 ))
    {
        printf '[Data]\r\nrok=%s\r\nmc=12\r\ndn=31\r\n' "$year"
        printf '[Cena]\r\n'
        while read -r size amount; do
            printf '%s=%s\r\n' "$size" "$(price "$amount")"
        done <<'PRICES'
8,9x12,7 0.39
10,2x15,2 0.45
12,7x17,8 0.99
15,2x21,2 1.49
17,8x24 2.49
20,3x30 3.99
20,3x25 3.49
24x30 6.99
30x45 12.99
PRICES
        printf '[Odbior]\r\nOsobisty=%s\r\nPoczta=%s\r\n' "$(price 0.00)" "$(price 12.50)"
        printf '[SMTP]\r\nServer=smtp.fotolab.example\r\nMail=zamowienia@fotolab.example\r\nUser=zamowienia@fotolab.example\r\n'
    } | write_cp1250 "$folder/.setcen.txt"
fi
