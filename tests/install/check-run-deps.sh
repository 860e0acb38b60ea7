#!/usr/bin/env bash
# What run.sh asks apt for on a machine that has none of the project's packages: stand-ins for
# dpkg-query (nothing installed), apt-get (records, then refuses to install) and sudo come first
# on PATH. With a display only the build group; without one the virtual display besides; never
# the tests' world.
#
#   check-run-deps.sh SOURCE_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/check-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check-lib.sh"

source_dir=$1
deps=$source_dir/scripts/install-deps.sh
bin=$check_dir/bin
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$check_dir/apt.log"
case " \$* " in *" install "*) exit 100 ;; esac
exit 0
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$bin"/*

# The packages of every install run.sh requested, sorted.
requested() {
    : >"$check_dir/apt.log"
    if env PATH="$bin:$PATH" "$@" "$source_dir/run.sh" >"$check_dir/run.out" 2>&1; then
        fail "run.sh went on although apt refused to install"
    fi
    sed -n 's/.* install //p' "$check_dir/apt.log" | tr ' ' '\n' | sed '/^$/d' | sort -u
}
expected() {
    "$deps" --list "$@" | sort -u
}

with_display=$(requested env -u WAYLAND_DISPLAY DISPLAY=:99)
[[ -n $with_display ]] || fail "run.sh requested nothing: $(cat "$check_dir/run.out")"
[[ $with_display == "$(expected build)" ]] ||
    fail "with a display, run.sh requested: ${with_display//$'\n'/ }"
grep -qx qt6-base-dev <<<"$with_display" || fail "with a display, Qt is not requested"

without_display=$(requested env -u DISPLAY -u WAYLAND_DISPLAY)
[[ $without_display == "$(expected build headless)" ]] ||
    fail "without a display, run.sh requested: ${without_display//$'\n'/ }"
grep -qx xvfb <<<"$without_display" || fail "without a display, Xvfb is not requested"

# Nothing that only the tests use, unless run.sh needs it as well.
test_world=$(comm -23 <(expected test-harness checks linux-desktops windows-cross-build bench \
    bench-peer) <(expected build headless))
leaked=$(comm -12 <(echo "$without_display") <(echo "$test_world"))
[[ -z $leaked ]] || fail "run.sh requested the tests' packages: ${leaked//$'\n'/ }"
echo "with a display: ${with_display//$'\n'/ }"
echo "without one, also: $(comm -13 <(echo "$with_display") <(echo "$without_display") | tr '\n' ' ')"
