#!/usr/bin/env bash
# Installs the Debian packages that Veltrano needs, in named groups: only those that are
# missing, and silently when nothing is. The one list of the project's packages.
#
#   scripts/install-deps.sh run [--headless]  building and running (run.sh); --headless adds
#                                             the virtual display it uses without a desktop
#   scripts/install-deps.sh test              everything test.sh runs
#   scripts/install-deps.sh GROUP...          the named groups (see below)
#   scripts/install-deps.sh --list WORD...    print the packages, one a line; install nothing
#   scripts/install-deps.sh --unpack NAME     download the packages of NAME (below) without
#                                             installing them, unpack them into a cache folder
#                                             once, and print that folder
#
# With no word it installs what test.sh needs. VELTRANO_WITH_WINDOWS=0 leaves the Windows
# cross-build group out of "test"; VELTRANO_WITH_FORMATTER=0 leaves clang-format-14 out (Debian
# 13 has no such package). apt runs through sudo when not root.
set -euo pipefail

declare -A groups
# The compiler, Qt's Widgets, D-Bus and Multimedia, the X11 calls of the tray watch and the
# screen flash, and the Song face that the build cuts down to the program's characters.
groups[build]="cmake g++ ninja-build qt6-base-dev qt6-multimedia-dev libgl-dev libx11-dev
    libxext-dev libxfixes-dev fonts-arphic-uming fontconfig python3-fonttools dbus"
# The user's absence on Wayland: the client library, the idle protocols' descriptions (the
# common ones and KDE's) and the scanner that turns them into code, found through pkg-config.
groups[build]+=" libwayland-dev wayland-protocols plasma-wayland-protocols pkgconf"
# What run.sh starts when there is no desktop: Xvfb with openbox and a trayer tray host, probed
# with xprop, xwininfo and python3; xdotool waits for the window and ImageMagick takes the shot.
groups[headless]="xvfb openbox trayer x11-utils xdotool imagemagick python3"
# The tests' own world: stand-in services on private buses, a sound server with a null sink, a
# clock of the program's own, screen blanking and the tests' X authority.
groups[test-harness]="python3-dbusmock pulseaudio pulseaudio-utils libfaketime
    x11-xserver-utils xauth"
# Checks of the build and the package: the sanitizer and fuzzing compiler, the desktop files,
# the .deb with Debian's own checker, the manual page, the controls read through AT-SPI, the
# window's Chinese texts read back from screenshots, and the formatter the sources are checked
# with (pinned: each clang-format release formats a little differently; Debian 12's is 14).
groups[checks]="clang libclang-rt-dev pkgconf desktop-file-utils appstream file dpkg-dev
    lintian man-db groff-base at-spi2-core python3-pyatspi tesseract-ocr tesseract-ocr-chi-sim
    clang-format-14"
# Real desktops for the tray, window and monitor-off cases: headless mutter, weston and sway with
# XWayland and Qt's wayland platform (swaybar is a real tray host; wayvnc gives sway's seat a
# pointer, grim takes screenshots), Xfce's panel on Xvfb, GNOME Shell with AppIndicator, and
# LXQt's and MATE's panels on Xvfb (MATE's under its window manager marco, whose settings
# schemas come with mate-settings-daemon-common), Cinnamon on Xvfb with the StatusNotifierItem
# bridge its session starts, and Plasma's kded5 for its StatusNotifierWatcher; GNOME's session
# manager and Xfce's power manager (with upower, its daemon) for the idle suspend a run holds off.
# The warning's notification on real notification servers: Xfce's, LXQt's, MATE's, and GNOME
# Shell's, which its gjs helper serves (gjs is not pulled in by gnome-shell).
groups[linux-desktops]="mutter weston sway xwayland qt6-wayland wayvnc grim xfce4-panel xfwm4
    xfconf gnome-shell gnome-shell-extension-appindicator dconf-cli dconf-gsettings-backend
    lxqt-panel mate-panel marco mate-settings-daemon-common cinnamon xapp-sn-watcher kded5
    gnome-session-bin xfce4-power-manager upower xfce4-notifyd lxqt-notificationd
    mate-notification-daemon gjs"
# The Windows build and its runner: MinGW-w64 and Wine; Qt for Windows is built from Debian's
# source package with Qt's host tools; the installer is made with NSIS, the archive with zip.
groups[windows-cross-build]="g++-mingw-w64-x86-64 wine wine64 qt6-base-dev-tools nsis zip"
# The benchmark's measuring tools: system calls, perf's tracepoints, callgrind's instruction
# counts, the firing plot, and the small X client that watches windows map.
groups[bench]="strace linux-perf valgrind python3-matplotlib libx11-dev libxi-dev util-linux"
# The peer the full benchmark compares with (bench/run.sh without --short, as root).
groups[bench-peer]="kshutdown"
# A Debian 13 root for scripts/check-debian13.sh.
groups[debian13]="debootstrap"

declare -A unpacked
# Plasma's StatusNotifierWatcher, a module that Plasma's kded5 (in linux-desktops) loads. It comes
# only with the whole workspace, some 300 packages; the tray case needs that one file, and the
# libraries it links are kded5's own.
unpacked[plasma-watcher]="plasma-workspace"

usage() {
    echo "usage: ${0##*/} [--list] [run [--headless] | test | GROUP...] | --unpack NAME" >&2
    echo "groups: build headless test-harness checks linux-desktops windows-cross-build bench bench-peer
        debian13" >&2
    exit 2
}

# Prints the cache folder that holds the packages of unpacked[$1], downloading and unpacking
# them the first time (per version, so that a newer package is fetched again).
unpack() {
    [[ -n ${unpacked[$1]+set} ]] || usage
    local cache=${VELTRANO_UNPACK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrano/unpacked}
    local package packages versions=()
    read -ra packages <<<"${unpacked[$1]}"
    for package in "${packages[@]}"; do
        versions+=("$(apt-cache policy "$package" | sed -n 's/^ *Candidate: //p' | tr ':~' '__')")
    done
    local folder=$cache/$1-${versions[*]// /-}
    if [[ ! -d $folder ]]; then
        local work
        mkdir -p "$cache"
        work=$(mktemp -d "$cache/.unpack-XXXXXX")
        (cd "$work" && apt-get download -qq "${packages[@]}") >&2 || {
            rm -rf "$work"
            echo "install-deps.sh: could not download ${packages[*]}" >&2
            exit 1
        }
        mkdir "$work/root"
        for package in "$work"/*.deb; do
            dpkg-deb -x "$package" "$work/root"
        done
        # Another run may have unpacked the same meanwhile: either folder will do.
        mv -T "$work/root" "$folder" 2>/dev/null || true
        rm -rf "$work"
    fi
    echo "$folder"
}

if [[ ${1:-} == --unpack ]]; then
    (($# == 2)) || usage
    unpack "$2"
    exit 0
fi

list=0
if [[ ${1:-} == --list ]]; then
    list=1
    shift
fi
(($#)) || set -- test

names=()
while (($#)); do
    case $1 in
        run) names+=(build) ;;
        --headless) names+=(headless) ;;
        test)
            names+=(build headless test-harness checks linux-desktops bench)
            [[ ${VELTRANO_WITH_WINDOWS:-1} != 1 ]] || names+=(windows-cross-build)
            ;;
        *) [[ -n ${groups[$1]+set} ]] || usage; names+=("$1") ;;
    esac
    shift
done

packages=()
declare -A seen
for name in "${names[@]}"; do
    for package in ${groups[$name]}; do
        [[ $package != clang-format-14 || ${VELTRANO_WITH_FORMATTER:-1} == 1 ]] || continue
        [[ -n ${seen[$package]+set} ]] && continue
        seen[$package]=1
        packages+=("$package")
    done
done

if ((list)); then
    printf '%s\n' "${packages[@]}"
    exit 0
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
