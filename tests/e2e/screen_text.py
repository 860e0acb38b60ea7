"""The texts a user reads on a screenshot, read back by OCR (Debian's tesseract-ocr with its
simplified Chinese data, tesseract-ocr-chi-sim), so that a check fails when the window's
Chinese texts are not legible: missing glyphs, a wrong face, nothing drawn.

Measured on the main window at 3x scale: tesseract's Chinese data reads "倒计时" as drawn,
the white text of the header ("设置") only after a threshold, and the countdown's digits
unreliably ("U1:000:0U"); its English data reads the digits, as "O1:00:00". So each image is
read in several passes and their texts are joined; spaces are dropped and an O beside digits
becomes 0.
"""
import os
import re
import shutil
import subprocess
import tempfile

# What the main window shows right after the start, before anything is touched.
MAIN_WINDOW_TEXTS = ("倒计时", "设置", "01:00:00")


def _normalised(text):
    text = re.sub(r"\s+", "", text)
    # The countdown's font has a round 0 that tesseract takes for the letter O, and a plain 1
    # that it takes for an l or an I; the 1s first, so that an O beside them is seen as a 0.
    text = re.sub(r"[lI|](?=[0-9:])|(?<=[0-9:])[lI|]", "1", text)
    return re.sub(r"[Oo](?=[0-9:])|(?<=[0-9:])[Oo]", "0", text)


# Tesseract's OpenMP threads wait by spinning: four readings at once on four cores took over a
# minute instead of 0.8 s. One thread each keeps cases that read the screen side by side fair.
ONE_THREAD = {**os.environ, "OMP_THREAD_LIMIT": "1"}

# (name, ImageMagick treatment after the 3x grey scale-up, tesseract language, page mode)
PASSES = (
    ("plain", [], "chi_sim", "3"),
    ("sparse", [], "chi_sim", "11"),
    ("white-on-colour", ["-threshold", "60%", "-negate"], "chi_sim", "11"),
    ("latin", [], "eng", "11"),
)


SCALE = 3


def _passes(image, crop, output=()):
    """Each pass's tesseract output on image (optionally only its crop), in turn."""
    if not shutil.which("tesseract"):
        raise RuntimeError("tesseract is missing (scripts/install-deps.sh installs tesseract-ocr)")
    region = [] if crop is None else ["-crop", "{2}x{3}+{0}+{1}".format(*crop), "+repage"]
    with tempfile.TemporaryDirectory(prefix="veltrano-ocr-") as work:
        for name, treatment, language, mode in PASSES:
            scaled = os.path.join(work, name + ".png")
            subprocess.run(["convert", image, *region, "-colorspace", "Gray",
                            "-resize", f"{SCALE * 100}%", *treatment, scaled],
                           check=True, capture_output=True)
            result = subprocess.run(["tesseract", scaled, "-", "-l", language, "--psm", mode,
                                     *output], capture_output=True, text=True, env=ONE_THREAD)
            if result.returncode != 0:
                raise RuntimeError("tesseract failed: " + result.stderr.strip())
            yield result.stdout


def read(image, crop=None):
    """All that the passes read in image (a file ImageMagick opens), optionally only in
    crop = (x, y, width, height); one line per pass, without spaces."""
    return "\n".join(_normalised(text) for text in _passes(image, crop))


def _characters(tsv):
    """(character, left, right, top, bottom) of each character tesseract read (its tsv output),
    in reading order; a word's characters share its box evenly."""
    found = []
    for line in tsv.splitlines()[1:]:
        fields = line.split("\t")
        word = _normalised(fields[-1]) if len(fields) == 12 and fields[0] == "5" else ""
        if word:
            x, y, w, h = (int(v) / SCALE for v in fields[6:10])
            found += [(c, x + w * i / len(word), x + w * (i + 1) / len(word), y, y + h)
                      for i, c in enumerate(word)]
    return found


def locate(image, wanted, crop=None):
    """The centre of each of the wanted texts in image (or its crop), in the image's
    coordinates, from the first pass that read it; None for one that no pass read."""
    places = dict.fromkeys(wanted)
    for tsv in _passes(image, crop, ["tsv"]):
        characters = _characters(tsv)
        text = "".join(c[0] for c in characters)
        for w in wanted:
            at = text.find(w)
            if places[w] is None and at >= 0:
                part = characters[at:at + len(w)]
                x = (min(c[1] for c in part) + max(c[2] for c in part)) / 2
                y = (min(c[3] for c in part) + max(c[4] for c in part)) / 2
                places[w] = (round(x) + (crop or (0, 0))[0], round(y) + (crop or (0, 0))[1])
        if all(places.values()):
            break
    return places


# A control's caption, one line in the window font (12 px): the passes above read a push
# button's frame and bevel as strokes ("取消" as "四", "推迟10分钟" as "挫迟10分钟"). Cropped to
# the caption's dark strokes and 3 pixels round them, one line at these scales reads as drawn.
CAPTION_SCALES = ("200%", "300%", "600%")


def read_caption(image, rect, language="chi_sim"):
    """What the caption passes read of the one line of dark text inside rect = (x, y, width,
    height) of image, such as a push button's face; one line per pass, without spaces. A Latin
    caption (a program's name) reads better with language "eng"."""
    x, y, w, h = rect
    # Inside the frame, then the box round the strokes darker than the face.
    inner = ["-crop", f"{w - 4}x{h - 4}+{x + 2}+{y + 2}", "+repage"]
    box = subprocess.run(["convert", image, *inner, "-colorspace", "Gray", "-threshold", "50%",
                          "-format", "%@", "info:"], check=True, capture_output=True, text=True).stdout
    match = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", box.strip())
    bw, bh, bx, by = (int(v) for v in match.groups()) if match else (w - 4, h - 4, 0, 0)
    pad = 3
    crop = [f"{bw + 2 * pad}x{bh + 2 * pad}+{x + 2 + bx - pad}+{y + 2 + by - pad}"]
    texts = []
    with tempfile.TemporaryDirectory(prefix="veltrano-ocr-") as work:
        scaled = os.path.join(work, "caption.png")
        for scale in CAPTION_SCALES:
            subprocess.run(["convert", image, "-crop", *crop, "+repage", "-colorspace", "Gray",
                            "-resize", scale, "-bordercolor", "white", "-border", "20", scaled],
                           check=True, capture_output=True)
            result = subprocess.run(["tesseract", scaled, "-", "-l", language, "--psm", "7"],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                raise RuntimeError("tesseract failed: " + result.stderr.strip())
            texts.append(_normalised(result.stdout))
    return "\n".join(texts)


def missing(text, wanted=MAIN_WINDOW_TEXTS):
    """The wanted texts that are not in text (as read())."""
    return [w for w in wanted if w not in text]


def check_main_window(case, image, crop=None):
    """The main window's texts on a screenshot of it: one check per text, through case.check."""
    text = read(image, crop)
    lost = missing(text)
    case.check(not lost, "the window's texts are legible: " + ", ".join(MAIN_WINDOW_TEXTS)
               + (f" (not read: {', '.join(lost)}; read: {text!r})" if lost else ""))
    return text


if __name__ == "__main__":
    import sys
    if len(sys.argv) != 2:
        print("usage: screen_text.py IMAGE", file=sys.stderr)
        sys.exit(2)
    found = read(sys.argv[1])
    print(found)
    sys.exit(1 if missing(found) else 0)
