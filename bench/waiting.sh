#!/usr/bin/env bash
# What a run that waits on a condition costs, beside a clock run and no run: one fresh copy
# of Veltrano per case, hidden in the tray, on a private display and private buses.
#
#   bench/waiting.sh [EXECUTABLE]   writes build/bench/waiting.md (default: the debug build's)
#
# Environment: VELTRANO_BENCH_WINDOW (seconds measured per case, default 60).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
exe=$(realpath "${1:-build/debug/src/app/veltrano}")
mkdir -p build/bench
exec scripts/with-virtual-display.sh scripts/with-private-buses.sh \
    /usr/bin/python3 bench/waiting.py --veltrano "$exe" \
    --window "${VELTRANO_BENCH_WINDOW:-60}" --out build/bench/waiting.md
