#!/usr/bin/env bash
# The Windows program, cross-built with mingw-w64 and tested under Wine:
#  1. builds the Win32 backends' tests (build/windows), Qt for Windows if it is not cached yet
#     (scripts/build-qt-windows.sh), veltrano.exe with the core tests (build/windows-app), and
#     packs the installer and the .zip (cpack);
#  2. runs the Win32 tests and the core tests under Wine, in a fresh Wine prefix on a private X
#     display; the prefix and its wineserver are gone afterwards;
#  3. runs the Windows end-to-end cases (label e2e: the installer and the installed program),
#     each on a display of its own with a tray host and in a prefix of its own.
#
#   scripts/test-windows.sh [CTEST ARGS...]    (the arguments go to the ctest runs of step 2)
#
# Environment: VELTRANO_WINDOWS_BUILD_DIR (default build/windows), VELTRANO_WINDOWS_APP_BUILD_DIR
# (default build/windows-app), CMAKE_BUILD_TYPE (default Debug, for the backend tests; the
# program is built for release like its Qt), VELTRANO_KEEP_WINEPREFIX=1 keeps the prefix for a
# look afterwards, VELTRANO_WINDOWS_NO_E2E=1 leaves out step 3, VELTRANO_WINDOWS_E2E_GATE=FILE
# holds step 3 back until FILE exists (at most 45 minutes).
# Needs: g++-mingw-w64-x86-64, wine, wine64, cmake, ninja-build, nsis, zip,
# qt6-base-dev-tools and what scripts/with-virtual-display.sh needs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

# Second stage, on the private display: the Wine prefix, one wineserver, ctest.
if [[ ${1:-} == --under-display ]]; then
    shift
    build_dir=$1
    app_build_dir=$2
    shift 2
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
    status=0
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error "$@" || status=1
    ctest --test-dir "$app_build_dir" --output-on-failure --no-tests=error -LE e2e "$@" || status=1
    exit "$status"
fi

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot cmake ninja makensis zip; do
    if ! command -v "$tool" >/dev/null; then
        echo "test-windows: $tool is missing; install g++-mingw-w64-x86-64 wine wine64 nsis zip (scripts/install-deps.sh)" >&2
        exit 1
    fi
done

build_dir=${VELTRANO_WINDOWS_BUILD_DIR:-$root/build/windows}
start=$SECONDS
cmake -S "$root/tests/windows" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$build_dir"
echo "test-windows: Win32 backend tests built in $((SECONDS - start)) s"

# Qt for Windows: built once per machine (about 25 minutes on 2 cores), then taken from the
# cache; the toolchain file finds it there.
start=$SECONDS
qt_prefix=$("$here/build-qt-windows.sh" | tail -n 1)
echo "test-windows: Qt for Windows ready after $((SECONDS - start)) s"

app_build_dir=${VELTRANO_WINDOWS_APP_BUILD_DIR:-$root/build/windows-app}
# A Qt of another recipe: the build folder's cached Qt paths go with the old one.
cache=$app_build_dir/CMakeCache.txt
if [[ -f $cache ]] && ! grep -qxF "VELTRANO_QT_WINDOWS_PREFIX:PATH=$qt_prefix" "$cache"; then
    rm -f "$cache"
fi
start=$SECONDS
cmake -S "$root" -B "$app_build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DVELTRANO_QT_WINDOWS_PREFIX="$qt_prefix" \
    -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BUILD_TESTS=ON -DVELTRANO_WERROR=ON >/dev/null
cmake --build "$app_build_dir"
(cd "$app_build_dir" && cpack >/dev/null) || {
    echo "test-windows: cpack failed to make the installer or the archive" >&2
    exit 1
}
echo "test-windows: veltrano.exe, its tests, the installer and the archive built in $((SECONDS - start)) s:"
(cd "$app_build_dir" && ls -l src/app/veltrano.exe Veltrano-*-win64-setup.exe Veltrano-*-win64.zip) |
    awk '{ print "  " $5 " bytes  " $NF }'
# The executable's own resources, read back from it: icon, version information and manifest.
resources=$(x86_64-w64-mingw32-windres -i "$app_build_dir/src/app/veltrano.exe" -O rc 2>/dev/null || true)
for expected in '"IDI_ICON1" 14 /* RT_GROUP_ICON */' '1 VERSIONINFO' '1 24 /* RT_MANIFEST */' \
    'asInvoker' 'PerMonitorV2' 'Microsoft.Windows.Common-Controls'; do
    if [[ $resources != *"$expected"* ]]; then
        echo "test-windows: veltrano.exe lacks the resource text: $expected" >&2
        exit 1
    fi
done
echo "  veltrano.exe holds its icon, version information and manifest"
# The archive holds the program and its licence texts, nothing to install.
/usr/bin/python3 - "$app_build_dir"/Veltrano-*-win64.zip <<'EOF'
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
print("  the archive holds: " + ", ".join(names))
if not any(name.endswith("/veltrano.exe") or name == "veltrano.exe" for name in names):
    sys.exit("test-windows: the archive has no veltrano.exe")
EOF

status=0
VELTRANO_NO_TRAY=1 "$here/with-virtual-display.sh" "$0" --under-display "$build_dir" "$app_build_dir" "$@" ||
    status=1

if [[ ${VELTRANO_WINDOWS_NO_E2E:-0} != 1 ]]; then
    # The cases time the program to 0.1 s on its own clock; under Wine, beside other timed
    # cases, its timers came 1 to 5 s late. test.sh opens the gate when those are done.
    gate=${VELTRANO_WINDOWS_E2E_GATE:-}
    if [[ -n $gate && ! -e $gate ]]; then
        echo "test-windows: the end-to-end cases wait for $gate"
        waited=0
        while [[ ! -e $gate ]] && ((waited < 2700)); do
            sleep 5
            waited=$((waited + 5))
        done
    fi
    # A failed case runs once more; passing then, it is reported as a flake, never silently.
    e2e_log=$app_build_dir/Testing/Temporary/LastTest.log
    first=0
    ctest --test-dir "$app_build_dir" --output-on-failure --no-tests=error -L e2e -j3 || first=1
    echo "-- Windows end-to-end cases ($app_build_dir):"
    grep -h -E '^(PASS|FAIL)  e2e_' "$e2e_log" || true
    if ((first != 0)); then
        failed=$(sed 's/^[0-9]*://' "$app_build_dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ')
        echo "-- Windows end-to-end cases that failed, run once more: $failed"
        if ctest --test-dir "$app_build_dir" --output-on-failure --no-tests=error --rerun-failed; then
            for name in $failed; do
                line="FLAKE ($app_build_dir): $name failed, then passed when run again"
                echo "$line"
                [[ -n ${VELTRANO_TEST_SUMMARY:-} ]] && echo "$line" >>"$VELTRANO_TEST_SUMMARY"
            done
        else
            status=1
        fi
        grep -h -E '^(PASS|FAIL)  e2e_' "$e2e_log" || true
    fi
fi
exit "$status"
