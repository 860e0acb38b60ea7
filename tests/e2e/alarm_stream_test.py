#!/usr/bin/python3
"""A one-minute countdown to "闹铃" with a PulseAudio null sink: when the run ends a stream plays
on the sink, the stop button appears, the stream keeps playing until the stop button is
clicked, and is gone after the click.

    alarm_stream_test.py PATH-TO-veltrano
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import STOP_ALARM, Case, CaseFailed, wait_until  # noqa: E402


def start_alarm_run(case):
    case.set_countdown(0, 1)
    case.choose_action("闹铃")
    clicked = case.start_run()
    case.check(not case.playing_streams(), "silent while the countdown runs")
    return clicked


def check_alarm(case, clicked):
    streams = wait_until(clicked + 75 - time.time(), case.playing_streams, 0.1)
    if not streams:
        raise CaseFailed("no stream on the null sink within 75 s of the start")
    started = time.time() - clicked
    case.check(59.0 <= started <= 62.0, f"the alarm starts {started:.1f} s after the click")
    time.sleep(3.0)
    case.check(bool(case.playing_streams()), "still playing 3 s later (the alarm loops)")

    case.click(STOP_ALARM)
    gone = wait_until(5, lambda: not case.playing_streams(), 0.1)
    case.check(gone, "the stream ends after a click on the stop button")
    case.check(case.alive(), "the program is still running")
    return started


def body(case):
    case.start_pulseaudio()
    case.start_app()
    started = check_alarm(case, start_alarm_run(case))
    return f"alarm played from {started:.1f} s until the stop click"


if __name__ == "__main__":
    Case("e2e_alarm_stream").main(body)
