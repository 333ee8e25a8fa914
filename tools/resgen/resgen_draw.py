"""The one palette of the game and the drawing helpers every picture uses.

Colours are (r, g, b) floats 0..1. The play layer (player, machinery, energy)
is saturated and bright; backdrops go through `backdrop()`, which darkens and
greys them, so whatever the player can touch stands out from the scenery.
"""

import colorsys
import math

import cairo

FONT_FACE = 'DejaVu Sans'
OUTLINE = 3.0        # outline width of play-layer shapes (pixels)
OUTLINE_LARGE = 6.0  # outline width of scenery and panels
RADIUS = 6.0         # corner radius of boxes, keys and panels


def hexc(text):
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def shade(c, f):
    """f < 1 darkens toward black, f > 1 lightens toward white."""
    if f <= 1:
        return tuple(v * f for v in c)
    return tuple(v + (1 - v) * (f - 1) for v in c)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def backdrop(c, saturation=0.7, value=0.78):
    h, s, v = colorsys.rgb_to_hsv(*c)
    return colorsys.hsv_to_rgb(h, s * saturation, v * value)


# Named colours.
PLAYER = {'body': hexc('e8873a'), 'belly': hexc('f6c27a'), 'eye': hexc('ffffff'), 'pupil': hexc('1d2230'),
          'feet': hexc('5a3a28'), 'cheek': hexc('e85a4a')}
MACHINE = {'steel': hexc('7d8fa3'), 'steel_dark': hexc('4a5868'), 'brass': hexc('d2a54a'),
           'panel': hexc('2b3340'), 'rivet': hexc('c3ccd6')}
ACCENT = hexc('46e3ee')        # energy and "on" states
ACCENT_OFF = hexc('2e5960')
WARN = hexc('ff5a3c')
UI = {'panel': hexc('233042'), 'panel_light': hexc('34486a'), 'text': hexc('f2f5fa'), 'text_dark': hexc('1c2433'),
      'key': hexc('e9edf2'), 'gold': hexc('f0c14b')}

# Per level theme: sky top, sky bottom, ground, soil, silhouette, detail.
_THEME_TABLE = '''
grass    6fa8dc cfe6f2 5f9a3c 6b4a2e 3e6b3a f4f1c9
jungle   3f7f6a a8d4a0 2f6b2a 4a3a24 1f4a2a 8fd15a
ice      8fb8e0 e8f4fb d8ecf6 7fa7c6 9cc3df ffffff
volcano  3a1a1e c4512e 4a2e26 2a1a16 2e1a1a ff8a2a
desert   e0a050 f8e2a8 e2bd72 b58a4a a06a3a 5d8a3a
ocean    0e2a4a 2e7fae c8b27a 6a5a3a 123352 7fd0e0
cheese   1a1238 5a3a8a f2c640 c89a20 3a2a5a fff0a0
level9   5a6f9a d8c8b0 6a7a5a 4a3a2e 3a4a5a f0e0c0
story    3a2a22 8a6a4a 5a3e2a 3a2618 2a1e18 e8c890
ui       233042 34486a 233042 233042 233042 f0c14b
play     6fa8dc cfe6f2 7d8fa3 4a5868 4a5868 d2a54a
'''
THEMES = {}
for _row in _THEME_TABLE.split('\n'):
    if _row.strip():
        _name, *_colours = _row.split()
        _c = [hexc(v) for v in _colours]
        THEMES[_name] = dict(sky=(_c[0], _c[1]), ground=_c[2], soil=_c[3], silhouette=_c[4], detail=_c[5])


def source(ctx, c, a=1.0):
    ctx.set_source_rgba(c[0], c[1], c[2], a)


def rounded_rect(ctx, x, y, w, h, r=RADIUS):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def lit(ctx, c, x0, y0, x1, y1):
    """The shared light: a soft gradient from the top-left, lighter to darker."""
    g = cairo.LinearGradient(x0, y0, x1, y1)
    g.add_color_stop_rgb(0, *shade(c, 1.35))
    g.add_color_stop_rgb(0.55, *c)
    g.add_color_stop_rgb(1, *shade(c, 0.78))
    return g


def solid(ctx, c, width=OUTLINE, bevel=True, outline=True):
    """Fills the current path with the lit gradient of c, adds an inner bevel
    (light top-left edge) and an outline in a darker shade, keeping the path."""
    x0, y0, x1, y1 = ctx.fill_extents()
    path = ctx.copy_path()
    ctx.set_source(lit(ctx, c, x0, y0, x1, y1))
    ctx.fill_preserve()
    if bevel and x1 - x0 > 6 and y1 - y0 > 6:
        ctx.save()
        ctx.clip_preserve()
        ctx.translate(width * 0.6, width * 0.6)
        ctx.new_path()
        ctx.append_path(path)
        ctx.restore()
        ctx.save()
        ctx.clip_preserve()
        source(ctx, shade(c, 1.6), 0.55)
        ctx.set_line_width(width * 1.6)
        ctx.translate(width * 0.5, width * 0.5)
        ctx.stroke_preserve()
        ctx.restore()
        ctx.new_path()
        ctx.append_path(path)
    if outline:
        source(ctx, shade(c, 0.45))
        ctx.set_line_width(width)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke_preserve()
    ctx.new_path()


def tube(ctx, c, width, outline):
    """Strokes the current path as a round tube of colour c with a darker
    outline of the given width on both sides, and clears the path."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(width)
    source(ctx, shade(c, 0.45))
    ctx.stroke_preserve()
    ctx.set_line_width(max(0.5, width - 2 * outline))
    source(ctx, c)
    ctx.stroke()


def vertical_gradient(ctx, x, y, w, h, top, bottom):
    g = cairo.LinearGradient(0, y, 0, y + h)
    g.add_color_stop_rgb(0, *top)
    g.add_color_stop_rgb(1, *bottom)
    ctx.rectangle(x, y, w, h)
    ctx.set_source(g)
    ctx.fill()


def glow(ctx, x, y, r, c, a=0.8):
    g = cairo.RadialGradient(x, y, 0, x, y, r)
    g.add_color_stop_rgba(0, c[0], c[1], c[2], a)
    g.add_color_stop_rgba(1, c[0], c[1], c[2], 0)
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()


class TextDoesNotFit(Exception):
    pass


MIN_X_HEIGHT = 12  # pixels: the smallest lower-case letters a word may show


def text(ctx, words, cx, cy, size, colour, box=None, bold=True, margin=4, align='centre'):
    """Draws words centred on (cx, cy) (or starting at cx for align 'left').
    With a box (w, h) (centred on the point, or starting at it for 'left'),
    the words are a label the player reads: they fail when the measured text
    and its margin do not fit the box, or when their x-height is below
    MIN_X_HEIGHT."""
    ctx.select_font_face(FONT_FACE, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    e = ctx.text_extents(words)
    if box is not None and (e.width + 2 * margin > box[0] or e.height + 2 * margin > box[1]):
        raise TextDoesNotFit(f'"{words}" at {size} px is {e.width:.0f} x {e.height:.0f}, '
                             f'its box {box[0]} x {box[1]} with a margin of {margin}')
    if box is not None and ctx.text_extents('x').height < MIN_X_HEIGHT - 0.5:
        raise TextDoesNotFit(f'"{words}" at {size} px has an x-height below {MIN_X_HEIGHT} pixels')
    x = cx - e.width / 2 - e.x_bearing if align == 'centre' else cx - e.x_bearing
    y = cy - e.height / 2 - e.y_bearing
    source(ctx, shade(colour, 0.35) if sum(colour) > 1.5 else shade(colour, 3.0), 0.5)
    ctx.move_to(x + 1.5, y + 1.5)
    ctx.show_text(words)
    source(ctx, colour)
    ctx.move_to(x, y)
    ctx.show_text(words)
    ctx.new_path()
    return e


def gear_path(ctx, cx, cy, r, teeth, depth=None, hole=0.35, phase=0.0):
    depth = depth or r * 0.18
    ctx.new_sub_path()
    n = teeth * 4
    for i in range(n + 1):
        a = phase + 2 * math.pi * i / n
        rr = r if (i // 2) % 2 == 0 else r - depth
        ctx.line_to(cx + rr * math.cos(a), cy + rr * math.sin(a))
    ctx.close_path()
    if hole:
        ctx.new_sub_path()
        ctx.arc_negative(cx, cy, r * hole, 2 * math.pi, 0)
        ctx.close_path()


def gear(ctx, cx, cy, r, teeth, c, phase=0.0, width=OUTLINE):
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    gear_path(ctx, cx, cy, r, teeth, phase=phase)
    solid(ctx, c, width)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


def rivets(ctx, points, r=2.5, c=MACHINE['rivet']):
    for x, y in points:
        ctx.arc(x, y, r, 0, 2 * math.pi)
        source(ctx, shade(c, 0.5))
        ctx.fill()
        ctx.arc(x - r * 0.25, y - r * 0.25, r * 0.7, 0, 2 * math.pi)
        source(ctx, c)
        ctx.fill()
