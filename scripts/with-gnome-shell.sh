#!/usr/bin/env bash
# Runs a command in a GNOME Shell session of its own: gnome-shell headless on a 1280x800 virtual
# monitor with XWayland, its settings in a private dconf database, on private D-Bus buses
# (scripts/with-private-buses.sh, with python-dbusmock standing in for logind), inside private
# mount and network namespaces with a /tmp/.X11-unix of their own. Exits with the command's
# status; everything started here is stopped on the way out.
#
#   scripts/with-gnome-shell.sh CMD [ARGS...]
#
# The tray is the AppIndicator extension. As at log-on, where programs often start before the
# panel's tray, it is turned on once the command creates $VELTRANO_GNOME_DIR/panel.go
# (VELTRANO_GNOME_PANEL=now turns it on at once). A small extension of this harness's own turns
# on the shell's unsafe mode, so that the command can drive the shell through
# org.gnome.Shell.Eval (e.g. a Clutter virtual pointer that clicks like a mouse) and take
# screenshots with org.gnome.Shell.Screenshot.
#
# The command gets DISPLAY and XAUTHORITY (XWayland), WAYLAND_DISPLAY, XDG_RUNTIME_DIR, both bus
# addresses, GSETTINGS_BACKEND=dconf, VELTRANO_GNOME_LOG (the shell's log) and VELTRANO_GNOME_DIR,
# a folder it may write to. Files it leaves in $VELTRANO_GNOME_DIR/out are copied to the folder
# the wrapper was started in (the build folder under ctest).
#
# Needs root (for the namespaces). Exits with 77 (a skip for ctest) when not root or when the
# shell, the extension or dconf is not installed. Environment: VELTRANO_GNOME_TIMEOUT (seconds,
# default 90: the shell is slow to start on a busy machine) bounds each start-up step;
# VELTRANO_KEEP_LOGS=1 keeps the logs.
set -euo pipefail

if (($# == 0)); then
    echo "usage: ${0##*/} CMD [ARGS...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/${BASH_SOURCE[0]##*/}
tray_extension=ubuntu-appindicators@ubuntu.com
eval_extension=veltrano-test-eval@veltrano.invalid
dconf_service=/usr/libexec/dconf-service

case ${1:-} in
--in-namespace)
    # XWayland's sockets in a folder of our own; the rest of /tmp stays in sight (a checkout
    # or build folder may live there).
    shift
    mkdir -p /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 veltrano-x11-unix /tmp/.X11-unix
    ip link set lo up 2>/dev/null || true
    exec "$here/with-private-buses.sh" "$self" --on-buses "$@"
    ;;
--on-buses)
    shift
    ;;
*)
    for tool in gnome-shell Xwayland gsettings "$dconf_service" dbus-daemon dbus-send unshare; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "${0##*/}: $tool is not installed (scripts/install-deps.sh installs it); skipped" >&2
            exit 77
        fi
    done
    if [[ ! -d /usr/share/gnome-shell/extensions/$tray_extension ]]; then
        echo "${0##*/}: the AppIndicator extension is not installed (scripts/install-deps.sh installs it); skipped" >&2
        exit 77
    fi
    if ! /usr/bin/python3 -c 'import dbusmock' 2>/dev/null; then
        echo "${0##*/}: python3-dbusmock is not installed (scripts/install-deps.sh installs it); skipped" >&2
        exit 77
    fi
    if ((EUID != 0)); then
        echo "${0##*/}: private namespaces need root; skipped" >&2
        exit 77
    fi
    exec unshare --mount --net --propagation private "$self" --in-namespace "$@"
    ;;
esac

# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"
timeout_s=${VELTRANO_GNOME_TIMEOUT:-90}
guard_init veltrano-gnome
session=$guard_dir/session
export VELTRANO_GNOME_DIR=$session VELTRANO_GNOME_LOG=$guard_log
mkdir -p "$session/out"

# No user settings or state read or written.
export HOME=$session/home XDG_CONFIG_HOME=$session/config XDG_DATA_HOME=$session/data
export XDG_CACHE_HOME=$session/cache XDG_RUNTIME_DIR=$session/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM

# The shell asks logind about the session; only the stand-in on the private bus answers.
guard_start_daemon /usr/bin/python3 -m dbusmock --system -t logind
guard_wait_for "${guard_pids[-1]}" "$timeout_s" "logind stand-in" guard_name_owned system org.freedesktop.login1

guard_start_daemon "$dconf_service"
guard_wait_for "${guard_pids[-1]}" "$timeout_s" "dconf-service" guard_name_owned session ca.desrt.dconf

# The harness's own extension: unsafe mode, for Eval and screenshots.
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$eval_extension"
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$eval_extension/metadata.json" <<EOF
{"uuid": "$eval_extension", "name": "Test driver", "description": "Unsafe mode for a test",
 "shell-version": ["43"]}
EOF
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$eval_extension/extension.js" <<'EOF'
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
EOF

gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['$eval_extension']"
# No welcome tour, no animations: the desktop is ready as soon as it answers.
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
gsettings set org.gnome.desktop.interface enable-animations false

socket=veltrano-wayland
guard_start_daemon gnome-shell --wayland --headless --virtual-monitor 1280x800 --wayland-display "$socket"
shell=${guard_pids[-1]}

# shellcheck disable=SC2317 # called through guard_wait_for
shell_evaluates() {
    dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
        org.gnome.Shell.Eval "string:$1" | grep -q 'boolean true'
}
guard_wait_for "$shell" "$timeout_s" "gnome-shell (Eval in unsafe mode)" shell_evaluates 'true'
# The shell ends its start-up in the overview; the desktop shows the windows. The banner about
# the unsafe mode goes too.
guard_wait_for "$shell" "$timeout_s" "gnome-shell (started, overview hidden)" shell_evaluates \
    'if (Main.layoutManager._startingUp) throw new Error("starting");
     if (Main.overview.visible) { Main.overview.hide(); throw new Error("overview"); }
     Main.messageTray.getSources().forEach(source => source.destroy());'
export WAYLAND_DISPLAY=$socket

# shellcheck disable=SC2317 # called through guard_wait_for
x_display_answers() {
    local sockets=(/tmp/.X11-unix/X*) auth=("$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*)
    [[ -S ${sockets[0]} && -f ${auth[0]} ]] || return 1
    export DISPLAY=":${sockets[0]##*/X}" XAUTHORITY=${auth[0]}
    xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}
guard_wait_for "$shell" "$timeout_s" "gnome-shell (XWayland)" x_display_answers

# The tray comes up through this gate, so that a case can start its program first.
[[ ${VELTRANO_GNOME_PANEL:-} != now ]] || : >"$session/panel.go"
# shellcheck disable=SC2016 # expanded by the gate's own shell
guard_start_daemon sh -c 'while [ ! -e "$1" ]; do sleep 0.05; done
    exec gsettings set org.gnome.shell enabled-extensions "[$2]"' \
    tray-gate "$session/panel.go" "'$eval_extension', '$tray_extension'"

status=0
guard_run "$@" || status=$?
guard_keep_outputs "$session/out"
exit "$status"
