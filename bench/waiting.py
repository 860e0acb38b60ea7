#!/usr/bin/env python3
"""What a run that waits costs: Veltrano hidden in the tray while its run waits for a program to
exit, for the user to go away (XSync on the virtual display), for the network to go quiet (its
5-s samples), beside a clock run and no run at all. Each case is a fresh copy; the figures are
CPU and context switches (voluntary and involuntary, all threads) per minute over one window.

Run by bench/waiting.sh, inside a private display and private buses (python-dbusmock answers
logind); the action is the alarm and nothing is met during the window, so nothing fires."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import spawn, spent, stop, usage, wait_idle  # noqa: E402


def usage_per_minute(pid, seconds):
    """CPU ms and context switches per minute over a window of seconds."""
    before, t0 = usage(pid), time.monotonic()
    time.sleep(seconds)
    after, t1 = usage(pid), time.monotonic()
    cpu, switches = spent(before, after)
    per_minute = 60.0 / (t1 - t0)
    return cpu / 1e6 * per_minute, switches * per_minute


def wait_status(exe, env, text, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = subprocess.run([exe, '--status'], env=env, capture_output=True, text=True).stdout
        if text in out:
            return out
        time.sleep(0.2)
    raise RuntimeError(f'--status never said {text!r}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--veltrano', required=True)
    parser.add_argument('--window', type=float, default=60.0, help='seconds measured per case')
    parser.add_argument('--out', required=True)
    args = parser.parse_args()

    spawn(['/usr/bin/python3', '-m', 'dbusmock', '--system', '-t', 'logind'])
    spawn(['/usr/bin/python3', '-m', 'dbusmock', '--session', '-t', 'notification_daemon'])
    time.sleep(1.0)
    home = tempfile.mkdtemp(prefix='veltrano-waiting.')
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'), QT_QPA_PLATFORM='xcb')
    for key in ('XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'WAYLAND_DISPLAY'):
        env.pop(key, None)

    child = spawn(['sleep', '100000'])
    cases = [
        ('no run', [], None),
        ('countdown (clock run)', ['--in', '30m'], 'left'),
        ('program exit (pidfd)', ['--when-exits', str(child.pid)], 'waiting'),
        ('user away (XSync alarm)', ['--when-idle', '30m'], 'waiting'),
        ('network quiet (5-s samples)', ['--when-quiet', '1048576', '--for', '30m'], 'waiting'),
    ]
    rows = []
    for name, extra, said in cases:
        argv = [args.veltrano, '--hidden']
        if extra:
            argv += ['--action', '闹铃', *extra, '--start']
        process = spawn(argv, env=env, stderr=subprocess.DEVNULL)
        try:
            if said:
                wait_status(args.veltrano, env, said)
            wait_idle(process, quiet_s=1.0, timeout=20)
            cpu, switches = usage_per_minute(process.pid, args.window)
            rows.append((name, cpu, switches))
            print(f'{name}: {cpu:.2f} ms CPU/min, {switches:.1f} context switches/min', flush=True)
        finally:
            stop(process)
    stop(child)

    lines = ['# What a waiting run costs', '',
             f'Veltrano started with `--hidden` (the window in the tray of the virtual display), the alarm as the '
             f'action and nothing met during the window; {args.window:.0f} s per case, scaled to a minute; '
             'context switches are voluntary and involuntary, of every thread.', '',
             '| Case | CPU (ms/min) | Context switches (/min) |', '| --- | --- | --- |']
    lines += [f'| {name} | {cpu:.2f} | {switches:.1f} |' for name, cpu, switches in rows]
    with open(args.out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
