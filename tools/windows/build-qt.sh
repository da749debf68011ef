#!/usr/bin/env bash
# Cross-builds, once, the Qt the program's window needs for 64-bit Windows, from Debian's source of the
# Qt the Linux build uses (6.4.2), with that installed Qt as the host tools: Core, Gui, Widgets,
# Network (local sockets only) and Test as DLLs, the Windows platform and style plugins, and the image
# plugins of the photos the program lists (JPEG, GIF, BMP built in; TIFF from qtimageformats).
# Installed into CACHE/qt; each module is built once (CACHE/stamps).
# Usage: build-qt.sh [CACHE]   (default: ~/.cache/fotozam-windows)
set -euo pipefail
cache=$(mkdir -p "${1:-$HOME/.cache/fotozam-windows}" && cd "${1:-$HOME/.cache/fotozam-windows}" && pwd)
sources=$cache/sources work=$cache/work stamps=$cache/stamps qt=$cache/qt
toolchain=$(cd "$(dirname "$0")/../../cmake" && pwd)/mingw-w64-posix.cmake
mkdir -p "$sources" "$work" "$stamps"

. "$(dirname "$0")/source-packages.sh"

# The stamp names the build's revision: a changed patch or option builds Qt anew.
if ! built qtbase-r2; then
    folder=$(unpack qt6-base)
    # mingw-w64 frees a thread's thread_local storage before its thread_local objects' destructors
    # run, so the JIT stack's destructor crashed every thread that had matched an expression (as
    # Qt's plugin search does on Windows). It is kept per thread in QThreadStorage instead.
    patch -d "$folder" -p1 < "$(dirname "$0")/qtbase-jit-stack-per-thread.patch" > "$work/qtbase.log" 2>&1 || failed qtbase
    # Qt's own copies of its libraries, so nothing of the core's prefix is mixed in; no TLS (the core
    # has its own; Schannel's plugin does not build without it), no OpenGL, D-Bus or SQL. Debian's
    # source lacks wintab, hence no tablet events. Without Direct2D, the fonts come through GDI's font
    # database (DirectWrite 3's needs Direct2D's sources).
    { cmake -S "$folder" -B "$work/qtbase-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DFOTOZAM_WINDOWS_PREFIX="$work/no-prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
        -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF \
        -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
        && cmake --build "$work/qtbase-build" && cmake --install "$work/qtbase-build"; } >> "$work/qtbase.log" 2>&1 || failed qtbase
    done_with qtbase-r2
fi
if ! built qtimageformats; then
    folder=$(unpack qt6-imageformats)
    # TIFF alone, with the module's own libtiff; the phone formats are the program's own. No system
    # library is looked for: a found one drags in targets Qt's helpers refuse to share.
    rm -rf "$work/qtimageformats-build"
    { "$qt/bin/qt-cmake" -S "$folder" -B "$work/qtimageformats-build" -G Ninja -DINPUT_tiff=qt \
        -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_WrapJasper=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_WrapWebP=ON -DCMAKE_DISABLE_FIND_PACKAGE_Libmng=ON \
        -DFEATURE_tiff=ON -DFEATURE_system_tiff=OFF -DFEATURE_webp=OFF -DFEATURE_jasper=OFF -DFEATURE_mng=OFF \
        -DFEATURE_wbmp=OFF -DFEATURE_tga=OFF -DFEATURE_icns=OFF \
        && cmake --build "$work/qtimageformats-build" && cmake --install "$work/qtimageformats-build"; } \
        > "$work/qtimageformats.log" 2>&1 || failed qtimageformats
    done_with qtimageformats
fi
echo "Qt for Windows in $qt"
