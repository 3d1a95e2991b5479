"""Packs the frames of one sprite sheet into one PNG page and writes the
property list (format 2) that the sprite-frame cache reads.

Frames are neither trimmed nor rotated, so every frame's offset is {0,0} and
its source size is its own size. Pages are powers of two no larger than
2048 x 2048; a 4-pixel gap between frames keeps filtering from bleeding one
frame into its neighbour.
"""
from PIL import Image

GAP = 4
MAX_PAGE = 2048


def _shelves(sizes, width):
    """Shelf placement of (name, w, h) in a page `width` wide; None if a frame
    does not fit the width."""
    places = {}
    x = y = GAP
    shelf = 0
    for name, w, h in sizes:
        if w + 2 * GAP > width:
            return None, 0
        if x + w + GAP > width:
            x, y = GAP, y + shelf + GAP
            shelf = 0
        places[name] = (x, y)
        x += w + GAP
        shelf = max(shelf, h)
    return places, y + shelf + GAP


def _pow2(v):
    p = 1
    while p < v:
        p *= 2
    return p


def pack(frames):
    """Place the frames ({name: image}); returns ({name: (x, y)}, page size)."""
    sizes = sorted(((n, im.width, im.height) for n, im in frames.items()),
                   key=lambda s: (-s[2], -s[1], s[0]))
    best = None
    width = 64
    while width <= MAX_PAGE:
        places, used = _shelves(sizes, width)
        if places is not None:
            height = _pow2(used)
            if height <= MAX_PAGE:
                key = (width * height, max(width, height), width)
                if best is None or key < best[0]:
                    best = (key, places, (width, height))
        width *= 2
    if best is None:
        raise ValueError("frames do not fit one %d x %d page" % (MAX_PAGE, MAX_PAGE))
    return best[1], best[2]


def page_image(frames, places, size):
    page = Image.new("RGBA", size, (0, 0, 0, 0))
    for name, im in frames.items():
        page.paste(im, places[name])
    return page


def plist_text(frames, places, size, texture_name):
    def s(text):
        return "<string>%s</string>" % text

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
        '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
        '<plist version="1.0">',
        "<dict>",
        "    <key>frames</key>",
        "    <dict>",
    ]
    for name in sorted(frames):
        w, h = frames[name].size
        x, y = places[name]
        lines += [
            "        <key>%s</key>" % name,
            "        <dict>",
            "            <key>frame</key>",
            "            " + s("{{%d,%d},{%d,%d}}" % (x, y, w, h)),
            "            <key>offset</key>",
            "            " + s("{0,0}"),
            "            <key>rotated</key>",
            "            <false/>",
            "            <key>sourceColorRect</key>",
            "            " + s("{{0,0},{%d,%d}}" % (w, h)),
            "            <key>sourceSize</key>",
            "            " + s("{%d,%d}" % (w, h)),
            "        </dict>",
        ]
    lines += [
        "    </dict>",
        "    <key>metadata</key>",
        "    <dict>",
        "        <key>format</key>",
        "        <integer>2</integer>",
        "        <key>realTextureFileName</key>",
        "        " + s(texture_name),
        "        <key>size</key>",
        "        " + s("{%d,%d}" % size),
        "        <key>textureFileName</key>",
        "        " + s(texture_name),
        "    </dict>",
        "</dict>",
        "</plist>",
    ]
    return "\n".join(lines) + "\n"
