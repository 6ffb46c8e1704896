"""Finding words on the screen of a private desktop: a window's picture, enlarged so small
interface text reads well, goes through tesseract, and a phrase is located by its words on one
line. Lets a test click a button by its label, as a user does, instead of by a guessed position."""

import os
import re
import subprocess
import tempfile

SCALE = 3


class Word:
    def __init__(self, text, line, left, top, width, height):
        self.text, self.line = text, line
        self.left, self.top, self.width, self.height = left, top, width, height


def _normal(text):
    return re.sub(r"[^0-9a-z]", "", text.lower())


# How the window's picture is prepared for tesseract: as it is (dark text on light ground), then
# inverted, for light text on a dark ground.
READINGS = (["-colorspace", "Gray"], ["-colorspace", "Gray", "-negate"])


def _read(picture, folder, reading):
    """The words of one reading of the picture, with boxes in the window's own pixels."""
    large = os.path.join(folder, "large.png")
    # One thread each: the machine is shared with builds and other tests.
    quiet = dict(os.environ, OMP_THREAD_LIMIT="1", MAGICK_THREAD_LIMIT="1")
    subprocess.run(["convert", picture, *reading, "-resize", f"{SCALE * 100}%", large],
                   capture_output=True, timeout=60, env=quiet)
    if not os.path.exists(large):
        return []
    result = subprocess.run(["tesseract", large, "stdout", "--psm", "11", "tsv"], capture_output=True,
                            timeout=120, env=quiet)
    found = []
    for row in result.stdout.decode(errors="replace").splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) < 12 or not fields[11].strip():
            continue
        line = tuple(int(v) for v in fields[1:5])
        left, top, width, height = (int(v) // SCALE for v in fields[6:10])
        found.append(Word(fields[11].strip(), line, left, top, width, height))
    return found


def _readings(desktop, window):
    """Each reading's words in turn, from one picture of the window."""
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "window.png")
        if desktop.run(["import", "-window", window.id, picture], timeout=60).returncode != 0:
            return
        for reading in READINGS:
            yield _read(picture, folder, reading)


def _locate(read, wanted):
    for start in range(len(read)):
        run = read[start:start + len(wanted)]
        if len(run) < len(wanted) or any(w.line != run[0].line for w in run):
            continue
        if [_normal(w.text) for w in run] != wanted:
            continue
        left = min(w.left for w in run)
        right = max(w.left + w.width for w in run)
        top = min(w.top for w in run)
        bottom = max(w.top + w.height for w in run)
        return (left + right) // 2, (top + bottom) // 2
    return None


def find(desktop, window, phrase):
    """The screen position (x, y) of the centre of `phrase` in the window, or None. The phrase's
    words must follow each other on one line of tesseract's reading; case and punctuation do not
    count."""
    wanted = [_normal(w) for w in phrase.split() if _normal(w)]
    for read in _readings(desktop, window):
        at = _locate(read, wanted)
        if at:
            return window.x + at[0], window.y + at[1]
    return None


def text(desktop, window):
    """Everything tesseract reads in the window (both readings), as one line of words."""
    return " ".join(w.text for read in _readings(desktop, window) for w in read)
