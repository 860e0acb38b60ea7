#!/usr/bin/python3
"""What the tray icon's animation costs the whole desktop, on one Xfce panel whose systray hosts
both kinds: CPU and wake-ups of Veltrano, the session buses' dbus-daemons, the panel, the window
manager and the X server while a countdown runs hidden in the tray, once with an XEmbed icon and
once with a StatusNotifierItem, for each build named, in interleaved rounds. Started by
bench/tray-kinds.sh inside scripts/with-xfce.sh (DISPLAY and both bus addresses set, the panel up).

For the XEmbed runs the program gets a second session bus of its own, where no watcher is: it then
docks into the same panel's X11 tray. Both buses' daemons are counted in every run.

    tray_kinds.py --window S --rounds N --out FILE NAME=EXE [NAME=EXE ...]
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

import dbus

from bench import log, spawn, spent, stop, stop_all, usage  # the measuring bench's own logging, process keeping and readings

HERE = os.path.dirname(os.path.abspath(__file__))
X11_PROBE = os.path.join(HERE, '..', 'scripts', 'x11-probe.py')
WATCHER = 'org.kde.StatusNotifierWatcher'
KINDS = ('XEmbed', 'StatusNotifierItem')
ROLES = ('veltrano', 'dbus-daemon', 'panel', 'xfwm4', 'Xvfb')


def until(seconds, probe, step=0.1):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


# ---------------------------------------------------------------- /proc readings

def environ_of(pid):
    try:
        with open(f'/proc/{pid}/environ', 'rb') as f:
            return dict(entry.split(b'=', 1) for entry in f.read().split(b'\0') if b'=' in entry)
    except OSError:
        return {}


def cmdline_of(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            return [part.decode(errors='replace') for part in f.read().split(b'\0') if part]
    except OSError:
        return []


def desktop_processes():
    """{role: [pid]} of this desktop's panel (with its plug-in wrappers), window manager and X
    server: those started with this session's display and bus, not another one's."""
    display = os.environ['DISPLAY'].encode()
    bus = os.environ['DBUS_SESSION_BUS_ADDRESS'].encode()
    found = {'panel': [], 'xfwm4': [], 'Xvfb': []}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        argv = cmdline_of(entry)
        if not argv:
            continue
        name = os.path.basename(argv[0])
        role = 'panel' if 'xfce4-panel' in name or 'panel/wrapper' in argv[0] else \
            'xfwm4' if name == 'xfwm4' else 'Xvfb' if name == 'Xvfb' else None
        if not role:
            continue
        env = environ_of(entry)
        # The X server started before its display had a number, but with this session's bus.
        if env.get(b'DBUS_SESSION_BUS_ADDRESS') == bus and (role == 'Xvfb' or env.get(b'DISPLAY') == display):
            found[role].append(int(entry))
    return found


def bus_daemon_pid(address):
    bus = dbus.bus.BusConnection(address)
    try:
        return int(bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                     'GetConnectionUnixProcessID', 's', ('org.freedesktop.DBus',)))
    finally:
        bus.close()


# ---------------------------------------------------------------- the runs

class Desktop:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix='veltrano-tray-kinds.')
        self.panel_bus = os.environ['DBUS_SESSION_BUS_ADDRESS']
        self.lone_bus = self.start_lone_bus()
        spawn(['/usr/bin/python3', '-m', 'dbusmock', '--system', '-t', 'logind'])
        system = dbus.SystemBus()
        until(10, lambda: system.name_has_owner('org.freedesktop.login1'))
        self.session = dbus.SessionBus()
        if not until(30, lambda: self.session.name_has_owner(WATCHER)):
            sys.exit('tray-kinds: the panel never took the StatusNotifierWatcher name')
        self.daemons = [bus_daemon_pid(self.panel_bus), bus_daemon_pid(self.lone_bus)]
        self.desktop = desktop_processes()
        if not all(self.desktop.values()):
            sys.exit(f'tray-kinds: not every process of the desktop was found: {self.desktop}')
        log('desktop', self.desktop, 'bus daemons', self.daemons)

    def start_lone_bus(self):
        config = os.path.join(self.work, 'lone.conf')
        socket = os.path.join(self.work, 'lone.socket')
        with open(config, 'w') as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path={socket}</listen><auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
  <allow receive_sender="*"/></policy></busconfig>
""")
        spawn(['dbus-daemon', f'--config-file={config}', '--nofork', '--nopidfile'])
        address = f'unix:path={socket}'
        until(10, lambda: os.path.exists(socket))
        return address

    def item_of(self, pid):
        try:
            items = self.session.call_blocking(WATCHER, '/StatusNotifierWatcher', dbus.PROPERTIES_IFACE, 'Get',
                                               'ss', (WATCHER, 'RegisteredStatusNotifierItems'))
        except dbus.DBusException:
            return None
        for item in items:
            name = str(item).split('/', 1)[0]
            try:
                if int(self.session.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus',
                                                  'org.freedesktop.DBus', 'GetConnectionUnixProcessID', 's',
                                                  (name,))) == pid:
                    return name
            except dbus.DBusException:
                pass
        return None

    def messages(self, kind, seconds):
        """The tray's messages per second on the bus the program uses: its signals and the
        panel's property reads."""
        address = self.panel_bus if kind == 'StatusNotifierItem' else self.lone_bus
        path = os.path.join(self.work, f'monitor-{time.monotonic_ns()}.log')
        with open(path, 'w') as out:
            monitor = spawn(['dbus-monitor', '--address', address,
                             "type='signal',interface='org.kde.StatusNotifierItem'",
                             "type='method_call',interface='org.freedesktop.DBus.Properties'"], stdout=out)
            time.sleep(1)  # the monitor's own start-up, outside the count
            before = os.path.getsize(path)
            time.sleep(seconds)
        stop(monitor)
        with open(path, errors='replace') as f:
            f.seek(before)
            text = f.read()
        counts = {}
        for line in text.splitlines():
            if ' member=' in line:
                member = line.rsplit(' member=', 1)[1].split()[0]
                counts[member] = counts.get(member, 0) + 1
        return {member: count / seconds for member, count in counts.items()}

    def run(self, name, exe, kind):
        home = os.path.join(self.work, f'home-{name}-{kind}')
        runtime = os.path.join(self.work, f'runtime-{name}-{kind}-{time.monotonic_ns()}')
        os.makedirs(home, exist_ok=True)
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'),
                   XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM='xcb',
                   DBUS_SESSION_BUS_ADDRESS=self.panel_bus if kind == 'StatusNotifierItem' else self.lone_bus)
        process = spawn([exe, '--action', '关机', '--in', '30m', '--start', '--hidden'], env=env, cwd=home)
        if kind == 'StatusNotifierItem':
            shown = until(20, lambda: self.item_of(process.pid))
        else:
            shown = subprocess.run(['/usr/bin/python3', X11_PROBE, 'docked-icons', '--pid', str(process.pid),
                                    '--wait', '20'], stdout=subprocess.DEVNULL).returncode == 0
        if not shown:
            stop(process)
            sys.exit(f'tray-kinds: {name} never showed its {kind} icon')
        time.sleep(3)  # past the start's own work
        pids = {'veltrano': [process.pid], 'dbus-daemon': self.daemons, **self.desktop}
        before = {role: [usage(pid) for pid in pids[role]] for role in ROLES}
        time.sleep(self.args.window)
        after = {role: [usage(pid) for pid in pids[role]] for role in ROLES}
        record = {}
        for role in ROLES:
            cpu = woke = 0
            for b, a in zip(before[role], after[role]):
                ns, count = spent(b, a)
                cpu, woke = cpu + ns, woke + count
            record[role] = (cpu / 1e6 * 60 / self.args.window, woke / self.args.window)
        if process.poll() is not None:
            sys.exit(f'tray-kinds: {name} ended during the run')
        record['messages'] = self.messages(kind, 4)
        stop(process)
        log(name, kind, {role: f'{v[0]:.1f} ms/min {v[1]:.2f}/s' for role, v in record.items() if role in ROLES},
            'messages/s', record['messages'])
        return record


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def report(args, builds, results):
    lines = ['| Build | Kind | ' + ' | '.join(f'{role} ms/min | {role} /s' for role in ROLES)
             + ' | **all ms/min** | **all /s** |',
             '| --- | --- |' + ' --- | --- |' * (len(ROLES) + 1)]
    totals = {}
    for name in builds:
        for kind in KINDS:
            runs = results[(name, kind)]
            cells = []
            for role in ROLES:
                cells.append(f'{median([r[role][0] for r in runs]):.1f}')
                cells.append(f'{median([r[role][1] for r in runs]):.2f}')
            cpu = median([sum(r[role][0] for role in ROLES) for r in runs])
            woke = median([sum(r[role][1] for role in ROLES) for r in runs])
            totals[(name, kind)] = (cpu, woke)
            lines.append(f'| {name} | {kind} | ' + ' | '.join(cells) + f' | **{cpu:.1f}** | **{woke:.2f}** |')
    lines += ['', '| Build | SNI / XEmbed, CPU | SNI / XEmbed, wake-ups | tray messages/s (SNI) |',
              '| --- | --- | --- | --- |']
    for name in builds:
        sni, x11 = totals[(name, 'StatusNotifierItem')], totals[(name, 'XEmbed')]
        messages = {}
        for r in results[(name, 'StatusNotifierItem')]:
            for member, rate in r['messages'].items():
                messages.setdefault(member, []).append(rate)
        shown = ', '.join(f'{member} {median(rates):.1f}' for member, rates in sorted(messages.items()))
        lines.append(f'| {name} | {sni[0] / x11[0]:.2f}x | {sni[1] / x11[1]:.2f}x | {shown} |')
    text = '\n'.join(lines) + '\n'
    with open(args.out, 'w') as f:
        f.write(f'Medians of {args.rounds} interleaved rounds, {args.window} s each; CPU is the time on the CPU of '
                'all threads (schedstat), wake-ups are voluntary and involuntary context switches, per process '
                'of the desktop.\n\n' + text)
    print(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--window', type=float, default=60)
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--out', required=True)
    parser.add_argument('builds', nargs='+', help='NAME=EXE')
    args = parser.parse_args()
    builds = dict(build.split('=', 1) for build in args.builds)
    # Stopped from outside, it still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        desktop = Desktop(args)
        results = {(name, kind): [] for name in builds for kind in KINDS}
        for round_ in range(args.rounds):
            # Each round in another order, so that no build or kind always goes first.
            order = [(name, kind) for name in builds for kind in KINDS]
            if round_ % 2:
                order.reverse()
            for name, kind in order:
                results[(name, kind)].append(desktop.run(name, builds[name], kind))
        report(args, builds, results)
    finally:
        stop_all()
    return 0


if __name__ == '__main__':
    sys.exit(main())
