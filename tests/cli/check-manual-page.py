#!/usr/bin/python3
"""The manual page renders with man -l without a warning, has the sections a reader looks
for, and lists exactly the options that --help shows.

    check-manual-page.py PATH-TO-veltrano PATH-TO-veltrano.1
"""
import os
import re
import subprocess
import sys

SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ACTIONS", "FILES", "EXIT STATUS")
ALIASES = ("alarm", "reboot", "poweroff", "logout", "sleep", "standby", "hibernate",
           "monitor-off", "lock", "hangup")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def help_options(exe):
    result = subprocess.run([exe, "--help"], capture_output=True, text=True,
                            env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
    if result.returncode != 0:
        fail(f"--help exits {result.returncode}")
    options = set()
    for line in result.stdout.splitlines():
        # "  -h, --help   Show ...": the names column ends at the first wide gap.
        match = re.match(r"^  (-\S.*?)(?: {2,}|$)", line)
        if match:
            options.update(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", match.group(1)))
    return options


def page_options(source):
    """The names of the .TP entries of the OPTIONS section."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.S | re.M)
    if not section:
        fail("the page has no OPTIONS section")
    options = set()
    lines = section.group(1).splitlines()
    for i, line in enumerate(lines[:-1]):
        if line == ".TP":
            tag = lines[i + 1].replace("\\-", "-")
            options.update(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", tag))
    return options


def main():
    exe, page = sys.argv[1], sys.argv[2]
    with open(page, encoding="utf-8") as f:
        source = f.read()

    env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MAN_KEEP_STDERR="1")
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0 or result.stderr.strip():
        fail(f"man -l (status {result.returncode}): {result.stderr.strip()}")
    rendered = result.stdout
    for section in SECTIONS:
        if not re.search(rf"^{section}$", rendered, re.M):
            fail(f"the rendered page has no {section} section")
    for name in ALIASES + ("关机", "断开ADSL", "VazuDozavere.desktop"):
        if name not in rendered:
            fail(f"the rendered page does not mention {name}")

    shown = help_options(exe)
    listed = page_options(source)
    if shown != listed:
        fail(f"--help and the page differ: only in --help {sorted(shown - listed)},"
             f" only in the page {sorted(listed - shown)}")
    print(f"the page renders and lists the options of --help: {' '.join(sorted(shown))}")


main()
