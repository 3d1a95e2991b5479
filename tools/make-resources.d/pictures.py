"""The four hint pictures of every question.

The play screen shows a picture at scale 2.3 in a grid whose tiles are 244
points apart, and zoomed at scale 4.7; at the content scale factor of 2 a
200 x 200 pixel picture is 100 points, so the tiles are 230 points wide with
a 14-point gap. Pictures are rounded squares (the same shape as the
"round-mask.png" placeholder they replace) with transparent corners.
"""
import numpy as np
from PIL import Image

import draw as d

SIZE = 200
RADIUS = 28

# Tile colours; the four tiles of a question take four neighbours.
BACKGROUNDS = [
    (255, 183, 77), (129, 212, 120), (100, 181, 246), (186, 120, 210), (255, 138, 128), (77, 208, 225),
    (255, 213, 79), (240, 98, 146), (149, 117, 205), (102, 187, 106), (255, 167, 38), (79, 195, 247),
]

LAYOUTS = {
    1: [(100, 100, 146)],
    2: [(64, 66, 98), (136, 136, 98)],
    3: [(100, 56, 80), (54, 142, 80), (146, 142, 80)],
    4: [(56, 56, 78), (144, 56, 78), (56, 144, 78), (144, 144, 78)],
}


def parse(recipe):
    """Items of a picture recipe as (kind, content, placement or None)."""
    items = []
    for token in recipe.split():
        where = None
        if "@" in token:
            token, at = token.split("@")
            where = tuple(float(v) for v in at.split(","))
        if token.startswith("#"):
            items.append(("text", token[1:].replace("_", " "), where))
        else:
            items.append(("emoji", token, where))
    return items


def tile(rgb):
    img = d.new(SIZE, SIZE)
    shape = d.rrect_mask(img.size, (0, 0, SIZE, SIZE), RADIUS)
    d.paint(img, shape, d.vgrad(img.size, d.shade(rgb, 1.25), d.shade(rgb, 0.88)))
    # A soft light behind the items keeps dark and same-coloured emoji readable.
    glow = d.rgrad(img.size, SIZE / 2, SIZE / 2, SIZE * 0.62, (255, 255, 255, 120), (255, 255, 255, 0))
    d.paint(img, shape, glow)
    ring = d.subtract(shape, d.rrect_mask(img.size, (3, 3, SIZE - 3, SIZE - 3), RADIUS - 3))
    d.paint(img, ring, d.WHITE, 0.45)
    return img


def render(recipe, rgb):
    img = tile(rgb)
    items = parse(recipe)
    layout = LAYOUTS[len(items)]
    for (kind, content, where), default in zip(items, layout):
        x, y, s = where or default
        if kind == "emoji":
            sprite = d.emoji_fit(content, s)
            shadow = d.new(SIZE, SIZE)
            d.place(shadow, sprite, x, y + 3)
            d.drop_shadow(img, shadow.getchannel("A"), 0, 0, 3, alpha=70)
            d.place(img, sprite, x, y)
        else:
            d.draw_text(img, content, "black", int(s), x, y, rgb=d.WHITE, outline=5,
                        outline_rgb=(50, 40, 70), shadow=3, max_width=SIZE - 24)
    # Clip everything to the rounded square.
    alpha = np.minimum(np.asarray(img.getchannel("A")),
                       np.asarray(d.rrect_mask(img.size, (0, 0, SIZE, SIZE), RADIUS)))
    img.putalpha(Image.fromarray(alpha, "L"))
    return img


def background(question, picture):
    return BACKGROUNDS[(question * 5 + picture) % len(BACKGROUNDS)]
