"""Makes the bitmap fonts the engine's tests load (tests/fixtures/fonts/)
from the bundled TrueType fonts: a bitmap font as a .fnt control file in
its text and binary forms with its one page image, and a character map (a
grid of digits and capitals from "0", with its property list).

Run by tools/make-resources, or alone:
    /usr/bin/python3 tools/make-resources.d/testfonts.py [ROOT]
The output is the same on every run.
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "resources/fonts/GameSansHeavy.ttf"
FOLDER = "tests/fixtures/fonts"

# The bitmap font: printable ASCII at 24 pixels on one 256 x 256 page.
FNT_SIZE = 24
FNT_PAGE = (256, 256)
FNT_PADDING = (1, 2, 3, 4)  # top, right, bottom, left, as the info line gives them
KERN_PAIRS = ["AV", "VA", "AT", "TA", "To", "LT", "Yo", "AW"]

# The character map: 16 x 32 cells on a 256 x 64 image from "0" (48) on:
# codes 48 to 79, two rows of sixteen.
MAP_CELL = (16, 32)
MAP_IMAGE = (256, 64)
MAP_FIRST = 48


def _glyphs(font):
    """(code, x, y, w, h, xoffset, yoffset, xadvance) for every printable
    ASCII character, placed on shelves of the page, and the page image."""
    page = Image.new("RGBA", FNT_PAGE, (0, 0, 0, 0))
    draw = ImageDraw.Draw(page)
    ascent, _ = font.getmetrics()
    records = []
    x = y = 1
    shelf = 0
    for code in range(32, 127):
        ch = chr(code)
        advance = int(round(font.getlength(ch)))
        box = font.getbbox(ch)  # relative to the pen at the line top
        w, h = (box[2] - box[0], box[3] - box[1]) if ch != " " else (0, 0)
        if x + w + 1 > FNT_PAGE[0]:
            x, y, shelf = 1, y + shelf + 1, 0
        if w and h:
            draw.text((x - box[0], y - box[1]), ch, font=font, fill=(255, 255, 255, 255))
        records.append((code, x, y, w, h, box[0], box[1], advance))
        x += w + 1
        shelf = max(shelf, h)
    if y + shelf > FNT_PAGE[1]:
        sys.exit("testfonts: the glyphs do not fit the page")
    return records, page, ascent


def _kernings(font):
    pairs = []
    for pair in KERN_PAIRS:
        amount = int(round(font.getlength(pair) - font.getlength(pair[0]) - font.getlength(pair[1])))
        if amount:
            pairs.append((ord(pair[0]), ord(pair[1]), amount))
    return pairs


def _text_fnt(records, pairs, line_height, base):
    top, right, bottom, left = FNT_PADDING
    lines = [
        'info face="GameSansHeavy" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        "padding=%d,%d,%d,%d spacing=1,1" % (FNT_SIZE, top, right, bottom, left),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % ((line_height, base) + FNT_PAGE),
        'page id=0 file="bitmap.png"',
        "chars count=%d" % len(records),
    ]
    for code, x, y, w, h, xo, yo, adv in records:
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (code, x, y, w, h, xo, yo, adv))
    lines.append("kernings count=%d" % len(pairs))
    for first, second, amount in pairs:
        lines.append("kerning first=%d second=%d amount=%d" % (first, second, amount))
    return "\n".join(lines) + "\n"


def _binary_fnt(records, pairs, line_height, base):
    top, right, bottom, left = FNT_PADDING
    info = struct.pack("<hBBHBBBBBBBB", FNT_SIZE, 0, 0, 100, 1, top, right, bottom, left, 1, 1, 0)
    info += b"GameSansHeavy\0"
    common = struct.pack("<HHHHHBBBBB", line_height, base, FNT_PAGE[0], FNT_PAGE[1], 1, 0, 0, 0, 0, 0)
    pages = b"bitmap.png\0"
    chars = b"".join(struct.pack("<IHHHHhhhBB", code, x, y, w, h, xo, yo, adv, 0, 15)
                     for code, x, y, w, h, xo, yo, adv in records)
    kerns = b"".join(struct.pack("<IIh", first, second, amount) for first, second, amount in pairs)
    out = b"BMF\x03"
    for kind, block in ((1, info), (2, common), (3, pages), (4, chars), (5, kerns)):
        out += struct.pack("<BI", kind, len(block)) + block
    return out


def _charmap(path):
    font = ImageFont.truetype(path, 20)
    image = Image.new("RGBA", MAP_IMAGE, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    columns = MAP_IMAGE[0] // MAP_CELL[0]
    for i in range(columns * (MAP_IMAGE[1] // MAP_CELL[1])):
        ch = chr(MAP_FIRST + i)
        cx = (i % columns) * MAP_CELL[0] + MAP_CELL[0] / 2
        cy = (i // columns) * MAP_CELL[1] + MAP_CELL[1] / 2
        draw.text((cx, cy), ch, font=font, fill=(255, 255, 255, 255), anchor="mm")
    return image


README = """Test fonts
==========

Made by tools/make-resources (tools/make-resources.d/testfonts.py) from the
bundled resources/fonts/GameSansHeavy.ttf; do not edit them by hand.

  bitmap.fnt         a bitmap font, text form: printable ASCII drawn at 24
                     pixels, padding 1,2,3,4, a few kerning pairs
  bitmap-binary.fnt  the same font in the binary form
  bitmap.png         their one page, white glyphs on transparency
  charmap.png        a character map: 16 x 32 cells, codes 48 ("0") to 79
                     ("O"), sixteen to a row
  charmap.plist      its property list (textureFilename, itemWidth,
                     itemHeight, firstChar)
"""

PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>version</key>
    <integer>1</integer>
    <key>textureFilename</key>
    <string>charmap.png</string>
    <key>itemWidth</key>
    <integer>%d</integer>
    <key>itemHeight</key>
    <integer>%d</integer>
    <key>firstChar</key>
    <integer>%d</integer>
</dict>
</plist>
"""


def make(root):
    source = os.path.join(root, FONT)
    out = os.path.join(root, FOLDER)
    os.makedirs(out, exist_ok=True)
    font = ImageFont.truetype(source, FNT_SIZE)
    records, page, ascent = _glyphs(font)
    ascent, descent = font.getmetrics()
    pairs = _kernings(font)
    line_height = ascent + descent
    page.save(os.path.join(out, "bitmap.png"), format="PNG", optimize=True)
    with open(os.path.join(out, "bitmap.fnt"), "w", encoding="ascii", newline="\n") as f:
        f.write(_text_fnt(records, pairs, line_height, ascent))
    with open(os.path.join(out, "bitmap-binary.fnt"), "wb") as f:
        f.write(_binary_fnt(records, pairs, line_height, ascent))
    _charmap(source).save(os.path.join(out, "charmap.png"), format="PNG", optimize=True)
    with open(os.path.join(out, "charmap.plist"), "w", encoding="ascii", newline="\n") as f:
        f.write(PLIST % (MAP_CELL + (MAP_FIRST,)))
    with open(os.path.join(out, "README"), "w", encoding="ascii", newline="\n") as f:
        f.write(README)
    print("make-resources: test fonts in %s (%d characters, %d kerning pairs)" % (FOLDER, len(records), len(pairs)))


if __name__ == "__main__":
    make(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
