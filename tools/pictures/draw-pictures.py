#!/usr/bin/env python3
"""Draws the program's own pictures as SVG.

    tools/pictures/draw-pictures.py            writes resources/images/drawn/*.svg and the
                                               sources of the raster pictures (build/picture-art/)

Icons follow the symbol set's grid: a 24-unit square, 2-unit strokes with round ends, one dark
ink (#000000) so the program can tint them. Larger pictures (backgrounds, illustrations, previews)
share one palette. The seasonal pictures and the animations are rendered from the sources written
here by tools/pictures/render-pictures.
"""
import math
import os
import random
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
OUT = os.path.join(ROOT, 'resources', 'images', 'drawn')
ART = os.path.join(ROOT, 'build', 'picture-art')

INK = '#000000'
TEAL = '#2dbecd'
TEAL_LIGHT = '#96d6de'
SLATE = '#37474f'
MIST = '#eceff1'
GREY = '#b0bec5'

pictures = {}


def svg(w, h, body, vb=None):
    vb = vb or f'0 0 {w} {h}'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">'
            f'{body}</svg>\n')


def icon(name, body, size=96):
    pictures[name] = svg(size, size, body, '0 0 24 24')


def stroke(d, width=2, colour=INK, extra=''):
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round"{extra}/>')


def arc_path(cx, cy, r, start_deg, sweep_deg):
    """An arc clockwise on screen from start_deg (0 = right, 90 = down) over sweep_deg."""
    a0 = math.radians(start_deg)
    a1 = math.radians(start_deg + sweep_deg)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    large = 1 if abs(sweep_deg) > 180 else 0
    return f'M{x0:.2f} {y0:.2f}A{r} {r} 0 {large} 1 {x1:.2f} {y1:.2f}'


# ---- Small pictures of the shell -------------------------------------------------------------

def blank():
    icon('IMnone', '')


def spinner():
    # Six frames in one row, played as a looping strip while a snapshot loads.
    frames = []
    for i in range(6):
        cx = 24 + 48 * i
        frames.append(f'<circle cx="{cx}" cy="24" r="16" fill="none" stroke="{MIST}" stroke-width="4"/>')
        frames.append(stroke(arc_path(cx, 24, 16, -90 + 60 * i, 100), 4, TEAL))
    pictures['rotate'] = svg(288, 48, ''.join(frames))


def swatches():
    colours = {'red': '#e53935', 'blue': '#1e88e5', 'yellow': '#fdd835', 'green': '#43a047',
               'orange': '#fb8c00', 'purple': '#8e24aa'}
    for name, c in colours.items():
        pictures[f'color{name}S'] = svg(32, 32, f'<circle cx="16" cy="16" r="13" fill="{c}" '
                                                f'stroke="#ffffff" stroke-width="2"/>')


def page_icons():
    for name, ground, mark in (('pageiconBlauw', '#1e88e5', '#ffffff'),
                               ('pageiconWit', '#ffffff', SLATE),
                               ('pageiconZwart', '#263238', '#ffffff')):
        pictures[name] = svg(96, 96, f'<circle cx="12" cy="12" r="9" fill="{ground}" '
                                     f'stroke="{GREY}" stroke-width="0.5"/>'
                             + stroke('M10.5 8L14.5 12L10.5 16', 2, mark), '0 0 24 24')


def button_grounds():
    icon('design01buttonbg', '<rect x="1" y="1" width="22" height="22" rx="5" fill="#000000"/>')
    icon('rgbmode0b', '<rect x="2" y="2" width="20" height="20" rx="4" fill="#000000"/>', 64)
    icon('sem_home_bg', '<circle cx="12" cy="12" r="11" fill="#000000"/>', 128)
    for name, top, bottom in (('KnL0', '#f5f7f8', '#dfe4e7'), ('KnD1', '#546e7a', '#37474f'),
                              ('KnB1', '#42a5f5', '#1976d2'), ('KnR1', '#ef5350', '#c62828')):
        pictures[name] = svg(96, 96,
                             f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
                             f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
                             f'</linearGradient></defs>'
                             f'<rect x="2" y="2" width="92" height="92" rx="14" fill="url(#g)" '
                             f'stroke="#000000" stroke-opacity="0.12" stroke-width="2"/>')
    pictures['WI_lijn'] = svg(400, 4, '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">'
                                      '<stop offset="0" stop-color="#90a4ae" stop-opacity="0"/>'
                                      '<stop offset="0.5" stop-color="#90a4ae"/>'
                                      '<stop offset="1" stop-color="#90a4ae" stop-opacity="0"/>'
                                      '</linearGradient></defs><rect y="1" width="400" height="2" fill="url(#g)"/>')


# ---- Blinds: five sets, five positions (1 closed ... 5 open) ---------------------------------

def blinds():
    closed = {1: 1.0, 2: 0.75, 3: 0.5, 4: 0.27, 5: 0.0}
    for pos, f in closed.items():
        # set 1: roller shutter in a window frame, slats drawn as lines
        h = 16 * f
        body = stroke('M4 3H20V21H4Z') + stroke('M12 3V21', 1.5) + stroke('M4 12H20', 1.5)
        body += f'<rect x="3" y="2" width="18" height="{2 + h:.2f}" fill="#000000"/>' if f else \
            '<rect x="3" y="2" width="18" height="2" fill="#000000"/>'
        for k in range(int(h // 3)):
            y = 5 + 3 * k
            body += f'<path d="M4 {y}H20" stroke="#ffffff" stroke-width="0.8"/>'
        icon(f'blinds01-{pos}', body)
        # set 2: venetian blind, slats turning flat as it opens
        body = stroke('M3 3H21') + stroke('M12 3V21', 1)
        n = max(1, round(7 * f)) if f else 0
        for k in range(n):
            y = 6 + 2.4 * k
            body += stroke(f'M5 {y:.1f}H19', 1.6)
        body += stroke(f'M4 {6 + 2.4 * max(n - 1, 0) + 2:.1f}H20', 2) if f else stroke('M4 5H20', 2)
        icon(f'blinds02-{pos}', body)
        # set 3: fabric roller shade
        body = stroke('M3 3H21') + f'<rect x="5" y="3" width="14" height="{max(1.5, 17 * f):.2f}" fill="#000000"/>'
        body += stroke(f'M10 {3 + max(1.5, 17 * f) + 1.5:.2f}H14', 2)
        icon(f'blinds03-{pos}', body)
        # set 4: curtains closing from both sides
        w = 1.5 + 7.5 * f
        body = stroke('M2 3H22')
        for side in (0, 1):
            x0 = 3 if side == 0 else 21 - w
            body += f'<path d="M{x0:.2f} 4H{x0 + w:.2f}V21H{x0:.2f}Z" fill="#000000"/>'
            for k in range(1, int(w // 2.2) + 1):
                x = x0 + 2.2 * k
                if x < x0 + w - 0.5:
                    body += f'<path d="M{x:.2f} 5V20" stroke="#ffffff" stroke-width="0.7"/>'
        icon(f'blinds04-{pos}', body)
        # set 5: sectional garage door under a roof line
        body = stroke('M2 9L12 3L22 9') + stroke('M5 9V21M19 9V21')
        panels = round(5 * f)
        for k in range(panels):
            y = 10 + 2.2 * k
            body += f'<rect x="6" y="{y:.1f}" width="12" height="1.6" fill="#000000"/>'
        icon(f'blinds05-{pos}', body)
    pictures['lamel'] = svg(240, 40, '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
                                     '<stop offset="0" stop-color="#fafafa"/><stop offset="0.5" stop-color="#cfd8dc"/>'
                                     '<stop offset="1" stop-color="#90a4ae"/></linearGradient></defs>'
                                     '<rect x="4" y="8" width="232" height="24" rx="12" fill="url(#g)" '
                                     'stroke="#607d8b" stroke-width="2"/>')


# ---- Colour popup: hue wheel, white towards the centre, transparent outside ------------------

def hue_wheel():
    parts = ['<defs>']
    steps = 120
    body = []
    for i in range(steps):
        hue = i * 360 / steps
        r, g, b = hsv(hue)
        parts.append(f'<radialGradient id="h{i}" cx="200" cy="200" r="196" gradientUnits="userSpaceOnUse">'
                     f'<stop offset="0" stop-color="#ffffff"/>'
                     f'<stop offset="1" stop-color="#{r:02x}{g:02x}{b:02x}"/></radialGradient>')
        a0 = math.radians(hue - 90 - 1.6)
        a1 = math.radians(hue - 90 + 360 / steps + 0.2)
        x0, y0 = 200 + 196 * math.cos(a0), 200 + 196 * math.sin(a0)
        x1, y1 = 200 + 196 * math.cos(a1), 200 + 196 * math.sin(a1)
        body.append(f'<path d="M200 200L{x0:.2f} {y0:.2f}A196 196 0 0 1 {x1:.2f} {y1:.2f}Z" fill="url(#h{i})"/>')
    parts.append('</defs>')
    pictures['colorwheel'] = svg(400, 400, ''.join(parts + body))


def hsv(h):
    c = 1.0
    x = c * (1 - abs((h / 60) % 2 - 1))
    r, g, b = [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][int(h // 60) % 6]
    return int(r * 255), int(g * 255), int(b * 255)


# ---- Thermostat dial of design one ------------------------------------------------------------

def dial():
    ring = lambda colour, extra='': stroke(arc_path(150, 150, 128, 150, 240), 16, colour, extra)
    pictures['rtcdesign01-r1'] = svg(300, 300, ring('#dfe4e7'))
    pictures['rtcdesign01-r2'] = svg(300, 300, ring('#cfd8dc'))
    pictures['rtcdesign01-r3'] = svg(300, 300,
                                     '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">'
                                     '<stop offset="0" stop-color="#29b6f6"/><stop offset="0.5" stop-color="#ffb300"/>'
                                     '<stop offset="1" stop-color="#f4511e"/></linearGradient></defs>'
                                     + ring('url(#g)'))
    for name, fill, edge in (('rtcdesign01-r4', '#ffffff', '#90a4ae'), ('rtcdesign01-r4dm', '#37474f', '#eceff1')):
        pictures[name] = svg(300, 300, f'<circle cx="150" cy="22" r="15" fill="#000000" opacity="0.18"/>'
                                       f'<circle cx="150" cy="22" r="13" fill="{fill}" stroke="{edge}" stroke-width="3"/>')


# ---- Start page, introduction, about --------------------------------------------------------

LOGO_MARK = ('<path d="M20 58L60 24L100 58V104H20Z" fill="none" stroke="{c}" stroke-width="9" stroke-linejoin="round"/>'
             '<path d="M44 84A22 22 0 0 1 76 84" fill="none" stroke="{c}" stroke-width="9" stroke-linecap="round"/>'
             '<circle cx="60" cy="92" r="6" fill="{c}"/>')


def logos():
    mark = LOGO_MARK.format(c='#ffffff')
    pictures['startuplogo'] = svg(1000, 250,
                                  '<g opacity="0.25" transform="translate(313 43) scale(1.3)">' + LOGO_MARK.format(c='#000000') + '</g>'
                                  '<g transform="translate(310 40) scale(1.3)">' + mark + '</g>'
                                  '<text x="490" y="165" font-family="Inter Display" font-weight="600" font-size="120" '
                                  'fill="#ffffff">hovra</text>')
    for name, text in (('hiuhentext', 'Your home, at your fingertips'),
                       ('hiuhnltext', 'Je huis, binnen handbereik')):
        pictures[name] = svg(1000, 120, f'<text x="500" y="78" text-anchor="middle" font-family="Inter Display" '
                                        f'font-size="52" fill="#ffffff">{text}</text>')
    pictures['aboutlogo'] = svg(256, 256, f'<rect x="8" y="8" width="240" height="240" rx="56" fill="{TEAL}"/>'
                                          '<g transform="translate(56 50) scale(1.2)">' + mark + '</g>')


def intro():
    ground = f'<rect width="600" height="400" fill="{TEAL}"/>'
    house = (f'<path d="M180 210L300 110L420 210V330H180Z" fill="#ffffff"/>'
             f'<rect x="275" y="260" width="50" height="70" rx="6" fill="{TEAL_LIGHT}"/>'
             f'<rect x="205" y="225" width="45" height="40" rx="4" fill="{TEAL_LIGHT}"/>'
             f'<rect x="350" y="225" width="45" height="40" rx="4" fill="{TEAL_LIGHT}"/>')
    pictures['intro1'] = svg(600, 400, f'<rect width="600" height="400" fill="{MIST}"/>'
                             '<circle cx="300" cy="200" r="170" fill="#ffffff"/>' + house.replace('#ffffff', TEAL)
                             + f'<circle cx="300" cy="170" r="14" fill="#ffffff"/>')
    nodes = [(120, 110), (480, 110), (100, 300), (500, 300), (300, 60)]
    links = ''.join(f'<path d="M300 220L{x} {y}" stroke="#ffffff" stroke-width="4" stroke-dasharray="10 10"/>' for x, y in nodes)
    dots = ''.join(f'<circle cx="{x}" cy="{y}" r="34" fill="#ffffff"/><circle cx="{x}" cy="{y}" r="14" fill="{TEAL}"/>'
                   for x, y in nodes)
    pictures['intro2'] = svg(600, 400, ground + links + dots + '<circle cx="300" cy="220" r="70" fill="#ffffff"/>'
                             + f'<g transform="translate(240 160)">{LOGO_MARK.format(c=TEAL)}</g>')
    screen = ''.join(f'<rect x="{230 + 75 * (k % 2)}" y="{110 + 62 * (k // 2)}" width="65" height="52" rx="8" '
                     f'fill="{TEAL_LIGHT if k % 3 else TEAL}"/>' for k in range(6))
    pictures['intro3'] = svg(600, 400, ground + '<rect x="210" y="40" width="180" height="330" rx="26" fill="#263238"/>'
                             '<rect x="220" y="70" width="160" height="270" rx="6" fill="#ffffff"/>' + screen)
    swatch = ''.join(f'<circle cx="{160 + 70 * k}" cy="300" r="26" fill="{c}" stroke="#ffffff" stroke-width="6"/>'
                     for k, c in enumerate(['#263238', '#ffffff', '#1e88e5', '#43a047', '#fb8c00']))
    pictures['intro4'] = svg(600, 400, ground + '<rect x="150" y="60" width="300" height="190" rx="18" fill="#ffffff"/>'
                             f'<rect x="170" y="80" width="80" height="150" rx="8" fill="{MIST}"/>'
                             f'<rect x="265" y="80" width="165" height="40" rx="8" fill="{TEAL_LIGHT}"/>'
                             f'<rect x="265" y="130" width="165" height="40" rx="8" fill="{TEAL_LIGHT}"/>'
                             f'<rect x="265" y="180" width="165" height="40" rx="8" fill="{TEAL}"/>' + swatch)


def previews():
    # A miniature of the program in each style: menu column, header and a few cells.
    styles = {
        'design01preview1': ('#3b3b3b', '#4a4a4a', '#5a5a5a', '#ffffff', '#78cdff', True),
        'design01preview2': ('#f2f5f7', '#ffffff', '#ffffff', '#263238', TEAL, False),
        'design01preview3': ('#eef1f6', '#ffffff', '#ffffff', '#263238', '#1e88e5', False),
        'design01preview4': ('#f4f1ec', '#ffffff', '#ffffff', '#3e2723', '#fb8c00', False),
        'design01preview5': ('#1c2226', '#262e33', '#2f383e', '#eceff1', TEAL, False),
        'design01preview6': ('#1b211c', '#243026', '#2c3a2f', '#e8f5e9', '#66bb6a', False),
        'design01preview7': ('#1f1b24', '#2a2431', '#342c3d', '#ede7f6', '#ab47bc', False),
        'design01preview_dm': ('#1c2226', '#262e33', '#2f383e', '#eceff1', TEAL, False),
    }
    for name, (bg, menu, cell, text, accent, classic) in styles.items():
        radius = 3 if classic else 10
        b = [f'<rect width="400" height="260" fill="{bg}"/>', f'<rect width="110" height="260" fill="{menu}"/>']
        for k in range(5):
            y = 20 + 34 * k
            b.append(f'<rect x="12" y="{y}" width="86" height="24" rx="{radius / 2}" '
                     f'fill="{accent if k == 0 else cell}" opacity="{1 if k == 0 else 0.9}"/>')
        b.append(f'<rect x="126" y="16" width="120" height="14" rx="7" fill="{text}" opacity="0.8"/>')
        for k in range(6):
            x = 126 + 88 * (k % 3)
            y = 44 + 100 * (k // 3)
            b.append(f'<rect x="{x}" y="{y}" width="78" height="88" rx="{radius}" fill="{cell}"/>')
            b.append(f'<circle cx="{x + 22}" cy="{y + 26}" r="12" fill="{accent if k % 2 == 0 else "none"}" '
                     f'stroke="{accent}" stroke-width="3"/>')
            b.append(f'<rect x="{x + 10}" y="{y + 60}" width="50" height="8" rx="4" fill="{text}" opacity="0.6"/>')
        if name.endswith('_dm'):
            b.insert(0, '<defs><clipPath id="c"><path d="M400 0V260H150Z"/></clipPath></defs>')
            pictures[name] = svg(400, 260, '<g clip-path="url(#c)">' + ''.join(b[1:]) + '</g>')
            pictures[name] = svg(400, 260, b[0] + '<g clip-path="url(#c)">' + ''.join(b[1:]) + '</g>')
        else:
            pictures[name] = svg(400, 260, ''.join(b))


# ---- Page backgrounds -------------------------------------------------------------------------

def backgrounds():
    rnd = random.Random(7)

    def linen(name, base, thread, size=512):
        lines = [f'<rect width="{size}" height="{size}" fill="{base}"/>']
        for i in range(0, size, 3):
            o = rnd.uniform(0.04, 0.14)
            lines.append(f'<rect y="{i}" width="{size}" height="1" fill="{thread}" opacity="{o:.2f}"/>')
            o = rnd.uniform(0.03, 0.10)
            lines.append(f'<rect x="{i}" width="1" height="{size}" fill="{thread}" opacity="{o:.2f}"/>')
        pictures[name] = svg(size, size, ''.join(lines))

    linen('darklinnen', '#2e3338', '#000000')
    for k, (base, thread) in enumerate([('#f1ede4', '#7a6f5a'), ('#e4e9ed', '#52606b'), ('#e9e1d3', '#6d5a3e'),
                                        ('#dde5dc', '#46604a'), ('#3a4046', '#000000'), ('#262a2e', '#000000')], 1):
        linen(f'linen{k}', base, thread)
    tiles = ['<rect width="512" height="512" fill="#e9ecee"/>']
    for y in range(0, 512, 64):
        for x in range(0, 512, 64):
            shade = rnd.choice(['#f4f6f7', '#eef1f3', '#e6eaed'])
            tiles.append(f'<rect x="{x + 1.5}" y="{y + 1.5}" width="61" height="61" rx="3" fill="{shade}"/>')
    pictures['tegels'] = svg(512, 512, ''.join(tiles))
    folds = ['<defs><linearGradient id="f" x1="0" y1="0" x2="1" y2="0">'
             '<stop offset="0" stop-color="#5d1a24"/><stop offset="0.45" stop-color="#8e2f3c"/>'
             '<stop offset="0.6" stop-color="#7a2533"/><stop offset="1" stop-color="#4a121b"/></linearGradient></defs>']
    for x in range(0, 512, 48):
        folds.append(f'<rect x="{x}" width="48" height="512" fill="url(#f)"/>')
    pictures['curtains'] = svg(512, 512, ''.join(folds))
    curls = ['<rect width="512" height="512" fill="#f3efe7"/>']
    for k in range(9):
        cx, cy = 430 + rnd.uniform(-60, 60), 30 + 56 * k
        d = f'M{cx} {cy}'
        for t in range(1, 60):
            a = t * 0.35
            r = 3 + t * 0.6
            d += f'L{cx + r * math.cos(a):.1f} {cy + r * math.sin(a):.1f}'
        curls.append(f'<path d="{d}" fill="none" stroke="#c9b99a" stroke-width="2.5" stroke-linecap="round" opacity="0.7"/>')
    pictures['krullenrechts'] = svg(512, 512, ''.join(curls))


# ---- Demonstration houses --------------------------------------------------------------------

def floorplan(rooms, doors, size, labels=True):
    w, h = size
    b = [f'<rect width="{w}" height="{h}" fill="#f7f8f9"/>']
    for x, y, rw, rh, fill, label in rooms:
        b.append(f'<rect x="{x}" y="{y}" width="{rw}" height="{rh}" fill="{fill}" stroke="#37474f" stroke-width="10"/>')
        if labels and label:
            b.append(f'<text x="{x + rw / 2}" y="{y + rh / 2 + 10}" text-anchor="middle" font-family="Inter Display" '
                     f'font-size="30" fill="#607d8b">{label}</text>')
    for x, y, horizontal in doors:
        if horizontal:
            b.append(f'<rect x="{x}" y="{y - 6}" width="60" height="12" fill="#f7f8f9"/>'
                     + stroke(f'M{x} {y}A60 60 0 0 1 {x + 60} {y - 60}', 3, '#90a4ae'))
        else:
            b.append(f'<rect x="{x - 6}" y="{y}" width="12" height="60" fill="#f7f8f9"/>'
                     + stroke(f'M{x} {y}A60 60 0 0 1 {x + 60} {y + 60}', 3, '#90a4ae'))
    return ''.join(b)


def demos():
    house = [(60, 60, 560, 400, '#fff8e1', 'Living'), (620, 60, 320, 400, '#e8f5e9', 'Kitchen'),
             (940, 60, 200, 400, '#eceff1', 'Garage'), (60, 460, 380, 280, '#e3f2fd', 'Bedroom'),
             (440, 460, 260, 280, '#e0f7fa', 'Bath'), (700, 460, 440, 280, '#fce4ec', 'Office')]
    doors = [(300, 460, True), (520, 460, True), (620, 200, False), (940, 250, False), (860, 460, True)]
    pictures['demo1_floorplan'] = svg(1200, 800, floorplan(house, doors, (1200, 800)))
    pictures['demo1_icon_fp'] = svg(200, 200, '<g transform="scale(0.1667)">' +
                                    floorplan(house, doors, (1200, 1200), labels=False) + '</g>')
    office = [(60, 60, 360, 320, '#e3f2fd', 'Meeting'), (420, 60, 720, 320, '#f1f8e9', 'Open office'),
              (60, 380, 300, 360, '#fff3e0', 'Reception'), (360, 380, 260, 360, '#eceff1', 'Server'),
              (620, 380, 260, 360, '#fce4ec', 'Kitchen'), (880, 380, 260, 360, '#e0f2f1', 'Director')]
    pictures['demo2_officefp'] = svg(1200, 800, floorplan(office, [(200, 380, True), (700, 380, True),
                                                                   (420, 200, False), (1000, 380, True)], (1200, 800)))
    wall = '<rect width="1200" height="800" fill="{w}"/><rect y="600" width="1200" height="200" fill="{f}"/>'
    bedroom = (wall.format(w='#dfe8ee', f='#b89b7a') +
               '<rect x="150" y="120" width="300" height="260" rx="8" fill="#ffffff" stroke="#90a4ae" stroke-width="8"/>'
               '<path d="M300 120V380M150 250H450" stroke="#90a4ae" stroke-width="6"/>'
               '<rect x="520" y="400" width="560" height="220" rx="20" fill="#5c7a8c"/>'
               '<rect x="520" y="330" width="80" height="290" rx="12" fill="#455a64"/>'
               '<rect x="620" y="370" width="160" height="60" rx="24" fill="#ffffff"/>'
               '<rect x="600" y="440" width="480" height="120" rx="16" fill="#90caf9"/>'
               '<path d="M900 80V200" stroke="#37474f" stroke-width="4"/><path d="M860 200H940L920 250H880Z" fill="#ffcc80"/>'
               '<rect x="360" y="480" width="120" height="140" rx="8" fill="#8d6e63"/>')
    kitchen = (wall.format(w='#eef3ea', f='#9e9e9e') +
               '<rect x="80" y="380" width="1040" height="240" fill="#607d8b"/><rect x="80" y="360" width="1040" height="30" fill="#eceff1"/>'
               + ''.join(f'<rect x="{100 + 200 * k}" y="410" width="180" height="190" rx="6" fill="#78909c"/>'
                         f'<rect x="{170 + 200 * k}" y="425" width="40" height="8" rx="4" fill="#cfd8dc"/>' for k in range(5))
               + ''.join(f'<rect x="{100 + 200 * k}" y="80" width="180" height="170" rx="6" fill="#90a4ae"/>' for k in range(5))
               + '<rect x="480" y="300" width="240" height="60" fill="#37474f"/>'
               '<path d="M560 250V300M640 250V300" stroke="#37474f" stroke-width="6"/>'
               + ''.join(f'<path d="M{300 + 300 * k} 250V300" stroke="#37474f" stroke-width="3"/>'
                         f'<circle cx="{300 + 300 * k}" cy="305" r="16" fill="#ffe082"/>' for k in range(3)))
    living = (wall.format(w='#f3ede4', f='#a1887f') +
              '<rect x="120" y="110" width="380" height="250" rx="8" fill="#bbdefb" stroke="#ffffff" stroke-width="14"/>'
              '<rect x="700" y="160" width="360" height="210" rx="8" fill="#263238"/>'
              '<rect x="740" y="380" width="280" height="40" rx="6" fill="#6d4c41"/>'
              '<rect x="140" y="430" width="560" height="170" rx="30" fill="#26a69a"/>'
              '<rect x="160" y="380" width="520" height="110" rx="30" fill="#2bbbad"/>'
              '<rect x="120" y="430" width="70" height="160" rx="24" fill="#00897b"/>'
              '<rect x="650" y="430" width="70" height="160" rx="24" fill="#00897b"/>'
              '<path d="M980 600V300M940 300H1020L1000 250H960Z" stroke="#5d4037" stroke-width="6" fill="#ffcc80"/>'
              '<ellipse cx="600" cy="690" rx="420" ry="60" fill="#d7ccc8"/>')
    pictures['demo1_bedroom'] = svg(1200, 800, bedroom)
    pictures['demo1_kitchen'] = svg(1200, 800, kitchen)
    pictures['demo1_living'] = svg(1200, 800, living)


# ---- Sources of the raster pictures -----------------------------------------------------------

def seasons():
    rnd = random.Random(11)
    W, H = 1200, 600

    def scene(sky_top, sky_bottom, hill1, hill2, extras):
        return svg(W, H,
                   f'<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{sky_top}"/>'
                   f'<stop offset="1" stop-color="{sky_bottom}"/></linearGradient></defs>'
                   f'<rect width="{W}" height="{H}" fill="url(#s)"/>' + extras[0] +
                   f'<path d="M0 420C250 330 500 380 700 400S1050 360 1200 380V600H0Z" fill="{hill1}"/>'
                   f'<path d="M0 480C300 440 650 500 900 470S1150 450 1200 460V600H0Z" fill="{hill2}"/>'
                   '<path d="M760 440L850 370L940 440V520H760Z" fill="#fafafa"/>'
                   '<path d="M745 448L850 360L955 448" fill="none" stroke="#5d4037" stroke-width="14" stroke-linejoin="round"/>'
                   '<rect x="835" y="465" width="30" height="55" fill="#6d4c41"/>'
                   '<rect x="780" y="455" width="34" height="28" fill="#ffe082"/><rect x="886" y="455" width="34" height="28" fill="#ffe082"/>'
                   + extras[1])

    def trees(colours, count, y0=470):
        out = ''
        for k in range(count):
            x = rnd.uniform(40, 700) if k % 2 else rnd.uniform(980, 1160)
            y = y0 + rnd.uniform(-50, 30)
            s = rnd.uniform(0.7, 1.3)
            out += f'<rect x="{x - 5 * s:.0f}" y="{y - 10:.0f}" width="{10 * s:.0f}" height="{50 * s:.0f}" fill="#5d4037"/>'
            out += f'<circle cx="{x:.0f}" cy="{y - 40 * s:.0f}" r="{38 * s:.0f}" fill="{rnd.choice(colours)}"/>'
        return out

    def dots(colours, count, area):
        x0, y0, x1, y1 = area
        return ''.join(f'<circle cx="{rnd.uniform(x0, x1):.0f}" cy="{rnd.uniform(y0, y1):.0f}" r="{rnd.uniform(3, 7):.1f}" '
                       f'fill="{rnd.choice(colours)}" opacity="0.9"/>' for _ in range(count))

    spring = scene('#fbe3ee', '#f2bdd6', '#a5d6a7', '#81c784',
                   ('<circle cx="240" cy="140" r="60" fill="#fff8e1" opacity="0.8"/>',
                    trees(['#f8bbd0', '#f48fb1', '#fce4ec'], 9) + dots(['#ffffff', '#f06292', '#fff176'], 160, (0, 525, 1200, 600))))
    summer = scene('#ffe9a8', '#cc9e21', '#dcc25a', '#b8962e',
                   ('<circle cx="980" cy="130" r="80" fill="#fff3c4"/><circle cx="980" cy="130" r="110" fill="#fff3c4" opacity="0.3"/>',
                    trees(['#7cb342', '#689f38', '#8bc34a'], 7) + dots(['#fff59d', '#ffcc80'], 60, (0, 525, 1200, 600))))
    autumn = scene('#f6d7a7', '#b87508', '#c8872e', '#9c6418',
                   ('<circle cx="300" cy="160" r="70" fill="#ffe0b2" opacity="0.7"/>',
                    trees(['#e65100', '#ef6c00', '#f9a825', '#bf360c'], 9) + dots(['#e65100', '#ffb300', '#8d3b0c'], 140, (0, 525, 1200, 600))))
    winter = scene('#cdeefa', '#4fc2e8', '#f5fbff', '#e3f2fd',
                   ('', trees(['#ffffff', '#e1f5fe'], 8) + dots(['#ffffff'], 220, (0, 0, 1200, 600))))
    return {'lente': spring, 'zomer': summer, 'herfst': autumn, 'winter': winter}


def animations():
    """Frames of the animated pictures: name -> list of SVG texts (each frame 100 ms)."""
    anims = {}
    # charging pulse behind the charger's status icon
    frames = []
    for k in range(10):
        r = 20 + 2.6 * k
        o = 1 - k / 10
        frames.append(svg(96, 96, f'<circle cx="48" cy="48" r="{r:.1f}" fill="none" stroke="{TEAL}" stroke-width="6" '
                                  f'opacity="{o:.2f}"/><circle cx="48" cy="48" r="20" fill="{TEAL}" opacity="0.35"/>'))
    anims['ocpp07'] = frames
    colours = {'l': '#7fd3e0', 'd': '#455a64', 'dg': '#43a047', 'dp': '#8e6cc0'}
    for suffix, c in colours.items():
        for direction in ('toright', 'toleft'):
            frames = []
            for k in range(8):
                chev = ''
                for j in range(3):
                    x = 18 + 36 * j + 4.5 * k
                    o = 0.35 + 0.65 * ((j + k / 8) / 3)
                    chev += stroke(f'M{x:.1f} 14L{x + 14:.1f} 30L{x:.1f} 46', 8, c, f' opacity="{min(o, 1):.2f}"')
                body = chev if direction == 'toright' else f'<g transform="translate(150 0) scale(-1 1)">{chev}</g>'
                frames.append(svg(150, 60, body))
            anims[f'sem_arrow_{direction}_{suffix}'] = frames
    for kind, colour in (('g', '#43a047'), ('r', '#f4511e')):
        for level in range(1, 5):
            frames = []
            for k in range(8):
                base = (level - 1) * 0.25
                step = (k / 8) * 0.25
                fill = base + step if kind == 'g' else base + 0.25 - step
                h = max(0.04, fill) * 68
                frames.append(svg(128, 128,
                                  f'<rect x="46" y="14" width="36" height="10" rx="3" fill="{SLATE}"/>'
                                  f'<rect x="34" y="22" width="60" height="96" rx="10" fill="none" stroke="{SLATE}" stroke-width="8"/>'
                                  f'<rect x="44" y="{108 - h:.1f}" width="40" height="{h:.1f}" rx="4" fill="{colour}"/>'))
            anims[f'sem_bat_{kind}{level}'] = frames
    return anims


def main():
    blank()
    spinner()
    swatches()
    page_icons()
    button_grounds()
    blinds()
    hue_wheel()
    dial()
    logos()
    intro()
    previews()
    backgrounds()
    demos()
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith('.svg'):
            os.remove(os.path.join(OUT, old))
    for name, text in pictures.items():
        with open(os.path.join(OUT, name + '.svg'), 'w') as f:
            f.write(text)
    os.makedirs(os.path.join(ART, 'seasons'), exist_ok=True)
    for name, text in seasons().items():
        with open(os.path.join(ART, 'seasons', name + '.svg'), 'w') as f:
            f.write(text)
    for name, frames in animations().items():
        folder = os.path.join(ART, 'anim', name)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            os.remove(os.path.join(folder, old))
        for k, text in enumerate(frames):
            with open(os.path.join(folder, f'{k:02d}.svg'), 'w') as f:
                f.write(text)
    print(f'drew {len(pictures)} pictures', file=sys.stderr)


if __name__ == '__main__':
    main()
