#!/usr/bin/env python3
"""Draws the program's bitmaps and icons at build time.

Every picture is drawn here from simple shapes (rectangles, discs, lines,
polygons and a small pixel font), so nothing comes from anywhere else:

  draw_pictures.py OUTDIR VERSION

writes toolbar.bmp (603), task_states.bmp (1034), downloaded.bmp (1011),
structure.bmp (1012), splash.bmp (1008) and the icons app.ico (400),
previous.ico (1021), next.ico (1022), folder.ico (1023), calendar.ico (1024).
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)   # the toolbar's see-through colour
TEAL = (0, 128, 128)      # the list images' mask colour (0x808000)

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
DARK = (64, 64, 64)
RED = (210, 30, 30)
DARKRED = (140, 0, 0)
GREEN = (20, 160, 40)
DARKGREEN = (0, 100, 20)
BLUE = (30, 80, 200)
SKY = (90, 160, 235)
NAVY = (10, 30, 110)
YELLOW = (250, 215, 40)
AMBER = (235, 150, 20)
BROWN = (150, 95, 40)
PAPER = (255, 255, 240)


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        """Inclusive corners."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                on_edge = x in (x0, x1) or y in (y0, y1)
                if edge is not None and on_edge:
                    self.set(x, y, edge)
                elif fill is not None:
                    self.set(x, y, fill)

    def disc(self, cx, cy, r, fill=None, edge=None):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x - cx, y - cy)
                if d <= r - 0.5 and fill is not None:
                    self.set(x, y, fill)
                elif edge is not None and r - 0.5 < d <= r + 0.5:
                    self.set(x, y, edge)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.set(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, c)

    def poly(self, pts, fill, edge=None):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for i in range(len(pts)):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
                if (ay <= y < by) or (by <= y < ay):
                    xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(math.ceil(a)), int(math.floor(b)) + 1):
                    self.set(x, y, fill)
        if edge is not None:
            for i in range(len(pts)):
                self.line(*pts[i], *pts[(i + 1) % len(pts)], edge)

    def blit(self, other, ox, oy, transparent=None):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c != transparent:
                    self.set(ox + x, oy + y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            glyph = FONT.get(ch, FONT[' '])
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        for sy in range(scale):
                            for sx in range(scale):
                                self.set(x + gx * scale + sx, y + gy * scale + sy, c)
            x += (len(glyph[0]) + 1) * scale
        return x


def text_width(s, scale=1):
    return sum((len(FONT.get(ch, FONT[' '])[0]) + 1) * scale for ch in s) - scale


# A 5 x 7 pixel font for the texts the pictures carry (3 wide for a few).
FONT = {
    ' ': ["...", "...", "...", "...", "...", "...", "..."],
    '.': [".", ".", ".", ".", ".", ".", "#"],
    '-': ["....", "....", "....", "####", "....", "....", "...."],
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    '9': [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'V': ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'a': [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    'c': [".....", ".....", ".###.", "#....", "#....", "#....", ".###."],
    'd': ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    'g': [".....", ".####", "#...#", "#...#", ".####", "....#", ".###."],
    'h': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'i': [".#.", "...", "##.", ".#.", ".#.", ".#.", "###"],
    'n': [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    'r': [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    's': [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    't': [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    'v': [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'w': [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    '?': [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
}

# ---------------------------------------------------------------- pictures

def page(c, x0, y0, x1, y1, fold=3):
    """A sheet of paper with a folded top right corner."""
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER, DARK)
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, DARK)
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, DARK)


def folder(c, x0, y0, x1, y1):
    c.rect(x0, y0, x0 + (x1 - x0) // 2, y0 + 2, YELLOW, BROWN)
    c.rect(x0, y0 + 2, x1, y1, YELLOW, BROWN)
    c.line(x0 + 1, y0 + 4, x1 - 1, y0 + 4, (255, 240, 150))


def globe(c, cx, cy, r):
    c.disc(cx, cy, r, SKY, NAVY)
    c.line(cx - r + 1, cy, cx + r - 1, cy, NAVY)
    for dx in (-r * 0.45, r * 0.45):
        for t in range(0, 360, 4):
            a = math.radians(t)
            c.set(cx + dx * math.cos(a), cy + (r - 1) * math.sin(a), NAVY)
    c.line(cx, cy - r + 1, cx, cy + r - 1, NAVY)
    # land
    c.poly([(cx - r + 2, cy - 2), (cx - 1, cy - r + 2), (cx, cy - 1), (cx - 2, cy + 2)], GREEN)
    c.poly([(cx + 1, cy + 1), (cx + r - 2, cy), (cx + 2, cy + r - 2)], GREEN)


def arrow(c, cx, cy, direction, color, size=5):
    """A solid arrow pointing 'up', 'down', 'left' or 'right'."""
    s = size
    if direction == 'up':
        c.poly([(cx, cy - s), (cx + s, cy), (cx + 2, cy), (cx + 2, cy + s), (cx - 2, cy + s), (cx - 2, cy), (cx - s, cy)], color, DARK)
    elif direction == 'down':
        c.poly([(cx, cy + s), (cx + s, cy), (cx + 2, cy), (cx + 2, cy - s), (cx - 2, cy - s), (cx - 2, cy), (cx - s, cy)], color, DARK)
    elif direction == 'left':
        c.poly([(cx - s, cy), (cx, cy - s), (cx, cy - 2), (cx + s, cy - 2), (cx + s, cy + 2), (cx, cy + 2), (cx, cy + s)], color, DARK)
    else:
        c.poly([(cx + s, cy), (cx, cy - s), (cx, cy - 2), (cx - s, cy - 2), (cx - s, cy + 2), (cx, cy + 2), (cx, cy + s)], color, DARK)


def clock(c, cx, cy, r):
    c.disc(cx, cy, r, WHITE, DARK)
    for h in range(12):
        a = math.radians(h * 30)
        c.set(cx + (r - 1.5) * math.sin(a), cy - (r - 1.5) * math.cos(a), DARK)
    c.line(cx, cy, cx, cy - r + 2, BLACK)
    c.line(cx, cy, cx + r - 3, cy, BLACK)


def lines(c, x0, y0, x1, n, step=2, color=GREY):
    for i in range(n):
        c.line(x0, y0 + i * step, x1, y0 + i * step, color)


def toolbar_image(i):
    """One 19 x 21 button picture of bitmap 603."""
    c = Canvas(19, 21, MAGENTA)
    if i == 0:    # new task: a page with a star
        page(c, 3, 3, 14, 18)
        c.poly([(12, 2), (13, 6), (17, 6), (14, 9), (15, 13), (12, 10), (9, 13), (10, 9), (7, 6), (11, 6)], YELLOW, AMBER)
    elif i == 1:  # run
        c.poly([(5, 3), (15, 10), (5, 17)], GREEN, DARKGREEN)
    elif i == 2:  # stop
        c.rect(4, 5, 14, 15, RED, DARKRED)
    elif i == 3:  # suspend
        c.rect(4, 4, 7, 16, BLUE, NAVY)
        c.rect(11, 4, 14, 16, BLUE, NAVY)
    elif i == 4:  # browse offline: a page with a globe
        page(c, 2, 2, 13, 18)
        globe(c, 12, 13, 5)
    elif i == 5:  # explore structure: folder with a tree
        folder(c, 1, 4, 17, 16)
        c.line(5, 9, 5, 14, DARK); c.line(5, 11, 9, 11, DARK); c.line(5, 14, 9, 14, DARK)
    elif i == 6:  # log file: page with lines
        page(c, 3, 2, 15, 18)
        lines(c, 5, 6, 12, 6)
    elif i == 7:  # settings: a page with check marks
        page(c, 3, 2, 15, 18)
        for y in (6, 10, 14):
            c.line(5, y, 6, y + 1, GREEN); c.line(6, y + 1, 8, y - 1, GREEN)
            c.line(10, y, 13, y, GREY)
    elif i == 8:  # scheduling: a clock
        clock(c, 9, 10, 7)
    elif i == 9:  # delete: red cross
        for d in range(-1, 2):
            c.line(4 + d, 4, 14 + d, 16, RED)
            c.line(14 + d, 4, 4 + d, 16, RED)
    elif i == 10:  # maker's home page: a house
        c.poly([(9, 2), (17, 9), (1, 9)], RED, DARKRED)
        c.rect(3, 9, 15, 17, PAPER, DARK)
        c.rect(8, 12, 10, 17, BROWN, DARK)
    elif i == 11:  # help: a blue disc with a question mark
        c.disc(9, 10, 7, BLUE, NAVY)
        c.text(7, 7, '?', WHITE)
    elif i == 12:  # history list: lines with a small clock
        page(c, 2, 2, 14, 18)
        lines(c, 4, 6, 11, 6)
        clock(c, 13, 14, 4)
    elif i == 13:  # moves down
        arrow(c, 9, 10, 'down', SKY, 6)
    elif i == 14:  # moves up
        arrow(c, 9, 10, 'up', SKY, 6)
    elif i == 15:  # forces filtering: a funnel
        c.poly([(2, 4), (16, 4), (11, 10), (11, 16), (7, 18), (7, 10)], AMBER, DARK)
    elif i == 16:  # forces downloading: an arrow into a tray
        arrow(c, 9, 8, 'down', GREEN, 6)
        c.rect(2, 15, 16, 18, LIGHT, DARK)
    elif i == 17:  # moves top: an arrow under a bar
        c.rect(3, 2, 15, 4, NAVY)
        arrow(c, 9, 12, 'up', SKY, 6)
    elif i == 18:  # forces refresh: a round arrow
        for t in range(40, 330, 3):
            a = math.radians(t)
            for rr in (5, 6):
                c.set(9 + rr * math.cos(a), 10 - rr * math.sin(a), GREEN)
        c.poly([(13, 2), (16, 7), (11, 7)], GREEN)
    elif i == 19:  # parent folder
        folder(c, 1, 6, 17, 18)
        arrow(c, 9, 7, 'up', GREEN, 4)
    elif i == 20:  # a list
        for y in (4, 9, 14):
            c.rect(2, y, 5, y + 3, SKY, NAVY)
            c.line(7, y + 1, 16, y + 1, DARK)
    elif i == 21:  # details: a grid
        c.rect(1, 3, 17, 17, WHITE, DARK)
        for y in (7, 11, 14):
            c.line(1, y, 17, y, GREY)
        c.line(7, 3, 7, 17, GREY); c.line(12, 3, 12, 17, GREY)
        c.rect(1, 3, 17, 6, LIGHT, DARK)
    elif i == 22:  # browse offline, the task pane's picture: a globe
        globe(c, 9, 10, 7)
    return c


TOOLBAR_IMAGES = 23


def state_image(i):
    """One 16 x 16 picture of bitmap 1034 (task states)."""
    c = Canvas(16, 16, TEAL)
    if i == 1:    # alarm clock
        c.disc(3, 3, 2, AMBER, DARK); c.disc(12, 3, 2, AMBER, DARK)
        clock(c, 7.5, 8.5, 6)
        c.line(4, 14, 2, 15, DARK); c.line(11, 14, 13, 15, DARK)
    elif i == 2:  # globe
        globe(c, 7.5, 7.5, 7)
    elif i == 3:  # sad face
        c.disc(7.5, 7.5, 7, YELLOW, AMBER)
        c.rect(5, 5, 5, 6, BLACK); c.rect(10, 5, 10, 6, BLACK)
        for t in range(200, 341, 8):
            a = math.radians(t)
            c.set(7.5 + 3.5 * math.cos(a), 14 + 3.5 * math.sin(a), BLACK)
    elif i == 4:  # magnifying glass
        c.disc(6, 6, 4.5, (210, 235, 255), DARK)
        for d in (0, 1):
            c.line(9 + d, 10, 14 + d, 15, BROWN)
            c.line(9, 10 + d, 14, 15 + d, BROWN)
    elif i == 5:  # traffic light
        c.rect(4, 0, 11, 15, DARK, BLACK)
        c.disc(7.5, 3, 1.8, RED); c.disc(7.5, 7.5, 1.8, (90, 70, 0)); c.disc(7.5, 12, 1.8, (0, 60, 0))
    elif i == 6:  # red cross
        for d in (-1, 0, 1):
            c.line(2 + d, 2, 13 + d, 13, RED)
            c.line(13 + d, 2, 2 + d, 13, RED)
    return c


def downloaded_image(i):
    """Bitmap 1011: 0 blank, 1 the word new in red."""
    c = Canvas(16, 16, TEAL)
    if i == 1:
        small = {
            'n': ["###.", "#..#", "#..#", "#..#", "#..#"],
            'e': [".##.", "#..#", "####", "#...", ".###"],
            'w': ["#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
        }
        x = 0
        for ch in "new":
            g = small[ch]
            for gy, row in enumerate(g):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        c.set(x + gx, 6 + gy, RED)
            x += len(g[0]) + 1
    return c


def structure_image(i):
    """Bitmap 1012: folder, web page, text file, page with arrows at both
    sides, blank document, picture, window."""
    c = Canvas(16, 16, TEAL)
    if i == 0:
        folder(c, 0, 3, 15, 14)
    elif i == 1:
        page(c, 2, 1, 13, 14)
        globe(c, 10, 11, 4)
    elif i == 2:
        page(c, 2, 1, 13, 14)
        lines(c, 4, 5, 10, 4)
    elif i == 3:
        page(c, 4, 1, 11, 14)
        arrow(c, 2, 8, 'left', GREEN, 2)
        arrow(c, 13, 8, 'right', GREEN, 2)
    elif i == 4:
        page(c, 2, 1, 13, 14)
    elif i == 5:
        c.rect(1, 2, 14, 13, SKY, DARK)
        c.poly([(2, 12), (6, 6), (9, 10), (11, 8), (13, 12)], GREEN)
        c.disc(11, 5, 1.5, YELLOW)
    elif i == 6:
        c.rect(1, 2, 14, 13, WHITE, DARK)
        c.rect(1, 2, 14, 4, NAVY)
    return c


def strip(images):
    w = sum(i.w for i in images)
    c = Canvas(w, images[0].h, images[0].px[0][0])
    x = 0
    for i in images:
        c.blit(i, x, 0)
        x += i.w
    return c


def splash(version):
    """Bitmap 1008: 247 x 179 with the program's name and version."""
    c = Canvas(247, 179, WHITE)
    for y in range(179):  # a sky that pales towards the ground
        t = y / 178
        col = (int(40 + 170 * t), int(90 + 140 * t), int(170 + 80 * t))
        for x in range(247):
            c.px[y][x] = col
    c.rect(0, 150, 246, 178, (60, 120, 60))
    # a weather vane on a mast: the program's sign
    c.rect(190, 72, 192, 150, DARK)
    c.poly([(160, 82), (214, 82), (214, 85), (160, 85)], DARK)
    c.poly([(214, 76), (228, 83), (214, 91)], AMBER, DARK)
    c.poly([(160, 83), (150, 73), (156, 83), (150, 93)], AMBER, DARK)
    c.line(183, 100, 199, 100, DARK)
    c.disc(191, 72, 2, AMBER)
    globe(c, 50, 120, 22)
    x = (247 - text_width('Ottervane', 3)) // 2
    c.text(x + 1, 17, 'Ottervane', NAVY, 3)
    c.text(x, 16, 'Ottervane', WHITE, 3)
    line2 = 'Site recorder'
    c.text((247 - text_width(line2)) // 2, 48, line2, WHITE)
    line3 = 'Version ' + version
    c.text(88, 130, line3, WHITE)
    line4 = 'Fenwright'
    c.text(88, 160, line4, WHITE)
    return c


def app_icon(size):
    c = Canvas(size, size, None)
    s = size / 32.0
    globe(c, 13 * s, 18 * s, 12 * s)
    c.poly([(14 * s, 6 * s), (30 * s, 6 * s), (30 * s, 8 * s), (14 * s, 8 * s)], DARK)
    c.poly([(26 * s, 2 * s), (31 * s, 7 * s), (26 * s, 12 * s)], AMBER, DARK)
    return c


def small_icon(kind):
    c = Canvas(16, 16, None)
    if kind == 'previous':
        c.poly([(3, 8), (11, 2), (11, 14)], BLACK)
    elif kind == 'next':
        c.poly([(12, 8), (4, 2), (4, 14)], BLACK)
    elif kind == 'folder':
        folder(c, 0, 3, 15, 14)
    elif kind == 'calendar':
        c.rect(1, 2, 14, 14, WHITE, DARK)
        c.rect(1, 2, 14, 5, RED, DARKRED)
        for y in (7, 10, 13):
            for x in (3, 6, 9, 12):
                c.set(x, y, DARK)
    return c

# ---------------------------------------------------------------- writers

def bmp_bytes(c):
    """A bottom-up 24-bit BMP."""
    row = (c.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(c.h - 1, -1, -1):
        r = bytearray()
        for x in range(c.w):
            p = c.px[y][x] or (0, 0, 0)
            r += bytes((p[2], p[1], p[0]))
        r += b'\0' * (row - len(r))
        data += r
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def bmp8_bytes(c):
    """A bottom-up 8-bit BMP with a colour table, which the toolbar needs:
    it maps magenta to the button face through the table."""
    colours = []
    index = {}
    for row in c.px:
        for p in row:
            p = p or (0, 0, 0)
            if p not in index:
                index[p] = len(colours)
                colours.append(p)
    if len(colours) > 256:
        return bmp_bytes(c)
    table = b''.join(bytes((p[2], p[1], p[0], 0)) for p in colours)
    table += b'\0' * (4 * 256 - len(table))
    row = (c.w + 3) & ~3
    data = bytearray()
    for y in range(c.h - 1, -1, -1):
        r = bytes(index[p or (0, 0, 0)] for p in c.px[y])
        data += r + b'\0' * (row - len(r))
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    return header + info + table + bytes(data)


def icon_image(c):
    """A 32-bit icon image with an AND mask: the canvas' None pixels are
    transparent."""
    xor = bytearray()
    for y in range(c.h - 1, -1, -1):
        for x in range(c.w):
            p = c.px[y][x]
            xor += bytes((p[2], p[1], p[0], 255)) if p else b'\0\0\0\0'
    mask_row = ((c.w + 31) // 32) * 4
    mask = bytearray()
    for y in range(c.h - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(c.w):
            if c.px[y][x] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + bytes(xor) + bytes(mask)


def ico_bytes(canvases):
    images = [icon_image(c) for c in canvases]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        out += struct.pack('<BBBBHHII', c.w % 256, c.h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    return out + b''.join(images)


def main():
    out, version = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        path = os.path.join(out, name)
        with open(path + '.tmp', 'wb') as f:
            f.write(data)
        os.replace(path + '.tmp', path)

    write('toolbar.bmp', bmp8_bytes(strip([toolbar_image(i) for i in range(TOOLBAR_IMAGES)])))
    write('task_states.bmp', bmp8_bytes(strip([state_image(i) for i in range(7)])))
    write('downloaded.bmp', bmp8_bytes(strip([downloaded_image(i) for i in range(2)])))
    write('structure.bmp', bmp8_bytes(strip([structure_image(i) for i in range(7)])))
    write('splash.bmp', bmp_bytes(splash(version)))
    write('app.ico', ico_bytes([app_icon(32), app_icon(16)]))
    for name in ('previous', 'next', 'folder', 'calendar'):
        write(name + '.ico', ico_bytes([small_icon(name)]))


if __name__ == '__main__':
    main()
