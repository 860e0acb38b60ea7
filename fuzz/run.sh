#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer and runs each
# from its seed corpus in fuzz/corpus/<target>/ for a fixed number of inputs.
#
#   fuzz/run.sh [INPUTS-PER-TARGET]     (default 1000000)
#
# Environment: FUZZ_BUILD_DIR (default: a temporary folder, removed afterwards), FUZZ_MAX_LEN
# (default 256 bytes), CXX (default clang++). New inputs found are written to the build folder,
# never to the committed corpus. Exits non-zero on the first crash, leak or sanitizer report.
set -euo pipefail

runs=${1:-1000000}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)
cxx=${CXX:-clang++}
max_len=${FUZZ_MAX_LEN:-256}

if [[ -n ${FUZZ_BUILD_DIR:-} ]]; then
    build=$FUZZ_BUILD_DIR
    mkdir -p "$build"
else
    build=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-fuzz.XXXXXX")
    trap 'rm -rf "$build"' EXIT
fi

read -r -a qt_flags <<<"$(pkg-config --cflags --libs Qt6Core)"
# shellcheck disable=SC2054 # the commas belong to the sanitizer lists
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
    -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS
    -I"$source_dir/src/core" -I"$source_dir/src/platform/linux")

# target name, then its sources.
declare -A sources=(
    [date_time_text]="$here/date_time_text_fuzzer.cpp $source_dir/src/core/DateTimeText.cpp"
    [desktop_entry]="$here/desktop_entry_fuzzer.cpp $source_dir/src/platform/linux/DesktopEntryFormat.cpp"
    [command_line]="$here/command_line_fuzzer.cpp $source_dir/src/core/CommandLine.cpp $source_dir/src/core/ActionCatalogue.cpp $source_dir/src/core/ScheduleRules.cpp $source_dir/src/core/DateTimeText.cpp"
    [instance_protocol]="$here/instance_protocol_fuzzer.cpp $source_dir/src/core/InstanceProtocol.cpp $source_dir/src/core/DateTimeText.cpp $source_dir/src/core/ActionCatalogue.cpp $source_dir/src/core/ConditionRules.cpp"
)

status=0
for target in "${!sources[@]}"; do
    exe=$build/${target}_fuzzer
    # Rebuilt only when a source or this script is newer than the last build.
    rebuild=0
    for file in ${sources[$target]} "$here/run.sh"; do
        [[ -e $exe && ! $file -nt $exe ]] || rebuild=1
    done
    if ((rebuild)); then
        # shellcheck disable=SC2086 # the source list is split on purpose
        "$cxx" "${flags[@]}" ${sources[$target]} "${qt_flags[@]}" -o "$exe"
    fi
    work=$build/$target-corpus
    mkdir -p "$work"
    log=$build/$target.log
    started=$(date +%s)
    if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$exe" -runs="$runs" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/$target-" \
        "$work" "$here/corpus/$target" >"$log" 2>&1; then
        done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
        printf 'PASS  %s: %s inputs, %s, 0 crashes, %s s\n' "$target" "${done_runs:-?}" \
            "${coverage:-cov: ?}" "$(($(date +%s) - started))"
    else
        printf 'FAIL  %s: the fuzzer stopped on a fault; its log:\n' "$target"
        tail -n 60 "$log"
        status=1
    fi
done
exit "$status"
