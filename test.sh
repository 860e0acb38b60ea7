#!/usr/bin/env bash
# Builds Veltrano twice and runs every test in both builds:
#   build/asan   AddressSanitizer + UndefinedBehaviorSanitizer (skipped with VELTRANO_SKIP_ASAN=1)
#   build/windows the Win32 backends, cross-built with mingw-w64 and run under Wine
#   build/windows-app the whole program for Windows against Qt for Windows (built once per
#                machine by scripts/build-qt-windows.sh, started first at full priority so that
#                it overlaps the rest, with a progress line a minute), its installer and
#                archive, the core tests and the end-to-end cases under Wine (both skipped
#                with VELTRANO_SKIP_WINDOWS=1)
#   build/bench-short a short benchmark run of the debug executable (skipped with
#                VELTRANO_SKIP_BENCH=1): checks that every figure can be measured
#   build/debug  the main suite, run last so that its summary ends the output
# The sources are checked against .clang-format first. Warnings are errors in both. Exits non-zero if a build or either suite fails.
# The end-to-end tests (label e2e) mostly wait for real countdowns: they run four at a time,
# and the debug build's run of them goes on beside the sanitizer build, which yields the CPU
# and the disk to them (nice, ionice) so that their timing checks stay fair. Their checks time
# the program to 0.1 s on a shared machine: a case that fails is run once more, and the
# one-line results of both runs are printed. The closing summary lists every skip with its
# reason and every flake; with the environment variable CI set, a skip or a flake fails the run.
#
#   ./test.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-deps.sh test
# The sources' layout first: a second, and nothing else is worth building until it holds.
scripts/check-format.sh

configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DVELTRANO_BUILD_TESTS=ON -DVELTRANO_WERROR=ON "$@" >/dev/null
}

# Work that runs beside timed tests: last in line for the CPU and the disk.
background() {
    nice -n 10 ionice -c 3 "$@"
}

# An empty suite is a failure, not a pass.
ctest_args=(--output-on-failure --no-tests=error --no-label-summary)
# What the summary lists: every case that skipped checks, with the reasons it gave; end-to-end
# cases that failed first and passed when run again (flakes: each one is a fault to explain,
# not a pass). Locally they are listed and do not change the exit status; when CI is set they
# fail the run (see the end).
summary_file=build/test-summary.txt
mkdir -p build
: >"$summary_file"
# The Windows script adds its own lines to the same list.
export VELTRANO_TEST_SUMMARY=$PWD/$summary_file
# Lists each case that ctest's console output OUTPUT shows as skipped (exit status 77 or Qt Test's
# skips, see SKIP_REGULAR_EXPRESSION in tests/CMakeLists.txt), with the reasons from its log:
# Qt Test's SKIP lines, a harness's "...; skipped" line.
list_skips() {
    local dir=$1 output=$2 name
    sed -n 's|^.*Test *#[0-9]*: \([^ ]*\) .*Skipped.*|\1|p' "$output" | while read -r name; do
        echo "skipped in $dir: $name"
        awk -v name="$name" '
            $0 == "" { next }
            $0 ~ "^[0-9]+/[0-9]+ Test: " name "$" { inside = 1; next }
            inside && $0 == "<end of output>" { inside = 0 }
            inside && ($0 ~ /^SKIP   : / || $0 ~ /skipped$/) { print "  " $0 }
        ' "$dir/Testing/Temporary/LastTest.log" | sort -u
    done
}
# Runs one build's suite: the quick tests two at a time, the end-to-end ones four at a time
# (longest first), followed by each end-to-end case's own one-line summary. A failed end-to-end
# case runs once more; passing then, it is listed as a flake.
run_suite() {
    local dir=$1 part=${2:-all} status=0 log=$1/Testing/Temporary/LastTest.log
    if [[ $part != e2e ]]; then
        ctest --test-dir "$dir" "${ctest_args[@]}" -j2 -LE e2e | tee "$dir/quick-tests.out" || status=1
        list_skips "$dir" "$dir/quick-tests.out" >>"$summary_file"
    fi
    if [[ $part != quick ]]; then
        local first=0 failed
        # A list left by an earlier run must not be taken for this run's failures.
        rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
        ctest --test-dir "$dir" "${ctest_args[@]}" -j4 -L e2e | tee "$dir/e2e-tests.out" || first=1
        list_skips "$dir" "$dir/e2e-tests.out" >>"$summary_file"
        echo "-- end-to-end cases ($dir):"
        grep -h -E '^(PASS|FAIL)  e2e_' "$log" || true
        if ((first != 0)); then
            failed=$(sed 's/^[0-9]*://' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ' || true)
            echo "-- end-to-end cases that failed, run once more ($dir): $failed"
            if [[ -z $failed ]]; then
                status=1 # ctest itself failed (e.g. no tests): nothing to run again
            elif ctest --test-dir "$dir" "${ctest_args[@]}" -j4 --rerun-failed | tee "$dir/e2e-rerun.out"; then
                for name in $failed; do
                    echo "FLAKE ($dir): $name failed, then passed when run again" >>"$summary_file"
                done
            else
                status=1
                echo "FAILED TWICE ($dir): $(sed 's/^[0-9]*://' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ')" >>"$summary_file"
            fi
            list_skips "$dir" "$dir/e2e-rerun.out" >>"$summary_file"
            grep -h -E '^(PASS|FAIL)  e2e_' "$log" || true
        fi
    fi
    return "$status"
}

# Qt for Windows takes about 25 minutes the first time on a machine and nothing afterwards: it
# starts first, at full priority, as the longest job of the run (the rest is niced), and the
# Windows job waits for it. While it builds, a line a minute tells how far it got.
qt_windows_pid=
qt_windows_progress_pid=
qt_windows_log=build/qt-windows.log
# The step ninja reached, from its log in the build script's work folder: the prefix's name ends
# in the recipe's hash, and the work folder beside it is named after the same hash.
qt_windows_progress() {
    local pid=$1 prefix work step started=$SECONDS
    prefix=$(scripts/build-qt-windows.sh --print-prefix)
    work=$(dirname "$prefix")/qt-build-${prefix##*-}
    while sleep 60 && kill -0 "$pid" 2>/dev/null; do
        # Before ninja starts there is no log yet: no step, not an error (this runs under -e).
        step=$(tail -c 8192 "$work/build/build.log" 2>/dev/null |
            sed -n 's|^\[\([0-9]*\)/\([0-9]*\)\].*|step \1 of \2|p' | tail -n 1) || step=
        echo "Qt for Windows: ${step:+building, }${step:-fetching and configuring} ($(((SECONDS - started) / 60)) min)"
    done
}
if [[ ${VELTRANO_SKIP_WINDOWS:-0} != 1 ]]; then
    mkdir -p build
    scripts/build-qt-windows.sh >"$qt_windows_log" 2>&1 &
    qt_windows_pid=$!
    qt_windows_progress "$qt_windows_pid" &
    qt_windows_progress_pid=$!
    trap 'kill "$qt_windows_progress_pid" 2>/dev/null || true' EXIT
fi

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
e2e_log=build/e2e-debug.log
run_suite build/debug e2e >"$e2e_log" 2>&1 &
e2e_pid=$!

# The Windows cross-build and its Wine tests: mostly compiling, so they run (niced) while the
# sanitizer suite's end-to-end tests wait for their countdowns.
windows_pid=
windows_log=build/windows-tests.log
# Its end-to-end cases time the program under Wine: they wait until the sanitizer suite's
# end-to-end cases, which would take the CPU from them, are done.
export VELTRANO_WINDOWS_E2E_GATE=$PWD/build/windows-e2e.go
rm -f "$VELTRANO_WINDOWS_E2E_GATE"
start_windows() {
    if [[ ${VELTRANO_SKIP_WINDOWS:-0} != 1 && -z $windows_pid ]]; then
        background scripts/test-windows.sh >"$windows_log" 2>&1 &
        windows_pid=$!
    fi
}

asan_status=0
if [[ ${VELTRANO_SKIP_ASAN:-0} != 1 ]]; then
    configure build/asan -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON
    background cmake --build build/asan
    echo "== Sanitizer suite (build/asan)"
    # Leak reports are off: the leaks found at exit are Qt's and fontconfig's caches, not ours.
    # tst_churn turns them on for itself, with tests/lsan.supp (see tests/ui/CMakeLists.txt).
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_suite build/asan quick || asan_status=$?
    start_windows
    run_suite build/asan e2e || asan_status=$?
    unset ASAN_OPTIONS UBSAN_OPTIONS
fi
: >"$VELTRANO_WINDOWS_E2E_GATE"

start_windows
windows_status=0
if [[ -n $windows_pid ]]; then
    wait "$windows_pid" || windows_status=$?
    echo "== Windows: the backends, the program, its installer and its end-to-end cases under Wine (build/windows, build/windows-app)"
    cat "$windows_log"
fi
qt_windows_status=0
[[ -z $qt_windows_pid ]] || wait "$qt_windows_pid" || qt_windows_status=$?
[[ -z $qt_windows_progress_pid ]] || kill "$qt_windows_progress_pid" 2>/dev/null || true
if ((qt_windows_status != 0)); then
    echo "== Qt for Windows failed to build"
    tail -n 40 "$qt_windows_log"
    windows_status=1
fi

bench_status=0
if [[ -n $bench_pid ]]; then
    wait "$bench_pid" || bench_status=$?
    echo "== Benchmark, short run (build/bench-short): every figure measured, values not judged"
    cat "$bench_log"
fi

main_status=0
wait "$e2e_pid" || main_status=$?
echo "== Main suite (build/debug): end-to-end tests, run beside the sanitizer build"
cat "$e2e_log"
echo "== Main suite (build/debug)"
run_suite build/debug quick || main_status=$?

echo "== Skipped and rerun"
for var in VELTRANO_SKIP_ASAN VELTRANO_SKIP_WINDOWS VELTRANO_SKIP_BENCH; do
    if [[ ${!var:-0} == 1 ]]; then
        echo "skipped: $var=1"
    fi
done
if [[ -s $summary_file ]]; then
    cat "$summary_file"
else
    echo "no case skipped a check, no end-to-end case needed a second run"
fi
# On CI the machine has everything scripts/install-deps.sh installs, so a skip means a missing
# part and fails the run there. A case that passed only when run again is a fault not yet
# explained: on CI it fails the run too, after both results are printed.
ci_skips=0 ci_flakes=0
if [[ -n ${CI:-} ]]; then
    grep -q -E '^skipped in ' "$summary_file" && ci_skips=1
    grep -q -E '^FLAKE ' "$summary_file" && ci_flakes=1
fi

if ((bench_status != 0)); then
    echo "test.sh: the short benchmark run failed to measure a figure; see its output above" >&2
    exit "$bench_status"
fi
if ((windows_status != 0)); then
    echo "test.sh: the Windows build or its tests (build/windows, build/windows-app) failed; see their output above" >&2
    exit "$windows_status"
fi
if ((asan_status != 0)); then
    echo "test.sh: the sanitizer suite (build/asan) failed; see its output above" >&2
    exit "$asan_status"
fi
if ((main_status != 0)); then
    echo "test.sh: the main suite (build/debug) failed; see its output above" >&2
    exit "$main_status"
fi
if ((ci_skips != 0)); then
    echo "test.sh: CI is set, and the summary above lists skipped cases" >&2
    exit 1
fi
if ((ci_flakes != 0)); then
    echo "test.sh: CI is set, and the summary above lists cases that passed only when run again" >&2
    exit 1
fi
exit 0
