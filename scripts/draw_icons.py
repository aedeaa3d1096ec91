#!/usr/bin/env python3
"""Draws the plain 32 x 32 icons of resources/images/RES that have no other source.

Usage: scripts/draw_icons.py [folder]   (default resources/images/RES)
Shapes are sampled 4 x 4 times per pixel and written as 8-bit RGBA PNG files with the standard library only.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
SUB = 4


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def shape(self, inside, colour):
        """Paints colour (r, g, b[, a]) over every pixel part for which inside(x, y) holds."""
        r, g, b = colour[:3]
        alpha = colour[3] if len(colour) > 3 else 255
        for py in range(SIZE):
            for px in range(SIZE):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SUB * SUB) / 255.0
                br, bg, bb, ba = self.px[py][px]
                ba /= 255.0
                out = a + ba * (1 - a)
                mix = lambda c, d: (c * a + d * ba * (1 - a)) / out
                self.px[py][px] = (round(mix(r, br)), round(mix(g, bg)), round(mix(b, bb)), round(out * 255))

    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 + 1e-9
        self.shape(inside, colour)

    def circle(self, cx, cy, radius, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, colour)

    def arc(self, cx, cy, radius, width, start, end, colour):
        """A ring segment from angle start to end (degrees, 0 to the right, counter-clockwise on screen)."""
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - radius) > width / 2:
                return False
            angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
            lo, hi = start % 360, end % 360
            return lo <= angle <= hi if lo <= hi else angle >= lo or angle <= hi
        self.shape(inside, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        def inside(x, y):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
        self.shape(inside, colour)

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.shape(inside, colour)

    def save(self, path):
        raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in self.px)
        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        with open(path, 'wb') as out:
            out.write(b'\x89PNG\r\n\x1a\n')
            out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)))
            out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
            out.write(chunk(b'IEND', b''))


DARK = (55, 71, 79)
BLUE = (30, 136, 229)
LIGHT_BLUE = (187, 222, 251)
GREEN = (67, 160, 71)
ORANGE = (251, 140, 0)
GOLD = (249, 168, 37)
BROWN = (141, 110, 99)
PAPER = (250, 250, 250)
RED = (229, 57, 53)


def scenario(c):
    # Sales overview: a bar chart on its axes.
    c.line(4, 4, 4, 28, 2, DARK)
    c.line(4, 28, 29, 28, 2, DARK)
    for x, top, colour in ((8, 18, BLUE), (14, 12, GREEN), (20, 15, ORANGE), (26, 7, BLUE)):
        c.rect(x - 2, top, x + 2, 27, colour, 0.5)


def money_bag_euro(c):
    # A money bag with a euro sign.
    c.polygon([(11, 4), (21, 4), (18, 10), (14, 10)], BROWN)
    c.ellipse(16, 20, 12, 10, GOLD)
    c.line(12, 10, 20, 10, 2, BROWN)
    c.arc(17, 20, 5, 2, 45, 315, DARK)
    c.line(10, 18.5, 17, 18.5, 1.6, DARK)
    c.line(10, 21.5, 17, 21.5, 1.6, DARK)


def file_search(c):
    # A page with a folded corner and a magnifier.
    c.polygon([(5, 2), (19, 2), (25, 8), (25, 29), (5, 29)], DARK)
    c.polygon([(6.5, 3.5), (18.5, 3.5), (23.5, 8.5), (23.5, 27.5), (6.5, 27.5)], PAPER)
    c.polygon([(18.5, 3.5), (18.5, 8.5), (23.5, 8.5)], (176, 190, 197))
    for y in (12, 16, 20):
        c.line(9, y, 17, y, 1.5, (120, 144, 156))
    c.circle(20, 21, 6, BLUE)
    c.circle(20, 21, 4.2, LIGHT_BLUE)
    c.line(24.5, 25.5, 29, 30, 3, DARK)


def stock(c):
    # Stacked boxes.
    for x0, y0 in ((3, 17), (16, 17), (9.5, 5)):
        c.rect(x0, y0, x0 + 12, y0 + 12, BROWN, 1)
        c.rect(x0 + 1.2, y0 + 1.2, x0 + 10.8, y0 + 10.8, (215, 168, 110), 0.5)
        c.rect(x0 + 4.5, y0 + 1.2, x0 + 7.5, y0 + 5, BROWN)


def fingerprint(c):
    # Concentric ridges open at the bottom, each a little more open than the one inside it.
    for n, radius in enumerate((2.5, 5.5, 8.5, 11.5)):
        c.arc(16, 16, radius, 1.8, -60 + n * 8, 240 - n * 8, DARK)
    c.line(16, 16, 16, 22, 1.8, DARK)
    c.line(10.5, 21, 12, 27, 1.8, DARK)
    c.line(21.5, 21, 20, 27, 1.8, DARK)


def id_card(c):
    # A card with a photo and text lines.
    c.rect(2, 6, 30, 26, DARK, 3)
    c.rect(3.5, 7.5, 28.5, 24.5, (227, 242, 253), 2)
    c.circle(10, 13, 3, BLUE)
    c.ellipse(10, 21, 5, 3.5, BLUE)
    c.rect(6, 21, 15, 24.5, (227, 242, 253))
    for y in (12, 16, 20):
        c.line(17, y, 26, y, 1.6, (120, 144, 156))


def email(c):
    # An envelope.
    c.rect(2, 7, 30, 25, DARK, 2)
    c.rect(3.5, 8.5, 28.5, 23.5, PAPER, 1)
    c.line(4, 9.5, 16, 18, 1.8, DARK)
    c.line(28, 9.5, 16, 18, 1.8, DARK)


def phone(c):
    # A mobile phone.
    c.rect(9, 2, 23, 30, DARK, 3)
    c.rect(10.8, 5.5, 21.2, 24, LIGHT_BLUE, 0.5)
    c.circle(16, 27, 1.5, (176, 190, 197))
    c.line(14, 3.8, 18, 3.8, 1, (120, 144, 156))


ICONS = {
    'Scenario.png': scenario,
    'money_bag_euro.png': money_bag_euro,
    'file_search.png': file_search,
    'Stock.png': stock,
    'fingerprint.png': fingerprint,
    'id_card.png': id_card,
    'email.png': email,
    'phone.png': phone,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources',
                                                                  'images', 'RES')
    for name, draw in ICONS.items():
        canvas = Canvas()
        draw(canvas)
        canvas.save(os.path.join(folder, name))
        print(os.path.join(folder, name))


if __name__ == '__main__':
    main()
