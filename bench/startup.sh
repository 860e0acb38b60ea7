#!/usr/bin/env bash
# Start-up of Veltrano beside the bare Qt window: exec → window mapped (interleaved runs, median)
# and callgrind's instruction count from the exec until idle, on a private virtual display and
# private D-Bus buses. Release builds, as bench/run.sh makes them. Takes a few minutes.
#
#   bench/startup.sh [BEFORE-EXE]    BEFORE-EXE: another veltrano (an earlier build) to interleave
#
# Environment: VELTRANO_BENCH_EXE (an existing veltrano executable to measure),
# VELTRANO_BENCH_BUILD (build folder, default build/bench), VELTRANO_BENCH_RUNS (default 15).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh build headless test-harness bench
# shellcheck source=bench/build-programs.sh
source bench/build-programs.sh

programs=(--program "Veltrano|$veltrano")
if [[ -n ${1:-} ]]; then
    programs+=(--program "Veltrano before|$1")
fi
programs+=(--program "bare Qt 6 window|$bare"
    --program "bare window with a line of Chinese text|$bare|--text")

exec scripts/with-virtual-display.sh scripts/with-private-buses.sh \
    /usr/bin/python3 bench/startup.py --xmapwatch "$build/xmapwatch" "${programs[@]}" \
    --runs "${VELTRANO_BENCH_RUNS:-15}"
