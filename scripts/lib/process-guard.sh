# shellcheck shell=bash
# Shared by the with-*.sh wrappers: a private temporary folder, background daemons that are
# always stopped again, and one command whose exit status becomes the wrapper's.
#
#   guard_init PREFIX                 temp folder, traps, watchdog
#   guard_start_daemon [--fd3 FILE] CMD...   start CMD in its own session, output to the log
#   guard_poll PID SECONDS CMD...     poll CMD until it succeeds; 1 on time-out, 2 if PID died
#   guard_wait_for PID SECONDS WHAT CMD...   the same, but a failure ends the wrapper
#   guard_stop_daemon PID             stop one daemon early
#   guard_run CMD...                  run the command, return its status
#   guard_name_owned BUS NAME         whether NAME has an owner on the session or system bus
#   guard_keep_outputs FOLDER         copy FOLDER's files to the folder the wrapper started in
#
# Daemons get their own session (setsid): a Ctrl-C in the terminal reaches the command, and the
# wrapper then stops the daemons in reverse order, instead of every process dying at once.
# A watchdog stops the daemons too if the wrapper itself is killed (e.g. by a ctest timeout).
#
# A daemon's process id is signalled only while it is still that daemon's. Process ids come
# round again within minutes while the suite runs (pid_max is 32768 here): a daemon that ended
# early leaves an id that another case's daemon, itself the leader of a new session, may take,
# and stopping "the group" by the old id would end that case's wineserver or X server. So each
# daemon's start time is kept with its id, and its group is stopped as a whole only while its
# leader is the same process; once the leader is gone, only the group's members that carry this
# wrapper's mark in their environment (VELTRANO_GUARD_MARK, inherited by what the daemon
# started) are stopped.

guard_name=${0##*/}
guard_dir=
guard_log=
guard_child=
guard_watchdog=
guard_pids=()
declare -A guard_started=()
guard_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

guard_init() {
    guard_dir=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    guard_log=$guard_dir/daemons.log
    : >"$guard_log"
    : >"$guard_dir/pids"
    trap guard_cleanup EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # shellcheck disable=SC2016 # expanded by the watchdog's own shell
    setsid bash -c '
        while kill -0 "$1" 2>/dev/null; do sleep 1; done
        [[ -f $2/pids ]] || exit 0
        source "$3/process-guard.sh"
        guard_dir=$2
        while read -r pid started; do
            guard_started[$pid]=$started
            guard_stop_group "$pid"
        done < <(tac "$2/pids")
        rm -rf "$2"' guard-watchdog "$$" "$guard_dir" "$guard_here" </dev/null >/dev/null 2>&1 &
    guard_watchdog=$!
}

# When PID started (clock ticks since boot, field 22 of its stat); empty when it is gone.
guard_start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    read -ra fields <<<"$stat"
    echo "${fields[19]}"
}

# Whether PID is still the daemon that was started under that id.
guard_same_process() {
    [[ -n ${guard_started[$1]:-} && $(guard_start_time "$1") == "${guard_started[$1]}" ]]
}

guard_fail() {
    printf '%s: %s\n' "$guard_name" "$*" >&2
    if [[ -s $guard_log ]]; then
        printf '%s: last lines of %s:\n' "$guard_name" "${guard_log##*/}" >&2
        tail -n 20 "$guard_log" >&2
    fi
    exit 1
}

guard_start_daemon() {
    local fd3=/dev/null
    if [[ $1 == --fd3 ]]; then
        fd3=$2
        shift 2
    fi
    printf '== %s\n' "$*" >>"$guard_log"
    VELTRANO_GUARD_MARK=$guard_dir setsid "$@" 3>"$fd3" </dev/null >>"$guard_log" 2>&1 &
    local pid=$!
    guard_pids+=("$pid")
    guard_started[$pid]=$(guard_start_time "$pid")
    echo "$pid ${guard_started[$pid]}" >>"$guard_dir/pids"
}

guard_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

# Polls CMD until it succeeds: returns 0, or 1 after SECONDS, or 2 as soon as PID has exited.
guard_poll() {
    local pid=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        guard_alive "$pid" || return 2
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

guard_wait_for() {
    local pid=$1 seconds=$2 what=$3 status=0
    shift 3
    guard_poll "$pid" "$seconds" "$@" || status=$?
    case $status in
        0) ;;
        2) guard_fail "$what: the daemon exited" ;;
        *) guard_fail "$what: not ready after ${seconds} s" ;;
    esac
}

# Whether a live process is left in process group PGID (zombies do not count).
guard_group_alive() {
    { cat /proc/[0-9]*/stat 2>/dev/null || true; } |
        awk -v pgid="$1" '{ sub(/^.*\) /, "") } $1 != "Z" && $3 == pgid { found = 1; exit }
                          END { exit !found }'
}

# The live members of process group PGID that carry this wrapper's mark.
guard_marked_members() {
    local stat_file pid stat mark=VELTRANO_GUARD_MARK=$guard_dir
    for stat_file in /proc/[0-9]*/stat; do
        stat=$(cat "$stat_file" 2>/dev/null) || continue
        pid=${stat%% *}
        stat=${stat##*) }
        read -ra fields <<<"$stat"
        [[ ${fields[0]} != Z && ${fields[2]} == "$1" ]] || continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF -- "$mark" && echo "$pid"
    done
    return 0
}

guard_marked_alive() {
    [[ -n $(guard_marked_members "$1") ]]
}

# Ends TARGET (a process, or "-PGID" for a process group) while ALIVE ID says it lives: TERM,
# then KILL after 5 s, then a moment for the kill to land. No `wait` here: in an exit trap bash
# can block forever waiting for a child it has already reaped; a finished child is a zombie at
# most.
guard_end() {
    local target=$1 alive=$2 id=$3 i
    "$alive" "$id" || return 0
    kill -TERM -- "$target" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        "$alive" "$id" || return 0
        sleep 0.05
    done
    kill -KILL -- "$target" 2>/dev/null || true
    for ((i = 0; i < 20; i++)); do
        "$alive" "$id" || return 0
        sleep 0.05
    done
}

guard_stop() {
    guard_same_process "$1" || return 0
    guard_end "$1" guard_alive "$1"
}

# Ends a daemon with everything it started: each daemon leads a process group of its own, and a
# panel started by a gate shell outlives the shell, writing into the temporary folder meanwhile.
guard_stop_group() {
    local pid
    if guard_same_process "$1"; then
        guard_end "-$1" guard_group_alive "$1"
        return 0
    fi
    # The leader is gone: what it left behind is known by the mark alone.
    if guard_group_alive "$1" && ! guard_marked_alive "$1"; then
        printf '%s: process group %s is no longer this wrapper'"'"'s (its id was taken again); left alone\n' \
            "$guard_name" "$1" >&2
    fi
    for pid in $(guard_marked_members "$1"); do
        kill -TERM -- "$pid" 2>/dev/null || true
    done
    local i
    for ((i = 0; i < 100; i++)); do
        guard_marked_alive "$1" || return 0
        sleep 0.05
    done
    for pid in $(guard_marked_members "$1"); do
        kill -KILL -- "$pid" 2>/dev/null || true
    done
}

# Stops a daemon before the end, e.g. to start it again.
guard_stop_daemon() {
    local pid=$1 kept=() p
    guard_stop_group "$pid"
    for p in "${guard_pids[@]}"; do
        [[ $p == "$pid" ]] || kept+=("$p")
    done
    guard_pids=("${kept[@]}")
    grep -v -- "^$pid " "$guard_dir/pids" >"$guard_dir/pids.new" || true
    mv "$guard_dir/pids.new" "$guard_dir/pids"
}

guard_run() {
    # The command runs in the background so that a signal to the wrapper is handled at once.
    # It keeps the wrapper's standard input, and Ctrl-C reaches it as it would in the
    # foreground (bash makes background commands ignore SIGINT and SIGQUIT).
    (
        trap - INT QUIT
        exec "$@"
    ) <&0 &
    guard_child=$!
    guard_started[$guard_child]=$(guard_start_time "$guard_child")
    echo "$guard_child ${guard_started[$guard_child]}" >>"$guard_dir/pids"
    local status=0
    wait "$guard_child" || status=$?
    guard_child=
    return "$status"
}

# Used through guard_wait_for.
guard_name_owned() {
    dbus-send "--$1" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q 'boolean true'
}

# What a case left for the build folder (screenshots) outlives the private temporary folder.
guard_keep_outputs() {
    local file
    for file in "$1"/*; do
        [[ -e $file ]] && cp -- "$file" . 2>/dev/null && printf '%s: saved %s\n' "$guard_name" "$PWD/${file##*/}"
    done
    return 0
}

guard_cleanup() {
    local status=$? i
    trap - EXIT
    trap '' HUP INT TERM # a second Ctrl-C must not leave daemons behind
    if [[ -n $guard_child ]]; then
        guard_stop "$guard_child"
    fi
    for ((i = ${#guard_pids[@]} - 1; i >= 0; i--)); do
        guard_stop_group "${guard_pids[i]}"
    done
    if [[ -n $guard_watchdog ]]; then
        kill -TERM "$guard_watchdog" 2>/dev/null || true
    fi
    if [[ -n ${VELTRANO_KEEP_LOGS:-} && -n $guard_dir ]]; then
        printf '%s: daemon logs kept in %s\n' "$guard_name" "$guard_dir" >&2
    elif [[ -n $guard_dir ]]; then
        rm -rf "$guard_dir"
    fi
    exit "$status"
}
