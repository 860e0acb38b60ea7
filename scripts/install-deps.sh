#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Veltrano need: only those that
# are missing, and silently when nothing is. The one list of the project's packages.
#
#   scripts/install-deps.sh
#
# The Windows cross-build group (MinGW-w64 and Wine, about 350 MB) is included, as test.sh runs
# the Win32 tests under Wine; VELTRANO_WITH_WINDOWS=0 leaves it out.
set -euo pipefail

# Build.
packages=(
    cmake g++ ninja-build
    qt6-base-dev qt6-multimedia-dev libgl-dev libxext-dev
    # The Song face that the build cuts down to the program's characters, and the tools.
    fonts-arphic-uming fontconfig python3-fonttools
)
# Tests: a virtual display with a window manager and a tray host, screenshots, private D-Bus
# buses with stand-in services, a sound server with a null sink, a clock of the program's own,
# and the checks of the desktop files.
packages+=(
    xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick openbox trayer
    dbus python3-dbusmock
    pulseaudio pulseaudio-utils
    libfaketime
    desktop-file-utils appstream file dpkg-dev
    clang libclang-rt-14-dev pkgconf
    # The manual page rendered, the package checked by Debian's own checker, and the controls
    # read through AT-SPI on a private accessibility bus.
    man-db groff-base lintian at-spi2-core python3-pyatspi
    # The window's Chinese texts read back from screenshots.
    tesseract-ocr tesseract-ocr-chi-sim
)
# Real Wayland compositors for the desktop tests (headless mutter, weston and sway, with XWayland),
# and Qt's wayland platform for the run without XWayland. sway's swaybar is also a real
# StatusNotifierItem tray host: wayvnc gives sway's seat a pointer to click with, grim takes
# screenshots; XFixes tells when an X11 tray host appears.
packages+=(mutter weston sway xwayland qt6-wayland wayvnc grim libxfixes-dev)
# Real panels with their own tray hosts, started after the program as at log-on: Xfce's panel
# (its systray hosts both tray kinds) on Xvfb, and GNOME Shell headless with the AppIndicator
# extension, on its own dconf settings.
packages+=(xfce4-panel xfwm4 xfconf gnome-shell gnome-shell-extension-appindicator dconf-cli
    dconf-gsettings-backend)
# The Windows cross-build and its test runner (scripts/test-windows.sh); Qt for Windows is built
# from Debian's source package with Qt's host tools (scripts/build-qt-windows.sh); the installer
# is made with NSIS.
windows_packages=(g++-mingw-w64-x86-64 wine wine64 qt6-base-dev-tools nsis zip)

if [[ ${VELTRANO_WITH_WINDOWS:-1} == 1 ]]; then
    packages+=("${windows_packages[@]}")
fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "install-deps.sh: not a Debian-based system; make sure these are installed:" >&2
    echo "  ${packages[*]}" >&2
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "$package" 2>/dev/null | head -n 1 || true)
    [[ $status == ii* ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if ((EUID != 0)); then
    command -v sudo >/dev/null 2>&1 || {
        echo "install-deps.sh: missing packages (${missing[*]}), and neither root nor sudo" >&2
        exit 1
    }
    as_root=(sudo)
fi
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

echo "install-deps.sh: installing ${missing[*]}"
"${apt[@]}" -qq update
if ! "${apt[@]}" -y -qq --no-install-recommends install "${missing[@]}"; then
    # Package lists go stale on a long-lived machine; refresh once more and retry.
    echo "install-deps.sh: install failed; refreshing the package lists and retrying" >&2
    "${apt[@]}" update
    "${apt[@]}" -y --no-install-recommends install "${missing[@]}"
fi
