#!/usr/bin/env python3
"""Draws the station's default skin: the background and the twelve button strips.

Every strip holds frames of equal width: frame 0 is the shape (black inside the active area,
white outside), then normal, hot, pressed, on and inactive, and for the two-set buttons the same
five again for the alternate set. Each frame is drawn over the piece of the background it covers,
so the buttons sit seamlessly on the panels. Writes JPEG files (4:4:4, quality 95) into
resources/station/skin/ and the program icon resources/station/korvan.png.

Usage: scripts/make-skin.py [output-directory]   (Python 3 with PIL: Debian python3-pil)
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor for smooth edges
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

WIDTH, HEIGHT = 244, 404

# Palette: dark slate with a blue accent.
BG_TOP = (28, 34, 44)
BG_BOTTOM = (18, 22, 29)
PANEL = (35, 43, 55)
PANEL_EDGE = (52, 63, 79)
PANEL_HIGHLIGHT = (44, 54, 68)
FACE = (47, 58, 74)
FACE_HOT = (58, 73, 94)
FACE_PRESSED = (31, 39, 50)
FACE_INACTIVE = (36, 43, 54)
RING = (70, 84, 104)
ACCENT = (77, 163, 255)
ACCENT_DARK = (45, 112, 196)
ICON = (232, 237, 244)
ICON_INACTIVE = (92, 102, 118)
GREEN = (72, 199, 116)
RED = (235, 72, 72)
AMBER = (245, 180, 60)

# Button geometry: picture, frame position and size, kind, visible shape, icon.
# shape: ("circle", cx, cy, r) or ("pill", x0, y0, x1, y1), in frame coordinates.
BUTTONS = [
    # picture, x, y, w, h, two_sets, shape, icon, alternate icon
    ("sound.jpg", 110, 60, 120, 40, False, ("pill", 11, 4, 119, 36), "speaker", None),
    ("pref.jpg", 20, 295, 64, 64, False, ("circle", 30, 30, 27), "gear", None),
    ("devices.jpg", 91, 295, 64, 64, False, ("circle", 34, 30, 27), "camera", None),
    ("clear.jpg", 170, 206, 56, 64, False, ("circle", 25, 30, 25), "check", None),
    ("help.jpg", 104, 128, 48, 48, False, ("circle", 21, 24, 21), "info", None),
    ("web.jpg", 22, 118, 64, 64, False, ("circle", 28, 34, 21), "globe", None),
    ("motion.jpg", 15, 206, 64, 64, True, ("circle", 35, 30, 25), "motion", "motion_off"),
    ("alarm.jpg", 162, 295, 64, 64, False, ("circle", 34, 30, 27), "bell", None),
    ("live.jpg", 119, 14, 112, 40, False, ("pill", 2, 4, 110, 36), "eye", None),
    ("start.jpg", 13, 17, 88, 88, True, ("circle", 44, 44, 39), "play", "stop"),
    ("log.jpg", 170, 128, 48, 48, False, ("circle", 24, 24, 21), "document", None),
    ("status.jpg", 85, 200, 72, 72, None, ("circle", 40, 36, 24), "lamp", None),
]

PILL_LABELS = {"sound.jpg": "SOUND", "live.jpg": "LIVE"}

PANELS = [  # x0, y0, x1, y1, caption
    (6, 6, 238, 108, None),
    (6, 114, 238, 188, "TOOLS"),
    (6, 194, 238, 280, "DETECTION"),
    (6, 286, 238, 364, "SETUP"),
]


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def vertical_gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    draw = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        draw.line([(0, y), (w, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    return img


def draw_background():
    big = vertical_gradient(WIDTH * SS, HEIGHT * SS, BG_TOP, BG_BOTTOM).convert("RGBA")
    layer = Image.new("RGBA", big.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    for x0, y0, x1, y1, caption in PANELS:
        box = [x0 * SS, y0 * SS, x1 * SS, y1 * SS]
        draw.rounded_rectangle(box, radius=10 * SS, fill=PANEL + (255,), outline=PANEL_EDGE + (255,),
                               width=SS)
        # A faint highlight along the top edge gives the panels a little depth.
        draw.line([((x0 + 10) * SS, (y0 + 1) * SS + SS // 2), ((x1 - 10) * SS, (y0 + 1) * SS + SS // 2)],
                  fill=PANEL_HIGHLIGHT + (255,), width=SS)
    big = Image.alpha_composite(big, layer)
    img = big.resize((WIDTH, HEIGHT), Image.LANCZOS).convert("RGB")

    draw = ImageDraw.Draw(img)
    small = font(7, bold=True)
    for x0, y0, x1, y1, caption in PANELS:
        if caption:
            draw.text((x1 - 10, y0 + 5), caption, font=small, fill=(96, 110, 132), anchor="ra")
    # Station title strip at the bottom.
    title_font = font(15, bold=True)
    draw.text((16, 383), "KORVAN", font=title_font, fill=(226, 232, 240), anchor="lm")
    sub = font(8)
    draw.text((228, 383), "SURVEILLANCE STATION", font=sub, fill=(120, 134, 156), anchor="rm")
    draw.line([(16, 371), (228, 371)], fill=(44, 54, 68), width=1)
    return img


# ---------------------------------------------------------------- icons (drawn at SS scale)

def icon_play(d, cx, cy, s, col):
    r = s * 0.42
    pts = [(cx - r * 0.55, cy - r), (cx - r * 0.55, cy + r), (cx + r * 0.95, cy)]
    d.polygon(pts, fill=col)


def icon_stop(d, cx, cy, s, col):
    r = s * 0.34
    d.rounded_rectangle([cx - r, cy - r, cx + r, cy + r], radius=r * 0.25, fill=col)


def icon_eye(d, cx, cy, s, col, lw):
    w, h = s * 0.62, s * 0.36
    pts_top, pts_bot = [], []
    for i in range(41):
        t = -1 + i / 20
        x = cx + w * t
        y = h * (1 - t * t)
        pts_top.append((x, cy - y))
        pts_bot.append((x, cy + y))
    d.line(pts_top, fill=col, width=lw, joint="curve")
    d.line(pts_bot, fill=col, width=lw, joint="curve")
    pr = s * 0.17
    d.ellipse([cx - pr, cy - pr, cx + pr, cy + pr], fill=col)


def icon_speaker(d, cx, cy, s, col, lw):
    x = cx - s * 0.32
    body = [(x - s * 0.18, cy - s * 0.14), (x, cy - s * 0.14), (x + s * 0.22, cy - s * 0.34),
            (x + s * 0.22, cy + s * 0.34), (x, cy + s * 0.14), (x - s * 0.18, cy + s * 0.14)]
    d.polygon(body, fill=col)
    for k, rr in enumerate((0.26, 0.44)):
        r = s * rr
        bx = x + s * 0.22
        d.arc([bx - r, cy - r, bx + r, cy + r], -45, 45, fill=col, width=lw)


def icon_gear(d, cx, cy, s, col, face, lw):
    teeth = 8
    ro, ri = s * 0.42, s * 0.31
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = ro if (i % 4) in (1, 2) else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=col)
    h = s * 0.15
    d.ellipse([cx - h, cy - h, cx + h, cy + h], fill=face)


def icon_camera(d, cx, cy, s, col, face, lw):
    w, h = s * 0.44, s * 0.28
    d.rounded_rectangle([cx - w, cy - h + s * 0.05, cx + w, cy + h + s * 0.05], radius=s * 0.08, fill=col)
    d.rounded_rectangle([cx - s * 0.16, cy - h - s * 0.06, cx + s * 0.12, cy - h + s * 0.08], radius=s * 0.03,
                        fill=col)
    r = s * 0.17
    d.ellipse([cx - r, cy - r + s * 0.05, cx + r, cy + r + s * 0.05], fill=face)
    r2 = s * 0.09
    d.ellipse([cx - r2, cy - r2 + s * 0.05, cx + r2, cy + r2 + s * 0.05], fill=col)


def icon_check(d, cx, cy, s, col, lw):
    pts = [(cx - s * 0.3, cy + s * 0.02), (cx - s * 0.08, cy + s * 0.24), (cx + s * 0.32, cy - s * 0.22)]
    d.line(pts, fill=col, width=round(lw * 1.3), joint="curve")
    for p in (pts[0], pts[2]):
        rr = lw * 0.65
        d.ellipse([p[0] - rr, p[1] - rr, p[0] + rr, p[1] + rr], fill=col)


def icon_info(d, cx, cy, s, col, lw):
    r = lw * 0.9
    d.ellipse([cx - r, cy - s * 0.3 - r, cx + r, cy - s * 0.3 + r], fill=col)
    d.rounded_rectangle([cx - lw * 0.75, cy - s * 0.12, cx + lw * 0.75, cy + s * 0.33], radius=lw * 0.4,
                        fill=col)


def icon_globe(d, cx, cy, s, col, lw):
    r = s * 0.38
    d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=col, width=lw)
    d.ellipse([cx - r * 0.45, cy - r, cx + r * 0.45, cy + r], outline=col, width=lw)
    d.line([(cx - r, cy), (cx + r, cy)], fill=col, width=lw)
    for f in (-0.5, 0.5):
        y = cy + r * f
        half = r * math.sqrt(1 - f * f)
        d.line([(cx - half, y), (cx + half, y)], fill=col, width=max(1, lw * 2 // 3))


def icon_document(d, cx, cy, s, col, face, lw):
    w, h = s * 0.28, s * 0.38
    fold = s * 0.13
    pts = [(cx - w, cy - h), (cx + w - fold, cy - h), (cx + w, cy - h + fold), (cx + w, cy + h), (cx - w, cy + h)]
    d.polygon(pts, outline=col, width=lw)
    d.line([(cx + w - fold, cy - h), (cx + w - fold, cy - h + fold), (cx + w, cy - h + fold)], fill=col, width=lw)
    for i in range(3):
        y = cy - s * 0.08 + i * s * 0.13
        d.line([(cx - w * 0.55, y), (cx + w * 0.55, y)], fill=col, width=max(1, lw * 3 // 4))


def icon_motion(d, cx, cy, s, col, lw, crossed=False, slash=None):
    r0 = s * 0.07
    d.ellipse([cx - s * 0.2 - r0, cy - r0, cx - s * 0.2 + r0, cy + r0], fill=col)
    bx = cx - s * 0.2
    for rr in (0.2, 0.34, 0.48):
        r = s * rr
        d.arc([bx - r, cy - r, bx + r, cy + r], -50, 50, fill=col, width=lw)
    if crossed:
        a = s * 0.36
        d.line([(cx - a, cy + a), (cx + a, cy - a)], fill=slash, width=round(lw * 1.4))


def icon_bell(d, cx, cy, s, col, lw):
    top = cy - s * 0.32
    w = s * 0.3
    pts = []
    for i in range(21):
        t = i / 20
        # Flared sides of the bell: narrow at the top, wide at the lip.
        x = cx - w * (0.55 + 0.45 * t ** 2)
        pts.append((x, top + s * 0.56 * t))
    right = [(2 * cx - x, y) for x, y in reversed(pts)]
    d.polygon(pts + right, fill=col)
    d.ellipse([cx - w * 0.55, top - w * 0.45, cx + w * 0.55, top + w * 0.55], fill=col)
    d.rounded_rectangle([cx - w * 1.12, top + s * 0.53, cx + w * 1.12, top + s * 0.6], radius=lw * 0.4, fill=col)
    r = s * 0.08
    d.ellipse([cx - r, top + s * 0.62, cx + r, top + s * 0.62 + 2 * r], fill=col)


def draw_icon(d, name, cx, cy, s, col, face):
    lw = max(SS, round(s * 0.075))
    if name == "play":
        icon_play(d, cx, cy, s, col)
    elif name == "stop":
        icon_stop(d, cx, cy, s, col)
    elif name == "eye":
        icon_eye(d, cx, cy, s, col, lw)
    elif name == "speaker":
        icon_speaker(d, cx, cy, s, col, lw)
    elif name == "gear":
        icon_gear(d, cx, cy, s, col, face, lw)
    elif name == "camera":
        icon_camera(d, cx, cy, s, col, face, lw)
    elif name == "check":
        icon_check(d, cx, cy, s, col, lw)
    elif name == "info":
        icon_info(d, cx, cy, s, col, lw)
    elif name == "globe":
        icon_globe(d, cx, cy, s, col, lw)
    elif name == "document":
        icon_document(d, cx, cy, s, col, face, lw)
    elif name == "motion":
        icon_motion(d, cx, cy, s, col, lw)
    elif name == "motion_off":
        icon_motion(d, cx, cy, s, col, lw, crossed=True, slash=col)
    elif name == "bell":
        icon_bell(d, cx, cy, s, col, lw)
    else:
        raise ValueError(name)


# ---------------------------------------------------------------- button frames

STATES = ["normal", "hot", "pressed", "on", "inactive"]


def shape_box(shape):
    if shape[0] == "circle":
        _, cx, cy, r = shape
        return cx - r, cy - r, cx + r, cy + r
    _, x0, y0, x1, y1 = shape
    return x0, y0, x1, y1


def shape_path(d, shape, scale, inset, **kw):
    x0, y0, x1, y1 = (v * scale for v in shape_box(shape))
    box = [x0 + inset, y0 + inset, x1 - inset, y1 - inset]
    if shape[0] == "circle":
        d.ellipse(box, **kw)
    else:
        d.rounded_rectangle(box, radius=(box[3] - box[1]) / 2, **kw)


def button_colours(state, accent):
    """Face, ring, icon colour and ring width for one state."""
    if state == "normal":
        return FACE, RING, ICON, 1
    if state == "hot":
        return FACE_HOT, accent, ICON, 2
    if state == "pressed":
        return FACE_PRESSED, ACCENT_DARK if accent == ACCENT else accent, (200, 208, 220), 2
    if state == "on":
        return ACCENT_DARK, ACCENT, ICON, 2
    return FACE_INACTIVE, (50, 59, 72), ICON_INACTIVE, 1


def draw_frame(bg_piece, shape, state, icon, label, accent, icon_colour=None):
    w, h = bg_piece.size
    layer = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    face, ring, icol, ring_w = button_colours(state, accent)
    if icon_colour is not None and state != "inactive":
        icol = icon_colour
    shift = SS if state == "pressed" else 0
    # Soft drop shadow under raised states.
    if state in ("normal", "hot", "on"):
        shadow = Image.new("RGBA", layer.size, (0, 0, 0, 0))
        sd = ImageDraw.Draw(shadow)
        x0, y0, x1, y1 = (v * SS for v in shape_box(shape))
        box = [x0, y0 + 2 * SS, x1, y1 + 2 * SS]
        if shape[0] == "circle":
            sd.ellipse(box, fill=(0, 0, 0, 110))
        else:
            sd.rounded_rectangle(box, radius=(box[3] - box[1]) / 2, fill=(0, 0, 0, 110))
        shadow = shadow.filter(ImageFilter.GaussianBlur(2 * SS))
        layer = Image.alpha_composite(layer, shadow)
        d = ImageDraw.Draw(layer)
    shape_path(d, shape, SS, 0, fill=ring + (255,))
    shape_path(d, shape, SS, ring_w * SS, fill=face + (255,))
    if state in ("normal", "hot"):
        # Gentle top light on the face.
        x0, y0, x1, y1 = (v * SS for v in shape_box(shape))
        gloss = Image.new("RGBA", layer.size, (0, 0, 0, 0))
        gd = ImageDraw.Draw(gloss)
        mask = Image.new("L", layer.size, 0)
        md = ImageDraw.Draw(mask)
        shape_path(md, shape, SS, ring_w * SS, fill=255)
        for yy in range(int(y0), int((y0 + y1) / 2)):
            t = (yy - y0) / max(1, (y1 - y0) / 2)
            gd.line([(x0, yy), (x1, yy)], fill=(255, 255, 255, round(22 * (1 - t))))
        gloss.putalpha(Image.composite(gloss.getchannel("A"), Image.new("L", layer.size, 0), mask))
        layer = Image.alpha_composite(layer, gloss)
        d = ImageDraw.Draw(layer)

    x0, y0, x1, y1 = shape_box(shape)
    if label:
        s = (y1 - y0) * SS * 0.6
        cx = x0 * SS + (y1 - y0) * SS * 0.75
        cy = (y0 + y1) / 2 * SS + shift
        draw_icon(d, icon, cx, cy, s, icol + (255,), face + (255,))
        f = font(11 * SS, bold=True)
        d.text((cx + s * 0.8, cy), label, font=f, fill=icol + (255,), anchor="lm")
    else:
        s = (x1 - x0) * SS * 0.62
        cx = (x0 + x1) / 2 * SS + shift / 2
        cy = (y0 + y1) / 2 * SS + shift
        draw_icon(d, icon, cx, cy, s, icol + (255,), face + (255,))
    small = layer.resize((w, h), Image.LANCZOS)
    out = bg_piece.convert("RGBA")
    return Image.alpha_composite(out, small).convert("RGB")


def draw_lamp_frame(bg_piece, shape, state):
    """The status lamp: dark glass normally, glowing red when on, dim when inactive."""
    w, h = bg_piece.size
    _, cx, cy, r = shape
    layer = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    if state == "on":
        glow = Image.new("RGBA", layer.size, (0, 0, 0, 0))
        gd = ImageDraw.Draw(glow)
        g = (r + 8) * SS
        gd.ellipse([cx * SS - g, cy * SS - g, cx * SS + g, cy * SS + g], fill=RED + (150,))
        glow = glow.filter(ImageFilter.GaussianBlur(5 * SS))
        layer = Image.alpha_composite(layer, glow)
    d = ImageDraw.Draw(layer)
    R = r * SS
    d.ellipse([cx * SS - R, cy * SS - R, cx * SS + R, cy * SS + R], fill=(24, 29, 37, 255))  # bezel
    inner = R - 4 * SS
    if state == "on":
        lens_a, lens_b = (255, 120, 110), (196, 30, 36)
    elif state == "inactive":
        lens_a, lens_b = (52, 58, 68), (36, 41, 49)
    else:
        lens_a, lens_b = (92, 48, 52), (58, 28, 32)
    steps = 24
    for i in range(steps):
        t = i / (steps - 1)
        col = tuple(round(a + (b - a) * t) for a, b in zip(lens_a, lens_b))
        rr = inner * (1 - 0.55 * t)
        d.ellipse([cx * SS - rr, cy * SS - rr, cx * SS + rr, cy * SS + rr], fill=col + (255,))
    # Specular highlight.
    hr = inner * 0.32
    hx, hy = cx * SS - inner * 0.32, cy * SS - inner * 0.38
    spec = Image.new("RGBA", layer.size, (0, 0, 0, 0))
    sd = ImageDraw.Draw(spec)
    sd.ellipse([hx - hr, hy - hr * 0.7, hx + hr, hy + hr * 0.7], fill=(255, 255, 255, 90 if state == "on" else 40))
    spec = spec.filter(ImageFilter.GaussianBlur(SS))
    layer = Image.alpha_composite(layer, spec)
    small = layer.resize((w, h), Image.LANCZOS)
    return Image.alpha_composite(bg_piece.convert("RGBA"), small).convert("RGB")


def draw_shape_frame(w, h, shape):
    img = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(img)
    shape_path(d, shape, 1, 0, fill=(0, 0, 0))
    return img


def make_strip(background, spec):
    name, x, y, w, h, two_sets, shape, icon, alt_icon = spec
    piece = background.crop((x, y, x + w, y + h))
    frames = [draw_shape_frame(w, h, shape)]
    if two_sets is None:  # indicator
        frames += [draw_lamp_frame(piece, shape, "normal")] * 3
        frames += [draw_lamp_frame(piece, shape, "on"), draw_lamp_frame(piece, shape, "inactive")]
    else:
        label = PILL_LABELS.get(name)
        accent = ACCENT
        sets = [(icon, GREEN if icon == "play" else None)]
        if two_sets:
            sets.append((alt_icon, RED if alt_icon == "stop" else AMBER))
        for set_icon, colour in sets:
            for state in STATES:
                frames.append(draw_frame(piece, shape, state, set_icon, label, accent, colour))
    strip = Image.new("RGB", (w * len(frames), h))
    for i, frame in enumerate(frames):
        strip.paste(frame, (i * w, 0))
    return strip


def make_icon():
    size = 64
    layer = Image.new("RGBA", (size * SS, size * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    d.rounded_rectangle([2 * SS, 2 * SS, (size - 2) * SS, (size - 2) * SS], radius=14 * SS, fill=(35, 43, 55, 255),
                        outline=ACCENT + (255,), width=3 * SS)
    c = size * SS / 2
    icon_camera(d, c, c - 2 * SS, 44 * SS, ICON + (255,), (35, 43, 55, 255), 3 * SS)
    r = 5 * SS
    d.ellipse([c + 14 * SS - r, c - 16 * SS - r, c + 14 * SS + r, c - 16 * SS + r], fill=RED + (255,))
    return layer.resize((size, size), Image.LANCZOS)


def check_layout():
    boxes = []
    for name, x, y, w, h, *_ in BUTTONS:
        assert 0 <= x and 0 <= y and x + w <= WIDTH and y + h <= HEIGHT, name
        for other, ox, oy, ow, oh in boxes:
            assert x + w <= ox or ox + ow <= x or y + h <= oy or oy + oh <= y, (name, other)
        boxes.append((name, x, y, w, h))
        # Frame widths that are multiples of 8 keep JPEG blocks from straddling two frames.
        assert w % 8 == 0, name


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "station", "skin")
    os.makedirs(out, exist_ok=True)
    check_layout()
    background = draw_background()
    background.save(os.path.join(out, "background.jpg"), quality=95, subsampling=0)
    for spec in BUTTONS:
        make_strip(background, spec).save(os.path.join(out, spec[0]), quality=95, subsampling=0)
    icon_dir = os.path.dirname(out.rstrip("/")) if len(sys.argv) > 1 else os.path.join(root, "resources", "station")
    make_icon().save(os.path.join(icon_dir, "korvan.png"))


if __name__ == "__main__":
    main()
