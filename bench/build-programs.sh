# shellcheck shell=bash
# Sourced by the benchmark scripts from the checkout's top: builds what they measure and sets
# $build (the build folder), $veltrano (the program) and $bare (the bare window); xmapwatch, the
# X client that watches windows map, goes to $build/xmapwatch.
# VELTRANO_BENCH_EXE names a veltrano already built (the test suite's short run uses its own
# build); otherwise a Release build is made in VELTRANO_BENCH_BUILD (default build/bench).
build=${VELTRANO_BENCH_BUILD:-build/bench}
mkdir -p "$build"
build=$(cd "$build" && pwd)
veltrano=${VELTRANO_BENCH_EXE:-}
if [[ -z $veltrano ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target veltrano
    veltrano=$build/src/app/veltrano
fi
cmake -S bench/bare -B "$build/bare" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/bare"
# shellcheck disable=SC2034 # read by the scripts that source this
bare=$build/bare/bare-window
cc -O2 -o "$build/xmapwatch" bench/xmapwatch.c -lX11 -lXi
