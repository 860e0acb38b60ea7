# Prints the program that GLib (and so GNOME and the other GLib desktops) starts for the
# desktop entry given as the only argument, reading the entry the way GLib's launcher does.
import re
import sys

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

entry = GLib.KeyFile()
entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
line = entry.get_string("Desktop Entry", "Exec")
# Field codes of the whole line are expanded before the line is split into arguments.
line = re.sub(r"%(.)", lambda m: "%" if m.group(1) == "%" else "", line)
ok, argv = GLib.shell_parse_argv(line)
sys.stdout.buffer.write(argv[0].encode("utf-8", "surrogateescape"))
