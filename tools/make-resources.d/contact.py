"""The contact sheet: the first ten questions' pictures and every sprite
frame, on one PNG, so the art can be seen at a glance."""
from PIL import Image

import draw as d

WIDTH = 1400
MARGIN = 30
BG = (28, 28, 32)
PANEL = (44, 44, 52)


def _label(img, text, x, y, size, rgb=d.WHITE, face="heavy"):
    m = d.text_mask(text, face, size, align="left")
    layer = d.new(m.width, m.height)
    d.paint(layer, m, rgb)
    img.alpha_composite(layer, (int(x), int(y)))
    return m.height


def _flow(items, width):
    """Place (image, caption) items left to right in rows; returns the
    positions and the total height."""
    x = y = 0
    row = 0
    out = []
    for im, caption in items:
        w, h = max(im.width, d.text_mask(caption, "heavy", 15).width), im.height + 26
        if x and x + w > width:
            x, y, row = 0, y + row + 18, 0
        out.append((x, y))
        x += w + 18
        row = max(row, h)
    return out, y + row


def make(questions, sheets, path):
    """questions: [(number, answer, artist, [4 images])]; sheets: {sheet: {frame: image}}."""
    blocks = []
    # Question rows: pictures at half size, as a phone shows them small.
    q_height = 48 + len(questions) * 116
    blocks.append(("questions", q_height))
    flows = {}
    for sheet, frames in sheets.items():
        items = [(d.scaled(im, width=max(1, im.width // 2)), name) for name, im in sorted(frames.items())]
        places, h = _flow(items, WIDTH - 2 * MARGIN - 40)
        flows[sheet] = (items, places)
        blocks.append((sheet, h + 70))
    total = MARGIN + 70 + sum(h + 24 for _, h in blocks) + MARGIN
    img = Image.new("RGBA", (WIDTH, total), BG + (255,))
    _label(img, "Resource bundle: the first ten questions and every sprite frame (1 px = 1 point)",
           MARGIN, MARGIN, 30, face="black")
    y = MARGIN + 70
    for name, h in blocks:
        panel = d.new(WIDTH - 2 * MARGIN, h)
        d.paint(panel, d.rrect_mask(panel.size, (0, 0, panel.width, h), 16), PANEL)
        img.alpha_composite(panel, (MARGIN, y))
        if name == "questions":
            _label(img, "Questions 1 to 10", MARGIN + 20, y + 12, 24, rgb=d.GOLD, face="black")
            for i, (number, answer, artist, pics) in enumerate(questions):
                ry = y + 48 + i * 116
                for k, pic in enumerate(pics):
                    img.alpha_composite(d.scaled(pic, width=100), (MARGIN + 20 + k * 110, ry))
                tx = MARGIN + 20 + 4 * 110 + 20
                _label(img, "%d. %s" % (number, answer.replace("^", " ")), tx, ry + 22, 28, face="black")
                _label(img, artist, tx, ry + 62, 22, rgb=(190, 190, 200))
        else:
            _label(img, "sprite_frames/%s.plist" % name, MARGIN + 20, y + 12, 24, rgb=d.GOLD, face="black")
            items, places = flows[name]
            for (im, caption), (x, fy) in zip(items, places):
                ox, oy = MARGIN + 20 + x, y + 56 + fy
                img.alpha_composite(im, (ox, oy))
                _label(img, caption, ox, oy + im.height + 4, 15, rgb=(170, 170, 180))
        y += h + 24
    img.convert("RGB").save(path, optimize=True)
