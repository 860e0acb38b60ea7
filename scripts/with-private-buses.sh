#!/usr/bin/env bash
# Runs a command with a private D-Bus system bus and a private session bus, each a dbus-daemon
# listening on a socket in a temporary folder and allowing everything. Nothing the command
# sends can reach the machine's real services (power, log-in, network). Exits with the
# command's status; both buses are stopped on the way out.
#
#   scripts/with-private-buses.sh CMD [ARGS...]
#
# The buses activate no services: tests start python-dbusmock on them for what they need, e.g.
#   /usr/bin/python3 -m dbusmock --system -t logind
set -euo pipefail

if (($# == 0)); then
    echo "usage: ${0##*/} CMD [ARGS...]" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/process-guard.sh
source "$here/lib/process-guard.sh"

timeout_s=${VELTRANO_DBUS_TIMEOUT:-30}
real_system_sockets=(/run/dbus/system_bus_socket /var/run/dbus/system_bus_socket)

refuse_real_bus() {
    printf '%s: refusing to run: %s\n' "${0##*/}" "$*" >&2
    exit 2
}

# True when the address names one of the machine's system bus sockets.
is_real_system_bus() {
    local address=$1 socket path resolved
    for socket in "${real_system_sockets[@]}"; do
        [[ $address == *"path=$socket"* ]] && return 0
    done
    [[ $address =~ path=([^,;]+) ]] || return 1
    path=${BASH_REMATCH[1]}
    resolved=$(realpath -m -- "$path")
    for socket in "${real_system_sockets[@]}"; do
        [[ $(realpath -m -- "$socket") == "$resolved" ]] && return 0
        [[ -e $socket && -e $path && $socket -ef $path ]] && return 0
    done
    return 1
}

guard_init veltrano-dbus

start_bus() {
    local kind=$1 socket=$guard_dir/$1.socket config=$guard_dir/$1.conf
    # A unix socket path is limited to 107 bytes.
    ((${#socket} < 100)) || guard_fail "socket path too long: $socket (set TMPDIR to a shorter folder)"
    cat >"$config" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$kind</type>
  <listen>unix:path=$socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
    if [[ $kind == system ]] && is_real_system_bus "unix:path=$socket"; then
        refuse_real_bus "the private system bus socket $socket is the machine's system bus"
    fi
    guard_start_daemon --fd3 "$guard_dir/$kind.address" \
        dbus-daemon --config-file="$config" --nofork --nopidfile --print-address=3
    guard_wait_for "${guard_pids[-1]}" "$timeout_s" "dbus-daemon ($kind bus)" \
        grep -q '^unix:' "$guard_dir/$kind.address"
}

start_bus system
start_bus session
system_address=$(head -n 1 "$guard_dir/system.address")
session_address=$(head -n 1 "$guard_dir/session.address")

if is_real_system_bus "$system_address"; then
    refuse_real_bus "the system bus address $system_address is the machine's system bus"
fi

export DBUS_SYSTEM_BUS_ADDRESS=$system_address
export DBUS_SESSION_BUS_ADDRESS=$session_address

status=0
guard_run "$@" || status=$?
exit "$status"
