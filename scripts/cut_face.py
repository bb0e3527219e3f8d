#!/usr/bin/python3
"""Cuts a face down to the characters the program shows, for the overlay to carry.

Usage: cut_face.py <face.ttf> <characters.txt> <output> [woff]

The cut face is renamed "Quillomarsh Gothic": the IPA Font License lets a derived font be
passed on only under a name of its own. Its copyright and licence records are kept.
"""
import sys

from fontTools import subset

NAME = "Quillomarsh Gothic"
RENAMED = {1: NAME, 3: NAME + " (cut down)", 4: NAME, 6: "QuillomarshGothic", 16: NAME}


def main():
    source, characters, output = sys.argv[1:4]
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.flavor = sys.argv[4] if len(sys.argv) > 4 else None
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    with open(characters, encoding="utf-8") as text:
        subsetter.populate(text=text.read())
    subsetter.subset(font)
    names = font["name"]
    for record in list(names.names):
        if record.nameID in RENAMED:
            record.string = RENAMED[record.nameID]
        elif record.nameID == 17:
            record.string = "Regular"
    subset.save_font(font, output, options)


if __name__ == "__main__":
    main()
