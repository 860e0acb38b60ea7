#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: a headless compositor, mutter, weston or sway,
# with XWayland unless --no-xwayland is given, on private D-Bus buses
# (scripts/with-private-buses.sh), inside private mount and network namespaces with a
# /tmp/.X11-unix of their own, so that its X display and sockets clash with no other test. The
# rest of /tmp stays as it is: a checkout or build folder there must stay in sight. Exits with the
# command's status; everything started here is stopped on the way out.
#
#   scripts/with-compositor.sh mutter|weston|sway [--no-xwayland] CMD [ARGS...]
#
# The command gets WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_SESSION_TYPE=wayland,
# VELTRANO_COMPOSITOR (the compositor's name) and, with XWayland, DISPLAY (and XAUTHORITY for
# mutter, SWAYSOCK for sway); QT_QPA_PLATFORM is left unset, as in a user's session. Needs root (for the
# namespaces). Exits with 77 (a skip for ctest) when not root or when the compositor is not
# installed. Environment: VELTRANO_X11_TIMEOUT (seconds, default 30) bounds each start-up step.
set -euo pipefail

usage() {
    echo "usage: ${0##*/} mutter|weston|sway [--no-xwayland] CMD [ARGS...]" >&2
    exit 2
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self="$here/${BASH_SOURCE[0]##*/}"

case ${1:-} in
--in-namespace)
    # Second stage: XWayland's socket folder of our own (weston refuses to start XWayland
    # without it), then the buses, then the compositor (third stage).
    shift
    mkdir -p /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 veltrano-x11-unix /tmp/.X11-unix
    exec "$here/with-private-buses.sh" "$self" --on-buses "$@"
    ;;
--on-buses)
    shift
    ;;
mutter | weston | sway)
    (($# >= 2)) || usage
    if ! command -v "$1" >/dev/null; then
        echo "${0##*/}: $1 is not installed (scripts/install-deps.sh installs it); skipped" >&2
        exit 77
    fi
    if ((EUID != 0)); then
        echo "${0##*/}: private namespaces need root; skipped" >&2
        exit 77
    fi
    exec unshare --mount --net --propagation private "$self" --in-namespace "$@"
    ;;
*)
    usage
    ;;
esac

compositor=$1
shift
xwayland=1
if [[ ${1:-} == --no-xwayland ]]; then
    xwayland=0
    shift
fi
(($# > 0)) || usage

# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"
timeout_s=${VELTRANO_X11_TIMEOUT:-30}
guard_init veltrano-wl

export XDG_RUNTIME_DIR=$guard_dir/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export XDG_SESSION_TYPE=wayland VELTRANO_COMPOSITOR=$compositor
# No user settings read or written.
export GSETTINGS_BACKEND=memory XDG_CONFIG_HOME=$guard_dir/config
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM
socket=veltrano-wayland

case $compositor in
mutter)
    args=(--headless --virtual-monitor 1280x800 --wayland --wayland-display "$socket")
    ((xwayland)) || args+=(--no-x11)
    guard_start_daemon mutter "${args[@]}"
    ;;
weston)
    args=(--backend=headless-backend.so --use-pixman --width=1280 --height=800 --socket="$socket" --no-config
          --idle-time=0)
    ((xwayland)) && args+=(--xwayland)
    guard_start_daemon weston "${args[@]}"
    ;;
sway)
    # sway refuses to run as root: it runs as nobody, who must reach its runtime folder.
    chmod 711 "$guard_dir"
    chown nobody:nogroup "$XDG_RUNTIME_DIR"
    ((xwayland)) || echo "xwayland disable" >"$guard_dir/sway.conf"
    touch "$guard_dir/sway.conf"
    chmod 644 "$guard_dir/sway.conf"
    guard_start_daemon env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$guard_dir/sway.conf"
    # sway names its sockets itself.
    socket=wayland-1
    ;;
esac
compositor_pid=${guard_pids[-1]}
guard_wait_for "$compositor_pid" "$timeout_s" "$compositor (Wayland socket)" test -S "$XDG_RUNTIME_DIR/$socket"
export WAYLAND_DISPLAY=$socket
if [[ $compositor == sway ]]; then
    # shellcheck disable=SC2317 # called through guard_wait_for
    sway_ipc() {
        local sockets=("$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
        [[ -S ${sockets[0]} ]] && SWAYSOCK=${sockets[0]}
    }
    guard_wait_for "$compositor_pid" "$timeout_s" "sway (IPC socket)" sway_ipc
    export SWAYSOCK
fi

# shellcheck disable=SC2317 # called through guard_wait_for
x_display_answers() {
    local sockets=(/tmp/.X11-unix/X*)
    [[ -S ${sockets[0]} ]] || return 1
    DISPLAY=":${sockets[0]##*/X}"
    if [[ $compositor == mutter ]]; then
        local auth=("$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*)
        [[ -f ${auth[0]} ]] || return 1
        export XAUTHORITY=${auth[0]}
    fi
    export DISPLAY
    # The first client starts XWayland where the compositor starts it on demand.
    xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

if ((xwayland)); then
    guard_wait_for "$compositor_pid" "$timeout_s" "$compositor (XWayland)" x_display_answers
fi

status=0
guard_run "$@" || status=$?
exit "$status"
