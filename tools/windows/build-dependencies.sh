#!/usr/bin/env bash
# Cross-builds, once, the libraries the core links for 64-bit Windows, from Debian's own source
# packages: OpenSSL, ICU, zlib, libpng, libjpeg-turbo, libwebp, lcms2, libde265 and libheif, all
# static, into CACHE/prefix. Each library is built once (CACHE/stamps); the sources are fetched with a
# private apt configuration whose source lines mirror the machine's own, which stays as it was.
# Usage: build-dependencies.sh [CACHE]   (default: ~/.cache/fotozam-windows)
set -euo pipefail
cache=$(mkdir -p "${1:-$HOME/.cache/fotozam-windows}" && cd "${1:-$HOME/.cache/fotozam-windows}" && pwd)
prefix=$cache/prefix sources=$cache/sources work=$cache/work stamps=$cache/stamps
toolchain=$(cd "$(dirname "$0")/../../cmake" && pwd)/mingw-w64-posix.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$prefix/include" "$prefix/lib" "$sources" "$work" "$stamps"

. "$(dirname "$0")/source-packages.sh"

cmake_library() {
    local name=$1 folder=$2
    shift 2
    cmake -S "$folder" -B "$work/$name-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DFOTOZAM_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$work/$name-build" -j "$jobs"
    cmake --install "$work/$name-build"
}

log() { echo "$work/$1.log"; }

if ! built openssl; then
    folder=$(unpack openssl)
    (cd "$folder" && ./Configure mingw64 --cross-compile-prefix=$host- no-shared no-tests --prefix="$prefix" --libdir=lib \
        && make -j "$jobs" build_libs && make install_dev) > "$(log openssl)" 2>&1
    done_with openssl
fi
if ! built zlib; then
    folder=$(unpack zlib)
    # Debian's source lacks zlib's Windows resources: the static library alone.
    { cmake -S "$folder" -B "$work/zlib-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        && cmake --build "$work/zlib-build" --target zlibstatic; } > "$(log zlib)" 2>&1 || failed zlib
    cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
    cp "$folder/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"
    done_with zlib
fi
if ! built libpng; then
    folder=$(unpack libpng1.6)
    cmake_library libpng "$folder" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF > "$(log libpng)" 2>&1
    done_with libpng
fi
if ! built libjpeg-turbo-r2; then
    folder=$(unpack libjpeg-turbo)
    # Without its assembly (no nasm): the accurate DCT gives the same bytes. TurboJPEG cuts JPEGs.
    cmake_library libjpeg-turbo "$folder" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=ON -DWITH_SIMD=OFF > "$(log libjpeg-turbo)" 2>&1
    done_with libjpeg-turbo-r2
fi
if ! built libwebp; then
    folder=$(unpack libwebp)
    cmake_library libwebp "$folder" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
        -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF > "$(log libwebp)" 2>&1
    done_with libwebp
fi
if ! built lcms2; then
    folder=$(unpack lcms2)
    (cd "$folder" && ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static CC=$host-gcc-posix \
        && make -j "$jobs" -C src && make -C src install && make -C include install) > "$(log lcms2)" 2>&1
    done_with lcms2
fi
if ! built libde265; then
    folder=$(unpack libde265)
    cmake_library libde265 "$folder" -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF > "$(log libde265)" 2>&1
    done_with libde265
fi
if ! built libheif; then
    folder=$(unpack libheif)
    # HEIC decoding alone, through libde265, built in.
    cmake_library libheif "$folder" -DWITH_EXAMPLES=OFF -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF -DWITH_AOM_ENCODER=OFF \
        -DWITH_DAV1D=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF -DWITH_LIBSHARPYUV=OFF -DENABLE_PLUGIN_LOADING=OFF \
        -DWITH_GDK_PIXBUF=OFF > "$(log libheif)" 2>&1
    done_with libheif
fi
# The stamp names the build's revision: a changed option or data selection builds ICU anew.
if ! built icu-r2; then
    folder=$(unpack icu)
    source=$(find "$folder" -maxdepth 2 -name source -type d | head -n 1)
    # ICU's cross build takes its data tools from a build of the same ICU for this machine.
    rm -rf "$work/icu-native" "$work/icu-windows"
    mkdir -p "$work/icu-native" "$work/icu-windows"
    (cd "$work/icu-native" && "$source/runConfigureICU" Linux --disable-tests --disable-samples --disable-extras \
        --disable-icuio --disable-layoutex && make -j "$jobs") > "$(log icu-native)" 2>&1
    # The program asks ICU for transliteration alone: of its 31 MB of data, the Windows build keeps the
    # transliterators and what their rules read (normalization, properties, the root locale), not the
    # locales, collation, time zones, units or converters.
    icupkg=(env LD_LIBRARY_PATH="$work/icu-native/lib" "$work/icu-native/bin/icupkg")
    archive=$(ls "$source"/data/in/icudt*l.dat)
    "${icupkg[@]}" -l "$archive" \
        | grep -Ev '^(translit/.*|[^/]+\.(nrm|icu)|(root|pool|res_index|metadata|likelySubtags)\.res)$' > "$work/icu-dropped.txt"
    "${icupkg[@]}" -r "$work/icu-dropped.txt" "$archive"
    # Its data goes into a static library of its own, built with those tools (a Windows build of the
    # tools is not needed), which ICU installs as bin/sicudt.a: it joins the other libraries.
    (cd "$work/icu-windows" && "$source/configure" --host=$host --with-cross-build="$work/icu-native" --prefix="$prefix" \
        --enable-static --disable-shared --disable-tests --disable-samples --disable-extras --disable-icuio \
        --disable-layoutex --disable-tools --with-data-packaging=static CC=$host-gcc-posix CXX=$host-g++-posix \
        && make -j "$jobs" && make -j "$jobs" -C data && make install && make -C data install) > "$(log icu-windows)" 2>&1
    cp "$prefix/bin/sicudt.a" "$prefix/lib/libsicudt.a"
    done_with icu-r2
fi
echo "Windows libraries in $prefix"
