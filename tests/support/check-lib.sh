# shellcheck shell=bash
# Sourced by the shell checks: a temporary folder, $check_dir, removed on the way out, and
# fail, which ends the check with one line on standard error.
set -euo pipefail

check_dir=$(mktemp -d)
trap 'rm -rf "$check_dir"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
