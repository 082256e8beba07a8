#!/usr/bin/env python3
"""Copies a font file and gives it the family name the style sheets select.

  rename_font.py SOURCE TARGET FAMILY [TYPOGRAPHIC_FAMILY TYPOGRAPHIC_STYLE]

The style sheets name fonts by one-word families ("RobotoRegular"); the
free fonts we ship carry their own names, so the name table is rewritten:
family (1), style (2 = Regular), full name (4), PostScript name (6). The
typographic family and style (16, 17) are set when given and dropped
otherwise, so font databases list the file under FAMILY alone.
"""

import os
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) not in (4, 6):
        sys.exit(__doc__)
    source, target, family = sys.argv[1:4]
    typo = sys.argv[4:6]
    font = TTFont(source)
    names = font["name"]
    names.names = [n for n in names.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    values = {1: family, 2: "Regular", 3: family + "-Regular", 4: family, 6: family}
    if typo:
        values[16], values[17] = typo
    for name_id, text in values.items():
        names.setName(text, name_id, 3, 1, 0x409)   # Windows, Unicode BMP, English
        names.setName(text, name_id, 1, 0, 0)       # Macintosh, Roman, English
    # Regular style bits, so no database takes the file for an italic or bold face.
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0b1100001) | 0b1000000
    font["head"].macStyle = 0
    tmp = target + ".tmp"
    font.save(tmp)
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
