#!/usr/bin/python3
"""The screenshot that ./run.sh takes without a desktop (scripts/run-and-screenshot.sh) shows
the window as a user reads it: OCR finds "倒计时", "设置" and "01:00:00" in the window's part
of it. Ctrl-C then ends the script and the program with it.

    run_screenshot_test.py PATH-TO-veltrano
"""
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import TITLE, Case, CaseFailed, run, wait_until  # noqa: E402
import screen_text  # noqa: E402

SCRIPT = os.path.join(os.environ.get("VELTRANO_SOURCE_DIR", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")), "scripts", "run-and-screenshot.sh")


def screenshot(case):
    shots = os.path.join(case.work, "screenshots")
    script = subprocess.Popen([SCRIPT, case.exe, shots], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=case.env,
                              text=True)
    case.programs.append(script)
    shot = None
    for line in script.stdout:
        print(f"  run-and-screenshot.sh: {line.rstrip()}")
        found = re.match(r"Screenshot: (.*\.png)$", line.strip())
        if found:
            shot = found.group(1)
            break
    if not shot or not os.path.isfile(shot):
        raise CaseFailed("run-and-screenshot.sh saved no screenshot")
    windows = run("xdotool", "search", "--all", "--onlyvisible", "--name",
                  "^" + re.escape(TITLE) + "$", check=False).stdout.split()
    if not windows:
        raise CaseFailed("the window is not on screen after the screenshot")
    place = case.geometry(windows[0])
    case.check(place[2:] == (282, 403), f"the window is {place[2]}x{place[3]} at {place[:2]}")
    kept = os.path.join(os.getcwd(), "e2e_run_screenshot.png")
    run("convert", shot, "-crop", "{2}x{3}+{0}+{1}".format(*place), "+repage", kept)
    print(f"  the window's part of the screenshot: {kept}")
    screen_text.check_main_window(case, kept)

    script.send_signal(signal.SIGINT)
    ended = wait_until(20, lambda: script.poll() is not None, 0.1)
    case.check(ended, "Ctrl-C ends the script"
               + (f" (status {script.returncode})" if ended else ""))
    case.check(not run("xdotool", "search", "--all", "--name", "^" + re.escape(TITLE) + "$",
                       check=False).stdout.split(), "and the program with it")
    return "the screenshot's window texts read back by OCR"


if __name__ == "__main__":
    Case("e2e_run_screenshot").main(screenshot)
