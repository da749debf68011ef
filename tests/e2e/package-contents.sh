#!/usr/bin/env bash
# The Debian package: built from the build folder, unpacked into a scratch root, and checked for the
# program's folder, the launcher, the menu entry, the icon and its dependencies.
# Usage: package-contents.sh BUILD_FOLDER
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
for file in opt/fotozam/fotozam opt/fotozam/fotozam-launcher usr/share/applications/fotozam.desktop \
            usr/share/icons/hicolor/64x64/apps/fotozam.png; do
    [ -f "$work/root/$file" ] || { echo "FAILED: $file is not in the package"; exit 1; }
done
[ -x "$work/root/opt/fotozam/fotozam" ] || { echo "FAILED: the program is not executable"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
[ "$depends" = "libqt6core6, libqt6gui6, libqt6widgets6, qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, libssl3, libicu72, ca-certificates" ] || { echo "FAILED: Depends: $depends"; exit 1; }
grep -q '^Exec=/opt/fotozam/fotozam-launcher$' "$work/root/usr/share/applications/fotozam.desktop"
# The launcher with a stand-in program: the user's own folder is theirs alone.
mkdir -p "$work/launch"
cp "$work/root/opt/fotozam/fotozam-launcher" "$work/launch/"
printf '#!/bin/sh\nexit 0\n' > "$work/launch/fotozam"
chmod +x "$work/launch/fotozam"
mkdir -p "$work/data/fotozam" && chmod 755 "$work/data/fotozam"
XDG_DATA_HOME="$work/data" "$work/launch/fotozam-launcher"
[ "$(stat -c %a "$work/data/fotozam")" = 700 ] || { echo "FAILED: the user's folder is $(stat -c %a "$work/data/fotozam")"; exit 1; }
echo "1 passed, 0 failed"
