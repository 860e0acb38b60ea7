#!/usr/bin/python3
"""The schedule page's third mode as a user reads it: the program started with a condition but
no --start shows the condition's row (the list of conditions and that condition's input) and,
in the digits' place, what a run would wait for. A screenshot of the window, read back by OCR
(screen_text.py), finds each case's texts. Nothing runs: the action stays the alarm.

    condition_screenshot_test.py CASE PATH-TO-veltrano
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import run, run_named_case  # noqa: E402
import screen_text  # noqa: E402

# Where the row's two lists lie in the window: the schedule page at (8, 112), the list of
# conditions at (23, 66) on it and the chosen input at (100, 66); their arrows left out.
KIND_LIST = (8 + 23 + 2, 112 + 66, 56, 20)
PROGRAM_FIELD = (8 + 100 + 2, 112 + 66, 136, 20)

# (arguments, the list's entry, texts read anywhere in the window, the program field's text)
CASES_TEXTS = {
    "program-exits": (["--when-exits", "rsync"], "程序退出", ["等待rsync退出"], "rsync"),
    "user-idle": (["--when-idle", "20m"], "无人操作", ["分钟", "等待无人操作20分钟"], None),
    "network-quiet": (["--when-quiet", "50", "--for", "5m"], "网络空闲",
                      ["KB/s", "分钟", "等待网络流量超过50KB/s"], None),
}
# The page around the row, as the plain start's screenshot reads it.
PAGE_TEXTS = ["倒计时", "设置"]


def third_mode(case, kind):
    arguments, entry, texts, field = CASES_TEXTS[kind]
    case.start_app(args=arguments)
    case.check(case.geometry()[2:] == (282, 403), "the window keeps its size")
    shot = os.path.join(os.getcwd(), f"e2e_condition_{kind.replace('-', '_')}.png")
    run("import", "-window", str(case.window), shot)
    print(f"  the window: {shot}")
    text = screen_text.read(shot)
    for wanted in PAGE_TEXTS + texts:
        case.check(wanted in text, f'"{wanted}" is legible' + ("" if wanted in text else f" (read: {text!r})"))
    listed = screen_text.read_caption(shot, KIND_LIST)
    case.check(entry in listed, f'the list of conditions shows "{entry}" (read: {listed!r})')
    if field:
        typed = screen_text.read_caption(shot, PROGRAM_FIELD, "eng")
        case.check(field in typed, f'the program field shows "{field}" (read: {typed!r})')
    case.check(case.alive(), "the program runs on")
    return f"the third mode's row for {entry} read back by OCR"


CASES = {kind: (lambda case, kind=kind: third_mode(case, kind)) for kind in CASES_TEXTS}

if __name__ == "__main__":
    run_named_case(CASES, __doc__, "e2e_condition_screenshot_")
