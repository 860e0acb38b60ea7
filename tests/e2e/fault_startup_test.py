#!/usr/bin/python3
"""Faults of the desktop at start-up; each: no crash, the user is told where it matters.

    fault_startup_test.py no-tray PATH-TO-veltrano
        No tray host (run it with VELTRANO_NO_TRAY=1): the window shows, stderr says so, and
        the minimise button leaves the window on screen with a message that there is no tray.
    fault_startup_test.py autostart PATH-TO-veltrano
        The autostart folder is a plain file: ticking "开机启动" shows a message box and the
        program keeps running. Then with XDG_CONFIG_HOME unset: the entry goes to
        ~/.config/autostart and names this executable.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (AUTOSTART_BOX, CONFIG_TAB, MINIMIZE, run_named_case,  # noqa: E402
                     wait_until)

ENTRY = "VazuDozavere.desktop"


def no_tray(case):
    case.start_app()
    case.check(case.is_viewable(), "the window shows without a tray host")
    case.check(wait_until(5, lambda: "no system tray" in case.program_output(), 0.1),
               "stderr says that no tray is available")
    time.sleep(1.0)
    case.check(case.alive(), "the program is still running")

    # Hidden without a tray, the window could not be brought back: it stays, and says why.
    case.click(MINIMIZE)
    box = wait_until(5, case.message_boxes, 0.1)
    case.check(bool(box), "the minimise button shows a message box")
    if box:
        text = case.read_text(box[0])
        case.check("系统托盘不可用" in text,
                   "it says that there is no tray (read: " + text.replace("\n", " | ") + ")")
    case.check(case.is_viewable(), "the window stays on screen")
    if box:
        case.answer_box(box[0])
        case.check(wait_until(5, lambda: not case.message_boxes(), 0.1), "Return closes the message")
    case.check(case.is_viewable(), "the window is still on screen after the message")

    # The panel comes after the program, as it often does at log-on, and later restarts.
    trayer = ["trayer", "--edge", "bottom", "--SetDockType", "true", "--height", "40"]
    panel = case.spawn_daemon(trayer, "trayer.out")
    case.check(case.tray_icon(), "the icon docks into a tray that starts later")
    panel.terminate()
    panel.wait(5)
    case.check(wait_until(5, lambda: "system tray has gone" in case.program_output(), 0.1),
               "stderr says that the tray has gone")
    case.spawn_daemon(trayer, "trayer-again.out")
    case.check(case.tray_icon(), "the icon docks again into the restarted tray")
    case.check(case.alive(), "the program is still running")
    for line in case.program_output().splitlines():
        if "not shown" in line:
            case.note(f"the program had to ask again: {line}")
    return "starts without a tray host; docks into a later tray and a restarted one"


def autostart(case):
    folder = os.path.join(case.env["XDG_CONFIG_HOME"], "autostart")
    with open(folder, "w", encoding="utf-8") as f:
        f.write("not a folder\n")
    case.start_app()
    case.click(CONFIG_TAB)
    time.sleep(0.3)
    case.click(AUTOSTART_BOX)
    box = wait_until(5, case.message_boxes, 0.1)
    case.check(bool(box), "ticking \"开机启动\" with an unwritable folder shows a message box")
    case.check(os.path.isfile(folder), "the plain file is left alone")
    case.check(case.alive(), "the program is still running")
    if box:
        case.answer_box(box[0])
    case.app.kill()
    case.app.wait()

    # XDG_CONFIG_HOME unset: the standard ~/.config.
    del case.env["XDG_CONFIG_HOME"]
    case.log_path = os.path.join(case.work, "second.log")
    case.start_app()
    case.click(CONFIG_TAB)
    time.sleep(0.3)
    case.click(AUTOSTART_BOX)
    entry = os.path.join(case.env["HOME"], ".config", "autostart", ENTRY)
    written = wait_until(5, lambda: os.path.isfile(entry), 0.1)
    case.check(written, "with XDG_CONFIG_HOME unset the entry is written to ~/.config/autostart")
    if written:
        text = open(entry, encoding="utf-8").read()
        case.check(f'Exec="{case.exe}"' in text, "its Exec line holds the quoted executable path")
    case.check(not case.message_boxes(), "no message box on success")
    case.check(case.alive(), "the program is still running")
    return "unwritable folder reported; XDG_CONFIG_HOME unset handled"


if __name__ == "__main__":
    run_named_case({"no-tray": no_tray, "autostart": autostart}, __doc__, "e2e_fault_")
