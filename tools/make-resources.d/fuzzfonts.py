"""Makes the seed fonts of the font fuzz target (fuzz/seeds/fonts/) from the
bundled TrueType fonts: each keeps a few glyphs, so the fuzzer spends its
time inside the font instead of reading 650 KB per input, while the tables
that steer FreeType stay (hinting programs, the kerning table, composite
glyphs for the accented letter).

Run by tools/make-resources, or alone:
    /usr/bin/python3 tools/make-resources.d/fuzzfonts.py [ROOT]
The output is the same on every run.
"""
import io
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FOLDER = "fuzz/seeds/fonts"
# The fuzz target reads its variant from the file's last byte (size in the
# low five bits, 0x20 outlined, 0x40 distance field); a byte appended after
# the font's tables is ignored by FreeType and picks the variant.
OUTLINED = 0x20 | 12
DISTANCE_FIELD = 0x40 | 20

# (file, source font, characters, keep hinting, variant byte or None)
SEEDS = [
    ("heavy-kerned.ttf", "resources/fonts/GameSansHeavy.ttf", "AVTo", True, None),
    ("heavy-accents.ttf", "resources/fonts/GameSansHeavy.ttf", "Ag\u00e9!", False, OUTLINED),
    ("roboto-plain.ttf", "resources/fonts/Roboto-Bold.ttf", "Agy ", False, None),
    ("roboto-field.ttf", "resources/fonts/Roboto-Bold.ttf", "Ag", False, DISTANCE_FIELD),
]


README = """Seed fonts of the font fuzz target
=================================

Made by tools/make-resources (tools/make-resources.d/fuzzfonts.py) from the
bundled fonts in resources/fonts; do not edit them by hand. Each holds a few
glyphs; a byte after a font's tables picks the fuzz target's variant.

  heavy-kerned.ttf   GameSansHeavy, "AVTo" with its hinting programs and
                     kerning table
  heavy-accents.ttf  GameSansHeavy, "Ag!" and e acute (a composite glyph),
                     outlined
  roboto-plain.ttf   Roboto Bold, "Agy "
  roboto-field.ttf   Roboto Bold, "Ag", as a distance field
"""


def _subset(source, characters, hinting):
    options = subset.Options()
    options.layout_features = ["kern"]
    options.legacy_kern = True
    options.hinting = hinting
    options.name_IDs = [1, 2]
    options.notdef_outline = True
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=characters)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out, reorderTables=True)
    return out.getvalue()


def make(root):
    # The bundled fonts' creation dates make fontTools warn on every load.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    out = os.path.join(root, FOLDER)
    os.makedirs(out, exist_ok=True)
    total = 0
    for name, source, characters, hinting, variant in SEEDS:
        data = _subset(os.path.join(root, source), characters, hinting)
        if variant is not None:
            data += bytes([variant])
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        total += len(data)
    with open(os.path.join(out, "README"), "w", encoding="ascii", newline="\n") as f:
        f.write(README)
    print("make-resources: %d fuzz seed fonts in %s (%d bytes)" % (len(SEEDS), FOLDER, total))


if __name__ == "__main__":
    make(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
