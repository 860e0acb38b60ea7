#!/usr/bin/python3
"""Start-up of Veltrano beside the bare window: the time from the exec until the X server maps the
window (interleaved runs, median), and the instructions spent from the exec until the program is
idle with its window shown (callgrind). Started by startup.sh inside a virtual display and private
D-Bus buses; prints markdown tables.

    startup.py --xmapwatch EXE --program 'LABEL|EXE[|ARG...]' ... [--runs N]

Instruction counts do not depend on the machine's load: one run of each is enough, a second only
shows the count is stable (VELTRANO_BENCH_KEEP_DUMPS=FOLDER keeps each dump for
callgrind_annotate). Each program is dumped once it has been idle for a second
(callgrind_control) and then killed, so the quit path is not counted."""

import argparse
import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import MapWatcher, proc_ticks, stop  # noqa: E402


def wait_idle(pid, quiet_s, timeout):
    """True once the process has used no CPU for quiet_s seconds."""
    last, last_change = proc_ticks(pid), time.monotonic()
    end = last_change + timeout
    while time.monotonic() < end:
        time.sleep(0.05)
        ticks = proc_ticks(pid)
        if ticks != last:
            last, last_change = ticks, time.monotonic()
        elif time.monotonic() - last_change >= quiet_s:
            return True
    return False


def time_to_map(argv, maps, env):
    t0 = time.monotonic()
    process = subprocess.Popen(argv, env=env, cwd=env['HOME'], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        mapped = maps.wait_map(process.pid)
        if mapped is None:
            raise RuntimeError(f'{" ".join(argv)}: no window was mapped')
        wait_idle(process.pid, 0.5, 30)
        return (mapped - t0) * 1000
    finally:
        stop(process)


def instructions(label, argv, folder, env):
    shown = ' '.join(argv)
    out = os.path.join(folder, 'callgrind.out')
    for old in glob.glob(out + '*'):
        os.remove(old)
    process = subprocess.Popen(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] + argv,
                               env=env, cwd=env['HOME'], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        # Idle before the window is mapped would be a stall, not the end of start-up.
        mapped = subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--pid',
                                 str(process.pid), '--name', '.+'],
                                capture_output=True, timeout=120).returncode == 0
        if not mapped or not wait_idle(process.pid, 1.0, 120):
            raise RuntimeError(f'{shown} did not come up and settle under callgrind')
        control = subprocess.run(['callgrind_control', '--dump=idle', str(process.pid)],
                                 capture_output=True, text=True, timeout=60)
        dumps = []
        deadline = time.monotonic() + 30
        while not dumps and time.monotonic() < deadline:
            dumps = [f for f in glob.glob(out + '.*') if os.path.getsize(f) > 0]
            time.sleep(0.1)
        if not dumps:
            raise RuntimeError(f'callgrind wrote no dump of {shown}: {control.stdout} {control.stderr}')
        time.sleep(0.5)  # let the dump be written to its end
        keep = os.environ.get('VELTRANO_BENCH_KEEP_DUMPS')
        if keep:
            os.makedirs(keep, exist_ok=True)
            name = re.sub(r'[^A-Za-z0-9]+', '-', label).strip('-')
            subprocess.run(['cp', dumps[0], os.path.join(keep, name + '.callgrind')], check=True)
        with open(dumps[0], encoding='utf-8', errors='replace') as dump:
            for line in dump:
                match = re.match(r'(?:summary|totals): (\d+)', line)
                if match:
                    return int(match.group(1))
        raise RuntimeError(f'no total in the dump of {shown}')
    finally:
        process.kill()
        process.wait()


def cells(values, unit_scale, digits):
    return (f'{min(values) / unit_scale:.{digits}f} / **{statistics.median(values) / unit_scale:.{digits}f}**'
            f' / {max(values) / unit_scale:.{digits}f}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--xmapwatch', required=True)
    parser.add_argument('--program', action='append', required=True,
                        help="'LABEL|EXE[|ARG...]'; the first is the one the others are compared with")
    parser.add_argument('--runs', type=int, default=15)
    parser.add_argument('--instruction-runs', type=int, default=1)
    args = parser.parse_args()
    programs = []
    for spec in args.program:
        label, exe, *rest = spec.split('|')
        programs.append((label, [os.path.abspath(exe)] + rest))

    with tempfile.TemporaryDirectory(prefix='veltrano-startup-') as folder:
        home = os.path.join(folder, 'home')
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'),
                   QT_QPA_PLATFORM='xcb')
        for key in ('XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'WAYLAND_DISPLAY', 'VELTRANO_TRACE'):
            env.pop(key, None)
        maps = MapWatcher(os.path.abspath(args.xmapwatch))
        try:
            # Interleaved: each round starts every program once, so a busy moment of the machine
            # falls on all of them.
            times = {label: [] for label, _ in programs}
            for _ in range(args.runs):
                for label, argv in programs:
                    times[label].append(time_to_map(argv, maps, env))
        finally:
            stop(maps.process)
        counts = {label: [] for label, _ in programs}
        for _ in range(args.instruction_runs):
            for label, argv in programs:
                counts[label].append(instructions(label, argv, folder, env))

    with open('/proc/loadavg') as f:
        load = ' '.join(f.read().split()[:3])
    first = programs[0][0]
    print(f'{args.runs} interleaved runs each; load average at the end: {load}. '
          'Each cell: min / **median** / max.\n')
    print(f'| Program | exec → window mapped (ms) | instructions, exec → idle (M) | {first} / this (time) '
          f'| {first} / this (instructions) |')
    print('| --- | --- | --- | --- | --- |')
    for label, _ in programs:
        t, c = times[label], counts[label]
        print(f'| {label} | {cells(t, 1, 1)} | {cells(c, 1e6, 1)} '
              f'| {statistics.median(times[first]) / statistics.median(t):.2f}× '
              f'| {min(counts[first]) / min(c):.2f}× |')
    return 0


if __name__ == '__main__':
    sys.exit(main())
