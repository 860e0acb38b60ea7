#!/usr/bin/env bash
# Builds a static, release Qt for 64-bit Windows with mingw-w64 from Debian's own qt6-base
# source package (the same 6.4.2 as the host tools), with only what Veltrano needs: Core, Gui,
# Widgets, Test, Network for its local sockets alone (the session's one running copy), the
# Windows platform and style plugins, bundled zlib/pcre2/libpng/harfbuzz.
# The result goes into a cache folder outside the repository, named after this script's hash,
# so that a changed recipe builds anew and an unchanged one is built once per machine.
#
#   scripts/build-qt-windows.sh                 build if missing; print the prefix last
#   scripts/build-qt-windows.sh --print-prefix  print where the prefix is (built or not)
#
# The first build takes about 25 minutes on 2 cores. The machine's apt sources are left alone:
# the source package comes through a private apt configuration with a deb-src entry.
# Direct2D stays in: without it Qt 6.4 leaves out the DirectWrite font database, which the
# Windows platform plug-in still links. Network keeps its socket core: Qt 6.4's Windows socket
# engine uses QNetworkInterface whatever its switch says.
# Environment: VELTRANO_QT_WINDOWS_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/veltrano).
set -euo pipefail

qt_version=6.4.2
# The recipe is this script without its comment lines: a changed comment builds nothing anew.
recipe_hash=$(grep -v '^[[:space:]]*#' "${BASH_SOURCE[0]}" | sha256sum | cut -c1-12)
cache=${VELTRANO_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrano}
prefix=$cache/qt-$qt_version-mingw64-$recipe_hash

if [[ ${1:-} == --print-prefix ]]; then
    echo "$prefix"
    exit 0
fi
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix cmake ninja apt-get dpkg-source dpkg-deb; do
    command -v "$tool" >/dev/null || {
        echo "build-qt-windows: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done
[[ -x /usr/lib/qt6/libexec/moc ]] || {
    echo "build-qt-windows: Qt's host tools are missing (qt6-base-dev-tools)" >&2
    exit 1
}

# One builder at a time: test.sh and a developer may start this together.
mkdir -p "$cache"
exec 9>"$cache/qt-build.lock"
if ! flock -n 9; then
    echo "build-qt-windows: another build of Qt for Windows runs; waiting for it" >&2
    flock 9
    if [[ -f $prefix/.complete ]]; then
        echo "$prefix"
        exit 0
    fi
fi

work=$cache/qt-build-$recipe_hash
rm -rf "$work"
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/src"
start=$SECONDS

# A private apt configuration whose only source is Debian's deb-src for this release, from the
# same archive as the machine's own deb entries for it (one-line and deb822 files alike).
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# shellcheck source-path=SCRIPTDIR source=lib/debian-archive.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/debian-archive.sh"
archive_line=$(debian_archive "$codename")
read -r archive signed_by <<<"$(head -n 1 <<<"$archive_line")"
[[ -n ${archive:-} ]] || {
    echo "build-qt-windows: no deb entry for $codename in the machine's apt sources" >&2
    exit 1
}
[[ ${signed_by:-} != - ]] || signed_by=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/apt/parts/src.sources" <<EOF
Types: deb-src
URIs: $archive
Suites: $codename $codename-updates
Components: main
Signed-By: $signed_by
EOF
apt_private=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/parts"
    -o "Dir::State::Lists=$work/apt/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
"${apt_private[@]}" update >/dev/null
(cd "$work/src" && "${apt_private[@]}" source --download-only qt6-base >/dev/null)
# Wine's LGPL tablet headers stand in for the wintab folder that Debian's tarball leaves out.
(cd "$work/src" && apt-get -q -o APT::Sandbox::User=root download libwine-dev >/dev/null)
echo "build-qt-windows: sources fetched in $((SECONDS - start)) s"

dsc=$(ls "$work"/src/qt6-base_"$qt_version"*.dsc 2>/dev/null) || {
    echo "build-qt-windows: Debian's qt6-base is not $qt_version: $(ls "$work"/src)" >&2
    exit 1
}
dpkg-source --no-check -x "$dsc" "$work/qtbase" >/dev/null
dpkg-deb -x "$work"/src/libwine-dev_*.deb "$work/wine"
wintab=$work/qtbase/src/3rdparty/wintab
mkdir -p "$wintab"
wine_include=$(dirname "$(find "$work/wine" -name wintab.h | head -n 1)")
cp "$wine_include/wintab.h" "$wintab/wine-wintab.h"
cp "$wine_include/pktdef.h" "$wintab/pktdef.h"
cat >"$wintab/wintab.h" <<'EOF'
// Wine's wintab.h, with the Winelib macros it expects defined for a plain Windows build.
#pragma once
#include <windows.h>
#ifndef WINELIB_NAME_AW
#  ifdef UNICODE
#    define WINELIB_NAME_AW(func) func##W
#  else
#    define WINELIB_NAME_AW(func) func##A
#  endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
#  define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#  define API WINAPI
#endif
#include "wine-wintab.h"
EOF

cat >"$work/toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

mkdir -p "$work/build"
cd "$work/build"
"$work/qtbase/configure" -prefix "$prefix" -static -release -qt-host-path /usr \
    -nomake examples -nomake tests \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -no-freetype -qt-doubleconversion \
    -no-dbus -no-opengl -no-icu -no-zstd -no-feature-vulkan \
    -no-feature-ssl -no-feature-http -no-feature-networkdiskcache -no-feature-gssapi \
    -no-feature-sspi -no-feature-dtls -no-feature-ocsp -no-feature-sctp -no-feature-brotli \
    -no-feature-sql -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
    -no-feature-androiddeployqt -no-feature-windeployqt -no-feature-macdeployqt \
    -optimize-size -no-feature-pdf -no-feature-textodfwriter -no-feature-textmarkdownreader \
    -no-feature-textmarkdownwriter -no-feature-movie -no-feature-undocommand -no-feature-mdiarea \
    -no-feature-wizard -no-feature-fontcombobox -no-feature-dial -no-feature-lcdnumber \
    -no-feature-keysequenceedit -no-feature-splashscreen \
    -- -G Ninja -DFEATURE_testlib=ON \
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections" \
    "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1 || {
    tail -n 40 configure.log >&2
    echo "build-qt-windows: configure failed; log in $work/build/configure.log" >&2
    exit 1
}
echo "build-qt-windows: configured in $((SECONDS - start)) s"
ninja -j"$(nproc)" >build.log 2>&1 || {
    tail -n 40 build.log >&2
    echo "build-qt-windows: build failed; log in $work/build/build.log" >&2
    exit 1
}
ninja install >install.log 2>&1
touch "$prefix/.complete"
cd "$cache"
rm -rf "$work"
echo "build-qt-windows: Qt $qt_version for Windows built in $((SECONDS - start)) s" >&2
echo "$prefix"
