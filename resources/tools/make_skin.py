#!/usr/bin/env python3
"""Writes the skin's SVG images and skin.qrc.

The images are generated rather than drawn by hand so that the ten navigation buttons share one
frame per state and every page background shares one surface; the output is committed, so the
build needs no Python. Run it from anywhere after editing:  python3 resources/tools/make_skin.py
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)
SKIN = os.path.join(RES, "skin")

BLUE = "#0074C9"  # the skin's blue, RGB(0,116,201)
YELLOW = "#FFFF00"  # the skin's text colour, RGB(255,255,0)
WHITE = "#FFFFFF"


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def svg(w, h, body, defs=""):
    d = f"<defs>{defs}</defs>\n" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{d}{body}</svg>\n')


def lin(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
    return (f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{s}'
            f'</linearGradient>')


def rad(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
    return f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>'


# ---------------------------------------------------------------------------------------------
# Glyphs, drawn in a 32x32 box with colour c. Lines are 2.4 wide with round ends.



def s(c, w=2.4):
    return (f'fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" '
            f'stroke-linejoin="round"')


def arrow(x1, y1, x2, y2, c, head=4.5, w=2.4):
    """A line from (x1,y1) to (x2,y2) with an open head at the second point."""
    a = math.atan2(y2 - y1, x2 - x1)
    p = []
    for da in (2.5, -2.5):
        p.append((x2 - head * math.cos(a + da * 0.3), y2 - head * math.sin(a + da * 0.3)))
    return (f'<path {s(c, w)} d="M{fmt(x1)} {fmt(y1)} L{fmt(x2)} {fmt(y2)} '
            f'M{fmt(p[0][0])} {fmt(p[0][1])} L{fmt(x2)} {fmt(y2)} L{fmt(p[1][0])} {fmt(p[1][1])}"/>')


def globe(c):
    r = 11.0
    out = [f'<circle cx="16" cy="16" r="{r}" {s(c)}/>',
           f'<ellipse cx="16" cy="16" rx="4.8" ry="{r}" {s(c, 2)}/>',
           f'<path {s(c, 2)} d="M5 16 H27"/>']
    for y in (10.2, 21.8):
        half = math.sqrt(r * r - (y - 16) ** 2) - 0.6
        out.append(f'<path {s(c, 1.6)} d="M{fmt(16 - half)} {y} H{fmt(16 + half)}"/>')
    return "".join(out)


def handset(c):
    return (f'<path fill="{c}" d="M9.2 4.2 C7.3 4.2 4.8 5.9 4.8 8.8 C4.8 18.2 13.8 27.2 23.2 27.2 '
            'C26.1 27.2 27.8 24.8 27.8 22.8 L27.8 20.6 C27.8 19.8 27.3 19.2 26.5 19 L21.9 17.9 '
            'C21.2 17.7 20.5 18 20.1 18.6 L18.9 20.4 C15.6 18.9 13.1 16.4 11.6 13.1 L13.4 11.9 '
            'C14 11.5 14.3 10.8 14.1 10.1 L13 5.5 C12.8 4.7 12.2 4.2 11.4 4.2 Z"/>')


def envelope(c, y=13.0, h=14.0):
    return (f'<rect x="4.2" y="{y}" width="23.6" height="{h}" rx="2.6" {s(c)}/>'
            f'<path {s(c, 2)} d="M5.4 {fmt(y + 1.4)} L16 {fmt(y + h * 0.58)} L26.6 {fmt(y + 1.4)}"/>')


def sms_send(c):
    return envelope(c) + arrow(16, 10.5, 16, 2.2, c, head=4.2)


def sms_receive(c):
    return envelope(c) + arrow(16, 1.8, 16, 10.2, c, head=4.2)


def phonebook(c):
    return (f'<rect x="7.5" y="3.8" width="19.5" height="24.4" rx="2.6" {s(c)}/>'
            f'<path {s(c, 2)} d="M4.6 9.5 H9.6 M4.6 16 H9.6 M4.6 22.5 H9.6"/>'
            f'<circle cx="17.6" cy="12.6" r="3.3" fill="{c}"/>'
            f'<path fill="{c}" d="M11.8 22.6 C11.8 18.6 14.4 17.2 17.6 17.2 C20.8 17.2 23.4 18.6 '
            '23.4 22.6 Z"/>')


def gear(c):
    teeth, ro, ri = 8, 12.2, 9.0
    pts = []
    for i in range(teeth):
        base = i * 2 * math.pi / teeth
        for da, r in ((-0.2, ri), (-0.13, ro), (0.13, ro), (0.2, ri)):
            a = base + da * 2 * math.pi / teeth * 1.55
            pts.append((16 + r * math.cos(a), 16 + r * math.sin(a)))
    d = "M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in pts) + " Z"
    # The hole as a second sub-path, cut out by the even-odd rule.
    hr = 3.9
    d += f" M{fmt(16 + hr)} 16 A{hr} {hr} 0 1 0 {fmt(16 - hr)} 16 A{hr} {hr} 0 1 0 {fmt(16 + hr)} 16 Z"
    return f'<path fill="{c}" fill-rule="evenodd" stroke="{c}" stroke-width="1" stroke-linejoin="round" d="{d}"/>'


def history(c):
    # A clock face whose rim turns back on itself: the arrow of time run backwards.
    r = 11.0
    a0, a1 = math.radians(200), math.radians(200 + 300)
    x0, y0 = 16 + r * math.cos(a0), 16 + r * math.sin(a0)
    x1, y1 = 16 + r * math.cos(a1), 16 + r * math.sin(a1)
    out = [f'<path {s(c)} d="M{fmt(x0)} {fmt(y0)} A{r} {r} 0 1 1 {fmt(x1)} {fmt(y1)}"/>']
    # Arrow head at the start of the arc, pointing against the sweep.
    tx, ty = -math.sin(a0), math.cos(a0)  # tangent of a clockwise sweep (y down)
    hx, hy = x0 - tx * 0.5, y0 - ty * 0.5
    nx, ny = math.cos(a0), math.sin(a0)
    out.append(f'<path {s(c, 2.2)} d="M{fmt(hx + nx * 3.6 + tx * 3.2)} {fmt(hy + ny * 3.6 + ty * 3.2)} '
               f'L{fmt(hx)} {fmt(hy)} L{fmt(hx - nx * 3.6 + tx * 3.2)} {fmt(hy - ny * 3.6 + ty * 3.2)}"/>')
    out.append(f'<path {s(c)} d="M16 9.5 V16 L20.5 18.8"/>')
    return "".join(out)


def web(c):
    return (f'<rect x="3.6" y="5.2" width="24.8" height="21.6" rx="3" {s(c)}/>'
            f'<path {s(c, 2)} d="M3.8 10.8 H28.2"/>'
            f'<circle cx="7.4" cy="8" r="1" fill="{c}"/><circle cx="10.6" cy="8" r="1" fill="{c}"/>'
            f'<circle cx="13.8" cy="8" r="1" fill="{c}"/>'
            # two links of a chain, at 45 degrees
            f'<g transform="rotate(-45 16 18.8)">'
            f'<rect x="9.4" y="16.4" width="8.4" height="4.8" rx="2.4" {s(c, 1.9)}/>'
            f'<rect x="14.2" y="16.4" width="8.4" height="4.8" rx="2.4" {s(c, 1.9)}/></g>')


def about(c):
    return (f'<circle cx="16" cy="16" r="11.5" {s(c)}/>'
            f'<circle cx="16" cy="10.3" r="1.8" fill="{c}"/>'
            f'<path {s(c, 2.8)} d="M16 14.6 V22.6"/>')


def minimize(c):
    return (f'<path {s(c, 2.6)} d="M8.5 9 L16 16.5 L23.5 9"/>'
            f'<path {s(c, 3)} d="M7 24.5 H25"/>')


GLYPHS = {
    "internet": globe,
    "phone": handset,
    "sms-send": sms_send,
    "sms-receive": sms_receive,
    "phonebook": phonebook,
    "settings": gear,
    "history": history,
    "web": web,
    "about": about,
    "minimize": minimize,
}

# ---------------------------------------------------------------------------------------------
# Navigation buttons: 56x56, a rounded tile whose look carries the state, the glyph in the middle.


def nav_button(glyph, state):
    defs, tile, c, dy = "", "", WHITE, 0
    if state == "normal":
        defs = lin("t", [(0, WHITE, 0.14), (1, WHITE, 0.04)])
        tile = ('<rect x="4" y="4" width="48" height="48" rx="13" fill="url(#t)" '
                'stroke="#FFFFFF" stroke-opacity="0.16" stroke-width="1"/>')
    elif state == "hover":
        defs = lin("t", [(0, WHITE, 0.34), (1, WHITE, 0.12)])
        tile = ('<rect x="3" y="3" width="50" height="50" rx="14" fill="url(#t)" '
                f'stroke="{YELLOW}" stroke-opacity="0.9" stroke-width="1.6"/>')
        c = YELLOW
    else:  # pressed
        defs = lin("t", [(0, "#002E57", 0.55), (1, "#003D70", 0.25)])
        tile = ('<rect x="4" y="4" width="48" height="48" rx="13" fill="url(#t)" '
                f'stroke="{YELLOW}" stroke-opacity="0.55" stroke-width="1.2"/>')
        c, dy = YELLOW, 1
    body = tile + f'<g transform="translate(12 {12 + dy})">{GLYPHS[glyph](c)}</g>\n'
    return svg(56, 56, body, defs)


# ---------------------------------------------------------------------------------------------
# Signal images: 25x14, an antenna and five bars rising to the right.

BARS = [(10, 3), (13, 5), (16, 8), (19, 11), (22, 14)]


def signal(bars):
    out = [f'<path fill="{WHITE}" d="M0.5 0.8 H7.5 L4.6 5.2 V13.6 H3.4 V5.2 Z"/>']
    for i, (x, h) in enumerate(BARS):
        lit = i < bars
        fill = YELLOW if lit else WHITE
        op = "1" if lit else "0.28"
        out.append(f'<rect x="{x}" y="{14 - h}" width="2" height="{h}" fill="{fill}" fill-opacity="{op}"/>')
    if bars == 0:
        cross = "M11.5 2.5 L20.5 11.5 M20.5 2.5 L11.5 11.5"
        out.append(f'<path d="{cross}" fill="none" stroke="{WHITE}" stroke-opacity="0.85" '
                   'stroke-width="3.6" stroke-linecap="round"/>')
        out.append(f'<path d="{cross}" fill="none" stroke="#E8251B" stroke-width="2" '
                   'stroke-linecap="round"/>')
    return svg(25, 14, "".join(out) + "\n")


# ---------------------------------------------------------------------------------------------
# The Internet page's connect button: 128x40 pill with a power glyph and its caption.

CONNECT_W, CONNECT_H = 128, 40
LOOKS = {
    # look: (top, bottom, text colour, caption)
    "connect": ("#3FCB84", "#1C9A5A", WHITE, "Connect"),
    "dialing": ("#FFCF4A", "#F0A10F", "#0B3A63", "Dialing..."),
    "disconnect": ("#F4715E", "#C8372A", WHITE, "Disconnect"),
}


def lighten(hexcol, k):
    r, g, b = (int(hexcol[i:i + 2], 16) for i in (1, 3, 5))
    if k >= 0:
        r, g, b = (round(v + (255 - v) * k) for v in (r, g, b))
    else:
        r, g, b = (round(v * (1 + k)) for v in (r, g, b))
    return f"#{r:02X}{g:02X}{b:02X}"


def connect_button(look, state):
    top, bottom, tc, caption = LOOKS[look]
    if state == "hover":
        top, bottom = lighten(top, 0.18), lighten(bottom, 0.12)
    elif state == "pressed":
        top, bottom = lighten(bottom, -0.12), lighten(top, -0.08)
    defs = (lin("f", [(0, top, 1), (1, bottom, 1)]) +
            lin("g", [(0, WHITE, 0.38 if state != "pressed" else 0.08), (1, WHITE, 0)]) +
            lin("sh", [(0, "#001A33", 0), (1, "#001A33", 0.28)]))
    dy = 1 if state == "pressed" else 0
    w, h, r = CONNECT_W, CONNECT_H, CONNECT_H / 2 - 1
    out = []
    # soft shadow under the pill
    out.append(f'<rect x="3" y="4" width="{w - 6}" height="{h - 4}" rx="{r - 1}" fill="url(#sh)"/>')
    out.append(f'<rect x="1.5" y="{1.5 + dy}" width="{w - 3}" height="{h - 4}" rx="{r - 1}" fill="url(#f)" '
               f'stroke="#002B4F" stroke-opacity="0.35" stroke-width="1"/>')
    out.append(f'<rect x="4" y="{3 + dy}" width="{w - 8}" height="{(h - 4) / 2 - 1}" '
               f'rx="{(h - 4) / 4}" fill="url(#g)"/>')
    if state == "hover":
        out.append(f'<rect x="0.9" y="0.9" width="{w - 1.8}" height="{h - 2.8}" rx="{r}" fill="none" '
                   f'stroke="{YELLOW}" stroke-width="1.8"/>')
    cy = (h - 4) / 2 + 1.5 + dy
    # power glyph: a ring open at the top, and its stroke
    px, pr, gap = 22, 6.2, math.radians(40)
    gx, gy = pr * math.sin(gap), pr * math.cos(gap)
    out.append(f'<path {s(tc, 2.2)} d="M{fmt(px + gx)} {fmt(cy - gy)} '
               f'A{pr} {pr} 0 1 1 {fmt(px - gx)} {fmt(cy - gy)}"/>')
    out.append(f'<path {s(tc, 2.2)} d="M{px} {fmt(cy - 8.2)} V{fmt(cy - 1)}"/>')
    out.append(f'<text x="{(w + 32) / 2 - 2}" y="{fmt(cy + 5)}" font-family="sans-serif" font-size="14" '
               f'font-weight="bold" fill="{tc}" text-anchor="middle">{caption}</text>')
    return svg(w, h, "".join(out) + "\n", defs)



# ---------------------------------------------------------------------------------------------
# The Phone page: its keypad and call buttons (64x40 keys), the volume buttons (40x32) and the
# volume pictures (64x24, a speaker and four bars, the lit ones yellow).

KEY_W, KEY_H = 64, 40
VOL_W, VOL_H = 40, 32
VOLPIC_W, VOLPIC_H = 64, 24
KEY_LOOKS = {
    # look: (top, bottom) of the key's face; None: the translucent white of the navigation tiles
    "key": None,
    "dial": ("#3FCB84", "#1C9A5A"),
    "hangup": ("#F4715E", "#C8372A"),
}


def key_face(look, state, w, h, r):
    if KEY_LOOKS[look] is None:
        if state == "normal":
            defs = lin("f", [(0, WHITE, 0.20), (1, WHITE, 0.07)])
            edge = 'stroke="#FFFFFF" stroke-opacity="0.30" stroke-width="1"'
        elif state == "hover":
            defs = lin("f", [(0, WHITE, 0.38), (1, WHITE, 0.16)])
            edge = f'stroke="{YELLOW}" stroke-opacity="0.95" stroke-width="1.6"'
        else:
            defs = lin("f", [(0, "#002E57", 0.60), (1, "#003D70", 0.30)])
            edge = f'stroke="{YELLOW}" stroke-opacity="0.6" stroke-width="1.2"'
    else:
        top, bottom = KEY_LOOKS[look]
        if state == "hover":
            top, bottom = lighten(top, 0.18), lighten(bottom, 0.12)
        elif state == "pressed":
            top, bottom = lighten(bottom, -0.12), lighten(top, -0.08)
        defs = lin("f", [(0, top, 1), (1, bottom, 1)])
        edge = (f'stroke="{YELLOW}" stroke-width="1.6"' if state == "hover" else
                'stroke="#002B4F" stroke-opacity="0.35" stroke-width="1"')
    defs += lin("g", [(0, WHITE, 0.30 if state != "pressed" else 0.05), (1, WHITE, 0)])
    dy = 1 if state == "pressed" else 0
    out = [f'<rect x="1.5" y="{1.5 + dy}" width="{w - 3}" height="{h - 4}" rx="{r}" fill="url(#f)" {edge}/>',
           f'<rect x="4" y="{3 + dy}" width="{w - 8}" height="{(h - 4) / 2 - 2}" rx="{r - 2}" fill="url(#g)"/>']
    return defs, out, dy


def key_text(ch, c, w, h, dy, size=20):
    y = (h - 4) / 2 + 1.5 + dy + size * 0.36
    return (f'<text x="{w / 2}" y="{fmt(y)}" font-family="sans-serif" font-size="{size}" '
            f'font-weight="bold" fill="{c}" text-anchor="middle">{ch}</text>')


def backspace(c):
    return (f'<path {s(c, 2.2)} d="M9 4 H25 V20 H9 L2 12 Z"/>'
            f'<path {s(c, 2.2)} d="M13 8.5 L20 15.5 M20 8.5 L13 15.5"/>')


def key_button(look, glyph, state):
    w, h = KEY_W, KEY_H
    defs, out, dy = key_face(look, state, w, h, 9)
    c = YELLOW if (look == "key" and state != "normal") else WHITE
    if glyph == "dial":
        out.append(f'<g transform="translate({w / 2 - 12} {(h - 4) / 2 - 10.5 + dy}) scale(0.75)">{handset(c)}</g>')
    elif glyph == "hangup":
        out.append(f'<g transform="translate({w / 2} {(h - 4) / 2 + 1.5 + dy}) rotate(135) translate(-12 -12) '
                   f'scale(0.75)">{handset(c)}</g>')
    elif glyph == "clear":
        out.append(f'<g transform="translate({w / 2 - 13.5} {(h - 4) / 2 - 10.5 + dy})">{backspace(c)}</g>')
    else:
        out.append(key_text(glyph, c, w, h, dy, 22 if glyph == "*" else 20))
    return svg(w, h, "".join(out) + "\n", defs)


# The labelled buttons of the message pages, in the keys' look: (file name, label).
WORD_W, WORD_H = 96, 32
WORD_BUTTONS = [("delete-all", "Delete all"), ("delete", "Delete"), ("transfer", "Transfer"), ("reply", "Reply"),
                ("send", "Send"), ("group", "Group"), ("phonebook", "Phonebook"), ("new", "New"), ("modify", "Modify"),
                ("dial", "Dial"), ("send-sms", "Send SMS"), ("import", "Import..."), ("export", "Export...")]


def word_button(label, state):
    w, h = WORD_W, WORD_H
    defs, out, dy = key_face("key", state, w, h, 8)
    c = YELLOW if state != "normal" else WHITE
    out.append(key_text(label, c, w, h, dy, 14))
    return svg(w, h, "".join(out) + "\n", defs)


def speaker(c):
    return f'<path fill="{c}" d="M1 7 H5 L10 2.5 V17.5 L5 13 H1 Z"/>'


def volume_button(sign, state):
    w, h = VOL_W, VOL_H
    defs, out, dy = key_face("key", state, w, h, 8)
    c = YELLOW if state != "normal" else WHITE
    out.append(f'<g transform="translate(7 {5 + dy})">{speaker(c)}</g>')
    cy = 15 + dy
    out.append(f'<path {s(c, 2.4)} d="M22 {cy} H32"/>')
    if sign == "+":
        out.append(f'<path {s(c, 2.4)} d="M27 {cy - 5} V{cy + 5}"/>')
    return svg(w, h, "".join(out) + "\n", defs)


def volume_picture(level):
    out = [f'<g transform="translate(2 2)">{speaker(WHITE)}</g>']
    if level == 0:
        out.append(f'<path {s("#E8251B", 2.2)} d="M16 8 L22 16 M22 8 L16 16"/>')
    for i in range(4):
        x, bh = 28 + i * 9, 6 + i * 5
        lit = i < level
        out.append(f'<rect x="{x}" y="{22 - bh}" width="6" height="{bh}" rx="1.5" '
                   f'fill="{YELLOW if lit else WHITE}" fill-opacity="{1 if lit else 0.28}"/>')
    return svg(VOLPIC_W, VOLPIC_H, "".join(out) + "\n")


PHONE_KEYS = [("1", "1"), ("2", "2"), ("3", "3"), ("4", "4"), ("5", "5"), ("6", "6"), ("7", "7"), ("8", "8"),
              ("9", "9"), ("star", "*"), ("0", "0"), ("hash", "#")]
# volume level -> picture file name (the pictures carry the numbers 206 to 210)

# ---------------------------------------------------------------------------------------------
# Surfaces: the navigation bar and the page backgrounds. They stay within a few shades of the
# skin's blue, because the coloured labels erase their strip with exactly that blue.


def navbar():
    defs = (lin("b", [(0, "#168CDF", 1), (0.55, "#0077CC", 1), (1, "#0066B0", 1)]) +
            lin("gl", [(0, WHITE, 0.22), (1, WHITE, 0)]))
    body = ('<rect width="600" height="72" fill="url(#b)"/>'
            '<rect width="600" height="34" fill="url(#gl)"/>'
            '<path d="M0 0.5 H600" stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="1"/>'
            '<path d="M0 71.5 H600" stroke="#003A6B" stroke-opacity="0.7" stroke-width="1"/>'
            '<path d="M0 70.5 H600" stroke="#FFFFFF" stroke-opacity="0.10" stroke-width="1"/>\n')
    return svg(600, 72, body, defs)


def surface_defs():
    return (lin("bg", [(0, "#0A7BD0", 1), (0.22, BLUE, 1), (0.78, BLUE, 1), (1, "#006BBD", 1)]) +
            rad("glow", [(0, WHITE, 0.07), (1, WHITE, 0)]) +
            lin("top", [(0, WHITE, 0.10), (1, WHITE, 0)]))


def surface(mark):
    """The common page surface: a calm gradient, two soft lights and the page's mark, faint."""
    out = ['<rect width="600" height="380" fill="url(#bg)"/>',
           '<rect width="600" height="40" fill="url(#top)"/>',
           '<circle cx="40" cy="20" r="150" fill="url(#glow)"/>',
           '<circle cx="580" cy="400" r="190" fill="url(#glow)"/>',
           # two long soft waves across the bottom
           '<path d="M0 330 C150 300 300 372 600 320 V380 H0 Z" fill="#FFFFFF" fill-opacity="0.035"/>',
           '<path d="M0 352 C180 332 360 392 600 346 V380 H0 Z" fill="#FFFFFF" fill-opacity="0.035"/>']
    if mark:
        out.append(f'<g transform="translate(462 228) scale(4)" opacity="0.07">{GLYPHS[mark](WHITE)}</g>')
    return out


# Where the Internet page's status lines and signal picture sit (600x380 coordinates); the same
# rectangles are exported by skin/SkinImages.h.
INTERNET_PANEL = (60, 36, 480, 160)
INTERNET_LINES = [(84, 60, 400, 28), (84, 96, 400, 28), (84, 132, 400, 28)]
INTERNET_SIGNAL = (478, 44, 56, 32)
INTERNET_BUTTON = (236, 232, 128, 40)
# The Phone page's display panel (its three displays sit on it) and the well of the keypad.
PHONE_PANEL = (24, 56, 316, 150)
PHONE_KEYPAD = (348, 52, 224, 260)


def background(mark, internet=False, phone=False):
    out = surface(mark)
    defs = surface_defs()
    if phone:
        x, y, w, h = PHONE_PANEL
        defs += lin("ps", [(0, "#00335C", 0.30), (1, "#00335C", 0)])
        out.append(f'<rect x="{x}" y="{y + h - 6}" width="{w}" height="16" rx="8" fill="url(#ps)"/>')
        out.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="16" fill="{BLUE}" '
                   'stroke="#FFFFFF" stroke-opacity="0.28" stroke-width="1.2"/>')
        out.append(f'<path d="M{x + 30} {y + 92} H{x + w - 30}" stroke="#FFFFFF" '
                   'stroke-opacity="0.12" stroke-width="1"/>')
        kx, ky, kw, kh = PHONE_KEYPAD
        out.append(f'<rect x="{kx}" y="{ky}" width="{kw}" height="{kh}" rx="18" fill="#005EA6" '
                   'fill-opacity="0.35" stroke="#FFFFFF" stroke-opacity="0.14" stroke-width="1"/>')
    if internet:
        x, y, w, h = INTERNET_PANEL
        defs += lin("ps", [(0, "#00335C", 0.30), (1, "#00335C", 0)])
        # shadow, then the panel in exactly the skin blue so labels blend into it
        out.append(f'<rect x="{x}" y="{y + h - 6}" width="{w}" height="16" rx="8" fill="url(#ps)"/>')
        out.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="16" fill="{BLUE}" '
                   'stroke="#FFFFFF" stroke-opacity="0.28" stroke-width="1.2"/>')
        out.append(f'<path d="M{x + 18} {y + 1.5} H{x + w - 18}" stroke="#FFFFFF" '
                   'stroke-opacity="0.18" stroke-width="1"/>')
        for (lx, ly, lw, lh) in INTERNET_LINES[1:]:
            out.append(f'<path d="M{lx + 20} {ly - 4} H{lx + lw - 20}" stroke="#FFFFFF" '
                       'stroke-opacity="0.12" stroke-width="1"/>')
        sx, sy, sw, sh = INTERNET_SIGNAL
        out.append(f'<rect x="{sx}" y="{sy}" width="{sw}" height="{sh}" rx="7" fill="#005EA6" '
                   'fill-opacity="0.55" stroke="#FFFFFF" stroke-opacity="0.18" stroke-width="1"/>')
        bx, by, bw, bh = INTERNET_BUTTON
        defs += rad("stage", [(0, WHITE, 0.16), (1, WHITE, 0)])
        out.append(f'<ellipse cx="{bx + bw / 2}" cy="{by + bh / 2 + 4}" rx="{bw}" ry="{bh * 1.1}" '
                   'fill="url(#stage)"/>')
    return svg(600, 380, "\n".join(out) + "\n", defs)


# ---------------------------------------------------------------------------------------------
# The application icon: a data card with its antenna sending waves, on a rounded blue tile.


def app_icon():
    defs = (lin("tile", [(0, "#2596E8", 1), (1, "#0060AD", 1)]) +
            lin("shine", [(0, WHITE, 0.30), (1, WHITE, 0)]) +
            lin("card", [(0, "#FFFFFF", 1), (1, "#D6E8F7", 1)]) +
            lin("cs", [(0, "#00213F", 0.35), (1, "#00213F", 0)]))
    body = [
        '<rect x="8" y="8" width="240" height="240" rx="54" fill="url(#tile)"/>',
        '<path d="M62 8 H194 C224 8 248 32 248 62 V96 C190 120 90 118 8 100 V62 C8 32 32 8 62 8 Z" '
        'fill="url(#shine)"/>',
        # card shadow and body
        '<rect x="44" y="118" width="168" height="104" rx="18" fill="url(#cs)"/>',
        '<rect x="40" y="108" width="168" height="104" rx="18" fill="url(#card)"/>',
        # contacts along the card's edge
        '<rect x="40" y="190" width="168" height="22" rx="0" fill="#0074C9" fill-opacity="0.12"/>',
        '<path d="M58 201 H190" stroke="#0074C9" stroke-width="6" stroke-dasharray="8 6" '
        'stroke-opacity="0.55"/>',
        # signal bars printed on the card
        '<rect x="64" y="160" width="14" height="18" rx="3" fill="#0074C9"/>',
        '<rect x="86" y="148" width="14" height="30" rx="3" fill="#0074C9"/>',
        '<rect x="108" y="134" width="14" height="44" rx="3" fill="#0074C9"/>',
        # antenna
        '<path d="M176 110 V58" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round"/>',
        f'<circle cx="176" cy="52" r="12" fill="{YELLOW}"/>',
        f'<path d="M150 30 A36 36 0 0 0 150 74" fill="none" stroke="{YELLOW}" stroke-width="9" '
        'stroke-linecap="round"/>',
        f'<path d="M202 30 A36 36 0 0 1 202 74" fill="none" stroke="{YELLOW}" stroke-width="9" '
        'stroke-linecap="round"/>',
    ]
    return svg(256, 256, "\n".join(body) + "\n", defs)


# ---------------------------------------------------------------------------------------------


def main():
    os.makedirs(SKIN, exist_ok=True)
    files = {}

    def put(name, text):
        files[name] = text

    for n in range(6):
        put(f"signal-{n}.svg", signal(n))
    put("navbar.svg", navbar())
    for g in GLYPHS:
        for st in ("normal", "pressed", "hover"):
            put(f"nav-{g}-{st}.svg", nav_button(g, st))
    for st in ("normal", "pressed", "hover"):
        put(f"connect-{st}.svg", connect_button("connect", st))
        put(f"disconnect-{st}.svg", connect_button("disconnect", st))
    put("dialing.svg", connect_button("dialing", "normal"))
    put("bg-internet.svg", background("internet", internet=True))
    put("bg-phone.svg", background("phone", phone=True))
    for st in ("normal", "pressed", "hover"):
        for name, glyph in PHONE_KEYS:
            put(f"key-{name}-{st}.svg", key_button("key", glyph, st))
        put(f"key-dial-{st}.svg", key_button("dial", "dial", st))
        put(f"key-hangup-{st}.svg", key_button("hangup", "hangup", st))
        put(f"key-clear-{st}.svg", key_button("key", "clear", st))
        put(f"volume-down-{st}.svg", volume_button("-", st))
        put(f"volume-up-{st}.svg", volume_button("+", st))
    for level in range(5):
        put(f"volume-{level}.svg", volume_picture(level))
    for st in ("normal", "pressed", "hover"):
        for name, label in WORD_BUTTONS:
            put(f"word-{name}-{st}.svg", word_button(label, st))
    put("bg-send-sms.svg", background("sms-send"))
    put("bg-receive-sms.svg", background("sms-receive"))
    put("bg-phonebook.svg", background("phonebook"))
    put("bg-settings.svg", background("settings"))
    put("bg-history.svg", background("history"))

    for old in os.listdir(SKIN):
        if old.endswith(".svg") and old not in files:
            os.remove(os.path.join(SKIN, old))
    for name, text in files.items():
        with open(os.path.join(SKIN, name), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(RES, "orvik-manager.svg"), "w", encoding="utf-8") as f:
        f.write(app_icon())

    entries = ["orvik-manager.svg"] + [f"skin/{n}" for n in sorted(files)]
    with open(os.path.join(RES, "skin.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/orvik">\n')
        for e in entries:
            f.write(f"  <file>{e}</file>\n")
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
