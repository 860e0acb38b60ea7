#!/usr/bin/env bash
# Benchmarks Veltrano beside a bare Qt 6 window and KShutdown: start-up, memory, CPU and
# wake-ups while idle and while counting down, and how late a 60-second countdown powers off.
# Everything runs on a private virtual display and private D-Bus buses (python-dbusmock answers
# logind), and KShutdown runs as an unprivileged user with recording stand-ins for the shutdown
# commands first on its PATH: nothing can power off the machine. The full run needs root: it adds
# that user and traces with perf. The short run leaves KShutdown out, and works for a normal user
# too (apt through sudo), without perf's trace then.
#
#   bench/run.sh            five interleaved rounds, about half an hour; writes
#                           bench/results/DATE.md and bench/results/DATE-firing.png
#   bench/run.sh --short    one run each (KShutdown left out) in about 90 s, into
#                           build/bench/short-results; fails only when a figure could not be
#                           measured
#
# bench/tray-kinds.sh measures apart what the tray icon's animation costs the whole desktop, with
# each kind of icon on one Xfce panel.
#
# Environment: VELTRANO_BENCH_EXE (an existing veltrano executable to measure),
# VELTRANO_BENCH_BUILD (build folder, default build/bench), VELTRANO_BENCH_ROUNDS,
# VELTRANO_BENCH_WINDOW (seconds of each CPU window, default 20).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

short=0
case ${1:-} in
    --short) short=1 ;;
    '') ;;
    *)
        echo "usage: ${0##*/} [--short]" >&2
        exit 2
        ;;
esac

# KShutdown runs as a system user of its own, which the full run adds (and the peer's package
# with it): the benchmark's own opt-in. The short run that test.sh makes leaves both out.
extra=()
if ((short)); then
    echo "bench/run.sh: short run: KShutdown is left out (the full run adds a user for it)"
    scripts/install-deps.sh build headless test-harness bench
elif ((EUID == 0)); then
    user="veltrano-bench"
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    fi
    extra=(--user "$user")
    scripts/install-deps.sh build headless test-harness bench bench-peer
else
    echo "bench/run.sh: the full run needs root (it adds a user for KShutdown and traces with perf)" >&2
    exit 1
fi
# perf's kernel tracepoints need root.
if ((EUID != 0)); then
    echo "bench/run.sh: not root: perf's trace of the PowerOff message is left out"
    extra+=(--no-perf)
fi

# shellcheck source=bench/build-programs.sh
source bench/build-programs.sh

if ((short)); then
    out=$build/short-results
    args=(--short)
else
    out=bench/results
    args=(--rounds "${VELTRANO_BENCH_ROUNDS:-5}" --window "${VELTRANO_BENCH_WINDOW:-20}")
fi

exec scripts/with-virtual-display.sh scripts/with-private-buses.sh \
    /usr/bin/python3 bench/bench.py "${args[@]}" \
    --veltrano "$veltrano" --bare "$bare" \
    --xmapwatch "$build/xmapwatch" "${extra[@]}" --out "$out"
