#!/usr/bin/env bash
# Runs a command on a private X display: Xvfb (1920x1080, 24 bits), the openbox window manager
# and a trayer tray host docked at the bottom edge (a 40-pixel panel that reserves its strut).
# Exits with the command's status; everything started here is stopped on the way out.
#
#   scripts/with-virtual-display.sh CMD [ARGS...]
#
# Environment: VELTRANO_NO_TRAY=1 starts no tray host; VELTRANO_NO_WM=1 starts no window manager
# (for a wrapper that brings a desktop's own); VELTRANO_TRAY_WIDTH=N gives the panel a fixed
# width of N pixels instead of the width its icons ask for; VELTRANO_X11_TIMEOUT (seconds, default 30)
# bounds each start-up step; VELTRANO_KEEP_LOGS=1 keeps the daemons' log folder.
set -euo pipefail

if (($# == 0)); then
    echo "usage: ${0##*/} CMD [ARGS...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"

timeout_s=${VELTRANO_X11_TIMEOUT:-30}
probe=("/usr/bin/python3" "$here/x11-probe.py")

guard_init veltrano-x11

# -displayfd picks a free display number, so several instances can run side by side.
guard_start_daemon --fd3 "$guard_dir/display" \
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset
xvfb=${guard_pids[-1]}
guard_wait_for "$xvfb" "$timeout_s" "Xvfb" grep -q '^[0-9][0-9]*$' "$guard_dir/display"
DISPLAY=":$(<"$guard_dir/display")"
export DISPLAY
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11

start_window_manager() {
    local openbox_args=(--sm-disable)
    # The system-wide configuration, not the user's own, so every run looks the same.
    if [[ -f /etc/xdg/openbox/rc.xml ]]; then
        openbox_args+=(--config-file /etc/xdg/openbox/rc.xml)
    fi
    guard_start_daemon openbox "${openbox_args[@]}"
    # openbox announces itself (_NET_SUPPORTING_WM_CHECK) at the start of its start-up, and a map
    # request that reaches it before the start-up ends is lost: the window then never shows.
    # Ready means: it frames and shows a new window.
    guard_wait_for "${guard_pids[-1]}" "$timeout_s" "openbox" \
        "${probe[@]}" window-manager-maps --wait 5
}
[[ -n ${VELTRANO_NO_WM:-} ]] || start_window_manager

# shellcheck disable=SC2317 # called through guard_wait_for
workarea_reserved() {
    # _NET_WORKAREA(CARDINAL) = 0, 0, 1920, 1040: the panel's strut is taken off the screen.
    local values
    values=$(xprop -root _NET_WORKAREA) || return 1
    values=${values#*= }
    [[ $values =~ ^0,\ 0,\ 1920,\ ([0-9]+) ]] && ((BASH_REMATCH[1] < 1080))
}

start_tray() {
    local width=(--widthtype request)
    [[ -n ${VELTRANO_TRAY_WIDTH:-} ]] && width=(--widthtype pixel --width "$VELTRANO_TRAY_WIDTH")
    guard_start_daemon trayer --edge bottom --align right --SetDockType true \
        --SetPartialStrut true --height 40 "${width[@]}" --transparent false
    tray=${guard_pids[-1]}
    guard_wait_for "$tray" "$timeout_s" "trayer (tray selection)" \
        "${probe[@]}" selection-owner _NET_SYSTEM_TRAY_S0
}

if [[ -z ${VELTRANO_NO_TRAY:-} ]]; then
    start_tray
    # Programs that place windows above the panel need the reduced work area at once. Once in
    # a while the window manager missed the panel's strut: a second tray host gets it right.
    if ! guard_poll "$tray" 10 workarea_reserved; then
        {
            echo "== work area not reserved by the panel, restarting trayer"
            xprop -root _NET_WORKAREA
            xwininfo -root -tree | grep -i -A1 '"panel"'
        } >>"$guard_log" 2>&1 || true
        guard_stop_daemon "$tray"
        start_tray
        guard_poll "$tray" "$timeout_s" workarea_reserved ||
            guard_fail "trayer: the panel's strut was not applied ($(xprop -root _NET_WORKAREA))"
    fi
fi

status=0
guard_run "$@" || status=$?
exit "$status"
