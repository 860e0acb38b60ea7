#!/usr/bin/env bash
# Builds Veltrano (Release, in build/release) and starts it.
#
# With a desktop session (DISPLAY or WAYLAND_DISPLAY set) the program simply runs in the
# foreground. Without one it runs on a private virtual display with a window manager and a
# tray, on private D-Bus buses (so nothing can reach the machine's real power services); a
# screenshot of the screen is saved under build/screenshots and its path printed, and the
# program keeps running until Ctrl-C. VELTRANO_SCREENSHOT_PAGES=1 also saves the window alone on
# each of its two pages (scripts/run-and-screenshot.sh).
#
#   ./run.sh [PROGRAM ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# The virtual display's packages only when there is no desktop to show the window on.
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    scripts/install-deps.sh run
else
    scripts/install-deps.sh run --headless
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target veltrano

exe=$PWD/build/release/src/app/veltrano
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$exe" "$@"
fi

echo "No display found: starting a virtual one."
exec scripts/with-virtual-display.sh scripts/with-private-buses.sh \
    scripts/run-and-screenshot.sh "$exe" "$PWD/build/screenshots" "$@"
