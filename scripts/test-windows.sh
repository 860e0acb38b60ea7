#!/usr/bin/env bash
# Builds the Win32 backends and their tests with mingw-w64 and runs the tests under Wine, in a
# fresh Wine prefix on a private X display; the prefix and its wineserver are gone afterwards.
#
#   scripts/test-windows.sh [CTEST ARGS...]
#
# Environment: VELTRANO_WINDOWS_BUILD_DIR (default build/windows), CMAKE_BUILD_TYPE (default
# Debug), VELTRANO_KEEP_WINEPREFIX=1 keeps the prefix for a look afterwards.
# Needs: g++-mingw-w64-x86-64, wine, wine64, cmake, ninja-build and what
# scripts/with-virtual-display.sh needs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

# Second stage, on the private display: the Wine prefix, one wineserver, ctest.
if [[ ${1:-} == --under-display ]]; then
    shift
    build_dir=$1
    shift
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-wine.XXXXXX")
    export WINEPREFIX WINEDEBUG=-all
    # shellcheck disable=SC2317 # called by the trap
    cleanup() {
        local status=$?
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        if [[ -n ${VELTRANO_KEEP_WINEPREFIX:-} ]]; then
            echo "test-windows: Wine prefix kept in $WINEPREFIX" >&2
        else
            rm -rf "$WINEPREFIX"
        fi
        exit "$status"
    }
    trap cleanup EXIT

    # One wineserver for the whole run: each test then starts in milliseconds. It and the
    # prefix's services outlive the commands that start them, so their output goes nowhere:
    # otherwise ctest would wait for the pipe they hold.
    wineserver -p </dev/null >/dev/null 2>&1
    start=$SECONDS
    # No downloads of Wine's Mono and Gecko add-ons: the tests need neither.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init </dev/null >/dev/null 2>&1
    echo "test-windows: Wine prefix ready in $((SECONDS - start)) s"

    # The display tests read the screen back, so the tests run one at a time.
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error "$@"
    exit
fi

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot cmake ninja; do
    if ! command -v "$tool" >/dev/null; then
        echo "test-windows: $tool is missing; install g++-mingw-w64-x86-64 wine wine64 (scripts/install-deps.sh)" >&2
        exit 1
    fi
done

build_dir=${VELTRANO_WINDOWS_BUILD_DIR:-$root/build/windows}
start=$SECONDS
cmake -S "$root/tests/windows" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$build_dir"
echo "test-windows: built in $((SECONDS - start)) s"

VELTRANO_NO_TRAY=1 "$here/with-virtual-display.sh" "$0" --under-display "$build_dir" "$@"
