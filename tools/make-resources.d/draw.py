"""Drawing kit of the resource generator: anti-aliased shapes, gradients,
text in the game's fonts, colour emoji, and the few composite pieces (buttons,
coins, badges) that give every picture of the bundle one look.

Sizes passed to the public helpers are in points; the game runs at a content
scale factor of 2, so every image is drawn at 2 pixels per point. Shapes are
drawn as coverage masks at 4 times that size and box-filtered down, which
gives smooth edges without depending on any renderer's anti-aliasing.
"""
import functools
import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SCALE = 2          # pixels per point: the game's content scale factor
SUPER = 4          # supersampling of coverage masks

FONT_FILES = {
    "black": "/usr/share/fonts/truetype/lato/Lato-Black.ttf",
    "heavy": "/usr/share/fonts/truetype/lato/Lato-Heavy.ttf",
    "roboto": "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
}
EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
EMOJI_NATIVE = 109  # the only size the colour bitmaps exist at (136 x 128 px)

# --- Palette ---
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
INK = (40, 40, 48)
NAV = (36, 36, 36)
BOARD = (18, 18, 18)
GOLD = (255, 200, 40)
GOLD_DARK = (214, 140, 10)
GREEN = (84, 186, 72)
BLUE = (44, 140, 228)
PURPLE = (136, 88, 232)
ORANGE = (255, 138, 36)
RED = (230, 62, 62)
GREY = (150, 150, 158)
LIGHT = (236, 236, 240)
LINK = (120, 190, 255)


def px(points):
    return int(round(points * SCALE))


def shade(rgb, f):
    """Darker (f < 1) or lighter (f > 1, towards white) version of a colour."""
    if f <= 1:
        return tuple(int(round(c * f)) for c in rgb)
    t = min(f - 1, 1)
    return tuple(int(round(c + (255 - c) * t)) for c in rgb)


def new(w, h):
    """Transparent image of w x h pixels."""
    return Image.new("RGBA", (int(w), int(h)), (0, 0, 0, 0))


# --- Coverage masks (all coordinates in pixels of the final image) ---

def _mask(size, paint):
    w, h = size
    big = Image.new("L", (w * SUPER, h * SUPER), 0)
    paint(ImageDraw.Draw(big), lambda v: v * SUPER)
    return big.reduce(SUPER)


def rrect_mask(size, box, radius):
    x0, y0, x1, y1 = box
    r = max(0.0, min(radius, (x1 - x0) / 2, (y1 - y0) / 2))
    return _mask(size, lambda d, s: d.rounded_rectangle(
        (s(x0), s(y0), s(x1) - 1, s(y1) - 1), radius=s(r), fill=255))


def ellipse_mask(size, box):
    x0, y0, x1, y1 = box
    return _mask(size, lambda d, s: d.ellipse((s(x0), s(y0), s(x1) - 1, s(y1) - 1), fill=255))


def circle_mask(size, cx, cy, r):
    return ellipse_mask(size, (cx - r, cy - r, cx + r, cy + r))


def poly_mask(size, points):
    return _mask(size, lambda d, s: d.polygon([(s(x), s(y)) for x, y in points], fill=255))


def line_mask(size, points, width):
    """A polyline with round joins and caps."""
    def paint(d, s):
        pts = [(s(x), s(y)) for x, y in points]
        d.line(pts, fill=255, width=int(s(width)), joint="curve")
        r = s(width) / 2
        for x, y in (pts[0], pts[-1]):
            d.ellipse((x - r, y - r, x + r, y + r), fill=255)
    return _mask(size, paint)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def subtract(a, b):
    return ImageChops.subtract(a, b)


def union(a, b):
    return ImageChops.lighter(a, b)


def grow(mask, pixels):
    """Mask dilated by about `pixels` (for outlines around text and shapes)."""
    if pixels <= 0:
        return mask
    blurred = mask.filter(ImageFilter.GaussianBlur(pixels / 2))
    return blurred.point(lambda v: min(255, v * 4))


# --- Fills ---

def solid(size, rgb, alpha=255):
    return Image.new("RGBA", size, tuple(rgb) + (alpha,))


def vgrad(size, top, bottom, y0=0, y1=None):
    """Vertical gradient from `top` at row y0 to `bottom` at row y1."""
    w, h = size
    y1 = h if y1 is None else y1
    t = np.clip((np.arange(h, dtype=np.float64) - y0) / max(1.0, y1 - y0), 0, 1)[:, None]
    top = np.array(tuple(top) + ((255,) if len(top) == 3 else ()), dtype=np.float64)
    bottom = np.array(tuple(bottom) + ((255,) if len(bottom) == 3 else ()), dtype=np.float64)
    rows = top * (1 - t) + bottom * t
    arr = np.repeat(rows[:, None, :], w, axis=1)
    return Image.fromarray(np.round(arr).astype(np.uint8), "RGBA")


def rgrad(size, cx, cy, radius, inner, outer):
    """Radial gradient from `inner` at the centre to `outer` at the radius."""
    w, h = size
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    t = np.clip(np.hypot(xs + 0.5 - cx, ys + 0.5 - cy) / radius, 0, 1)[..., None]
    inner = np.array(tuple(inner) + ((255,) if len(inner) == 3 else ()), dtype=np.float64)
    outer = np.array(tuple(outer) + ((255,) if len(outer) == 3 else ()), dtype=np.float64)
    arr = inner * (1 - t) + outer * t
    return Image.fromarray(np.round(arr).astype(np.uint8), "RGBA")


def paint(img, mask, fill, opacity=1.0):
    """Composite `fill` (an RGBA image or a colour) over `img` through `mask`."""
    if not isinstance(fill, Image.Image):
        fill = solid(img.size, fill)
    a = np.asarray(fill.getchannel("A"), dtype=np.float64)
    m = np.asarray(mask, dtype=np.float64)
    alpha = np.round(a * m / 255.0 * opacity).astype(np.uint8)
    layer = fill.copy()
    layer.putalpha(Image.fromarray(alpha, "L"))
    img.alpha_composite(layer)


def drop_shadow(img, mask, dx, dy, blur, alpha=110, rgb=BLACK):
    """Soft shadow of a shape, drawn under what comes next."""
    shifted = ImageChops.offset(mask, int(round(dx)), int(round(dy)))
    if blur > 0:
        shifted = shifted.filter(ImageFilter.GaussianBlur(blur))
    paint(img, shifted, rgb, alpha / 255.0)


def place(img, sprite, cx, cy):
    """Composite `sprite` centred at (cx, cy) of `img` (pixels)."""
    x = int(round(cx - sprite.width / 2))
    y = int(round(cy - sprite.height / 2))
    layer = new(*img.size)
    layer.paste(sprite, (x, y))
    img.alpha_composite(layer)


def scaled(sprite, width=None, height=None):
    w, h = sprite.size
    if width is None:
        width = w * height / h
    if height is None:
        height = h * width / w
    return sprite.resize((max(1, int(round(width))), max(1, int(round(height)))), Image.LANCZOS)


# --- Text ---

@functools.lru_cache(maxsize=None)
def font(name, size_px):
    return ImageFont.truetype(FONT_FILES[name], int(size_px), layout_engine=ImageFont.Layout.BASIC)


def text_mask(text, face, size_px, spacing=0.15, align="center"):
    """Coverage mask of the text, cropped to its ink, plus the line box height."""
    f = font(face, size_px)
    probe = ImageDraw.Draw(new(1, 1))
    gap = int(size_px * spacing)
    box = probe.multiline_textbbox((0, 0), text, font=f, spacing=gap, align=align)
    w, h = int(math.ceil(box[2] - box[0])) + 4, int(math.ceil(box[3] - box[1])) + 4
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).multiline_text((2 - box[0], 2 - box[1]), text, font=f, fill=255,
                                     spacing=gap, align=align)
    return m.crop(m.getbbox() or (0, 0, 1, 1))


def fit_size(text, face, size_px, max_width):
    """The largest size up to `size_px` at which the text fits `max_width` pixels."""
    while size_px > 8 and text_mask(text, face, size_px).width > max_width:
        size_px -= 1
    return size_px


def draw_text(img, text, face, size_px, cx, cy, rgb=WHITE, outline=0, outline_rgb=BLACK,
              shadow=0, max_width=None, align="center"):
    """Draw text centred on its ink at (cx, cy), optionally with an outline
    and a drop shadow (both in pixels)."""
    if max_width:
        size_px = fit_size(text, face, size_px, max_width)
    m = text_mask(text, face, size_px, align=align)
    pad = outline + abs(shadow) + 4
    full = new(m.width + 2 * pad, m.height + 2 * pad).getchannel("A")
    full.paste(m, (pad, pad))
    layer = new(*full.size)
    if shadow:
        drop_shadow(layer, grow(full, outline), 0, shadow, shadow / 2, alpha=120)
    if outline:
        paint(layer, grow(full, outline), outline_rgb)
    paint(layer, full, rgb)
    place(img, layer, cx, cy)
    return m.size


# --- Emoji ---

@functools.lru_cache(maxsize=None)
def _emoji_native(ch):
    f = ImageFont.truetype(EMOJI_FONT, EMOJI_NATIVE, layout_engine=ImageFont.Layout.BASIC)
    box = f.getbbox(ch)
    if box[3] - box[1] <= 0:
        raise ValueError("no colour emoji for U+%04X" % ord(ch))
    im = new(136, 128)
    ImageDraw.Draw(im).text((0, 0), ch, font=f, embedded_color=True)
    return im


def emoji(ch, size):
    """Colour emoji `ch` (one code point) scaled to `size` pixels high."""
    ch = ch.replace("\ufe0f", "")
    if len(ch) != 1:
        raise ValueError("emoji must be one code point: %r" % ch)
    im = _emoji_native(ch)
    return scaled(im.crop(im.getbbox()), height=size) if size != 128 else im


def emoji_fit(ch, box_px):
    """Emoji scaled to fit inside a square of box_px, cropped to its ink."""
    ch = ch.replace("\ufe0f", "")
    im = _emoji_native(ch)
    im = im.crop(im.getbbox())
    f = box_px / max(im.size)
    return scaled(im, width=im.width * f, height=im.height * f)


# --- Composite pieces ---

def button(w_pt, h_pt, rgb, label=None, face="black", label_pt=None, text_rgb=WHITE,
           icon=None, icon_pt=None, radius_pt=None, lip_pt=6, outline_rgb=None,
           text_dx_pt=0):
    """A rounded, slightly raised button: gradient body, darker lip along the
    bottom, a soft highlight on the upper half, and an optional label and
    emoji icon drawn into it."""
    W, H = px(w_pt), px(h_pt)
    lip = px(lip_pt)
    r = px(radius_pt if radius_pt is not None else min(h_pt / 2, 26))
    img = new(W, H)
    body = rrect_mask((W, H), (0, 0, W, H), r)
    paint(img, body, shade(rgb, 0.62))                       # lip colour
    top = rrect_mask((W, H), (0, 0, W, H - lip), r)
    paint(img, top, vgrad((W, H), shade(rgb, 1.18), rgb, 0, H - lip))
    hi = rrect_mask((W, H), (px(4), px(3), W - px(4), (H - lip) * 0.5), max(1, r - px(4)))
    paint(img, hi, WHITE, 0.16)
    if outline_rgb:
        ring = subtract(body, rrect_mask((W, H), (px(3), px(3), W - px(3), H - px(3)), r - px(3)))
        paint(img, ring, outline_rgb)
    cy = (H - lip) / 2
    text_x = W / 2 + px(text_dx_pt)
    if icon:
        isz = px(icon_pt or h_pt * 0.56)
        ic = emoji_fit(icon, isz)
        if label:
            place(img, ic, px(18) + isz / 2, cy)
            text_x = (px(18) + isz + px(8) + W - px(14)) / 2 + px(text_dx_pt)
        else:
            place(img, ic, W / 2, cy)
    if label:
        size = px(label_pt or h_pt * 0.40)
        room = W - px(28) - (px(18) + px(icon_pt or h_pt * 0.56) + px(8) if icon else 0)
        dark = sum(text_rgb) < 300
        draw_text(img, label, face, size, text_x, cy, rgb=text_rgb, max_width=room,
                  shadow=0 if dark else px(1.5))
    return img


def coin(d_px, note=True):
    """The game's gold coin: rim, inner disc and an engraved music note."""
    img = new(d_px, d_px)
    c = d_px / 2
    paint(img, circle_mask(img.size, c, c, c), GOLD_DARK)
    paint(img, circle_mask(img.size, c, c - d_px * 0.02, c * 0.94),
          rgrad(img.size, c * 0.8, c * 0.7, c, (255, 236, 140), GOLD))
    inner = circle_mask(img.size, c, c, c * 0.72)
    paint(img, inner, rgrad(img.size, c * 0.85, c * 0.8, c * 0.8, (255, 226, 110), (246, 178, 26)))
    ring = subtract(circle_mask(img.size, c, c, c * 0.74), inner)
    paint(img, ring, GOLD_DARK, 0.8)
    if note:
        note_mask = music_note_mask(img.size, c, c, d_px * 0.42)
        paint(img, ImageChops.offset(note_mask, 0, max(1, d_px // 60)), (255, 246, 200), 0.9)
        paint(img, note_mask, (190, 118, 8))
    return img


def music_note_mask(size, cx, cy, h):
    """Two beamed eighth notes, `h` pixels high, centred at (cx, cy)."""
    w = h * 0.9
    x0, x1 = cx - w / 2, cx + w / 2
    top, bottom = cy - h / 2, cy + h / 2
    head_rx, head_ry = h * 0.17, h * 0.13
    m = Image.new("L", size, 0)
    for hx in (x0 + head_rx, x1 - head_rx):
        m = union(m, ellipse_mask(size, (hx - head_rx, bottom - 2 * head_ry, hx + head_rx, bottom)))
        stem_x = hx + head_rx - h * 0.07
        m = union(m, rrect_mask(size, (stem_x, top + h * 0.05, stem_x + h * 0.07, bottom - head_ry), 0))
    beam = poly_mask(size, [(x0 + 2 * head_rx - h * 0.07, top + h * 0.05), (x1, top - h * 0.02),
                            (x1, top + h * 0.16), (x0 + 2 * head_rx - h * 0.07, top + h * 0.23)])
    return union(m, beam)


def check_mask(size, cx, cy, s):
    """A tick mark about s pixels wide."""
    pts = [(cx - s * 0.42, cy + s * 0.02), (cx - s * 0.12, cy + s * 0.3), (cx + s * 0.42, cy - s * 0.3)]
    return line_mask(size, pts, s * 0.16)


def cross_mask(size, cx, cy, s, width):
    a = line_mask(size, [(cx - s / 2, cy - s / 2), (cx + s / 2, cy + s / 2)], width)
    return union(a, line_mask(size, [(cx - s / 2, cy + s / 2), (cx + s / 2, cy - s / 2)], width))


def round_button(d_pt, rgb, glyph):
    """A round button with a white glyph mask drawn by `glyph(size, cx, cy, d)`."""
    D = px(d_pt)
    lip = px(4)
    img = new(D, D)
    paint(img, circle_mask(img.size, D / 2, D / 2, D / 2), shade(rgb, 0.6))
    face = circle_mask(img.size, D / 2, (D - lip) / 2, (D - lip) / 2)
    paint(img, face, vgrad(img.size, shade(rgb, 1.2), rgb))
    g = glyph(img.size, D / 2, (D - lip) / 2, D)
    drop_shadow(img, g, 0, px(1), 1, alpha=70)
    paint(img, g, WHITE)
    return img


def card(w_pt, h_pt, rgb, radius_pt=18, border_rgb=None, border_pt=3, lip_pt=0):
    W, H = px(w_pt), px(h_pt)
    img = new(W, H)
    r = px(radius_pt)
    outer = rrect_mask((W, H), (0, 0, W, H), r)
    if lip_pt:
        paint(img, outer, shade(rgb, 0.7))
        paint(img, rrect_mask((W, H), (0, 0, W, H - px(lip_pt)), r), rgb)
    else:
        paint(img, outer, rgb)
    if border_rgb:
        b = px(border_pt)
        ring = subtract(outer, rrect_mask((W, H), (b, b, W - b, H - b), max(1, r - b)))
        paint(img, ring, border_rgb)
    return img


def key_tile(w_pt, h_pt, top_rgb, bottom_rgb, lip_rgb, letter=None, letter_rgb=BLACK):
    """A letter key: rounded face with a darker lip, as on the play screen."""
    W, H = px(w_pt), px(h_pt)
    img = new(W, H)
    r = px(12)
    paint(img, rrect_mask((W, H), (0, 0, W, H), r), lip_rgb)
    face = rrect_mask((W, H), (0, 0, W, H - px(7)), r)
    paint(img, face, vgrad((W, H), top_rgb, bottom_rgb, 0, H - px(7)))
    paint(img, rrect_mask((W, H), (px(5), px(4), W - px(5), H * 0.42), r - px(4)), WHITE, 0.22)
    if letter:
        draw_text(img, letter, "heavy", px(42), W / 2, (H - px(7)) / 2, rgb=letter_rgb)
    return img
