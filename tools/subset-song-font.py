#!/usr/bin/python3
"""Cuts the Song face down to the characters the program's own texts use.

The desktop's Song face is a collection of some 20 MB; a program that opens it for a few dozen
characters keeps megabytes of it mapped, since each glyph it reads brings in the pages around
it. The subset keeps the outlines, the hinting and the embedded bitmaps of exactly those
characters (plus printable ASCII), under a family name of its own so that it never stands in
for the system's face in other programs' eyes.

    subset-song-font.py SOURCE_FONT FACE_INDEX OUTPUT FAMILY SOURCE_FILE...
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def used_characters(paths):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            chars.update(ch for ch in f.read() if ord(ch) > 0x7F)
    return chars


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    source, face, output, family, *sources = argv[1:]
    font = TTFont(source, fontNumber=int(face), lazy=False)
    options = subset.Options()
    options.hinting = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM", "BDF"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(used_characters(sources))))
    subsetter.subset(font)

    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 18):
            names.removeNames(nameID=record.nameID)
    postscript = family.replace(" ", "")
    for name_id, text in ((1, family), (4, family), (6, postscript), (3, f"{postscript}-subset")):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    font.save(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
