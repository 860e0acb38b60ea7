#!/usr/bin/env bash
# Starts the program, waits for its main window, saves a screenshot of the whole screen and
# prints its path, then keeps the program running until it ends or is interrupted. Meant for a
# virtual display (see run.sh); needs DISPLAY.
#
#   scripts/run-and-screenshot.sh EXECUTABLE SCREENSHOT-FOLDER [PROGRAM ARGS...]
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

if ! timeout 60 xdotool search --sync --all --onlyvisible --pid "$pid" \
    --name "^${title//./\\.}\$" >/dev/null 2>&1; then
    echo "${0##*/}: the window \"$title\" did not appear within 60 s" >&2
    exit 1
fi
sleep 1 # let the first paint reach the screen
mkdir -p "$shots"
shot=$(cd "$shots" && pwd)/veltrano-$(date +%Y%m%d-%H%M%S).png
import -window root "$shot"
echo "Screenshot: $shot"
echo "The program runs on the virtual display $DISPLAY; press Ctrl-C to stop it."

status=0
wait "$pid" || status=$?
pid=
exit "$status"
