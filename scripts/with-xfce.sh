#!/usr/bin/env bash
# Runs a command in an Xfce 4.18 desktop of its own: Xvfb (1920x1080), the settings daemon
# xfconfd, the window manager xfwm4 and the panel xfce4-panel at the bottom edge (task list,
# systray, clock), on private D-Bus buses (scripts/with-private-buses.sh and
# scripts/with-virtual-display.sh without their window manager and tray). The panel's systray
# hosts both tray kinds, XEmbed icons and StatusNotifierItems. Exits with the command's status;
# everything started here is stopped on the way out.
#
#   scripts/with-xfce.sh CMD [ARGS...]
#
# As at log-on, where programs often start before the panel, the panel waits until the command
# creates $VELTRANO_XFCE_DIR/panel.go (VELTRANO_XFCE_PANEL=now starts it at once). The command
# also gets DISPLAY and both bus addresses. Files it leaves in $VELTRANO_XFCE_DIR/out are copied
# to the folder the wrapper was started in (the build folder under ctest).
#
# Exits with 77 (a skip for ctest) when the desktop is not installed. Environment:
# VELTRANO_X11_TIMEOUT (seconds, default 30) bounds each start-up step; VELTRANO_KEEP_LOGS=1
# keeps the logs.
set -euo pipefail

if (($# == 0)); then
    echo "usage: ${0##*/} CMD [ARGS...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/${BASH_SOURCE[0]##*/}
xfconfd=
for candidate in /usr/lib/*/xfce4/xfconf/xfconfd /usr/lib/xfce4/xfconf/xfconfd; do
    [[ -x $candidate ]] && xfconfd=$candidate && break
done

if [[ ${1:-} != --inside ]]; then
    for tool in xfce4-panel xfwm4 "$xfconfd" Xvfb dbus-daemon dbus-send; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "${0##*/}: ${tool:-xfconfd} is not installed (scripts/install-deps.sh installs it); skipped" >&2
            exit 77
        fi
    done
    VELTRANO_NO_WM=1 VELTRANO_NO_TRAY=1 exec "$here/with-private-buses.sh" \
        "$here/with-virtual-display.sh" "$self" --inside "$@"
fi
shift

# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"
timeout_s=${VELTRANO_X11_TIMEOUT:-30}
guard_init veltrano-xfce
session=$guard_dir/session
export VELTRANO_XFCE_DIR=$session
mkdir -p "$session/out"
# The desktop's settings and state, none of the user's.
export XDG_CONFIG_HOME=$session/config XDG_CACHE_HOME=$session/cache XDG_DATA_HOME=$session/data
export XDG_RUNTIME_DIR=$session/runtime XDG_CURRENT_DESKTOP=XFCE
mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# panel-1 along the bottom edge (p=8), 30 pixels high: the task list, a separator that takes the
# free room, the systray and a clock, as the default panel ends.
channels=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
mkdir -p "$channels"
cat >"$channels/xfce4-panel.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray"/>
    <property name="plugin-4" type="string" value="clock"/>
  </property>
</channel>
EOF

guard_start_daemon "$xfconfd"
guard_wait_for "${guard_pids[-1]}" "$timeout_s" "xfconfd (settings on the session bus)" \
    guard_name_owned session org.xfce.Xfconf

# No compositing: Xvfb has no GL, and screenshots must show what the panel draws.
guard_start_daemon xfwm4 --compositor=off --sm-client-disable
guard_wait_for "${guard_pids[-1]}" "$timeout_s" "xfwm4" \
    /usr/bin/python3 "$here/x11-probe.py" window-manager-maps --wait 5

# The panel starts through this gate, so that a case can start its program first.
[[ ${VELTRANO_XFCE_PANEL:-} != now ]] || : >"$session/panel.go"
# shellcheck disable=SC2016 # expanded by the gate's own shell
guard_start_daemon sh -c 'while [ ! -e "$1" ]; do sleep 0.05; done; exec xfce4-panel --sm-client-disable' \
    panel-gate "$session/panel.go"

status=0
guard_run "$@" || status=$?
guard_keep_outputs "$session/out"
exit "$status"
