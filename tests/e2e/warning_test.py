#!/usr/bin/python3
"""The last minute before an action, and the ringing alarm, as the user meets them: the
program's warning window and a desktop notification with the same two answers, the stand-in
notification server being python-dbusmock's notification_daemon template. Each run is
forwarded to a resident copy, so that it starts in its last minute and warns at once.

    warning_test.py notify PATH-TO-veltrano
        A focused window (xmessage) keeps the focus when a one-minute 关机 run's warning window
        shows; the window's buttons read 推迟10分钟 and 取消 (OCR). The server, which lists
        "actions", gets one Notify with those two actions, and still one after a few ticks. An
        ActionInvoked(id, "postpone") from another connection changes nothing; the same from
        the server moves --status by 10 minutes, closes the notification and the window, and
        no PowerOff comes at the old deadline.
    warning_test.py cancel PATH-TO-veltrano
        The server's ActionInvoked(id, "cancel") ends the run: nothing scheduled, the
        notification and the window closed, no PowerOff at the deadline.
    warning_test.py window PATH-TO-veltrano
        Clicks on the window's own buttons: 推迟10分钟 postpones by 10 minutes and closes the
        notification with the window, 取消 on a new run stops it. Then, with a server that does
        not list "actions", one that says it is dunst (it lists them and draws none) and none
        at all: the window shows alone (the server is asked, no Notify) and its button works.
    warning_test.py alarm PATH-TO-veltrano
        An at-time alarm rings on a PulseAudio null sink (the program's clock moved by
        libfaketime to just before its target): the alarm's window shows 10分钟后再响 and
        停止闹铃 (OCR reads 停止 of it), the server gets one Notify with the snooze and stop
        actions, and its ActionInvoked(id, "snooze") ends the stream: --status says snoozed,
        the notification and the window close.
"""
import json
import os
import signal
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_text  # noqa: E402
from e2e_lib import CaseFailed, ask_until, launch, ppm_image, run, run_named_case, wait_until  # noqa: E402
from postpone_test import check_moved, ring_forwarded_alarm, status_of  # noqa: E402
from single_instance_test import start_resident  # noqa: E402

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
RUN = ["--action", "关机", "--in", "1m", "--start", "--hidden"]
RUN_TITLE = "Veltrano - 即将关机"
RUN_ANSWERS = ["postpone", "推迟10分钟", "cancel", "取消"]
ALARM_TITLE = "Veltrano - 闹铃"
ALARM_ANSWERS = ["snooze", "10分钟后再响", "stop", "停止闹铃"]
# The template numbers its notifications from 1, and each case's server shows one.
FIRST_ID = 1


def start_server(case, capabilities="body actions", server_name=None):
    """A notification server listing capabilities, saying it is server_name where given; returns
    (its process, its mock interface)."""
    proc, _ = case.start_mock("notification_daemon", system=False,
                              parameters=json.dumps({"capabilities": capabilities}))
    mock = case.mock_object(NOTIFICATIONS, NOTIFICATIONS_PATH, system=False)
    if server_name:
        mock.AddMethod(NOTIFICATIONS, "GetServerInformation", "", "ssss",
                       f"ret = ({server_name!r}, 'vendor', '1.0', '1.2')")
    return proc, mock


def stop_server(case, proc):
    os.killpg(proc.pid, signal.SIGTERM)
    proc.wait(10)
    if not wait_until(10, lambda: not case.session_bus().name_has_owner(NOTIFICATIONS), 0.05):
        raise CaseFailed("the notification server's name outlived it")


def calls(mock, method):
    """The arguments of each call of method that the server took."""
    return [list(args) for _, name, args in mock.GetCalls() if name == method]


def begin(case):
    """logind, a notification server that draws buttons and the resident copy; returns (logind's
    log, the server's process, its mock interface)."""
    _, logind_log = case.start_mock("logind")
    server, mock = start_server(case)
    start_resident(case)
    return logind_log, server, mock


def warning_windows(case, title):
    result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(case.app.pid), "--name",
                 f"^{title}$", check=False)
    return result.stdout.split()


def await_window(case, title):
    """The visible warning window titled title, once the window manager has framed it."""
    found = wait_until(5, lambda: warning_windows(case, title), 0.05)
    if not found:
        raise CaseFailed(f'no visible window "{title}" within 5 s')
    framed = wait_until(5, lambda: "_NET_FRAME_EXTENTS(" in run(
        "xprop", "-id", found[0], "_NET_FRAME_EXTENTS", check=False).stdout, 0.05)
    if not framed:
        raise CaseFailed(f'the window "{title}" was not framed within 5 s')
    return found[0]


def check_window_gone(case, title, what):
    gone = wait_until(5, lambda: not warning_windows(case, title), 0.05)
    case.check(gone, f'{what}: the window "{title}" is gone within 5 s')


def start_warned_run(case):
    """A forwarded one-minute 关机 run; returns (its warning window, its --status)."""
    result, _ = launch(case, *RUN)
    if result.returncode != 0:
        raise CaseFailed(f"the forwarded run: status {result.returncode}, {result.stderr.strip()!r}")
    window = await_window(case, RUN_TITLE)
    status = status_of(case)
    case.check(status[0] > 50, f"the warning shows at the run's start ({status[0]} s left)")
    return window, status


def buttons(case, window):
    """What a user sees of the window's bottom row: (rectangle in the window, caption read) of
    each button, left to right. The row is the lowest band of rows holding anything but the
    page's colour (the window's corner), each button a run of such pixels across its middle."""
    shot = os.path.join(case.work, f"window-{window}.png")
    run("import", "-window", window, shot)
    width, height, rgb = ppm_image(subprocess.run(["convert", shot, "-depth", "8", "ppm:-"], check=True,
                                                  capture_output=True).stdout)

    def pixel(x, y):
        i = (y * width + x) * 3
        return rgb[i:i + 3]
    page = pixel(1, 1)

    def marked(y):
        return any(pixel(x, y) != page for x in range(width))
    bottom = height - 1
    while bottom > 0 and not marked(bottom):
        bottom -= 1
    top = bottom
    while top > 0 and marked(top - 1):
        top -= 1
    middle = (top + bottom) // 2
    found, start = [], None
    for x in range(width + 1):
        inside = x < width and pixel(x, middle) != page
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            if x - start > 20:
                found.append((start, top, x - start, bottom + 1 - top))
            start = None
    return [(rect, screen_text.read_caption(shot, rect)) for rect in found]


def check_captions(case, found, wanted):
    read = [caption for _, caption in found]
    case.check(len(found) == len(wanted) and all(w in r for w, r in zip(wanted, read)),
               f"the window's buttons read {' and '.join(wanted)} (OCR: {read})")


def click_button(case, window, caption):
    """Clicks the middle of the button whose caption OCR reads as caption."""
    found = buttons(case, window)
    rect = next((rect for rect, read in found if caption in read), None)
    if rect is None:
        raise CaseFailed(f"no button {caption} in the window (OCR: {[read for _, read in found]})")
    x, y, w, h = rect
    run("xdotool", "mousemove", "--window", window, str(x + w // 2), str(y + h // 2), "click", "1")


def check_one_notify(case, mock, summary, answers):
    """The server took exactly one Notify, with summary and answers as its actions."""
    notifies = calls(mock, "Notify")
    if case.check(len(notifies) == 1, f"one Notify ({len(notifies)} taken)"):
        args = notifies[0]
        case.check(str(args[3]) == summary and [str(a) for a in args[5]] == answers
                   and int(args[6].get("urgency", -1)) == 2 and int(args[7]) == 0,
                   f"titled {summary}, with the actions {answers}, critical, never expiring"
                   f" ({str(args[3])!r}, {[str(a) for a in args[5]]}, {dict(args[6])}, {args[7]})")


def check_closed(case, mock, what):
    closed = wait_until(5, lambda: calls(mock, "CloseNotification"), 0.05)
    case.check([int(args[0]) for args in closed or []] == [FIRST_ID],
               f"{what}: the notification is closed within 5 s ({closed})")


def emit_from_server(mock, key):
    """ActionInvoked from the server's own connection, the owner of its name, to everyone."""
    mock.EmitSignal(NOTIFICATIONS, "ActionInvoked", "us", [dbus.UInt32(FIRST_ID), key])


def check_stopped(case, what):
    """--status says, within 5 s, that nothing is scheduled."""
    told = ask_until(5, lambda: launch(case, "--status")[0], lambda r: "Nothing is scheduled." in r.stdout).stdout
    case.check("Nothing is scheduled." in told, f"{what} ends the run: {told.strip()!r}")


def check_no_power_off_at(case, logind_log, status):
    """Asks --status until the deadline of status, a run's that ended or moved, has passed by two
    seconds (it is told to the second); by then nothing may have reached logind."""
    deadline = status[1].timestamp()
    ask_until(75, lambda: launch(case, "--status"), lambda _: time.time() >= deadline + 2, interval=0.5)
    powered = case.logged_calls(logind_log, "PowerOff")
    case.check(not powered, f"no PowerOff at the old deadline ({powered})")


def notify(case):
    logind_log, _, mock = begin(case)
    focused = subprocess.Popen(["xmessage", "-geometry", "+0+0", "已有焦点的窗口"], env=case.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    case.programs.append(focused)
    other = wait_until(10, lambda: run("xdotool", "search", "--onlyvisible", "--class", "Xmessage",
                                       check=False).stdout.split(), 0.05)
    if not other:
        raise CaseFailed("xmessage's window did not show")
    run("xdotool", "windowactivate", "--sync", other[0], check=False, timeout=10)
    before = run("xdotool", "getwindowfocus").stdout.strip()
    if before != other[0]:
        raise CaseFailed(f"xmessage did not get the focus ({before}, its window {other[0]})")

    shown, status = start_warned_run(case)
    case.caught_up()
    after = run("xdotool", "getwindowfocus").stdout.strip()
    case.check(after == before, f"the focused window keeps the focus ({before} before, {after} after)")
    check_captions(case, buttons(case, shown), ["推迟10分钟", "取消"])
    check_one_notify(case, mock, RUN_TITLE, RUN_ANSWERS)
    later = ask_until(10, lambda: status_of(case), lambda s: s[0] <= status[0] - 3, interval=0.2)
    notifies = len(calls(mock, "Notify"))
    case.check(notifies == 1, f"still one Notify {status[0] - later[0]} s later ({notifies})")

    foreign = run("gdbus", "emit", "--session", "--object-path", NOTIFICATIONS_PATH, "--signal",
                  f"{NOTIFICATIONS}.ActionInvoked", f"uint32 {FIRST_ID}", "'postpone'", check=False, env=case.env)
    case.check(foreign.returncode == 0, f"another connection emits ActionInvoked ({foreign.stderr.strip()!r})")
    case.caught_up()
    unchanged = status_of(case)
    up = bool(warning_windows(case, RUN_TITLE))
    case.check(unchanged[1] == status[1] and up, "from another connection it changes nothing (the end at"
               f" {status[1]}, then {unchanged[1]}; the window {'up' if up else 'gone'})")

    emit_from_server(mock, "postpone")
    moved = ask_until(5, lambda: status_of(case), lambda s: s[1] != status[1])
    check_moved(case, unchanged, moved, 10, "the server's postpone")
    check_closed(case, mock, "postponed")
    check_window_gone(case, RUN_TITLE, "postponed")
    check_no_power_off_at(case, logind_log, status)
    left = status_of(case)
    case.check(left[0] > 540, f"the run goes on, {left[0]} s left")
    return "one Notify; a foreign answer ignored, the server's postpones; no PowerOff at the old deadline"


def cancel(case):
    logind_log, _, mock = begin(case)
    _, status = start_warned_run(case)
    emit_from_server(mock, "cancel")
    check_stopped(case, "the server's cancel")
    check_closed(case, mock, "cancelled")
    check_window_gone(case, RUN_TITLE, "cancelled")
    check_no_power_off_at(case, logind_log, status)
    return "the server's cancel ends the run; no PowerOff"


def window_buttons(case):
    _, server, mock = begin(case)
    shown, status = start_warned_run(case)
    click_button(case, shown, "推迟10分钟")
    moved = ask_until(5, lambda: status_of(case), lambda s: s[1] != status[1])
    check_moved(case, status, moved, 10, "a click on 推迟10分钟")
    check_closed(case, mock, "postponed")
    check_window_gone(case, RUN_TITLE, "postponed")
    launch(case, "--cancel")

    shown, _ = start_warned_run(case)
    click_button(case, shown, "取消")
    check_stopped(case, "a click on 取消")
    check_window_gone(case, RUN_TITLE, "cancelled")

    # (world, server's capabilities or None for no server, the name it gives, the button clicked)
    worlds = [("a server without actions", "body", None, "推迟10分钟"),
              ("a server that says it is dunst", "body actions", "dunst", "取消"),
              ("no notification server", None, None, "推迟10分钟")]
    for world, capabilities, name, caption in worlds:
        stop_server(case, server)
        server, mock = start_server(case, capabilities, name) if capabilities else (None, None)
        shown, status = start_warned_run(case)
        if mock is not None:
            # Once both answers have gone out, the program's decision is taken before its
            # answer to the next call.
            asked = wait_until(5, lambda: calls(mock, "GetCapabilities") and calls(mock, "GetServerInformation"),
                               0.05)
            case.caught_up()
            notifies = calls(mock, "Notify")
            case.check(asked and not notifies, f"{world}: asked, and no Notify ({len(notifies)})")
        click_button(case, shown, caption)
        if caption == "取消":
            check_stopped(case, f"{world}: 取消")
        else:
            moved = ask_until(5, lambda: status_of(case), lambda s: s[1] != status[1])
            check_moved(case, status, moved, 10, f"{world}: 推迟10分钟")
            launch(case, "--cancel")
        check_window_gone(case, RUN_TITLE, world)
    return "both buttons answer, with a server that shows the notification and in three worlds without"


def alarm(case):
    case.start_mock("logind")
    _, mock = start_server(case)
    case.start_pulseaudio()
    ring_forwarded_alarm(case)
    shown = await_window(case, ALARM_TITLE)
    # 闹 at the window font's 12 px reads as 亲, 闪 or 出 at every scale tried: the stop button
    # is known by the rest of its caption.
    check_captions(case, buttons(case, shown), ["10分钟后再响", "停止"])
    check_one_notify(case, mock, ALARM_TITLE, ALARM_ANSWERS)

    emit_from_server(mock, "snooze")
    case.check(wait_until(5, lambda: not case.playing_streams(), 0.1), "the server's snooze ends the stream")
    status, _ = launch(case, "--status")
    case.check("is snoozed" in status.stdout and "rings since" not in status.stdout,
               f"--status: snoozed, not ringing: {status.stdout.strip()!r}")
    check_closed(case, mock, "snoozed")
    check_window_gone(case, ALARM_TITLE, "snoozed")
    return "the alarm's window and notification; the server's snooze"


if __name__ == "__main__":
    run_named_case({"notify": notify, "cancel": cancel, "window": window_buttons, "alarm": alarm}, __doc__, "e2e_warning_")
