#!/usr/bin/env bash
# Run inside a test harness (scripts/with-compositor.sh, scripts/with-sway.sh): fails unless the
# checkout's scripts and the build folder are in sight and readable from there.
#
#   sees_checkout.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$1
build_dir=$2
for file in "$source_dir/scripts/with-private-buses.sh" "$source_dir/tests/e2e/e2e_lib.py" \
    "$build_dir/CTestTestfile.cmake"; do
    if [[ ! -r $file ]]; then
        echo "FAIL: $file is out of sight inside the harness (user $(id -un))" >&2
        exit 1
    fi
done
echo "sees the checkout ($source_dir) and the build folder ($build_dir) as $(id -un)"
