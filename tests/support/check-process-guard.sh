#!/usr/bin/env bash
# The wrappers' daemon guard stops what it started and nothing else: a daemon's whole group
# while its leader lives; what a gone leader left behind, by the guard's mark; and never a
# process that took a gone daemon's id (ids come round again while the suite runs).
set -euo pipefail
# shellcheck source=scripts/lib/process-guard.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/process-guard.sh"
guard_init check-process-guard

failures=0
check() {
    if "${@:2}"; then
        echo "ok    $1"
    else
        echo "FAIL  $1"
        failures=$((failures + 1))
    fi
}
alive() { guard_alive "$1"; }
gone() { ! guard_alive "$1"; }
# The first process of group PGID other than its leader, once there is one.
member_of() {
    local pid i
    for ((i = 0; i < 100; i++)); do
        for pid in $(pgrep -g "$1"); do
            [[ $pid != "$1" ]] && echo "$pid" && return 0
        done
        sleep 0.05
    done
    return 1
}

# A leader that lives: the group goes, its leader and what it started.
guard_start_daemon bash -c 'sleep 60 & wait'
leader=${guard_pids[-1]}
child=$(member_of "$leader")
guard_stop_group "$leader"
check "a living daemon's group is stopped" gone "$leader"
check "with what the daemon started" gone "$child"

# A leader that has gone, leaving a process of its own behind: that one goes by its mark.
guard_start_daemon bash -c 'sleep 60 & exit 0'
leader=${guard_pids[-1]}
orphan=$(member_of "$leader")
guard_poll "$$" 5 gone "$leader" || true
guard_stop_group "$leader"
check "what a gone daemon left behind is stopped" gone "$orphan"

# Another session's leader under an id the guard holds for a daemon that has gone: untouched.
setsid sleep 60 </dev/null >/dev/null 2>&1 &
foreign=$!
guard_started[$foreign]=1
guard_stop_group "$foreign"
check "a process that took a gone daemon's id is left alone" alive "$foreign"
kill -KILL "$foreign" 2>/dev/null || true
wait "$foreign" 2>/dev/null || true

((failures == 0))
