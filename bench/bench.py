#!/usr/bin/python3
"""Measures Veltrano beside a bare Qt window and a peer tool. Started by run.sh inside a
virtual display and private D-Bus buses (DISPLAY, DBUS_SYSTEM_BUS_ADDRESS and
DBUS_SESSION_BUS_ADDRESS are set); writes a markdown table and a chart of the firing delays.

Every wait has a time-out, and every process started here is stopped on the way out."""

import argparse
import datetime
import os
import pwd
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import dbus  # python3-dbus, which python-dbusmock brings

TITLE = 'Veltrano1.0'
COUNTDOWN_S = 60
CLK_TCK = os.sysconf('SC_CLK_TCK')
WAIT_CALLS = 'poll,ppoll,epoll_wait,epoll_pwait,select,pselect6,futex,nanosleep,clock_nanosleep'

started = []  # every process to stop at the end


def log(*parts):
    print('bench:', *parts, flush=True)


def spawn(argv, **kwargs):
    kwargs.setdefault('stdin', subprocess.DEVNULL)
    kwargs.setdefault('stdout', subprocess.DEVNULL)
    kwargs.setdefault('stderr', subprocess.DEVNULL)
    process = subprocess.Popen(argv, **kwargs)
    started.append(process)
    return process


def stop(process, grace=3.0):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


def stop_all():
    for process in reversed(started):
        try:
            stop(process, 2.0)
        except Exception:  # noqa: BLE001 - best effort on the way out
            pass


# ---------------------------------------------------------------- /proc readings

def proc_ticks(pid):
    """utime + stime of the whole process, in clock ticks."""
    with open(f'/proc/{pid}/stat') as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])


def tasks(pid):
    try:
        return os.listdir(f'/proc/{pid}/task')
    except OSError:
        return []


def cpu_ns(pid):
    """Time on the CPU of all threads, in nanoseconds (schedstat is exact, unlike ticks)."""
    total = 0
    for tid in tasks(pid):
        try:
            with open(f'/proc/{pid}/task/{tid}/schedstat') as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def voluntary_switches(pid):
    total = 0
    for tid in tasks(pid):
        try:
            with open(f'/proc/{pid}/task/{tid}/status') as f:
                for line in f:
                    if line.startswith('voluntary_ctxt_switches:'):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def memory_kib(pid):
    values = {}
    with open(f'/proc/{pid}/smaps_rollup') as f:
        for line in f:
            key, _, rest = line.partition(':')
            if key in ('Rss', 'Pss'):
                values[key] = int(rest.split()[0])
    return values['Rss'], values['Pss']


def armed_timerfds(pid):
    """(timerfds, armed ones) of the process."""
    count = armed = 0
    for fd in os.listdir(f'/proc/{pid}/fd'):
        try:
            if os.readlink(f'/proc/{pid}/fd/{fd}') != 'anon_inode:[timerfd]':
                continue
            with open(f'/proc/{pid}/fdinfo/{fd}') as f:
                info = f.read()
        except OSError:
            continue
        count += 1
        match = re.search(r'it_value:\s*\((\d+),\s*(\d+)\)', info)
        if match and (match.group(1), match.group(2)) != ('0', '0'):
            armed += 1
    return count, armed


def armed_moment_wall(pid):
    """Wall-clock moment at which the process's armed timerfd expires next, or None."""
    for fd in os.listdir(f'/proc/{pid}/fd'):
        try:
            if os.readlink(f'/proc/{pid}/fd/{fd}') != 'anon_inode:[timerfd]':
                continue
            with open(f'/proc/{pid}/fdinfo/{fd}') as f:
                info = f.read()
            now = time.time()
        except OSError:
            continue
        match = re.search(r'it_value:\s*\((\d+),\s*(\d+)\)', info)
        if match and (match.group(1), match.group(2)) != ('0', '0'):
            return now + int(match.group(1)) + int(match.group(2)) / 1e9
    return None


def armed_moment_mono(pid):
    """CLOCK_MONOTONIC moment at which the process's armed timerfd expires next, or None."""
    wall = armed_moment_wall(pid)
    return None if wall is None else wall - time.time() + time.monotonic()


def thread_switches(pid):
    """{(tid, thread name): voluntary context switches}."""
    counts = {}
    for tid in tasks(pid):
        try:
            with open(f'/proc/{pid}/task/{tid}/comm') as f:
                name = f.read().strip()
            with open(f'/proc/{pid}/task/{tid}/status') as f:
                for line in f:
                    if line.startswith('voluntary_ctxt_switches:'):
                        counts[(tid, name)] = int(line.split()[1])
        except OSError:
            pass
    return counts


def read_trace(path):
    """{mark: [CLOCK_MONOTONIC seconds, ...]} from the lines VELTRANO_TRACE writes to stderr."""
    marks = {}
    try:
        with open(path, errors='replace') as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == 'veltrano-trace':
                    marks.setdefault(parts[2], []).append(float(parts[1]))
    except OSError:
        pass
    return marks


def dbus_sends(path):
    """Each sendmsg by Qt's D-Bus thread, from `perf trace -T`, in seconds of perf's clock (see
    perf_clock_offset)."""
    sends = []
    try:
        with open(path, errors='replace') as f:
            for line in f:
                match = re.match(r'\s*(\d+\.\d+) .*?: (\S+)/\d+ sendmsg\(', line)
                if match and match.group(2).startswith('QDBusConnectio'):  # the name, cut to 15 bytes
                    sends.append(float(match.group(1)) / 1000)
    except OSError:
        pass
    return sends


def perf_clock_offset(rounds=20):
    """How far ahead of CLOCK_MONOTONIC the timestamps of `perf trace -T` run (seconds): perf
    stamps with its own clock, which on some machines (virtual ones) is a millisecond or more
    off. A child prints its monotonic clock before each sleep; the sleep's system call follows
    within microseconds, so the smallest difference is the offset."""
    out = tempfile.NamedTemporaryFile('w+', suffix='.perf')
    child = ('import time\n'
             f'for _ in range({rounds}):\n'
             '    print(repr(time.monotonic()), flush=True)\n'
             '    time.sleep(0.005)\n')
    run = subprocess.run(['perf', 'trace', '-T', '-e', 'clock_nanosleep', '-o', out.name,
                          sys.executable, '-c', child], stdout=subprocess.PIPE, text=True, check=True)
    printed = [float(line) for line in run.stdout.split()]
    stamps = [float(m.group(1)) / 1000 for m in
              (re.match(r'\s*(\d+\.\d+) .*clock_nanosleep\(', line) for line in out.read().splitlines()) if m]
    return min(stamp - value for stamp, value in zip(stamps, printed))


def wait_idle(process, quiet_s=1.0, timeout=60.0):
    """Monotonic time of the last CPU use before a second without any; None on time-out."""
    pid = process.pid
    last = proc_ticks(pid)
    last_change = time.monotonic()
    end = last_change + timeout
    while time.monotonic() < end and process.poll() is None:
        time.sleep(0.02)
        now = time.monotonic()
        ticks = proc_ticks(pid)
        if ticks != last:
            last, last_change = ticks, now
        elif now - last_change >= quiet_s:
            return last_change
    return None


def thread_cpu_ns(pid):
    """{tid: time on the CPU in nanoseconds}."""
    times = {}
    for tid in tasks(pid):
        try:
            with open(f'/proc/{pid}/task/{tid}/schedstat') as f:
                times[tid] = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return times


def usage(pid):
    """{thread: (ns on the CPU, context switches)} of the process."""
    found = {}
    try:
        threads = os.listdir(f'/proc/{pid}/task')
    except OSError:
        return found
    for tid in threads:
        try:
            with open(f'/proc/{pid}/task/{tid}/schedstat') as f:
                cpu = int(f.read().split()[0])
            switches = 0
            with open(f'/proc/{pid}/task/{tid}/status') as f:
                for line in f:
                    if line.startswith(('voluntary_ctxt_switches:', 'nonvoluntary_ctxt_switches:')):
                        switches += int(line.split()[1])
            found[tid] = (cpu, switches)
        except (OSError, ValueError, IndexError):
            pass
    return found


def spent(before, after):
    """(ns, switches) between two readings: a thread that started in between counts from zero,
    one that ended is lost (the panel and the bus keep theirs)."""
    cpu = switches = 0
    for tid, (ns, count) in after.items():
        was = before.get(tid, (0, 0))
        cpu += ns - was[0]
        switches += count - was[1]
    return cpu, switches


def usage_over(pid, seconds, woke=None):
    """CPU ms and voluntary context switches per minute over a window of seconds, summed over
    the threads there at both ends (a thread that ends in the window would take its whole
    count with it); with a dict for woke, the names of the threads that woke, with their
    counts, and of those that started or ended."""
    threads0, cpu0, t0 = thread_switches(pid), thread_cpu_ns(pid), time.monotonic()
    time.sleep(seconds)
    threads1, cpu1, t1 = thread_switches(pid), thread_cpu_ns(pid), time.monotonic()
    switches = sum(count - threads0[key] for key, count in threads1.items() if key in threads0)
    cpu = sum(ns - cpu0[tid] for tid, ns in cpu1.items() if tid in cpu0)
    if woke is not None:
        for key, count in threads1.items():
            if key in threads0 and count > threads0[key]:
                woke[key[1]] = woke.get(key[1], 0) + count - threads0[key]
        for key in set(threads0) ^ set(threads1):
            name = f'{key[1]} ({"ended" if key in threads0 else "started"})'
            woke[name] = woke.get(name, 0) + 1
    per_minute = 60.0 / (t1 - t0)
    return cpu / 1e6 * per_minute, switches * per_minute


def wakeups_per_second(pid, seconds, folder):
    """Blocking waits that returned, per second, counted by strace from outside: a poll,
    futex or sleep call that stayed in the kernel at least 0.5 ms is one wake-up."""
    out = os.path.join(folder, f'strace-{pid}-{time.monotonic_ns()}.txt')
    tracer = spawn(['strace', '-f', '-T', '-qq', '-e', f'trace={WAIT_CALLS}', '-o', out,
                    '-p', str(pid)])
    time.sleep(0.3)  # attach
    t0 = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    tracer.send_signal(signal.SIGINT)
    try:
        tracer.wait(10)
    except subprocess.TimeoutExpired:
        tracer.kill()
        tracer.wait()
    wakeups = 0
    with open(out, errors='replace') as f:
        for line in f:
            match = re.search(r'= -?\d+.*<(\d+\.\d+)>\s*$', line)
            if match and float(match.group(1)) >= 0.0005:
                wakeups += 1
    return wakeups / elapsed


# ---------------------------------------------------------------- watchers

class MapWatcher:
    """Reads the xmapwatch helper: the moment each window appeared, by owner pid."""

    def __init__(self, exe):
        self.events = []
        self.releases = []  # (monotonic seconds the server stamped the release, receipt)
        self.cond = threading.Condition()
        self.process = spawn([exe], stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != 'ready':
            raise RuntimeError('xmapwatch did not start')
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == 'release':
                received = float(parts[1])
                # The server stamps events in milliseconds of CLOCK_MONOTONIC, cut to 32 bits.
                lag = ((int(received * 1000) - int(parts[2])) % 2**32) / 1000
                stamped = received - lag if lag < 5 else received
                with self.cond:
                    self.releases.append((stamped, received))
                    self.cond.notify_all()
            elif len(parts) == 3:
                with self.cond:
                    self.events.append((float(parts[0]), int(parts[1]), parts[2]))
                    self.cond.notify_all()

    def wait_release(self, after, timeout=5.0):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for stamped, received in self.releases:
                    if received >= after:
                        return stamped
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def wait_map(self, pid, timeout=30.0):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for moment, owner, _ in self.events:
                    if owner == pid:
                        return moment
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)


class BusMonitor:
    """Method calls to logind on the private system bus, with dbus-monitor's wall-clock time."""

    def __init__(self):
        self.calls = []
        self.cond = threading.Condition()
        self.process = spawn(['dbus-monitor', '--system',
                              "type='method_call',destination='org.freedesktop.login1'"],
                             stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pattern = re.compile(r'^method call time=(\d+\.\d+) .*member=(\w+)')
        for line in self.process.stdout:
            match = pattern.match(line)
            if match:
                with self.cond:
                    self.calls.append((float(match.group(1)), match.group(2)))
                    self.cond.notify_all()

    def wait_call(self, member, after, timeout):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for moment, name in self.calls:
                    if name == member and moment >= after:
                        return moment
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)


def stand_in_calls(path, after):
    """(time, command line) from the stand-in commands' log."""
    found = []
    try:
        with open(path) as f:
            for line in f:
                stamp, _, rest = line.partition(' ')
                if float(stamp) >= after:
                    found.append((float(stamp), rest.strip()))
    except (OSError, ValueError):
        pass
    return found


# ---------------------------------------------------------------- the bench

class Bench:
    def __init__(self, args):
        self.args = args
        self.short = args.short
        self.idle_s = 5 if self.short else args.window
        self.count_s = 5 if self.short else args.window
        self.strace_s = 3 if self.short else 10
        # Veltrano's idle is watched for a minute, shown and then hidden in the tray.
        self.idle_long_s = 5 if self.short else 60
        self.idle_hidden_s = 3 if self.short else 30
        self.rounds = 1 if self.short else args.rounds
        self.work = tempfile.mkdtemp(prefix='veltrano-bench.')
        os.chmod(self.work, 0o755)
        self.results = {'veltrano': [], 'bare': [], 'peer': [], 'veltrano-sni': []}
        self.firing = {'veltrano': [], 'peer': []}
        self.notes = []

    # -- set-up
    def setup(self):
        if self.args.user:
            user = pwd.getpwnam(self.args.user)
            self.uid, self.gid = user.pw_uid, user.pw_gid
            # The peer runs as another user: let it reach the private buses and the display.
            for variable in ('DBUS_SYSTEM_BUS_ADDRESS', 'DBUS_SESSION_BUS_ADDRESS'):
                match = re.search(r'path=([^,;]+)', os.environ[variable])
                socket_path = match.group(1)
                os.chmod(os.path.dirname(socket_path), 0o711)
                os.chmod(socket_path, 0o777)
            subprocess.run(['xhost', f'+si:localuser:{self.args.user}'], check=True,
                           stdout=subprocess.DEVNULL)
        else:
            self.uid, self.gid = os.getuid(), os.getgid()

        self.standins = os.path.join(self.work, 'stand-ins')
        os.mkdir(self.standins)
        self.standin_log = os.path.join(self.work, 'stand-ins.log')
        open(self.standin_log, 'w').close()
        os.chmod(self.standin_log, 0o666)
        for name in ('shutdown', 'systemctl', 'loginctl', 'poweroff', 'halt', 'reboot',
                     'init', 'telinit', 'pm-hibernate', 'pm-suspend', 'qdbus'):
            path = os.path.join(self.standins, name)
            with open(path, 'w') as f:
                f.write('#!/bin/sh\n# Records the call instead of acting on it.\n'
                        f'echo "$(date +%s.%N) {name} $*" >>{self.standin_log}\n')
            os.chmod(path, 0o755)

        self.logind_log = os.path.join(self.work, 'logind.log')
        spawn(['/usr/bin/python3', '-m', 'dbusmock', '--system', '-t', 'logind',
               '-l', self.logind_log])
        spawn(['/usr/bin/python3', '-m', 'dbusmock', '--session', '-t', 'notification_daemon'])
        for bus, name in (('--system', 'org.freedesktop.login1'),
                          ('--session', 'org.freedesktop.Notifications')):
            self._wait_name(bus, name)
        self.monitor = BusMonitor()
        self.maps = MapWatcher(self.args.xmapwatch)
        time.sleep(0.5)

        self.env = dict(os.environ, QT_QPA_PLATFORM='xcb')
        for key in ('XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'WAYLAND_DISPLAY'):
            self.env.pop(key, None)
        own = {'HOME': 'home-own', 'XDG_RUNTIME_DIR': 'runtime-own'}
        peer = {'HOME': 'home-peer', 'XDG_RUNTIME_DIR': 'runtime-peer'}
        for folders, uid, gid in ((own, os.getuid(), os.getgid()), (peer, self.uid, self.gid)):
            if folders is peer and not self.args.user:
                continue
            for key, name in folders.items():
                path = os.path.join(self.work, name)
                os.mkdir(path, 0o700)
                os.chown(path, uid, gid)
                folders[key] = path
        self.own_env = dict(self.env, **own, XDG_CONFIG_HOME=os.path.join(own['HOME'], '.config'))
        self.peer_env = dict(self.env, **peer, USER=self.args.user or '', LOGNAME=self.args.user or '',
                             PATH=f'{self.standins}:/usr/local/bin:/usr/bin:/bin')

    def _wait_name(self, bus, name):
        end = time.monotonic() + 60  # a loaded machine starts Python slowly
        while time.monotonic() < end:
            reply = subprocess.run(['dbus-send', bus, '--print-reply', '--dest=org.freedesktop.DBus',
                                    '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner',
                                    f'string:{name}'], capture_output=True, text=True)
            if 'boolean true' in reply.stdout:
                return
            time.sleep(0.1)
        raise RuntimeError(f'{name} did not appear on the {bus[2:]} bus')

    # -- programs
    def launch(self, which, extra=()):
        stderr = subprocess.DEVNULL
        if which == 'veltrano':
            # Its own trace of the start-up and the firing; unset, it costs a flag test.
            argv, env = [self.args.veltrano], dict(self.own_env, VELTRANO_TRACE='1')
            self.trace_path = os.path.join(self.work, f'trace-{time.monotonic_ns()}.txt')
            stderr = open(self.trace_path, 'w')
        elif which == 'bare':
            argv, env = [self.args.bare, *extra], self.own_env
        else:
            # setpriv execs in place: the pid is the peer's own.
            argv = ['setpriv', f'--reuid={self.uid}', f'--regid={self.gid}', '--init-groups',
                    'kshutdown', *extra]
            env = self.peer_env
        t0 = time.monotonic()
        process = spawn(argv, env=env, cwd=env['HOME'], stderr=stderr)
        if stderr is not subprocess.DEVNULL:
            stderr.close()
        return process, t0

    def start_up(self, which, record, extra=()):
        process, t0 = self.launch(which, extra)
        mapped = self.maps.wait_map(process.pid)
        if mapped is not None:
            record['map_ms'] = (mapped - t0) * 1000
        idle = wait_idle(process)
        if idle is not None:
            record['idle_ms'] = (idle - t0) * 1000
        if which == 'veltrano':
            marks = read_trace(self.trace_path)
            for mark in PHASES:
                if marks.get(mark):
                    record[f'phase_{mark}_ms'] = (marks[mark][0] - t0) * 1000
        return process, t0

    def measure_idle(self, process, record, seconds=None):
        pid = process.pid
        record['rss_kib'], record['pss_kib'] = memory_kib(pid)
        record['idle_timerfds'] = armed_timerfds(pid)
        record['idle_woke'] = {}
        record['idle_cpu_ms_min'], record['idle_vcsw_min'] = usage_over(
            pid, seconds or self.idle_s, record['idle_woke'])

    def measure_countdown(self, process, record):
        pid = process.pid
        time.sleep(2)  # past the start's own work
        record['count_timerfds'] = armed_timerfds(pid)
        record['_armed_wall'] = armed_moment_wall(pid)
        record['count_woke'] = {}
        record['count_cpu_ms_min'], record['count_vcsw_min'] = usage_over(pid, self.count_s,
                                                                          record['count_woke'])
        record['wakeups_s'] = wakeups_per_second(pid, self.strace_s, self.work)

    def xdo(self, *argv):
        subprocess.run(['xdotool', *argv], check=True, stdout=subprocess.DEVNULL, timeout=20)

    def window_of(self, process):
        found = subprocess.run(['xdotool', 'search', '--all', '--onlyvisible', '--pid',
                                str(process.pid), '--name', '^Veltrano1\\.0$'],
                               capture_output=True, text=True, timeout=20)
        return found.stdout.split()[0]

    def start_countdown_by_clicks(self, process):
        """Sets 0 h 1 min and "关机" and presses the start button, as a user would.
        Returns the wall-clock time at which the click returned, and its uncertainty."""
        window = self.window_of(process)
        page = (8, 112)  # the countdown page inside the window

        def at(x, y):
            self.xdo('mousemove', '--window', window, str(page[0] + x), str(page[1] + y))

        self.xdo('windowactivate', '--sync', window)
        # Minutes first: 0 h 0 min on the way would bring up the program's notice.
        for (x, y), value in (((94 + 21, 8 + 11), '1'), ((23 + 21, 8 + 11), '0')):
            at(x, y)
            self.xdo('click', '1')
            self.xdo('key', 'ctrl+a')
            self.xdo('type', value)
            self.xdo('key', 'Tab')
        # The list opens on the current entry, the first; "关机" is the third.
        at(192 + 36, 24 + 10)
        self.xdo('click', '1')
        time.sleep(0.8)
        for key in ('Down', 'Down', 'Return'):
            self.xdo('key', key)
            time.sleep(0.3)
        self.xdo('mousemove', '--window', window, '140', '377')
        before = time.monotonic()
        self.xdo('click', '1')
        returned = time.monotonic()
        wall_offset = time.time() - time.monotonic()
        # The button's release, as the X server stamped it, starts the countdown: the program
        # reads it after that moment, never before. xdotool itself returns later, once it exits.
        released = self.maps.wait_release(before)
        if released is None:
            self.notes.append('A click\'s release was not seen; that run used xdotool\'s return.')
            released = returned
        return released + wall_offset, (returned - released) * 1000

    # -- one run of each
    def run_veltrano(self, during_wait=None):
        record = {}
        process, _ = self.start_up('veltrano', record)
        self.measure_idle(process, record, self.idle_long_s)
        click, uncertainty = self.start_countdown_by_clicks(process)
        deadline = click + COUNTDOWN_S
        self.measure_countdown(process, record)
        if during_wait:
            during_wait()
        # The program wakes on whole seconds before its own deadline: a wake-up it armed
        # tells where that deadline lies, and so how long the click took to reach it.
        armed = record.pop('_armed_wall', None)
        own = armed + round(deadline - armed) if armed is not None else None
        # The PowerOff message leaving the program: sendmsg by Qt's D-Bus thread, seen by
        # perf trace (kernel tracepoints: the program is not stopped, unlike under strace).
        sends_path = os.path.join(self.work, f'perf-{process.pid}.txt')
        perf = None
        if not self.args.no_perf:
            time.sleep(max(0.0, (own or deadline) - 6 - time.time()))
            perf = spawn(['perf', 'trace', '-T', '-e', 'sendmsg', '-o', sends_path, '-p', str(process.pid)])
        call = self.monitor.wait_call('PowerOff', click, deadline + 15 - time.time())
        if perf:
            time.sleep(0.3)
            perf.send_signal(signal.SIGINT)
            try:
                perf.wait(10)
            except subprocess.TimeoutExpired:
                perf.kill()
        if call is None:
            self.notes.append(f'A firing of Veltrano was not seen by the bus monitor; its trace: '
                              f'{read_trace(self.trace_path)}')
        if call is not None:
            delay = (call - deadline) * 1000
            self.firing['veltrano'].append(delay)
            record['fire_ms'] = delay
            if own is not None:
                record['click_handling_ms'] = (own - deadline) * 1000
                record['fire_after_own_deadline_ms'] = (call - own) * 1000
                # The same moments on the monotonic clock of the trace and of perf.
                own_mono = own - time.time() + time.monotonic()
                marks = read_trace(self.trace_path)
                for mark in FIRING_MARKS:
                    if marks.get(mark):
                        record[f'fire_{mark}_ms'] = (marks[mark][-1] - own_mono) * 1000
                offset = perf_clock_offset() if perf else None
                sends = []
                if offset is not None:
                    record['perf_clock_offset_ms'] = offset * 1000
                    sends = [t - offset for t in dbus_sends(sends_path) if t - offset >= own_mono - 0.5]
                if sends:
                    record['fire_sent_ms'] = (sends[0] - own_mono) * 1000
                elif offset is not None:
                    with open(sends_path, errors='replace') as f:
                        self.notes.append(f'perf trace saw no sendmsg of the D-Bus thread: {f.read(300)!r}')
            record['xdotool_return_after_release_ms'] = uncertainty
        # Idle again, hidden in the tray by the window's own minimise button.
        time.sleep(1)
        self.xdo('mousemove', '--window', self.window_of(process), '249', '12')
        self.xdo('click', '1')
        time.sleep(1)
        record['idle_hidden_woke'] = {}
        record['idle_hidden_cpu_ms_min'], record['idle_hidden_vcsw_min'] = usage_over(
            process.pid, self.idle_hidden_s, record['idle_hidden_woke'])
        self.measure_refused_request(process, record)
        stop(process)
        self.results['veltrano'].append(record)
        log('veltrano', fmt_record(record))

    def measure_refused_request(self, process, record, count=1_000_000):
        """A later launch's request of a million arguments, as a careless script sends it: the
        bus hands it over whole before the program can refuse it. How long the answer takes,
        and the memory left a second after it."""
        proxy = dbus.SessionBus().get_object('org.veltrano.Veltrano', '/org/veltrano/Veltrano')
        start = time.monotonic()
        try:
            status, _ = proxy.Apply(dbus.Array(['x'] * count, signature='s'),
                                    dbus_interface='org.veltrano.Veltrano1', timeout=60)
        except dbus.DBusException as error:
            self.notes.append(f'The request of {count} arguments failed: {error}')
            return
        record['refused_ms'] = (time.monotonic() - start) * 1000
        if int(status) != 2:
            self.notes.append(f'The request of {count} arguments was answered {int(status)}, not 2')
        time.sleep(1)
        record['rss_refused_kib'], _ = memory_kib(process.pid)

    def run_veltrano_sni(self):
        """Counting down with the icon on a StatusNotifierItem host (bench/sni_host.py, which
        reads the icon and tool tip again at each change, as a panel does) instead of the X11
        tray: what the 500 ms tray frames cost there."""
        host_log = os.path.join(self.work, f'sni-host-{time.monotonic_ns()}.log')
        with open(host_log, 'w') as log_file:
            host = spawn(['/usr/bin/python3', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           'sni_host.py')], stdout=log_file,
                         stderr=subprocess.STDOUT)
        self._wait_name('--session', 'org.kde.StatusNotifierWatcher')
        record = {}
        process, _ = self.launch('veltrano')
        self.maps.wait_map(process.pid)
        wait_idle(process)
        self.start_countdown_by_clicks(process)
        self.measure_countdown(process, record)
        record.pop('_armed_wall', None)
        stop(process)
        stop(host)
        with open(host_log) as f:
            match = re.search(r'IconPixmap=(\d+) ToolTip=(\d+) pixel bytes=(\d+)', f.read())
        if match:
            record['host_icon_reads'], record['host_tooltip_reads'] = int(match.group(1)), int(match.group(2))
            if record['host_icon_reads']:
                record['host_bytes_per_icon'] = int(match.group(3)) / record['host_icon_reads']
        self.results['veltrano-sni'].append(record)
        log('veltrano on a StatusNotifierItem host', fmt_record(record))

    def run_bare(self):
        record = {}
        process, _ = self.start_up('bare', record)
        self.measure_idle(process, record)
        stop(process)
        # Counting down: the same window ticking (bare-window --tick), for the floor of what
        # showing a countdown costs in Qt on this machine.
        process, _ = self.launch('bare', ['--tick'])
        self.maps.wait_map(process.pid)
        self.measure_countdown(process, record)
        record.pop('_armed_wall', None)
        stop(process)
        self.results['bare'].append(record)
        log('bare', fmt_record(record))

    def run_peer_idle(self):
        record = {}
        process, _ = self.start_up('peer', record)
        self.measure_idle(process, record)
        stop(process)
        self.results['peer'].append(record)
        log('peer idle', fmt_record(record))

    def run_peer_countdown(self, fire):
        """kshutdown -s 1m: its countdown starts at exec, its deadline somewhere between
        the exec and its window: both bounds are kept."""
        record = self.results['peer'][-1]
        exec_wall = time.time()
        process, t0 = self.launch('peer', ['-s', '1m'])
        mapped = self.maps.wait_map(process.pid, 30)
        map_wall = exec_wall + (mapped - t0) if mapped is not None else None
        self.measure_countdown(process, record)
        if fire:
            deadline = exec_wall + COUNTDOWN_S
            call = self.monitor.wait_call('PowerOff', exec_wall, deadline + 20 - time.time())
            via = 'bus'
            if call is None:
                calls = stand_in_calls(self.standin_log, exec_wall)
                if calls:
                    call, via = calls[0][0], f'stand-in: {calls[0][1]}'
            if call is not None:
                delay = (call - deadline) * 1000
                record['fire_ms'] = delay
                record['fire_via'] = via
                if map_wall is not None:
                    record['fire_ms_from_map'] = (call - map_wall - COUNTDOWN_S) * 1000
                self.firing['peer'].append(delay)
        record.pop('_armed_wall', None)
        stop(process)
        log('peer countdown', fmt_record(record))

    def run(self):
        self.setup()
        for round_number in range(self.rounds):
            log(f'round {round_number + 1} of {self.rounds}')
            if self.short:
                # One run each, the others inside Veltrano's minute of countdown.
                def others():
                    self.run_bare()
                    if self.args.user:
                        self.run_peer_idle()
                        self.run_peer_countdown(fire=False)
                self.run_veltrano(during_wait=others)
                self.run_veltrano_sni()
            else:
                self.run_veltrano()
                self.run_bare()
                self.run_peer_idle()
                self.run_peer_countdown(fire=True)
                self.run_veltrano_sni()


def fmt_record(record):
    return ' '.join(f'{key}={value:.1f}' if isinstance(value, float) else f'{key}={value}'
                    for key, value in record.items())


# ---------------------------------------------------------------- report

# Start-up milestones of the program's own trace, in order, and those of a firing.
PHASES = ('main', 'application', 'services', 'window', 'shown', 'exposed')
FIRING_MARKS = ('firing-tick', 'hold-let-go', 'action', 'call-queued')

FIGURES = [
    # key, label, unit, applies to
    ('map_ms', 'Start-up: exec → main window mapped', 'ms', ('veltrano', 'bare', 'peer')),
    ('idle_ms', 'Start-up: exec → idle (no CPU for 1 s)', 'ms', ('veltrano', 'bare', 'peer')),
    ('rss_kib', 'Memory idle: RSS', 'KiB', ('veltrano', 'bare', 'peer')),
    ('pss_kib', 'Memory idle: PSS', 'KiB', ('veltrano', 'bare', 'peer')),
    ('idle_cpu_ms_min', 'CPU idle', 'ms/min', ('veltrano', 'bare', 'peer')),
    ('idle_vcsw_min', 'Voluntary context switches idle', '/min', ('veltrano', 'bare', 'peer')),
    ('count_cpu_ms_min', 'CPU counting down', 'ms/min', ('veltrano', 'bare', 'peer')),
    ('count_vcsw_min', 'Voluntary context switches counting down', '/min', ('veltrano', 'bare', 'peer')),
    ('wakeups_s', 'Wake-ups counting down (strace)', '/s', ('veltrano', 'bare', 'peer')),
    ('fire_ms', 'Firing: PowerOff after the deadline', 'ms', ('veltrano', 'peer')),
    ('refused_ms', 'A request of 10⁶ arguments: refused after', 'ms', ('veltrano',)),
    ('rss_refused_kib', 'Memory 1 s after that refusal: RSS', 'KiB', ('veltrano',)),
]
NAMES = {'veltrano': 'Veltrano', 'bare': 'bare Qt 6 window', 'peer': 'KShutdown'}


def values(results, program, key):
    return [r[key] for r in results[program] if isinstance(r.get(key), (int, float))]


def triple(xs):
    if not xs:
        return '—'
    fmt = (lambda v: f'{v:.0f}') if max(abs(x) for x in xs) >= 100 else (lambda v: f'{v:.1f}')
    return f'{fmt(min(xs))} / **{fmt(statistics.median(xs))}** / {fmt(max(xs))}'


def ratio(a, b):
    if not a or not b or statistics.median(b) == 0:
        return '—'
    return f'{statistics.median(a) / statistics.median(b):.2f}×'


def write_report(bench, out_md, out_png, meta):
    results = bench.results
    med = lambda p, k: statistics.median(values(results, p, k)) if values(results, p, k) else None
    lines = [f'# Benchmark {meta["date"]}', '',
             f'Machine: {meta["machine"]}. Load average at the start: {meta["load"]}; '
             'other work ran on the machine at the same time, so read the medians and the '
             'ratios, not single values.', '',
             f'{bench.rounds} round(s), interleaved (Veltrano, bare window, KShutdown idle, '
             f'KShutdown counting down); CPU windows of {bench.idle_s} s idle and '
             f'{bench.count_s} s counting down, scaled to a minute; strace window '
             f'{bench.strace_s} s. Each cell: min / **median** / max.', '',
             'Veltrano is driven as a user drives it: xdotool clicks and keys on its real window '
             '(hour spinner 0, minute spinner 1, "关机" in the action list by a click that opens it, Down, Down and Return, '
             'then the start button); the deadline is the moment the X server stamped the release of the click on '
             'the start button (an XInput 2 raw event watched from outside, 1 ms resolution) + 60 s; '
             'xdotool itself returns some 30-120 ms later, once its process ends, which would make '
             'the program look early. The PowerOff call is timestamped by `dbus-monitor --system` on the private '
             'system bus, where python-dbusmock\'s logind template answers it.', '',
             'The bare window\'s "counting down" figures are those of `bare-window --tick`: the same '
             'window with a label whose text changes every second and a tray icon that swaps two '
             'frames every half second, driven by one 500 ms Qt timer: the least a Qt program does '
             'to show what Veltrano shows while it counts down.', '',
             '| Figure | Veltrano | bare Qt 6 window | KShutdown | Veltrano / bare | Veltrano / KShutdown |',
             '| --- | --- | --- | --- | --- | --- |']
    for key, label, unit, applies in FIGURES:
        cells = [triple(values(results, p, key)) if p in applies else 'n/a'
                 for p in ('veltrano', 'bare', 'peer')]
        rb = ratio(values(results, 'veltrano', key), values(results, 'bare', key)) \
            if 'bare' in applies else 'n/a'
        rp = ratio(values(results, 'veltrano', key), values(results, 'peer', key))
        if key == 'fire_ms':
            rp = 'n/a'
        lines.append(f'| {label} ({unit}) | ' + ' | '.join(cells) + f' | {rb} | {rp} |')
    timer_cells = []
    for program in ('veltrano', 'bare', 'peer'):
        idle = [r['idle_timerfds'] for r in results[program] if 'idle_timerfds' in r]
        count = [r['count_timerfds'] for r in results[program] if 'count_timerfds' in r]
        text = 'idle: ' + (', '.join(sorted({f'{a} of {n} armed' for n, a in idle})) or '—')
        if count:
            text += '; counting: ' + ', '.join(sorted({f'{a} of {n} armed' for n, a in count}))
        timer_cells.append(text)
    lines.append('| timerfds (from /proc/PID/fdinfo) | ' + ' | '.join(timer_cells) + ' | | |')
    lines.append('')

    v_fire = values(results, 'veltrano', 'fire_ms')
    p_fire = values(results, 'peer', 'fire_ms')
    p_from_map = values(results, 'peer', 'fire_ms_from_map')
    vias = sorted({r['fire_via'] for r in results['peer'] if 'fire_via' in r})
    lines += ['## Firing', '',
              f'Veltrano, PowerOff after the deadline, each run (ms): '
              f'{", ".join(f"{d:.1f}" for d in v_fire) or "not measured"}.', '']
    handling = values(results, 'veltrano', 'click_handling_ms')
    own = values(results, 'veltrano', 'fire_after_own_deadline_ms')
    if handling and own:
        lines += ['Split from the program\'s own armed timerfd (read in /proc/PID/fdinfo while it counts '
                  'down): the click reached the program after (ms) '
                  f'{", ".join(f"{d:.1f}" for d in handling)}; PowerOff after the program\'s own '
                  f'deadline (ms) {", ".join(f"{d:.1f}" for d in own)}.', '']
    if p_fire:
        lines += [f'KShutdown (`kshutdown -s 1m`, as the unprivileged user `{bench.args.user}` '
                  'with stand-ins first on its PATH), its call seen via '
                  f'{", ".join(vias)}: after exec + 60 s (ms): {", ".join(f"{d:.0f}" for d in p_fire)}; '
                  f'after its window was mapped + 60 s (ms): {", ".join(f"{d:.0f}" for d in p_from_map)}. '
                  'Its countdown starts between those two moments, so its true delay lies between '
                  'the two figures.', '']
    else:
        lines += ['KShutdown: firing not measured in this mode.', '']

    # The program's own trace: where start-up time goes, from the exec.
    lines += ['## Start-up, phase by phase', '',
              'From the program\'s own trace (`VELTRANO_TRACE=1`: CLOCK_MONOTONIC stamps on stderr), '
              'each milestone after the exec (ms), and the bare window mapped for comparison.', '',
              '| Milestone | after the exec (ms) |', '| --- | --- |']
    labels = {'main': '`main` entered', 'application': 'application object made',
              'services': 'platform services made (buses, tray watch, timers)',
              'window': 'windows built', 'shown': 'show() returned',
              'exposed': 'first expose (the first frame may be drawn)'}
    for mark in PHASES:
        lines.append(f'| {labels[mark]} | {triple(values(results, "veltrano", f"phase_{mark}_ms"))} |')
    lines.append(f'| main window mapped (X server) | {triple(values(results, "veltrano", "map_ms"))} |')
    lines.append(f'| bare window mapped | {triple(values(results, "bare", "map_ms"))} |')
    lines.append('')

    lines += ['## Firing, inside the program', '',
              'Each run, from the program\'s own deadline (its armed timerfd): its trace marks (the firing '
              'tick\'s start, the run\'s idle lock let go, `ExecuteAction`, the call handed to Qt D-Bus), '
              'the PowerOff message leaving its socket (sendmsg by Qt\'s D-Bus thread, `perf trace -T`: '
              'kernel tracepoints, the program is never stopped; perf\'s own clock brought to CLOCK_MONOTONIC '
              'by its offset, measured at each '
              f'firing: {triple(values(results, "veltrano", "perf_clock_offset_ms"))} ms), and the call seen '
              'by `dbus-monitor` (ms).', '',
              '| Run | timer → tick | → idle lock let go | → ExecuteAction | → handed to Qt D-Bus '
              '| → left the socket | → bus monitor |',
              '| --- | --- | --- | --- | --- | --- | --- |']
    for number, rr in enumerate(results['veltrano'], 1):
        cells = [rr.get(k) for k in ('fire_firing-tick_ms', 'fire_hold-let-go_ms', 'fire_action_ms',
                                     'fire_call-queued_ms', 'fire_sent_ms', 'fire_after_own_deadline_ms')]
        lines.append(f'| {number} | ' + ' | '.join('—' if c is None else f'{c:.2f}' for c in cells) + ' |')
    lines.append('')

    lines += ['## Idle, thread by thread', '',
              'Veltrano with nothing scheduled: shown for '
              f'{bench.idle_long_s} s after start-up, then hidden in the tray for {bench.idle_hidden_s} s '
              '(after its firing); voluntary context switches per minute, and the threads that woke.', '',
              '| Run | shown (/min) | threads that woke, shown | hidden (/min) | threads that woke, hidden |',
              '| --- | --- | --- | --- | --- |']
    for number, rr in enumerate(results['veltrano'], 1):
        woke = lambda d: ', '.join(f'{k} ×{v}' for k, v in sorted(d.items())) or 'none'
        shown, hidden = rr.get('idle_vcsw_min'), rr.get('idle_hidden_vcsw_min')
        lines.append(f'| {number} | {"—" if shown is None else f"{shown:.1f}"} | {woke(rr.get("idle_woke", {}))} | '
                     f'{"—" if hidden is None else f"{hidden:.1f}"} | {woke(rr.get("idle_hidden_woke", {}))} |')
    lines.append('')

    goals = []
    def goal(text, ok, why=''):
        goals.append(f'| {text} | {"met" if ok else "**missed**"} | {why} |')
    def r(p, q, k):
        a, b = med(p, k), med(q, k)
        return a / b if a is not None and b else None
    checks = [
        ('start-up to window mapped ≤ 1.2× bare', r('veltrano', 'bare', 'map_ms'), 1.2),
        ('start-up to window mapped ≤ 0.4× KShutdown', r('veltrano', 'peer', 'map_ms'), 0.4),
        ('RSS idle ≤ 1.3× bare', r('veltrano', 'bare', 'rss_kib'), 1.3),
        ('RSS idle ≤ 0.45× KShutdown', r('veltrano', 'peer', 'rss_kib'), 0.45),
    ]
    for text, value, limit in checks:
        goal(text, value is not None and value <= limit,
             f'{value:.2f}×' if value is not None else 'not measured')
    refused, rss_idle = med('veltrano', 'rss_refused_kib'), med('veltrano', 'rss_kib')
    goal('RSS a second after refusing 10⁶ arguments ≤ 1.1× RSS idle',
         refused is not None and rss_idle is not None and refused <= 1.1 * rss_idle,
         f'{refused / rss_idle:.2f}×' if refused is not None and rss_idle else 'not measured')
    count_cpu = values(results, 'veltrano', 'count_cpu_ms_min')
    goal('CPU counting down ≤ 30 ms per minute', bool(count_cpu) and max(count_cpu) <= 30,
         f'max {max(count_cpu):.1f} ms/min' if count_cpu else 'not measured')
    wake = values(results, 'veltrano', 'wakeups_s')
    goal('≤ 2 wake-ups per second counting down', bool(wake) and max(wake) <= 2,
         f'max {max(wake):.2f}/s' if wake else 'not measured')
    idle_armed = [a for rr in results['veltrano'] if 'idle_timerfds' in rr for a in [rr['idle_timerfds'][1]]]
    idle_sw = values(results, 'veltrano', 'idle_vcsw_min')
    goal('no timer armed while no run is active',
         bool(idle_armed) and max(idle_armed) == 0 and bool(idle_sw) and max(idle_sw) == 0,
         f'armed timerfds idle: {max(idle_armed) if idle_armed else "?"}; '
         f'context switches idle: max {f"{max(idle_sw):.1f}" if idle_sw else "?"}/min')
    idle_hidden = values(results, 'veltrano', 'idle_hidden_vcsw_min')
    goal('idle: no thread wakes, shown or hidden in the tray',
         bool(idle_sw) and bool(idle_hidden) and max(idle_sw) == 0 and max(idle_hidden) == 0,
         f'shown: max {f"{max(idle_sw):.1f}" if idle_sw else "?"}/min; hidden: max '
         f'{f"{max(idle_hidden):.1f}" if idle_hidden else "?"}/min')
    own = values(results, 'veltrano', 'fire_after_own_deadline_ms')
    sent = values(results, 'veltrano', 'fire_sent_ms')
    goal('PowerOff leaves the program ≤ 1 ms after its timer expired, in every run',
         bool(sent) and len(sent) == len(v_fire) and max(sent) <= 1,
         f'{min(sent):.2f} … {max(sent):.2f} ms over {len(sent)} runs' if sent else 'not measured')
    goal('PowerOff at the bus monitor ≤ 5 ms after the program\'s deadline, in every run, never before',
         bool(own) and min(own) >= 0 and max(own) <= 5,
         f'{min(own):.1f} … {max(own):.1f} ms over {len(own)} runs' if own else 'not measured')
    goal('PowerOff ≤ 10 ms after the click\'s deadline in every run, never before',
         bool(v_fire) and min(v_fire) >= 0 and max(v_fire) <= 10,
         f'{min(v_fire):.1f} … {max(v_fire):.1f} ms over {len(v_fire)} runs' if v_fire else 'not measured')
    for key, text in (('count_cpu_ms_min', 'CPU'), ('wakeups_s', 'wake-ups')):
        within = r('veltrano-sni', 'veltrano', key)
        goal(f'{text} counting down on a StatusNotifierItem host ≤ 1.1× XEmbed',
             within is not None and within <= 1.1, f'{within:.2f}×' if within is not None else 'not measured')
    sni_keys = (('count_cpu_ms_min', 'CPU counting down', 'ms/min'),
                ('count_vcsw_min', 'Voluntary context switches counting down', '/min'),
                ('wakeups_s', 'Wake-ups counting down (strace)', '/s'))
    lines += ['## The tray icon on a StatusNotifierItem host', '',
              'Veltrano counting down once more with a StatusNotifierItem host on the session bus '
              '(`bench/sni_host.py`: the watcher with a host registered, reading IconPixmap and ToolTip '
              'again at each NewIcon and NewToolTip, as a panel does), so that its icon goes over D-Bus '
              'instead of to the X11 tray.', '',
              '| Figure | X11 tray (XEmbed) | StatusNotifierItem host | SNI / XEmbed |', '| --- | --- | --- | --- |']
    for key, label, unit in sni_keys:
        lines.append(f'| {label} ({unit}) | {triple(values(results, "veltrano", key))} | '
                     f'{triple(values(results, "veltrano-sni", key))} | '
                     f'{ratio(values(results, "veltrano-sni", key), values(results, "veltrano", key))} |')
    lines.append('')
    for program, name in (('veltrano', 'XEmbed'), ('veltrano-sni', 'StatusNotifierItem host')):
        per_thread = {}
        for rr in results[program]:
            for thread, count in rr.get('count_woke', {}).items():
                per_thread.setdefault(thread, []).append(count * 60 / bench.count_s)
        lines.append(f'Threads that woke counting down, {name} (voluntary context switches per minute, median): '
                     + (', '.join(f'{t} {statistics.median(c):.0f}' for t, c in sorted(per_thread.items()))
                        or 'none') + '.')
        lines.append('')
    reads = [(r.get('host_icon_reads'), r.get('host_tooltip_reads')) for r in results['veltrano-sni']]
    per_icon = values(results, 'veltrano-sni', 'host_bytes_per_icon')
    lines += ['Reads by the host over the whole run (icon, tool tip): '
              + (', '.join(f'{a}, {b}' for a, b in reads) or 'not measured') + '; icon pixels per read (bytes): '
              + (', '.join(f'{b:.0f}' for b in per_icon) or 'not measured') + '.', '']
    lines += ['## Goals', '', '| Goal | Result | Measured |', '| --- | --- | --- |', *goals, '']
    lines += bench.notes
    with open(out_md, 'w') as f:
        f.write('\n'.join(lines).rstrip() + '\n')

    if out_png:
        chart(v_fire, p_fire, p_from_map, out_png, meta['date'])


def chart(v_fire, p_fire, p_from_map, out_png, date):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, 2, figsize=(10, 4))
    ax = axes[0]
    ax.bar(range(1, len(v_fire) + 1), v_fire, color='tab:blue')
    ax.axhline(10, color='tab:red', linestyle='--', label='goal: 10 ms')
    ax.axhline(0, color='black', linewidth=0.8)
    ax.set_title('Veltrano')
    ax.set_xlabel('run')
    ax.set_ylabel('PowerOff after the deadline (ms)')
    ax.legend()
    ax = axes[1]
    runs = range(1, len(p_fire) + 1)
    ax.bar([x - 0.2 for x in runs], p_fire, width=0.4, color='tab:orange', label='from exec + 60 s')
    ax.bar([x + 0.2 for x in range(1, len(p_from_map) + 1)], p_from_map, width=0.4,
           color='tab:green', label='from window mapped + 60 s')
    ax.axhline(0, color='black', linewidth=0.8)
    ax.set_title('KShutdown (kshutdown -s 1m)')
    ax.set_xlabel('run')
    ax.set_ylabel('PowerOff after the deadline (ms)')
    ax.legend()
    fig.suptitle(f'Firing delay of a 60-second countdown to power off, {date}')
    fig.tight_layout()
    fig.savefig(out_png, dpi=100)


def check_complete(bench):
    missing = [f'veltrano-sni:{key}' for key in ('count_cpu_ms_min', 'wakeups_s', 'host_icon_reads')
               if not values(bench.results, 'veltrano-sni', key)]
    for key in [f'phase_{mark}_ms' for mark in PHASES] + [f'fire_{mark}_ms' for mark in FIRING_MARKS] \
            + ([] if bench.args.no_perf else ['fire_sent_ms']) + ['idle_hidden_vcsw_min']:
        if not values(bench.results, 'veltrano', key):
            missing.append(f'veltrano:{key}')
    for key, _, _, applies in FIGURES:
        for program in applies:
            if program == 'peer' and (bench.short and key == 'fire_ms' or not bench.args.user):
                continue
            if not values(bench.results, program, key):
                missing.append(f'{program}:{key}')
    return missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--short', action='store_true')
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--window', type=float, default=20)
    parser.add_argument('--veltrano', required=True)
    parser.add_argument('--bare', required=True)
    parser.add_argument('--xmapwatch', required=True)
    # Without --user the peer is left out (it runs as a user of its own, which needs root).
    parser.add_argument('--user')
    # perf's kernel tracepoints need root (or a lowered perf_event_paranoid).
    parser.add_argument('--no-perf', action='store_true')
    parser.add_argument('--out', required=True)
    args = parser.parse_args()

    bench = Bench(args)
    date = datetime.date.today().isoformat()
    with open('/proc/loadavg') as f:
        load = ' '.join(f.read().split()[:3])
    cpu = next((line.split(':', 1)[1].strip() for line in open('/proc/cpuinfo')
                if line.startswith('model name')), 'unknown CPU')
    meta = {'date': date, 'load': load, 'machine': f'{os.cpu_count()} × {cpu}'}
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        bench.run()
    finally:
        stop_all()
    os.makedirs(args.out, exist_ok=True)
    # A second run on the same day gets its own name; results already kept are never overwritten.
    name, number = date, 1
    while not bench.short and os.path.exists(os.path.join(args.out, f'{name}.md')):
        number += 1
        name = f'{date}-{number}'
    out_md = os.path.join(args.out, f'{name}.md')
    out_png = os.path.join(args.out, f'{name}-firing.png')
    if not args.user:
        bench.notes.append('KShutdown was left out (it runs as a user of its own, which only the full '
                           'run adds).')
    if args.no_perf:
        bench.notes.append('Run without root: the PowerOff message leaving the program (perf trace) '
                           'was not measured.')
    if bench.short:
        bench.notes.append('Short mode: one run each; KShutdown\'s firing is not measured, and the '
                           'bare window and KShutdown (when measured) ran during Veltrano\'s minute '
                           'of countdown.')
    write_report(bench, out_md, out_png, meta)
    shutil.rmtree(bench.work, ignore_errors=True)
    log('results:', out_md)
    missing = check_complete(bench)
    if missing:
        log('figures not measured:', ', '.join(missing))
        return 1
    log('every figure was measured')
    return 0


if __name__ == '__main__':
    sys.exit(main())
