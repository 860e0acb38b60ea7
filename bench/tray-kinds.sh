#!/usr/bin/env bash
# The tray icon's animation, whole desktop: CPU and wake-ups of Veltrano, the session bus, the
# panel, the window manager and the X server while a countdown runs hidden in the tray, with an
# XEmbed icon and with a StatusNotifierItem on the same Xfce panel, for each build named. All of
# it runs on the cores VELTRANO_BENCH_CPUS names (default 4-7), on a private display and buses.
#
#   bench/tray-kinds.sh OUT.md NAME=EXE [NAME=EXE ...]
#
# Environment: VELTRANO_BENCH_ROUNDS (default 3), VELTRANO_BENCH_WINDOW (seconds, default 60).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if (($# < 2)); then
    echo "usage: ${0##*/} OUT.md NAME=EXE [NAME=EXE ...]" >&2
    exit 2
fi
out=$(realpath "$1")
shift
VELTRANO_XFCE_PANEL=now exec taskset -c "${VELTRANO_BENCH_CPUS:-4-7}" scripts/with-xfce.sh \
    /usr/bin/python3 bench/tray_kinds.py --rounds "${VELTRANO_BENCH_ROUNDS:-3}" \
    --window "${VELTRANO_BENCH_WINDOW:-60}" --out "$out" "$@"
