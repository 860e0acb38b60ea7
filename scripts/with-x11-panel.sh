#!/usr/bin/env bash
# Runs a command beside a real X11 desktop panel on private D-Bus buses and a private Xvfb
# display (scripts/with-private-buses.sh, scripts/with-virtual-display.sh without their tray):
#
#   lxqt   LXQt's panel at the bottom edge with its "System Tray" plugin only (X11 tray icons),
#          under openbox, as LXQt sessions run it;
#   mate   MATE's panel in its default layout under marco, its notification area applet (which
#          hosts both kinds, X11 icons and StatusNotifierItems) started by hand, as a private bus
#          starts nothing by itself;
#   cinnamon Cinnamon (its window manager and panel in one process) in its default layout, with
#          xapp-sn-watcher, which its session starts beside it to hand StatusNotifierItems to the
#          panel's XApp status applet.
#
#   scripts/with-x11-panel.sh lxqt|mate|cinnamon CMD [ARGS...]
#
# As at log-on, the panel waits until the command creates $VELTRANO_PANEL_DIR/panel.go. The gate
# removes the file and starts the panel; when the panel ends, the gate waits for the file again,
# so that a case restarts the panel by ending the processes named in $VELTRANO_PANEL_DIR/pids
# and creating the file once more. Exits with the command's status, or 77 (a skip for ctest)
# when the panel is not installed. VELTRANO_X11_TIMEOUT (seconds, default 30) bounds each
# start-up step; VELTRANO_KEEP_LOGS=1 keeps the logs.
set -euo pipefail

if (($# < 2)) || [[ $1 != lxqt && $1 != mate && $1 != cinnamon && $1 != --inside ]]; then
    echo "usage: ${0##*/} lxqt|mate|cinnamon CMD [ARGS...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/${BASH_SOURCE[0]##*/}

if [[ $1 != --inside ]]; then
    case $1 in
        lxqt) tools=(lxqt-panel openbox) ;;
        mate) tools=(mate-panel marco /usr/lib/mate-panel/notification-area-applet) ;;
        cinnamon) tools=(cinnamon /usr/libexec/xapps/sn-watcher/xapp-sn-watcher) ;;
    esac
    for tool in "${tools[@]}" Xvfb dbus-daemon; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "${0##*/}: $tool is not installed (scripts/install-deps.sh installs it); skipped" >&2
            exit 77
        fi
    done
    no_wm=0
    [[ $1 != mate && $1 != cinnamon ]] || no_wm=1
    VELTRANO_NO_WM=$no_wm VELTRANO_NO_TRAY=1 exec "$here/with-private-buses.sh" \
        "$here/with-virtual-display.sh" "$self" --inside "$@"
fi
shift
desktop=$1
shift

# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"
timeout_s=${VELTRANO_X11_TIMEOUT:-30}
guard_init "veltrano-$desktop"
session=$guard_dir/session
export VELTRANO_PANEL_DIR=$session
mkdir -p "$session"
# The desktop's settings and state, none of the user's.
export XDG_CONFIG_HOME=$session/config XDG_CACHE_HOME=$session/cache XDG_DATA_HOME=$session/data
export XDG_RUNTIME_DIR=$session/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

case $desktop in
    lxqt)
        export XDG_CURRENT_DESKTOP=LXQt
        # LXQt reads its defaults from /usr/share/lxqt.
        export XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share
        mkdir -p "$XDG_CONFIG_HOME/lxqt"
        cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'EOF'
[General]
__userfile__=true
panels=panel1

[panel1]
position=Bottom
plugins=tray
panelSize=32
iconSize=22

[tray]
type=tray
EOF
        # shellcheck disable=SC2016 # expanded by the gate's shell
        panel='echo $$ >"$1/pids"; exec lxqt-panel'
        ;;
    mate)
        export XDG_CURRENT_DESKTOP=MATE GSETTINGS_BACKEND=memory
        guard_start_daemon marco --no-composite --sm-disable
        guard_wait_for "${guard_pids[-1]}" "$timeout_s" "marco" \
            /usr/bin/python3 "$here/x11-probe.py" window-manager-maps --wait 5
        # The applet first, as the panel asks the bus for it.
        # shellcheck disable=SC2016 # expanded by the gate's shell
        panel='/usr/lib/mate-panel/notification-area-applet & applet=$!
               mate-panel & echo "$applet $!" >"$1/pids"; wait'
        ;;
    cinnamon)
        export XDG_CURRENT_DESKTOP=X-Cinnamon GSETTINGS_BACKEND=memory
        # The window manager and the panel are one process here: nothing manages the program's
        # window until the panel starts, as at log-on when the program starts first.
        # shellcheck disable=SC2016 # expanded by the gate's shell
        panel='/usr/libexec/xapps/sn-watcher/xapp-sn-watcher & watcher=$!
               cinnamon --replace & echo "$watcher $!" >"$1/pids"; wait'
        ;;
esac

# shellcheck disable=SC2016 # expanded by the gate's own shell
guard_start_daemon sh -c 'while :; do
        while [ ! -e "$1/panel.go" ]; do sleep 0.05; done
        rm -f "$1/panel.go"
        sh -c "$2" panel "$1"
    done' panel-gate "$session" "$panel"

guard_run "$@"
