#!/usr/bin/env bash
# Builds Veltrano twice and runs every test in both builds:
#   build/asan   AddressSanitizer + UndefinedBehaviorSanitizer (skipped with VELTRANO_SKIP_ASAN=1)
#   build/windows the Win32 backends, cross-built with mingw-w64 and run under Wine
#                (skipped with VELTRANO_SKIP_WINDOWS=1)
#   build/bench-short a short benchmark run of the debug executable (skipped with
#                VELTRANO_SKIP_BENCH=1): checks that every figure can be measured
#   build/debug  the main suite, run last so that its summary ends the output
# Warnings are errors in both. Exits non-zero if a build or either suite fails.
#
#   ./test.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-deps.sh

configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DVELTRANO_BUILD_TESTS=ON -DVELTRANO_WERROR=ON "$@" >/dev/null
}

# An empty suite is a failure, not a pass.
ctest_args=(--output-on-failure -j2 --no-tests=error --no-label-summary)

configure build/debug -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug

# The short benchmark run mostly waits for a one-minute countdown: it runs beside the
# sanitizer build, and its output is shown when it is done.
bench_pid=
bench_log=build/bench-short.log
if [[ ${VELTRANO_SKIP_BENCH:-0} != 1 ]]; then
    VELTRANO_BENCH_BUILD=build/bench-short VELTRANO_BENCH_EXE="$PWD/build/debug/src/app/veltrano" \
        bench/run.sh --short >"$bench_log" 2>&1 &
    bench_pid=$!
fi

asan_status=0
if [[ ${VELTRANO_SKIP_ASAN:-0} != 1 ]]; then
    configure build/asan -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON
    cmake --build build/asan
    echo "== Sanitizer suite (build/asan)"
    # Leak reports are off: the leaks found at exit are Qt's and fontconfig's caches, not ours.
    ASAN_OPTIONS=detect_leaks=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build/asan "${ctest_args[@]}" || asan_status=$?
fi

windows_status=0
if [[ ${VELTRANO_SKIP_WINDOWS:-0} != 1 ]]; then
    echo "== Windows backends, cross-built and run under Wine (build/windows)"
    scripts/test-windows.sh || windows_status=$?
fi

bench_status=0
if [[ -n $bench_pid ]]; then
    wait "$bench_pid" || bench_status=$?
    echo "== Benchmark, short run (build/bench-short): every figure measured, values not judged"
    cat "$bench_log"
fi

echo "== Main suite (build/debug)"
main_status=0
ctest --test-dir build/debug "${ctest_args[@]}" || main_status=$?

if ((bench_status != 0)); then
    echo "test.sh: the short benchmark run failed to measure a figure; see its output above" >&2
    exit "$bench_status"
fi
if ((windows_status != 0)); then
    echo "test.sh: the Windows backend tests (build/windows) failed; see their output above" >&2
    exit "$windows_status"
fi
if ((asan_status != 0)); then
    echo "test.sh: the sanitizer suite (build/asan) failed; see its output above" >&2
    exit "$asan_status"
fi
exit "$main_status"
