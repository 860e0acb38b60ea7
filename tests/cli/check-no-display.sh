#!/usr/bin/env bash
# The command line is read before any window exists: --help and --version work, and a wrong
# argument is refused, with no display and no session bus at all; --status says there is no
# bus to look on. These answers come alike with every logging category off and warnings fatal.
#
#   check-no-display.sh PATH-TO-veltrano VERSION
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/check-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check-lib.sh"

exe=$1
version=$2
out=$check_dir

quiet=()
bare() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM "${quiet[@]}" \
        XDG_RUNTIME_DIR="$out" "$exe" "$@" >"$out/stdout" 2>"$out/stderr"
}

answers() {
    status=0
    bare --help || status=$?
    ((status == 0)) || fail "--help exits $status: $(cat "$out/stderr")"
    [[ ! -s $out/stderr ]] || fail "--help writes to standard error: $(cat "$out/stderr")"
    head -n 1 "$out/stdout" | grep -q '^Usage: veltrano ' || fail "--help: $(head -n 1 "$out/stdout")"
    grep -q -- '--action <ACTION>' "$out/stdout" || fail "--help does not explain --action"

    status=0
    bare --version || status=$?
    ((status == 0)) || fail "--version exits $status"
    [[ $(cat "$out/stdout") == "Veltrano $version" ]] || fail "--version: $(cat "$out/stdout")"

    # Refused before Qt would look for a display: status 2, one line naming the problem, then the
    # usage line.
    status=0
    bare --action 关机 --in 5x --start || status=$?
    ((status == 2)) || fail "a malformed duration exits $status"
    [[ ! -s $out/stdout ]] || fail "a refusal writes to standard output"
    mapfile -t lines <"$out/stderr"
    ((${#lines[@]} == 2)) || fail "a refusal writes ${#lines[@]} lines: ${lines[*]}"
    [[ ${lines[0]} == "veltrano: --in '5x': not a duration"* ]] || fail "refusal: ${lines[0]}"
    [[ ${lines[1]} == "Usage: veltrano "* ]] || fail "usage hint: ${lines[1]}"
    # No session bus: --status cannot look for a running copy and says so (status 1); a wrong
    # argument beside it is still refused first.
    status=0
    bare --status || status=$?
    ((status == 1)) || fail "--status without a session bus exits $status: $(cat "$out/stderr")"
    [[ ! -s $out/stdout ]] || fail "--status without a bus writes to standard output: $(cat "$out/stdout")"
    grep -q '^veltrano: cannot look for a running Veltrano: no session bus' "$out/stderr" ||
        fail "--status without a bus: $(cat "$out/stderr")"
    status=0
    bare --status --start || status=$?
    ((status == 2)) || fail "--status --start exits $status"
}

answers
# The answers go to the terminal, not through a category a rule could silence.
quiet=(QT_LOGGING_RULES='*=false' QT_FATAL_WARNINGS=1)
answers
echo "--help, --version, refusals and --status work without a display"
