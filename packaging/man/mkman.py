#!/usr/bin/env python3
"""Turns a manual page kept as plain text (NAME.SECTION.txt beside this script) into roff.

The text's blocks are separated by blank lines:
  - a line in capitals alone is a section heading;
  - a line followed by indented lines is a term and its description;
  - lines starting with "$ " are shown as they stand, one per line (synopsis, examples);
  - anything else is a paragraph.
Inline, `text` is bold (commands, options, files) and *text* italic (values to fill in).

usage: mkman.py INPUT OUTPUT VERSION DATE
"""
import re
import sys


def escape(text):
    text = text.replace("\\", "\\e")
    return text


def inline(text):
    def bold(m):
        return "\\fB" + m.group(1).replace("-", "\\-") + "\\fR"

    text = escape(text)
    text = re.sub(r"`([^`]+)`", bold, text)
    text = re.sub(r"\*([^*]+)\*", r"\\fI\1\\fR", text)
    return text


def line(text):
    text = inline(text)
    return "\\&" + text if text[:1] in (".", "'") else text


def convert(source, version, date):
    blocks = [b for b in re.split(r"\n\s*\n", source.strip("\n")) if b.strip()]
    header = blocks.pop(0).split("\n")
    name, section = re.fullmatch(r"(\S+)\((\d)\)", header[0].strip()).groups()
    summary = header[1].strip()
    out = [f'.TH "{name.upper()}" "{section}" "{date}" "Korvane {version}" "Korvane Manual"',
           ".SH NAME", f"{name} \\- {summary}"]
    for block in blocks:
        lines = block.split("\n")
        if len(lines) == 1 and re.fullmatch(r"[A-Z][A-Z ]+", lines[0]):
            out.append(".SH " + lines[0])
        elif all(l.startswith("$ ") for l in lines):
            out.append(".nf")
            out.extend(line(l[2:]) for l in lines)
            out.append(".fi")
        elif len(lines) > 1 and not lines[0].startswith(" ") and all(l.startswith(" ") for l in lines[1:]):
            out.append(".TP")
            out.append(line(lines[0]))
            out.append(line(" ".join(l.strip() for l in lines[1:])))
        else:
            out.append(".PP")
            out.append(line(" ".join(l.strip() for l in lines)))
    return "\n".join(out) + "\n"


def main():
    source, target, version, date = sys.argv[1:5]
    with open(source, encoding="utf-8") as f:
        text = convert(f.read(), version, date)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
