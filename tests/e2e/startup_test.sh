#!/usr/bin/env bash
# Starts the real program the way a user does and checks what the user sees: the main window
# appears at its size, without a frame and without a taskbar button, its icon is docked in the
# tray, and the program ends cleanly when asked to. Prints one line per check.
#
#   startup_test.sh PATH-TO-veltrano
#
# Runs under scripts/with-private-buses.sh and scripts/with-virtual-display.sh (see
# CMakeLists.txt): it needs an X display with a tray host and private D-Bus buses.
set -euo pipefail

exe=${1:?usage: startup_test.sh PATH-TO-veltrano}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=${VELTRANO_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
probe=(/usr/bin/python3 "$source_dir/scripts/x11-probe.py")
title='Veltrano1.0'
wait_s=${VELTRANO_E2E_TIMEOUT:-60}

if [[ -z ${DISPLAY:-} || -z ${DBUS_SYSTEM_BUS_ADDRESS:-} || -z ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
    echo "startup_test.sh: run it under with-private-buses.sh and with-virtual-display.sh" >&2
    exit 2
fi

failures=0
pass() { printf 'PASS  %s\n' "$*"; }
fail() {
    printf 'FAIL  %s\n' "$*"
    failures=$((failures + 1))
}

# The program's settings, autostart entry and caches go to a throw-away home.
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-e2e.XXXXXX")
pid=
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
    if [[ -n $pid ]]; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime

finish() {
    if ((failures > 0)); then
        local shot=$PWD/e2e_startup-failure.png
        import -window root "$shot" 2>/dev/null && echo "screenshot of the failure: $shot"
        echo "---- program output ----"
        cat "$work/veltrano.log"
        echo "------------------------"
        echo "startup_test.sh: $failures check(s) failed"
        exit 1
    fi
    echo "startup_test.sh: all checks passed"
    exit 0
}

"$exe" >"$work/veltrano.log" 2>&1 &
pid=$!

# 1. The main window appears.
window=$(timeout "$wait_s" xdotool search --sync --all --onlyvisible --pid "$pid" \
    --name "^${title//./\\.}\$" 2>/dev/null | head -n 1) || true
if [[ -z $window ]]; then
    if kill -0 "$pid" 2>/dev/null; then
        fail "window: no visible window named \"$title\" after ${wait_s} s"
    else
        status=0
        wait "$pid" || status=$?
        pid=
        fail "window: the program exited with status $status before showing its window"
    fi
    finish
fi
pass "window: \"$title\" is shown (id $window)"

# Reads one property of the window as xprop prints it after the "=", or nothing.
property() {
    local line
    line=$(xprop -id "$window" "$1" 2>/dev/null) || return 0
    [[ $line == *" = "* ]] && printf '%s\n' "${line#* = }"
    return 0
}

# 2. Its size.
size=
for _ in $(seq 50); do
    info=$(xwininfo -id "$window")
    width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    size=${width}x${height}
    [[ $size == 282x403 ]] && break
    sleep 0.1
done
if [[ $size == 282x403 ]]; then
    pass "size: 282x403"
else
    fail "size: $size, expected 282x403"
fi

# 3. No frame: the window manager draws no border and no title bar around it.
extents=
for _ in $(seq 50); do
    extents=$(property _NET_FRAME_EXTENTS)
    [[ -n $extents ]] && break
    sleep 0.1
done
if [[ $extents == "0, 0, 0, 0" ]]; then
    pass "frame: none (_NET_FRAME_EXTENTS $extents)"
else
    fail "frame: _NET_FRAME_EXTENTS is \"${extents:-unset}\", expected 0, 0, 0, 0"
fi

# 4. No taskbar button: the window asks to be skipped, or is of a type taskbars do not list.
state=$(property _NET_WM_STATE)
types=$(property _NET_WM_WINDOW_TYPE)
first_type=${types%%,*}
if [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]]; then
    pass "taskbar: skipped (_NET_WM_STATE: $state)"
elif [[ $first_type =~ _NET_WM_WINDOW_TYPE_(UTILITY|TOOLBAR|MENU|SPLASH|DOCK|DESKTOP)$ ]]; then
    pass "taskbar: not listed (window type $first_type)"
else
    fail "taskbar: listed (_NET_WM_STATE: \"$state\", _NET_WM_WINDOW_TYPE: \"$types\")"
fi

# 5. The tray icon is docked in the tray host.
if docked=$("${probe[@]}" docked-icons --pid "$pid" --wait 15); then
    pass "tray: icon docked ($(head -n 1 <<<"$docked"))"
else
    fail "tray: no icon of the program is embedded in the tray"
fi

# 6. Still running after start-up.
if kill -0 "$pid" 2>/dev/null; then
    pass "running: the program is still running after start-up"
else
    fail "running: the program ended on its own"
fi

# 7. Ends cleanly on SIGTERM, as at log-out: status 0, as the close button ends it.
kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "exit: still running 15 s after SIGTERM"
else
    status=0
    wait "$pid" || status=$?
    pid=
    if ((status == 0)); then
        pass "exit: ended with status $status"
    else
        fail "exit: ended with status $status (a crash or an error)"
    fi
fi

# 8. Nothing the sanitizers or Qt's assertions consider a fault was reported.
faults='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|^ASSERT'
if fault=$(grep -E -m 1 "$faults" "$work/veltrano.log"); then
    fail "log: the program reported a fault: $fault"
else
    pass "log: no sanitizer report, no failed assertion"
fi

finish
