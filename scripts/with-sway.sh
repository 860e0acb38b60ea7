#!/usr/bin/env bash
# Runs a command inside a headless sway session (1280x800, XWayland on) whose bar, swaybar, is a
# real StatusNotifierItem tray host, with private D-Bus buses (scripts/with-private-buses.sh)
# and a virtual pointer (wayvnc) so that `swaymsg seat seat0 cursor ...` clicks like a user.
# Exits with the command's status; everything started here is stopped on the way out.
#
#   scripts/with-sway.sh CMD [ARGS...]
#
# sway refuses root: run as root, everything (buses, sway, the bar, CMD) runs as nobody in
# mount and network namespaces of its own, so its X display and sockets clash with nothing.
# Run as another user, it runs as that user without namespaces.
#
# The command gets DISPLAY (XWayland), WAYLAND_DISPLAY, SWAYSOCK, both bus addresses, and
# VELTRANO_SWAY_DIR, a folder it may write to. Files it leaves in $VELTRANO_SWAY_DIR/out are
# copied to the folder the wrapper was started in (the build folder under ctest).
#
# Environment: VELTRANO_SWAY_BAR=later holds the bar back until the command creates
# $VELTRANO_SWAY_DIR/bar.go; VELTRANO_SWAY_TIMEOUT (seconds, default 30) bounds each start-up
# step; VELTRANO_KEEP_LOGS=1 keeps the logs.
set -euo pipefail

if (($# == 0)); then
    echo "usage: ${0##*/} CMD [ARGS...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/${BASH_SOURCE[0]##*/}
# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"

timeout_s=${VELTRANO_SWAY_TIMEOUT:-30}

for tool in sway swaybar swaymsg Xwayland wayvnc grim dbus-daemon; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "${0##*/}: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done

# ---- stage 2: inside, as the session's user ------------------------------------------------
if [[ ${1:-} == --inside ]]; then
    shift
    session=$VELTRANO_SWAY_DIR
    guard_init veltrano-sway
    export XDG_RUNTIME_DIR=$session/runtime HOME=$session/home
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR" "$HOME"

    # The bar starts through this gate, so that a case can start the program first. sway
    # starts it in a process of its own and does not stop it: a bar never let through ends
    # when sway (its pid in sway.pid) has ended.
    cat >"$session/bar-gate.sh" <<EOF
#!/bin/sh
while [ ! -e "$session/bar.go" ]; do
    if [ -s "$session/sway.pid" ] && ! kill -0 "\$(cat "$session/sway.pid")" 2>/dev/null; then
        exit 0
    fi
    sleep 0.05
done
exec swaybar "\$@"
EOF
    chmod 755 "$session/bar-gate.sh"
    [[ ${VELTRANO_SWAY_BAR:-} == later ]] || : >"$session/bar.go"

    cat >"$session/config" <<EOF
output HEADLESS-1 resolution 1280x800 position 0 0
xwayland force
seat seat0 hide_cursor 0
exec env >"$session/session.env.new" && mv "$session/session.env.new" "$session/session.env"
bar {
    id bar0
    position bottom
    swaybar_command $session/bar-gate.sh
    tray_output *
}
EOF
    guard_start_daemon env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$session/config"
    sway_pid=${guard_pids[-1]}
    echo "$sway_pid" >"$session/sway.pid"
    guard_wait_for "$sway_pid" "$timeout_s" "sway (session with XWayland)" \
        grep -q '^DISPLAY=' "$session/session.env"
    for name in DISPLAY WAYLAND_DISPLAY SWAYSOCK; do
        value=$(grep -m 1 "^$name=" "$session/session.env")
        export "$name=${value#*=}"
    done
    export XDG_SESSION_TYPE=wayland

    # A virtual pointer for the seat: without one, sway's seat cursor clicks reach nothing.
    rm -f "$session/vnc.socket"
    guard_start_daemon wayvnc --unix-socket "$session/vnc.socket"
    guard_wait_for "${guard_pids[-1]}" "$timeout_s" "wayvnc (virtual pointer)" test -S "$session/vnc.socket"

    status=0
    guard_run "$@" || status=$?
    exit "$status"
fi

# ---- stage 1: the namespaces and the user ----------------------------------------------------
guard_init veltrano-sway-outer
session=$guard_dir/session
mkdir -p "$session/out" "$session/tmp"
chmod 755 "$guard_dir"

inner=("$here/with-private-buses.sh" "$self" --inside "$@")
status=0
if ((EUID == 0)); then
    chown -R nobody:nogroup "$session"
    # A private /tmp/.X11-unix and network namespace: XWayland's display sockets (also the
    # abstract ones) are this session's alone.
    # shellcheck disable=SC2016 # expanded by the inner shell
    guard_run unshare --mount --net --fork --kill-child=SIGTERM bash -c '
        mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
        ip link set lo up 2>/dev/null || true
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
            env PATH="$PATH" LANG="${LANG:-C.UTF-8}" TMPDIR="$1/tmp" VELTRANO_SWAY_DIR="$1" \
                VELTRANO_SWAY_BAR="${VELTRANO_SWAY_BAR:-}" VELTRANO_SOURCE_DIR="${VELTRANO_SOURCE_DIR:-}" \
                VELTRANO_KEEP_LOGS="${VELTRANO_KEEP_LOGS:-}" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-}" \
                QT_QPA_PLATFORMTHEME="${QT_QPA_PLATFORMTHEME:-}" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
                UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" "${@:2}"' \
        with-sway "$session" "${inner[@]}" || status=$?
else
    TMPDIR=$session/tmp VELTRANO_SWAY_DIR=$session guard_run "${inner[@]}" || status=$?
fi

guard_keep_outputs "$session/out"
exit "$status"
