#!/usr/bin/env python3
"""Drawings of the resource generator, checked as they are drawn.

Usage: resgen_drawing_test.py

Skies: every puff of cloud and every star a backdrop's sky draws in a plain
colour shows whole: no pixel well inside its circle is left clear (puffs
joined into one path by the lines between them cut thin slivers out of a
cloud, which show as dashes across the sky).
"""

import math
import os
import sys
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, 'tools', 'resgen'))

import cairo  # noqa: E402
import numpy as np  # noqa: E402

import resgen_draw  # noqa: E402
import resgen_pictures  # noqa: E402


class Recorder:
    """A cairo context that passes every call on, and notes the full circles
    in each path filled with a plain colour."""

    def __init__(self, ctx):
        self._ctx = ctx
        self._circles = []
        self._plain = False
        self.filled = []

    def __getattr__(self, name):
        return getattr(self._ctx, name)

    def arc(self, x, y, r, start, end):
        if end - start >= 2 * math.pi - 1e-9:
            self._circles.append((x, y, r))
        self._ctx.arc(x, y, r, start, end)

    def new_path(self):
        self._circles = []
        self._ctx.new_path()

    def set_source_rgb(self, *colour):
        self._plain = True
        self._ctx.set_source_rgb(*colour)

    def set_source_rgba(self, *colour):
        self._plain = True
        self._ctx.set_source_rgba(*colour)

    def set_source(self, pattern):
        self._plain = False
        self._ctx.set_source(pattern)

    def fill(self):
        if self._plain:
            self.filled += self._circles
        self._circles = []
        self._ctx.fill()


class Skies(unittest.TestCase):
    SIZE = 1500  # a backdrop panel's side

    def test_every_puff_and_star_is_whole(self):
        for theme in resgen_draw.THEMES:
            with self.subTest(theme=theme):
                surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.SIZE, self.SIZE)
                ctx = Recorder(cairo.Context(surface))
                resgen_pictures.decorate_sky(ctx, self.SIZE, self.SIZE, theme, resgen_pictures.theme_colours(theme),
                                             resgen_pictures.seeded(theme))
                surface.flush()
                stride = surface.get_stride() // 4
                alpha = np.frombuffer(surface.get_data(), np.uint8).reshape(self.SIZE, stride, 4)[:, :self.SIZE, 3]
                self.assertTrue(ctx.filled)
                for x, y, r in ctx.filled:
                    inner = r - 1.5  # clear of the anti-aliased rim
                    if inner <= 0:
                        continue
                    x0, x1 = max(0, int(x - inner)), min(self.SIZE, int(x + inner) + 2)
                    y0, y1 = max(0, int(y - inner)), min(self.SIZE, int(y + inner) + 2)
                    py, px = np.mgrid[y0:y1, x0:x1] + 0.5
                    inside = np.hypot(px - x, py - y) <= inner
                    clear = int((alpha[y0:y1, x0:x1][inside] == 0).sum())
                    self.assertEqual(clear, 0, f'the circle at ({x:.0f}, {y:.0f}) of radius {r:.1f} has '
                                               f'{clear} clear pixels inside')


if __name__ == '__main__':
    unittest.main()
