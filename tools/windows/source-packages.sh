# Shared by the Windows build scripts: Debian's source packages fetched, unpacked and built once.
# Expects cache, sources, work and stamps to be set by the script that sources it.

# Debian's source packages of the machine's release, by a private apt configuration.
fetch() {
    local apt=$cache/apt
    if [ ! -d "$apt/lists" ]; then
        mkdir -p "$apt/lists/partial" "$apt/sources.list.d"
        : > "$apt/sources.list"
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -e "$file" ] && sed 's/^Types: deb$/Types: deb-src/' "$file" > "$apt/sources.list.d/$(basename "$file")"
        done
        [ -e /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >> "$apt/sources.list"
    fi
    local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
                   -o Dir::State::Lists="$apt/lists" -o Debug::NoLocking=1)
    [ -n "$(ls "$apt/lists" 2>/dev/null | grep -v partial)" ] || apt-get "${options[@]}" update -q > "$apt/update.log" 2>&1
    (cd "$sources" && apt-get "${options[@]}" source --download-only -q "$@" > /dev/null 2>&1)
}

# The upstream source of a package, unpacked fresh into work; prints its folder.
unpack() {
    local package=$1 archive
    archive=$(ls "$sources"/"${package}"_*.orig.tar.* 2>/dev/null | head -n 1)
    [ -n "$archive" ] || { fetch "$package/$(. /etc/os-release && echo "$VERSION_CODENAME")"; archive=$(ls "$sources"/"${package}"_*.orig.tar.* | head -n 1); }
    rm -rf "${work:?}/$package" && mkdir -p "$work/$package"
    tar -xf "$archive" -C "$work/$package"
    find "$work/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

built() { [ -e "$stamps/$1" ]; }
done_with() { touch "$stamps/$1"; echo "built for Windows: $1"; }
# A failure inside a group of commands does not end the script by itself.
failed() { echo "building $1 for Windows failed: see $work/$1.log" >&2; exit 1; }
