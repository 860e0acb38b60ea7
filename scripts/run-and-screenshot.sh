#!/usr/bin/env bash
# Starts the program, waits for its main window, saves a screenshot of the whole screen and
# prints its path, then keeps the program running until it ends or is interrupted. Meant for a
# virtual display (see run.sh); needs DISPLAY.
#
#   scripts/run-and-screenshot.sh EXECUTABLE SCREENSHOT-FOLDER [PROGRAM ARGS...]
#
# Environment: VELTRANO_SCREENSHOT_PAGES=1 also saves the window alone on each of its two pages,
# after the screenshot: veltrano-STAMP-schedule.png (任务, the page it starts on) and
# veltrano-STAMP-settings.png (设置, shown by a click on its button), then clicks 任务 to go
# back. The pointer is moved off the window first. These are the README's pictures.
set -euo pipefail

if (($# < 2)); then
    echo "usage: ${0##*/} EXECUTABLE SCREENSHOT-FOLDER [ARGS...]" >&2
    exit 2
fi
exe=$1 shots=$2
shift 2
title='Veltrano1.0'

pid=
# shellcheck disable=SC2317 # called from the EXIT trap
running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}
# Lets the program end before the display goes away. Polls rather than `wait`s: in an exit trap
# bash can block for good on a child it has already reaped.
# shellcheck disable=SC2317 # called by the EXIT trap
stop() {
    local i
    [[ -n $pid ]] && running "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        running "$pid" || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$exe" "$@" &
pid=$!

if ! window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$pid" \
    --name "^${title//./\\.}\$" 2>/dev/null); then
    echo "${0##*/}: the window \"$title\" did not appear within 60 s" >&2
    exit 1
fi
sleep 1 # let the first paint reach the screen
mkdir -p "$shots"
stem=$(cd "$shots" && pwd)/veltrano-$(date +%Y%m%d-%H%M%S)
shot=$stem.png
import -window root "$shot"
echo "Screenshot: $shot"

# Saves the window's part of the screen (no ImageMagick comment or date chunks) as $1.
save_window() {
    # shellcheck disable=SC2034 # WINDOW and SCREEN are set by the eval and not needed
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -strip "$1"
}
# Clicks the picture button at ($1, $2) in the window and waits until the window's picture is no
# longer the one in file $3, up to 5 s.
click_until_changed() {
    local i same
    xdotool mousemove --window "$window" "$1" "$2" click 1
    xdotool mousemove 0 0 # off the window, so no hover or tooltip shows
    for ((i = 0; i < 50; i++)); do
        sleep 0.1
        save_window "$stem-now.png"
        # compare: status 0 for the same pixels, 1 for different ones, 2 for an error.
        same=0
        compare -metric AE "$3" "$stem-now.png" null: >/dev/null 2>&1 || same=$?
        if ((same == 1)); then
            rm -f "$stem-now.png"
            return 0
        fi
    done
    rm -f "$stem-now.png"
    return 1
}
if [[ -n ${VELTRANO_SCREENSHOT_PAGES:-} ]]; then
    window=${window%%$'\n'*}
    xdotool mousemove 0 0
    sleep 0.5 # let a hovered control repaint as not hovered
    save_window "$stem-schedule.png"
    echo "Schedule page: $stem-schedule.png"
    # rbtnConfig1 (设置) is at 163, 39, 43x57 in the window; rbtnMission1 (任务) at 80, 39.
    if ! click_until_changed 184 67 "$stem-schedule.png"; then
        echo "${0##*/}: the settings page did not show after a click on 设置" >&2
        exit 1
    fi
    sleep 0.5 # the rest of the page's paint
    save_window "$stem-settings.png"
    echo "Settings page: $stem-settings.png"
    click_until_changed 101 67 "$stem-settings.png" ||
        echo "${0##*/}: the schedule page did not come back after a click on 任务" >&2
fi
echo "The program runs on the virtual display $DISPLAY; press Ctrl-C to stop it."

status=0
wait "$pid" || status=$?
pid=
exit "$status"
