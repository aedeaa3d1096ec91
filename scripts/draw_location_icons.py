#!/usr/bin/env python3
"""Draws the location markers of the presence register: boxes and stars in the location colours.

Usage: scripts/draw_location_icons.py [folder]   (default resources/images/color)
Writes box_<colour>.png and star_<colour>.png (32 x 32 RGBA) with the canvas of draw_icons.py.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_icons import Canvas  # noqa: E402

OUTLINE = (38, 50, 56)
COLOURS = {
    'black': (33, 33, 33),
    'blue': (30, 136, 229),
    'cyan': (0, 188, 212),
    'green': (67, 160, 71),
    'grey': (158, 158, 158),
    'magenta': (216, 27, 182),
    'orange': (251, 140, 0),
    'red': (229, 57, 53),
    'white': (250, 250, 250),
    'yellow': (253, 216, 53),
}
BOXES = ['black', 'blue', 'cyan', 'green', 'grey', 'orange', 'red', 'white', 'yellow']
STARS = ['black', 'blue', 'cyan', 'green', 'magenta', 'orange', 'red', 'white', 'yellow']


def box(c, colour):
    c.rect(4, 4, 28, 28, OUTLINE, 3)
    c.rect(6, 6, 26, 26, colour, 2)


def star_points(outer, inner):
    points = []
    for n in range(10):
        radius = outer if n % 2 == 0 else inner
        angle = math.radians(-90 + n * 36)
        points.append((16 + radius * math.cos(angle), 17 + radius * math.sin(angle)))
    return points


def star(c, colour):
    c.polygon(star_points(15, 6.5), OUTLINE)
    c.polygon(star_points(12.2, 5.2), colour)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources',
                                                                  'images', 'color')
    os.makedirs(folder, exist_ok=True)
    for shape, draw, colours in (('box', box, BOXES), ('star', star, STARS)):
        for name in colours:
            canvas = Canvas()
            draw(canvas, COLOURS[name])
            path = os.path.join(folder, '%s_%s.png' % (shape, name))
            canvas.save(path)
            print(path)


if __name__ == '__main__':
    main()
