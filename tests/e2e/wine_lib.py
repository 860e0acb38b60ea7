"""Helpers for the Windows end-to-end cases: a fresh Wine prefix of the case's own, the
installer run as a Windows user runs it, and the installed program driven through the X server
like the Linux program (e2e_lib.Case).

Every case runs under scripts/with-virtual-display.sh (Xvfb, openbox, trayer), so Wine's
windows are X windows and its tray icons dock into trayer over XEmbed. Nothing here calls a
power function of the host: the program's ExitWindowsEx runs inside Wine, where it starts Wine's
own wineboot, which ends the processes of this prefix only.
"""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import X11_PROBE, Case, CaseFailed, run, wait_until  # noqa: E402

RUN_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "VazuDozavere"
INSTALL_DIR = r"C:\Program Files\Veltrano"
UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Veltrano"


class WineCase(Case):
    """One case in a Wine prefix of its own; the program under test is the installed one."""

    def __init__(self, name):
        # Not Case.__init__: no private buses here, and the argument is the installer.
        self.name = name
        self.installer = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
        if not self.installer or not os.path.isfile(self.installer):
            print(f"usage: {sys.argv[0]} PATH-TO-Veltrano-setup.exe", file=sys.stderr)
            sys.exit(2)
        if not os.environ.get("DISPLAY"):
            print(f"{name}: run under with-virtual-display.sh", file=sys.stderr)
            sys.exit(2)
        self.work = tempfile.mkdtemp(prefix="veltrano-wine-e2e-")
        self.prefix = os.path.join(self.work, "prefix")
        self.env = dict(os.environ)
        self.env.update({"WINEPREFIX": self.prefix, "WINEDEBUG": "-all",
                         # No downloads of Wine's Mono and Gecko add-ons.
                         "WINEDLLOVERRIDES": "mscoree,mshtml=",
                         "HOME": os.path.join(self.work, "home")})
        os.makedirs(self.env["HOME"])
        self.begin_state()
        self.exe = self.unix_path(INSTALL_DIR + r"\veltrano.exe")

    # ---- the prefix --------------------------------------------------------------------------
    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        return os.path.join(self.prefix, f"drive_{drive.lower()}", *rest.strip("\\").split("\\"))

    def wine(self, *args, timeout=120, check=True):
        result = subprocess.run(["wine", *args], capture_output=True, env=self.env,
                                stdin=subprocess.DEVNULL, timeout=timeout)
        if check and result.returncode != 0:
            raise CaseFailed(f"wine {' '.join(args)} failed with status {result.returncode}")
        return result

    def boot(self):
        """A fresh prefix with one wineserver that lives as long as the case (stop_all ends
        it). The server starts in the prefix's folder, so the folder comes first; without -f
        it returns once it listens, so wineboot finds it and starts no second server that
        races it for the prefix. Their output goes to files: the server, and the prefix's
        services that wineboot starts, keep what they are given open."""
        os.makedirs(self.prefix)
        # Wine's own errors of the set-up stay on: under -all, a bootstrap wineboot.exe that
        # never started (err:environ) leaves nothing but the outer wineboot's kernel32 line.
        env = {**self.env, "WINEDEBUG": "-all,err+environ,err+process,err+module"}
        for step, args, seconds in (("wineserver", ["wineserver", "-p"], 60),
                                    ("wineboot", ["wineboot", "--init"], 180)):
            start = time.monotonic()
            path = os.path.join(self.work, f"{step}.out")
            with open(path, "w") as log:
                try:
                    status = subprocess.run(args, stdout=log, stderr=subprocess.STDOUT, env=env,
                                            stdin=subprocess.DEVNULL, timeout=seconds).returncode
                except subprocess.TimeoutExpired:
                    status = f"none within {seconds} s"
            if status != 0:
                with open(path, encoding="utf-8", errors="replace") as log:
                    said = log.read().strip()
                print(f"  ---- {' '.join(args)}: its output ----\n{said[-4000:]}\n"
                      f"  ---- the prefix ----\n{self.prefix_state()}\n  ------------------------", flush=True)
                last = said.splitlines()[-1] if said else ""
                raise CaseFailed(f"{' '.join(args)} failed with status {status} ({last!r}):"
                                 f" {self.boot_diagnosis(said)}")
        self.note(f"fresh Wine prefix in {time.monotonic() - start:.1f} s")

    @staticmethod
    def boot_diagnosis(said):
        """What wineboot's output tells of the bootstrap: the first Wine process on a new
        prefix starts C:\\windows\\system32\\wineboot.exe --init and waits for its boot event;
        only that one fills system32."""
        if "could not load kernel32.dll" not in said:
            return "see its output"
        if "run_wineboot failed to start wineboot" in said:
            return "the bootstrap wineboot.exe did not start, so nothing filled system32"
        if "has been updated" in said:
            return "the bootstrap ran and still left system32 without kernel32.dll"
        if "could not open working directory" not in said:
            return ("the bootstrap never ran: no error starting it, so the prefix's server already held"
                    " a boot event (another process on this server)")
        return "the bootstrap started but did not finish filling system32"

    def prefix_state(self):
        """The prefix's folders, its server's folder and the processes that use the prefix."""
        lines = []
        for sub in ("", "dosdevices", "drive_c", os.path.join("drive_c", "windows")):
            folder = os.path.join(self.prefix, sub)
            try:
                names = sorted(os.listdir(folder))
            except OSError as error:
                names = [f"({error.strerror})"]
            lines.append(f"{sub or '.'}: {' '.join(names[:40])}"
                         + (f" (+{len(names) - 40})" if len(names) > 40 else ""))
        system32 = os.path.join(self.prefix, "drive_c", "windows", "system32")
        count = len(os.listdir(system32)) if os.path.isdir(system32) else 0
        lines.append(f"system32: {count} entries, kernel32.dll "
                     + ("present" if os.path.isfile(os.path.join(system32, "kernel32.dll")) else "absent"))
        try:
            with open(os.path.join(self.prefix, "wineserver"), encoding="utf-8", errors="replace") as f:
                root = os.path.join(os.environ.get("TMPDIR") or "/tmp", f.read().strip())
            servers = [os.path.join(root, name) for name in sorted(os.listdir(root))]
            lines.append(f"server folder {root}: " + "; ".join(
                f"{name} holds {' '.join(sorted(os.listdir(name)))}" for name in servers))
        except OSError as error:
            lines.append(f"server folder: {error}")
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if f"WINEPREFIX={self.prefix}".encode() not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            except OSError:
                continue
            lines.append(f"process {pid}: {command}")
        return "\n".join(lines)

    def install(self):
        """Runs the installer silently, as an administrator's deployment does."""
        start = time.monotonic()
        self.wine(self.installer, "/S", timeout=180)
        return time.monotonic() - start

    def uninstall(self):
        """Runs the registered uninstaller silently; it copies itself away and returns at
        once, so this waits until the program's folder is gone."""
        command = self.reg_query(UNINSTALL_KEY, "UninstallString")
        if not command:
            raise CaseFailed("no uninstaller registered")
        self.wine(command.strip('"'), "/S", timeout=120)
        return wait_until(60, lambda: not os.path.exists(self.exe), 0.2)

    def reg_query(self, key, value):
        """The data of a registry value as `reg query` shows it, or None."""
        result = self.wine("reg", "query", key, "/v", value, check=False)
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) == 3 and fields[0] == value and fields[1].startswith("REG_"):
                return fields[2]
        return None

    def reg_set(self, key, value, data):
        self.wine("reg", "add", key, "/v", value, "/t", "REG_SZ", "/d", data, "/f")

    # ---- the program -------------------------------------------------------------------------
    def start_app(self, extra_env=None, wait_window=True, args=()):
        """Starts the installed program; each line it (or Wine, for it) writes to stderr is
        kept with the moment it arrived."""
        env = dict(self.env)
        env.update(extra_env or {})
        self.app = subprocess.Popen(["wine", INSTALL_DIR + r"\veltrano.exe", *args], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
        self.programs.append(self.app)
        threading.Thread(target=self._read_output, daemon=True).start()
        if wait_window:
            # Wine's windows carry the Unix process id of their Windows process: this one's.
            self.window = self.find_window(60)
        return self.app

    def _read_output(self):
        with open(self.log_path, "w", encoding="utf-8") as log:
            for raw in self.app.stdout:
                stamp = time.time()
                # The program's own texts are in the Windows code page of the locale.
                line = raw.decode("utf-8", "replace").rstrip("\n")
                log.write(f"{stamp:.3f} {line}\n")
                log.flush()

    def output_lines(self):
        """(arrival time, line) of every line the program has written so far."""
        found = []
        try:
            with open(self.log_path, encoding="utf-8") as log:
                for line in log:
                    stamp, _, text = line.rstrip("\n").partition(" ")
                    found.append((float(stamp), text))
        except OSError:
            pass
        return found

    def wait_output(self, pattern, seconds):
        """The first line matching pattern, as (arrival time, line), within seconds."""
        regex = re.compile(pattern)
        return wait_until(seconds, lambda: next(
            ((s, t) for s, t in self.output_lines() if regex.search(t)), None), 0.01)

    def tray_icon(self):
        """Wine's shell (explorer.exe) docks the icons of every program of the prefix; this
        case's program is the only one with an icon."""
        result = run("/usr/bin/python3", X11_PROBE, "docked-icons", "--wait", "30", check=False)
        if result.returncode != 0 or not result.stdout.split():
            raise CaseFailed("no tray icon is docked")
        return str(int(result.stdout.split()[0], 16))

    def window_properties(self, window=None):
        return run("xprop", "-id", str(window or self.window), "_NET_WM_STATE",
                   "_NET_WM_WINDOW_TYPE", check=False).stdout

    def stop_all(self):
        for proc in self.programs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        # Every process of the prefix, then the wineserver started for it.
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, check=False)
        super().stop_all()

    def finish(self, summary=""):
        self.app = None  # no sanitizer in a Windows build
        super().finish(summary)
