"""Every sprite frame, texture and message-popup icon of the game, drawn at
the size the screens show them (points x 2 pixels).

FRAMES maps a sheet name to {frame name: drawing function}; TEXTURES and
POPUP_ICONS map file names to drawing functions. Each function returns a
fresh RGBA image. Sizes follow the layouts of the screens: the letter keys
and answer slots share the 76.66-point pitch, the three hint buttons fit the
tutorial's 260 x 94 spotlight, the coin matches the counter it flies into,
and the nine-slice pictures ("dialog.png", "message_popup_rect.png",
"tut_box.png") keep their rounded corners inside the middle-third insets the
game slices them with.
"""
import math

import numpy as np
from PIL import Image, ImageFilter

import draw as d
from draw import px


# --- Navigation bar ---

def chevron(size, cx, cy, s, direction):
    h = s * 0.22
    k = -1 if direction == "left" else 1
    pts = [(cx - k * h * 0.6, cy - h), (cx + k * h * 0.6, cy), (cx - k * h * 0.6, cy + h)]
    return d.line_mask(size, pts, s * 0.1)


def hamburger(size, cx, cy, s):
    m = None
    for dy in (-0.17, 0, 0.17):
        line = d.line_mask(size, [(cx - s * 0.2, cy + dy * s), (cx + s * 0.2, cy + dy * s)], s * 0.085)
        m = line if m is None else d.union(m, line)
    return m


def back():
    return d.round_button(72, (78, 78, 88), lambda sz, x, y, s: chevron(sz, x - s * 0.03, y, s, "left"))


def menu_button():
    return d.round_button(72, (78, 78, 88), hamburger)


def coins_bar():
    # The coin sits 89 points left of the bar's centre: the coins of the
    # reward flights land on it (the screens aim 83 to 95 points left).
    W, H = px(240), px(64)
    img = d.new(W, H)
    outer = d.rrect_mask((W, H), (0, 0, W, H), H / 2)
    d.paint(img, outer, d.GOLD_DARK)
    d.paint(img, d.rrect_mask((W, H), (px(3), px(3), W - px(3), H - px(3)), H / 2 - px(3)),
            d.vgrad((W, H), (10, 10, 12), (30, 30, 34)))
    d.place(img, d.coin(px(58)), px(120 - 89), H / 2)
    return img


def xp_track():
    W, H = px(150), px(30)
    img = d.new(W, H)
    d.paint(img, d.rrect_mask((W, H), (0, 0, W, H), H / 2), (84, 84, 94))
    d.paint(img, d.rrect_mask((W, H), (px(2), px(2), W - px(2), H - px(2)), H / 2 - px(2)), (12, 12, 14))
    return img


def xp_fill():
    # Same outline as the track, so the progress timer fills inside it.
    W, H = px(150), px(30)
    img = d.new(W, H)
    inner = d.rrect_mask((W, H), (px(4), px(4), W - px(4), H - px(4)), H / 2 - px(4))
    d.paint(img, inner, d.vgrad((W, H), (120, 226, 255), (36, 132, 232), px(4), H - px(4)))
    d.paint(img, d.rrect_mask((W, H), (px(8), px(6), W - px(8), H * 0.42), px(4)), d.WHITE, 0.3)
    return img


def xp_badge():
    # The level number is drawn 3 points right of and 4 points above the
    # sprite's centre, so the star sits there and its shadow falls below left.
    W = px(64)
    img = d.new(W, W)
    cx, cy = W / 2 + px(3), W / 2 - px(4)
    star = d.poly_mask(img.size, d.star_points(cx, cy, px(27), px(18.5), 5))
    d.drop_shadow(img, star, -px(3), px(4), px(1.5), alpha=120)
    d.paint(img, star, (250, 226, 120))
    inner = d.poly_mask(img.size, d.star_points(cx, cy + px(0.5), px(23.5), px(15.5), 5))
    d.paint(img, inner, d.vgrad(img.size, (160, 110, 250), (104, 56, 200)))
    return img


# --- Play screen ---

def key_color():
    return d.key_tile(72, 80, (255, 224, 112), (250, 184, 36), (190, 116, 8))


def key_white():
    return d.key_tile(72, 80, (252, 252, 254), (220, 222, 230), (150, 152, 164))


def hint_button(rgb, label, icon):
    return lambda: d.button(236, 84, rgb, label, label_pt=27, icon=icon, icon_pt=46)


def yac_coin():
    return d.coin(px(60))


def plus_one():
    img = d.new(px(84), px(60))
    d.draw_text(img, "+1", "black", px(46), img.width / 2, img.height / 2, rgb=d.GOLD,
                outline=px(3), outline_rgb=(90, 50, 0), shadow=px(2))
    return img


# --- Splash ---

def kestrova():
    img = d.new(px(520), px(140))
    d.draw_text(img, "KESTROVA", "black", px(96), img.width / 2, px(56), rgb=d.WHITE, shadow=px(3))
    d.draw_text(img, "G A M E S", "heavy", px(24), img.width / 2, px(122), rgb=(255, 210, 210))
    return img


def brain():
    W, H = px(240), px(190)
    img = d.new(W, H)
    size = img.size
    lobes = [(0.30, 0.30, 0.20), (0.52, 0.22, 0.21), (0.73, 0.32, 0.19), (0.22, 0.55, 0.19),
             (0.47, 0.50, 0.24), (0.78, 0.58, 0.19), (0.36, 0.74, 0.18), (0.62, 0.76, 0.17)]
    m = d.new(W, H).getchannel("A")
    for fx, fy, fr in lobes:
        m = d.union(m, d.circle_mask(size, fx * W, fy * H, fr * W))
    stem = d.rrect_mask(size, (0.52 * W, 0.78 * H, 0.64 * W, H - 1), px(8))
    m = d.union(m, stem)
    d.drop_shadow(img, m, 0, px(4), px(3), alpha=90)
    d.paint(img, m, d.vgrad(size, (255, 255, 255), (236, 230, 236)))
    folds = [[(0.26, 0.26), (0.34, 0.36), (0.30, 0.46)], [(0.50, 0.16), (0.46, 0.28), (0.54, 0.36)],
             [(0.74, 0.24), (0.68, 0.36), (0.76, 0.46)], [(0.20, 0.58), (0.30, 0.62)],
             [(0.42, 0.58), (0.52, 0.66), (0.46, 0.76)], [(0.70, 0.62), (0.82, 0.66)]]
    for f in folds:
        d.paint(img, d.line_mask(size, [(x * W, y * H) for x, y in f], px(4)), (200, 176, 200))
    return img


def gear(d_pt, teeth):
    D = px(d_pt)
    img = d.new(D, D)
    c = D / 2
    r_out, r_in = c * 0.98, c * 0.76
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = r_out if i % 4 in (1, 2) else r_in
        pts.append((c + r * math.cos(a), c + r * math.sin(a)))
    body = d.union(d.poly_mask(img.size, pts), d.circle_mask(img.size, c, c, r_in + 1))
    body = d.subtract(body, d.circle_mask(img.size, c, c, c * 0.3))
    d.paint(img, body, d.WHITE)
    return img


# --- Welcome screen ---

def disclaimer():
    # The two links sit whole on the game's invisible tap areas, which
    # reach from the left edge of the image (centred on the screen) 100 to
    # 350 points for "privacy" and 350 to 600 points for "license": each link
    # is centred on its area, the "&" between them.
    W, H = px(700), px(100)
    img = d.new(W, H)
    grey = (176, 176, 186)
    d.draw_text(img, "By playing, you agree to our", "heavy", px(24), px(350), px(28), rgb=grey)
    for text, cx in (("Privacy Policy", 225), ("License Agreement", 475)):
        w, h = d.draw_text(img, text, "heavy", px(22), px(cx), px(70), rgb=d.LINK)
        d.paint(img, d.rrect_mask(img.size, (px(cx) - w / 2, px(70) + h / 2 + px(3),
                                             px(cx) + w / 2, px(70) + h / 2 + px(5)), 1), d.LINK)
    d.draw_text(img, "&", "heavy", px(22), px(350), px(70), rgb=grey)
    return img


# --- Tutorial ---

def tut_box():
    return d.card(120, 120, d.WHITE, radius_pt=28, border_rgb=d.GOLD, border_pt=5)


def arrow(direction):
    S = px(92)
    img = d.new(S, S)
    c = S / 2
    shape = [(-0.16, -0.46), (0.16, -0.46), (0.16, 0.02), (0.36, 0.02), (0.0, 0.46),
             (-0.36, 0.02), (-0.16, 0.02)]  # pointing down, y grows downwards
    angle = {"down": 0, "right": -45, "left": 45}[direction]  # down-right, down-left
    a = math.radians(angle)
    pts = [(c + S * (x * math.cos(a) - y * math.sin(a)), c + S * (x * math.sin(a) + y * math.cos(a)))
           for x, y in shape]
    m = d.poly_mask(img.size, pts)
    d.drop_shadow(img, m, 0, px(3), px(2), alpha=110)
    d.paint(img, d.grow(m, px(3)), (110, 60, 0))
    d.paint(img, m, d.vgrad(img.size, (255, 236, 120), d.GOLD))
    return img


# --- Daily rewards ---

REWARDS = [10, 15, 20, 25, 30]


def coin_stack(w_pt, h_pt, coins):
    img = d.new(px(w_pt), px(h_pt))
    for (fx, fy, fd) in coins:
        c = d.coin(px(fd))
        d.place(img, c, px(fx), px(fy))
    return img


def coins_today():
    return coin_stack(140, 140, [(46, 88, 78), (94, 88, 78), (70, 50, 82)])


def claim_button():
    return d.button(300, 96, (255, 214, 60))


def day_tile(day, done):
    W, H = px(116), px(150)
    img = d.new(W, H)
    face = (96, 196, 82) if done else (246, 246, 250)
    img.alpha_composite(d.card(116, 150, face, radius_pt=16, lip_pt=6,
                               border_rgb=(60, 150, 52) if done else (210, 210, 220), border_pt=2))
    ink = d.WHITE if done else d.INK
    d.draw_text(img, "DAY %d" % day, "black", px(26), W / 2, px(24), rgb=ink)
    c = d.coin(px(56))
    if done:
        c = Image.blend(d.new(*c.size), c, 0.55)
    d.place(img, c, W / 2, px(74))
    d.draw_text(img, str(REWARDS[day - 1]), "black", px(30), W / 2, px(120), rgb=ink)
    if done:
        ring = d.circle_mask(img.size, W / 2, px(74), px(26))
        d.paint(img, ring, (255, 255, 255), 0.92)
        d.paint(img, d.check_mask(img.size, W / 2, px(74), px(34)), (60, 160, 52))
    return img


# --- Side menu ---

def menu_icon(ch):
    def make():
        img = d.new(px(56), px(56))
        d.place(img, d.emoji_fit(ch, px(50)), img.width / 2, img.height / 2)
        return img
    return make


def menu_close():
    return d.round_button(64, (78, 78, 88), lambda sz, x, y, s: d.cross_mask(sz, x, y, s * 0.34, s * 0.09))


def menu_shadow():
    W, H = px(24), px(400)
    alpha = np.round(np.linspace(0, 120, W) ** 1.0).astype(np.uint8)
    a = np.repeat(alpha[None, :], H, axis=0)
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    img.putalpha(Image.fromarray(a, "L"))
    return img


# --- Dialog pieces (textures) ---

def dialog_panel():
    # Sliced into thirds (30-point corners): the 28-point corner radius and
    # the 5-point lip stay inside the corner and edge slices.
    return d.card(90, 90, d.WHITE, radius_pt=28, border_rgb=(212, 212, 220), border_pt=2, lip_pt=5)


def dialog_close():
    return d.round_button(72, d.RED, lambda sz, x, y, s: d.cross_mask(sz, x, y, s * 0.32, s * 0.1))


def star_art(faded):
    S = px(90)
    img = d.new(S, S)
    pts = d.star_points(S / 2, S / 2 + px(2), px(43), px(20), 5)
    m = d.poly_mask(img.size, pts)
    if faded:
        d.paint(img, m, (196, 196, 204))
        d.paint(img, d.poly_mask(img.size, d.star_points(S / 2, S / 2 + px(3), px(36), px(16), 5)),
                (226, 226, 232))
        return img
    d.drop_shadow(img, m, 0, px(2), px(1.5), alpha=90)
    d.paint(img, m, d.GOLD_DARK)
    inner = d.poly_mask(img.size, d.star_points(S / 2, S / 2 + px(2.5), px(37), px(17), 5))
    d.paint(img, inner, d.vgrad(img.size, (255, 238, 130), d.GOLD))
    return img


def hint_picture(kind):
    W, H = px(320), px(220)
    img = d.new(W, H)
    letters = {"expose": [None, "A", None, None], "remove": ["K", "Q", "Z", "X"],
               "solve": ["S", "O", "N", "G"]}[kind]
    for i, letter in enumerate(letters):
        x = px(52 + 72 * i)
        if kind == "expose" and letter is None:
            tile = d.key_tile(64, 72, (252, 252, 254), (220, 222, 230), (150, 152, 164))
        else:
            tile = d.key_tile(64, 72, (255, 224, 112), (250, 184, 36), (190, 116, 8), letter)
        if kind == "remove" and i in (1, 3):
            tile = Image.blend(d.new(*tile.size), tile, 0.35)
        d.place(img, tile, x, px(120))
        if kind == "remove" and i in (1, 3):
            d.paint(img, d.cross_mask(img.size, x, px(120), px(40), px(8)), d.RED)
    icon = {"expose": "\U0001F50D", "remove": "\U0001F5D1", "solve": "\u26A1"}[kind]
    d.place(img, d.emoji_fit(icon, px(92)), px(262), px(62))
    if kind == "expose":
        d.place(img, d.emoji_fit("\u2728", px(40)), px(150), px(60))
    return img


def sku(pack):
    coins = [100, 250, 750, 3000, 15000][pack - 1]
    wide = pack == 5
    W, H = px(736 if wide else 680), px(170)
    x0 = px(56) if wide else 0
    img = d.new(W, H)
    tile = d.card(680, 170, (44, 44, 52), radius_pt=22, border_rgb=d.GOLD if pack < 5 else (255, 120, 80),
                  border_pt=3, lip_pt=6)
    img.paste(tile, (x0, 0))
    # More coins for the bigger packs.
    stacks = [[(0, 0)], [(-18, 8), (18, 8), (0, -14)], [(-26, 10), (0, 10), (26, 10), (-13, -14), (13, -14)],
              [(-30, 12), (-10, 12), (10, 12), (30, 12), (-20, -10), (0, -10), (20, -10), (-10, -32), (10, -32)],
              [(-34, 14), (-17, 14), (0, 14), (17, 14), (34, 14), (-26, -8), (-9, -8), (9, -8), (26, -8),
               (-17, -30), (0, -30), (17, -30), (-8, -50), (8, -50)]][pack - 1]
    cx, cy = x0 + px(100), px(92)
    for dx, dy in stacks:
        d.place(img, d.coin(px(58)), cx + px(dx), cy + px(dy * 0.9))
    d.draw_text(img, "{:,}".format(coins), "black", px(62), x0 + px(330), px(66), rgb=d.GOLD, shadow=px(2))
    d.draw_text(img, "COINS", "black", px(28), x0 + px(330), px(114), rgb=d.WHITE)
    if pack > 1:
        d.draw_text(img, "+ NO ADS", "heavy", px(22), x0 + px(330), px(146), rgb=(120, 220, 110))
    img.alpha_composite(d.button(150, 74, d.GREEN, "GET", label_pt=34), (x0 + px(500), px(46)))
    if wide:
        badge = d.new(px(112), px(112))
        m = d.poly_mask(badge.size, d.star_points(px(56), px(56), px(56), px(46), 14))
        d.drop_shadow(badge, m, 0, px(3), px(2), alpha=110)
        d.paint(badge, m, d.vgrad(badge.size, (255, 110, 90), (214, 40, 40)))
        d.draw_text(badge, "BEST\nVALUE", "black", px(20), px(56), px(56), rgb=d.WHITE)
        img.alpha_composite(badge, (0, px(29)))
    return img


def yac_text():
    W, H = px(580), px(120)
    img = d.new(W, H)
    size = img.size
    tail = [(0, px(30)), (px(70), px(30)), (px(70), px(104)), (0, px(104)), (px(22), px(67))]
    for pts in (tail, [(W - x, y) for x, y in tail]):
        d.paint(img, d.poly_mask(size, pts), (40, 120, 36))
    band = d.rrect_mask(size, (px(40), px(8), W - px(40), px(92)), px(10))
    d.drop_shadow(img, band, 0, px(4), px(3), alpha=110)
    d.paint(img, band, d.vgrad(size, (124, 214, 104), (58, 160, 50), px(8), px(92)))
    d.paint(img, d.subtract(band, d.rrect_mask(size, (px(46), px(14), W - px(46), px(86)), px(6))),
            d.GOLD)
    d.draw_text(img, "YOU ARE CORRECT!", "black", px(44), W / 2, px(50), rgb=d.WHITE,
                outline=px(2), outline_rgb=(30, 90, 26), shadow=px(2), max_width=W - px(120))
    return img


def sunburst():
    S = 1024
    ys, xs = np.mgrid[0:S, 0:S].astype(np.float64)
    dx, dy = xs + 0.5 - S / 2, ys + 0.5 - S / 2
    r = np.hypot(dx, dy) / (S / 2)
    ang = np.arctan2(dy, dx)
    rays = 0.5 + 0.5 * np.cos(ang * 16)
    rays = np.clip((rays - 0.35) / 0.3, 0, 1)
    fade = np.clip(1 - r, 0, 1) ** 1.2
    glow = np.clip(1 - r * 1.6, 0, 1) ** 2
    alpha = np.clip(rays * fade * 210 + glow * 140, 0, 255)
    rgb = np.zeros((S, S, 4))
    rgb[..., 0] = 255
    rgb[..., 1] = 176 + 60 * glow
    rgb[..., 2] = 20 + 150 * glow
    rgb[..., 3] = alpha
    return Image.fromarray(np.round(rgb).astype(np.uint8), "RGBA")


def claim_coins():
    W, H = px(300), px(230)
    img = d.new(W, H)
    rows = [(5, 196), (4, 158), (3, 120), (2, 82), (1, 46)]
    for count, y in rows:
        for i in range(count):
            x = W / 2 + px((i - (count - 1) / 2) * 52)
            d.place(img, d.coin(px(64)), x, px(y))
    return img


def use_coins():
    # The dialog writes the price 162 points right of the centre, into the
    # darker well at the button's right end.
    img = d.button(440, 100, d.GREEN)
    W, H = img.size
    well = d.rrect_mask(img.size, (px(334), px(14), px(430), px(80)), px(16))
    d.paint(img, well, (30, 96, 26))
    d.place(img, d.coin(px(56)), px(52), px(47))
    d.draw_text(img, "USE COINS", "black", px(38), px(200), px(47), rgb=d.WHITE, shadow=px(1.5))
    return img


def message_popup_btn():
    # Drawn light so that the popup's green tint sets its colour.
    return d.button(360, 96, (236, 236, 236))


def message_popup_close():
    S = px(80)
    img = d.new(S, S)
    m = d.circle_mask(img.size, S / 2, S / 2, S / 2 - 1)
    d.paint(img, m, d.WHITE, 0.92)
    d.paint(img, d.cross_mask(img.size, S / 2, S / 2, px(30), px(8)), (24, 92, 150))
    return img


def message_popup_rect():
    # Tinted blue by the popup; sliced into thirds (40-point corners).
    return d.card(120, 120, d.WHITE, radius_pt=34)


def round_mask():
    S = px(100)
    img = d.new(S, S)
    d.paint(img, d.rrect_mask(img.size, (0, 0, S, S), px(14)), (52, 52, 62))
    d.paint(img, d.music_note_mask(img.size, S / 2, S / 2, px(44)), (82, 82, 96))
    return img


def emoji_placeholder():
    S = px(100)
    img = d.new(S, S)
    d.paint(img, d.circle_mask(img.size, S / 2, S / 2, S / 2), (60, 60, 72))
    d.place(img, d.emoji_fit("\U0001F3B5", px(60)), S / 2, S / 2)
    return img


def logo():
    S = px(440)
    img = d.new(S, S)
    size = img.size
    body = d.rrect_mask(size, (px(20), px(20), S - px(20), S - px(20)), px(90))
    d.drop_shadow(img, body, 0, px(8), px(8), alpha=140)
    d.paint(img, body, d.rgrad(size, S * 0.3, S * 0.25, S * 0.9, (176, 112, 255), (210, 40, 120)))
    ring = d.subtract(d.circle_mask(size, S / 2, S / 2 + px(10), px(150)),
                      d.circle_mask(size, S / 2, S / 2 + px(10), px(138)))
    d.paint(img, ring, d.WHITE, 0.18)
    note = d.music_note_mask(size, S / 2 - px(10), S / 2 + px(20), px(200))
    d.drop_shadow(img, note, 0, px(6), px(5), alpha=120)
    d.paint(img, note, d.WHITE)
    bubble = d.circle_mask(size, S - px(110), px(112), px(62))
    tail = d.poly_mask(size, [(S - px(150), px(150)), (S - px(176), px(204)), (S - px(120), px(168))])
    b = d.union(bubble, tail)
    d.drop_shadow(img, b, 0, px(5), px(4), alpha=120)
    d.paint(img, b, d.vgrad(size, (255, 232, 110), d.GOLD, px(50), px(180)))
    d.draw_text(img, "?", "black", px(88), S - px(110), px(112), rgb=(120, 40, 120))
    return img


def completed_picture():
    W, H = px(600), px(400)
    img = d.new(W, H)
    size = img.size
    burst = d.scaled(sunburst(), width=px(420))
    d.place(img, burst, W / 2, px(170))
    cx = W / 2
    cup = d.poly_mask(size, [(cx - px(100), px(50)), (cx + px(100), px(50)), (cx + px(88), px(140)),
                             (cx + px(40), px(200)), (cx - px(40), px(200)), (cx - px(88), px(140))])
    cup = d.union(cup, d.ellipse_mask(size, (cx - px(92), px(120), cx + px(92), px(210))))
    handles = d.union(
        d.subtract(d.circle_mask(size, cx - px(104), px(110), px(44)), d.circle_mask(size, cx - px(104), px(110), px(30))),
        d.subtract(d.circle_mask(size, cx + px(104), px(110), px(44)), d.circle_mask(size, cx + px(104), px(110), px(30))))
    stem = d.rrect_mask(size, (cx - px(18), px(196), cx + px(18), px(250)), px(4))
    base = d.rrect_mask(size, (cx - px(80), px(246), cx + px(80), px(290)), px(10))
    trophy = d.union(d.union(cup, handles), d.union(stem, base))
    d.drop_shadow(img, trophy, 0, px(6), px(5), alpha=130)
    d.paint(img, trophy, d.vgrad(size, (255, 238, 140), (222, 150, 20), px(50), px(290)))
    d.paint(img, d.rrect_mask(size, (cx - px(60), px(60), cx - px(40), px(170)), px(8)), d.WHITE, 0.35)
    d.paint(img, d.music_note_mask(size, cx, px(118), px(70)), (190, 118, 8))
    band = d.rrect_mask(size, (px(40), px(306), W - px(40), px(386)), px(14))
    d.drop_shadow(img, band, 0, px(4), px(3), alpha=110)
    d.paint(img, band, d.vgrad(size, (170, 120, 255), (110, 60, 210), px(306), px(386)))
    d.draw_text(img, "ALL SONGS SOLVED!", "black", px(44), W / 2, px(344), rgb=d.WHITE, shadow=px(2))
    return img


def help_icon():
    S = px(220)
    img = d.new(S, S)
    size = img.size
    bubble = d.union(d.circle_mask(size, S / 2, S / 2 - px(10), px(92)),
                     d.poly_mask(size, [(S / 2 - px(60), S / 2 + px(50)), (S / 2 - px(80), S - px(4)),
                                        (S / 2 - px(10), S / 2 + px(76))]))
    d.drop_shadow(img, bubble, 0, px(5), px(4), alpha=100)
    d.paint(img, bubble, d.vgrad(size, (110, 190, 255), d.BLUE))
    d.draw_text(img, "?", "black", px(130), S / 2, S / 2 - px(10), rgb=d.WHITE, shadow=px(3))
    return img


# --- Message-popup icons (drawn at 1x: the popup scales them by 3) ---

def popup_icon(ch):
    def make():
        img = d.new(128, 128)
        d.place(img, d.emoji_fit(ch, 120), 64, 64)
        return img
    return make


FRAMES = {
    "splash-screen": {
        "kestrova.png": kestrova,
        "brain.png": brain,
        "big-gear.png": lambda: gear(84, 10),
        "small-gear.png": lambda: gear(56, 8),
    },
    "welcome": {
        "disclaimer.png": disclaimer,
        "play_as_guest.png": lambda: d.button(280, 76, (92, 92, 104), "PLAY AS GUEST", label_pt=26),
        "create_account.png": lambda: d.button(520, 110, d.GREEN, "CREATE ACCOUNT", label_pt=40),
        "social_login.png": lambda: d.button(520, 110, d.BLUE, "LOG IN", label_pt=40,
                                             icon="\U0001F511", icon_pt=62),
    },
    "game": {
        "key_color.png": key_color,
        "key_white.png": key_white,
        "expose_a_letter.png": hint_button(d.BLUE, "Expose\na Letter", "\U0001F50D"),
        "remove_letters.png": hint_button(d.ORANGE, "Remove\nLetters", "\U0001F5D1"),
        "quick_solve.png": hint_button(d.PURPLE, "Quick\nSolve", "\u26A1"),
        "yac_coin.png": yac_coin,
        "plus1.png": plus_one,
        "continue.png": lambda: d.button(300, 84, d.GREEN, "CONTINUE", label_pt=36),
    },
    "nav": {
        "back.png": back,
        "coins_bar.png": coins_bar,
        "xp_empty.png": xp_track,
        "xp_progress.png": xp_fill,
        "xp.png": xp_badge,
        "menu.png": menu_button,
    },
    "menu": {
        "menu_close.png": menu_close,
        "menu_shadow.png": menu_shadow,
        "buy_coins.png": menu_icon("\U0001F4B0"),
        "more_apps.png": menu_icon("\U0001F3AE"),
        "sound_on.png": menu_icon("\U0001F50A"),
        "sound_off.png": menu_icon("\U0001F507"),
        "rate_app.png": menu_icon("\u2B50"),
        "menu_help.png": menu_icon("\u2753"),
        "invite_friends.png": menu_icon("\U0001F465"),
        "share.png": menu_icon("\U0001F4E4"),
        "daily_rewards.png": menu_icon("\U0001F381"),
        "data_settings.png": menu_icon("\U0001F6E1"),
    },
    "consent": {
        "decline.png": lambda: d.button(320, 90, (196, 196, 202), "DECLINE", face="roboto",
                                        label_pt=34, text_rgb=(70, 70, 78)),
        "rounded_accept.png": lambda: d.button(320, 90, d.GREEN, "ACCEPT", face="roboto", label_pt=34),
        "my_data.png": lambda: d.button(460, 110, d.BLUE, "MY DATA", face="roboto", label_pt=38,
                                        icon="\U0001F4C4", icon_pt=56),
        "change_consent.png": lambda: d.button(460, 110, (120, 120, 132), "CHANGE CONSENT", face="roboto",
                                               label_pt=34, icon="\U0001F4DD", icon_pt=56),
    },
    "tut": {
        "tut_box.png": tut_box,
        "tut_next.png": lambda: d.button(170, 72, d.GREEN, "NEXT", label_pt=32),
        "tut_skip.png": lambda: d.button(150, 60, (92, 92, 104), "SKIP", label_pt=26),
        "arrow_down.png": lambda: arrow("down"),
        "arrow_left.png": lambda: arrow("left"),
        "arrow_right.png": lambda: arrow("right"),
    },
    "daily_rewards": dict(
        [("coins_today.png", coins_today), ("claim_button.png", claim_button)]
        + [("day%d.png" % i, (lambda i=i: day_tile(i, False))) for i in range(1, 6)]
        + [("day_completed%d.png" % i, (lambda i=i: day_tile(i, True))) for i in range(1, 6)]),
}

TEXTURES = dict(
    [("sku%d.png" % i, (lambda i=i: sku(i))) for i in range(1, 6)]
    + [
        ("dialog_close.png", dialog_close),
        ("dialog.png", dialog_panel),
        ("emoji_placeholder.png", emoji_placeholder),
        ("rate_button.png", lambda: d.button(360, 100, d.GREEN, "RATE NOW", label_pt=38,
                                             icon="\u2B50", icon_pt=54)),
        ("star_fade.png", lambda: star_art(True)),
        ("star.png", lambda: star_art(False)),
        ("expose_dialog.png", lambda: hint_picture("expose")),
        ("remove_dialog.png", lambda: hint_picture("remove")),
        ("solve_dialog.png", lambda: hint_picture("solve")),
        ("yac_text.png", yac_text),
        ("sunburst.png", sunburst),
        ("claim_coins_button.png", lambda: d.button(320, 100, d.GREEN, "CLAIM", label_pt=42)),
        ("claim_coins.png", claim_coins),
        ("use_coins.png", use_coins),
        ("watch_video_hint.png", lambda: d.button(440, 100, d.BLUE, "WATCH VIDEO", label_pt=38,
                                                  icon="\U0001F3AC", icon_pt=56)),
        ("message_popup_btn.png", message_popup_btn),
        ("message_popup_close.png", message_popup_close),
        ("message_popup_rect.png", message_popup_rect),
        ("round-mask.png", round_mask),
        ("logo.png", logo),
        ("completed_text.png", completed_picture),
        ("help_icon.png", help_icon),
        ("send_email.png", lambda: d.button(360, 100, d.BLUE, "SEND EMAIL", label_pt=38,
                                            icon="\u2709", icon_pt=54)),
    ])

POPUP_ICONS = {
    "gift.png": popup_icon("\U0001F381"),
    "coins.png": popup_icon("\U0001F4B0"),
    "trophy.png": popup_icon("\U0001F3C6"),
    "music.png": popup_icon("\U0001F3B6"),
}
