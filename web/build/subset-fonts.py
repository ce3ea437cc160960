#!/usr/bin/python3
"""Subsets the page's fonts to what the program draws, printable ASCII (U+0020-007E).

Every glyph, advance, kerning pair and metric stb_truetype reads for those characters stays
as it is (web/build/font-subset-check.cpp compares them with the original faces); what
stb_truetype does not read goes: the hinting, the glyph substitutions (GSUB) and the names'
second copy for the old Macintosh platform (the Windows records keep every name, the
copyright and the licence). The Liberation faces' licence does not let a modified version
use Red Hat's trademark in its names or file names, so their subsets are renamed: Liberation
Sans becomes Stackel Sans. DejaVu's licence asks only that a modified face not be named
Bitstream or Vera, so DejaVu Sans keeps its name.

Usage: web/build/subset-fonts.py OUT_DIR ORIGINAL=NEW_NAME...   (the names without .ttf)
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# The name records that name the face (family, subfamily ids, full and PostScript names).
NAMING_IDS = (1, 3, 4, 6, 16, 18, 21)


def rename(font, old, new):
    """Replaces the family word `old` by `new` in the records that name the face."""
    for record in font["name"].names:
        if record.nameID in NAMING_IDS:
            text = record.toUnicode()
            text = text.replace(old, new).replace(old.replace(" ", ""), new.replace(" ", ""))
            record.string = text


def main():
    out_dir, *pairs = sys.argv[1:]
    options = subset.Options()
    options.layout_features = ["*"]
    options.hinting = False
    options.notdef_outline = True  # a character outside the subset still draws the same box
    options.name_IDs = ["*"]
    options.name_legacy = False  # the Windows records alone
    options.name_languages = ["*"]
    options.drop_tables += ["FFTM", "GSUB"]  # the font editor's timestamps; substitutions
    for pair in pairs:
        path, new_stem = pair.split("=")
        # The subset keeps the original's time stamps (head's "modified" would otherwise be
        # the time of the build, and two builds would differ).
        font = TTFont(path, recalcTimestamp=False)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=range(0x20, 0x7F))
        subsetter.subset(font)
        if "Liberation" in os.path.basename(path):
            rename(font, "Liberation Sans", "Stackel Sans")
            rename(font, "Liberation", "Stackel")
        font.save(os.path.join(out_dir, new_stem + ".ttf"))


if __name__ == "__main__":
    main()
