#!/usr/bin/env bash
# The Debian package, as a Debian maintainer would check it: lintian finds no error or warning, the
# desktop files validate, the dependencies come from the binary, an install and a purge in a scratch
# root leave nothing behind, an upgrade from an earlier package (OLD_DEB, when given) carries the
# laboratory's files over, and the launcher gives the program the user's own folder and the
# laboratory's. The scratch roots run the maintainer scripts without chroot, as DPKG_ROOT tells them.
# Usage: package-check.sh PACKAGE_BUILD_FOLDER [OLD_DEB]
set -euo pipefail
build=$1
old_deb=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)

lintian --fail-on error,warning "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$deb" > /dev/null 2>&1 || fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$work/files"
appstreamcli validate --pedantic --no-net "$work"/files/usr/share/metainfo/*.metainfo.xml > "$work/appstream.log" \
    || { cat "$work/appstream.log"; fail "the AppStream metainfo"; }
# The menu entry is named by the AppStream id, and takes the photos a file manager opens with it.
entry=$work/files/usr/share/applications/example.fotolab.fotozam.desktop
desktop-file-validate "$entry" || fail "the menu entry"
grep -qx 'Exec=fotozam %F' "$entry" || fail "the menu entry does not pass the files to the fotozam command"
grep -q '^MimeType=.*image/heic;' "$entry" || fail "the menu entry names no photo types"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in 'libc6 (>=' 'libqt6core6 (>= 6.4' fonts-liberation2 qt6-image-formats-plugins libheif1 libwebp7 liblcms2-2; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[[ $depends != *qt6-translations-l10n* ]] || fail "Depends names Qt's translations: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-translations-l10n ] || fail "Qt's translations are not recommended"
[[ $depends != *qt6-qpa-plugins* ]] || fail "Depends names qt6-qpa-plugins: $depends"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = $'/etc/fotozam/fsrv.ini\n/etc/fotozam/.setcen.txt' ] \
    || fail "the laboratory's files are not conffiles"

# Installed and purged in a root of its own, the package leaves only dpkg's own records, however the
# laboratory changed its files meanwhile.
new_root() {
    mkdir -p "$1"/var/lib/dpkg/{info,updates,triggers}
    touch "$1"/var/lib/dpkg/{status,available}
}
in_root() { dpkg --root="$1" --force-depends --force-script-chrootless "${@:2}"; }
left_in() { (cd "$1" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*'); }
root=$work/root
new_root "$root"
in_root "$root" -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "install"; }
echo 'Host=ftp.lab.example' >> "$root/etc/fotozam/fsrv.ini"
echo 'CERT' > "$root/etc/fotozam/certyfikat.pem"
in_root "$root" --purge fotozam >> "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "purge"; }
left=$(left_in "$root")
[ -z "$left" ] || fail "left after the purge: $left"

# An upgrade from the package of 0.1, into which a laboratory had put its files in /opt/fotozam: they
# are in /etc/fotozam after it, the upgrade says so, and a purge leaves nothing of either package.
if [ -n "$old_deb" ]; then
    root=$work/upgrade
    new_root "$root"
    in_root "$root" -i "$old_deb" > "$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "install of $old_deb"; }
    printf '[Dane]\r\nHost=ftp.laboratorium.example\r\n' > "$root/opt/fotozam/fsrv.ini"
    echo 'CERT' > "$root/opt/fotozam/certyfikat.pem"
    in_root "$root" -i "$deb" > "$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "upgrade"; }
    grep -q "the laboratory's fsrv.ini moved from /opt/fotozam to /etc/fotozam" "$work/upgrade.log" \
        || { cat "$work/upgrade.log"; fail "the upgrade did not say it moved fsrv.ini"; }
    [ "$(cat "$root/etc/fotozam/fsrv.ini")" = "$(printf '[Dane]\r\nHost=ftp.laboratorium.example\r')" ] \
        || fail "after the upgrade fsrv.ini is: $(cat "$root/etc/fotozam/fsrv.ini")"
    [ "$(cat "$root/etc/fotozam/certyfikat.pem")" = CERT ] || fail "the laboratory's certificate did not move"
    [ ! -e "$root/opt/fotozam" ] || fail "left in /opt/fotozam: $(ls -A "$root/opt/fotozam")"
    zcat "$root/usr/share/doc/fotozam/NEWS.Debian.gz" | grep -q /opt/fotozam || fail "NEWS.Debian says nothing of the move"
    in_root "$root" --purge fotozam >> "$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "purge after the upgrade"; }
    left=$(left_in "$root" | grep -v '^\./opt$' || true)
    [ -z "$left" ] || fail "left after the upgrade's purge: $left"
fi

# The launcher, installed under another prefix with a stand-in for the program: the user's folder is
# theirs alone, and the program is told both folders.
cmake --install "$build" --prefix "$work/prefix" > /dev/null
printf '#!/bin/sh\necho "$FOTOZAM_HOME|$FOTOZAM_LABORATORY|$#:$*"\n' > "$work/prefix/libexec/fotozam/fotozam"
mkdir -p "$work/data/fotozam" && chmod 755 "$work/data/fotozam"
touch "$work/data/fotozam/fotozam" "$work/data/fotozam/Ust.ini.kopia"
told=$(XDG_DATA_HOME="$work/data" "$work/prefix/bin/fotozam" /zdjęcia/a.jpg "/zdjęcia/b c.heic")
[ "$told" = "$work/data/fotozam|$work/prefix/etc/fotozam|2:/zdjęcia/a.jpg /zdjęcia/b c.heic" ] \
    || fail "the launcher told the program: $told"
[ "$(stat -c %a "$work/data/fotozam")" = 700 ] || fail "the user's folder is $(stat -c %a "$work/data/fotozam")"
[ -f "$work/prefix/etc/fotozam/fsrv.ini" ] || fail "no fsrv.ini under the prefix"
[ ! -e "$work/data/fotozam/fotozam" ] || fail "the copy of the program an earlier version ran is still there"
[ -e "$work/data/fotozam/Ust.ini.kopia" ] || fail "the launcher removed a file of the user's"
# A home that cannot be written (here: the folder would be under a file) still starts the program.
touch "$work/not-a-folder"
told=$(XDG_DATA_HOME="$work/not-a-folder" "$work/prefix/bin/fotozam")
[ "$told" = "$work/not-a-folder/fotozam|$work/prefix/etc/fotozam|0:" ] || fail "with a home it cannot write the launcher told: $told"
# The version and the help are answered on the terminal, without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/bin/fotozam" --version)
[ "$version" = "Fotozam $(dpkg-deb -f "$deb" Version)" ] || fail "fotozam --version says: $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/bin/fotozam" --help | grep -q '^Użycie: fotozam' || fail "fotozam --help"
echo "package: lintian clean, validated, install${old_deb:+, upgrade from $(basename "$old_deb")} and purge clean, launcher as expected"
