#!/usr/bin/env python3
"""The generated pictures as the level content shows them (normal builds).

    scene_pictures_analysis.py Keys|StoryRoom|Backdrops --tables DIR --manifest M --actors A --resources DIR

Keys: every key picture shows the key its hint is for (the glyphs on the
keycaps, matched against every capital drawn with the generator's font).
StoryRoom: the story room's pictures laid out as its table places them and
seen through its camera: the room covers the whole view, the exit door and
the row of shadows change what is seen where they stand (nothing in front
of them hides them), and the turning gears are clear around their teeth.
Backdrops: backdrop and scenery panels that a level places edge to edge at
the same depth show no seam: along each shared edge the colours of the two
panels (premultiplied by their alpha) differ little. Pieces of ground (tile
frames without collision segments) that a level lays level side by side,
edge to edge or one over the other's side, and those panels meet without a
cut: across the line where one ends, the scene as drawn (where it is
opaque) changes by little over no more than a few units. The panels whose
horizon holds mountains show no straight dark line (a mountain's foot left
showing as an edge).
Question: the question before leaving (the title's quit, a level's return to
the title) with its answers' buttons and the gear where the menu machines
put them: each answer's label lies wholly under its own button, clear of
the other answer's button and of the gear, the two labels apart, and the
panel drawn round what it holds with a modest margin.
Prints every fault and exits 1 when there is one.
"""

import argparse
import math
import os
import sys

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # nothing is written into the source tree
# The pixel analysis beside this file sets the paths of the generator and
# the content tables and keeps the list of faults.
from resource_analysis import fault, faults  # noqa: E402

import collision_actors  # noqa: E402
import content_tables  # noqa: E402
import resgen_manifest  # noqa: E402


class Pictures:
    """The strips of the Resources folder, cut into frames (rows of a strip
    count from the bottom of the picture, as the engine reads them)."""

    def __init__(self, manifest, resources):
        self.manifest = manifest
        self.resources = resources
        self.cache = {}

    def frame(self, name, index):
        if name not in self.cache:
            path = os.path.join(self.resources, 'Animations', name + '.png')
            self.cache[name] = np.asarray(Image.open(path).convert('RGBA'))
        picture = self.cache[name]
        strip = self.manifest.strip(name)
        w, h = picture.shape[1] // strip.columns, picture.shape[0] // strip.rows
        column, row = index % strip.columns, index // strip.columns
        top = (strip.rows - 1 - row) * h
        return picture[top:top + h, column * w:(column + 1) * w]


# ---------------------------------------------------------------------------
# Keys

# The key each hint picture is for, frame by frame (a pair: the two keycaps
# side by side): W jumps, A and D walk, I acts (the exit door, a device's
# mode), W/A/S/D choose a tile in device mode and O turns the chosen one
# (the highlighted hint, WASDKEY's frame 4), R restarts, Enter skips.
KEY_HINTS = {
    'WASDKEY': ['W', 'A', 'S', 'D', 'O'],
    'TUTORIAL_MOVEMENT': [('A', 'D')] * 3,
    'TUTORIAL_JUMP': ['W'] * 2,
    'TUTORIAL_ACTION': ['I'] * 2,
    'TUTORIAL_RESTART': ['R'] * 2,
    'ENTERKEY': ['Enter'] * 2,
}
KEY_CANDIDATES = [chr(c) for c in range(ord('A'), ord('Z') + 1)] + ['Enter', 'Esc', 'Space', 'Tab']
GLYPH_HEIGHT = 48


def glyph_mask(rgba, ink):
    """Pixels of the keycap's lettering: opaque and close to its ink."""
    distance = np.abs(rgba[..., :3].astype(int) - np.array(ink)).max(axis=2)
    return (rgba[..., 3] > 200) & (distance < 18)


def normalised(mask):
    """The mask's ink cropped and scaled to GLYPH_HEIGHT rows, keeping its
    proportions, centred in a wide field; None when it holds no ink."""
    ys, xs = np.nonzero(mask)
    if len(ys) < 8:
        return None
    crop = mask[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    width = max(1, round(crop.shape[1] * GLYPH_HEIGHT / crop.shape[0]))
    scaled = np.asarray(Image.fromarray(crop.astype(np.uint8) * 255).resize((min(width, 4 * GLYPH_HEIGHT),
                                                                              GLYPH_HEIGHT), Image.BILINEAR)) > 127
    field = np.zeros((GLYPH_HEIGHT, 4 * GLYPH_HEIGHT), bool)
    left = (field.shape[1] - scaled.shape[1]) // 2
    field[:, left:left + scaled.shape[1]] = scaled
    return field


def drawn_label(label):
    """The label drawn the way the generator draws a keycap's words."""
    import cairo
    import resgen_draw
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 600, 200)
    ctx = cairo.Context(surface)
    ctx.select_font_face(resgen_draw.FONT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(120)
    ctx.move_to(20, 150)
    ctx.set_source_rgba(0, 0, 0, 1)
    ctx.show_text(label)
    surface.flush()
    data = np.ndarray((200, surface.get_stride() // 4, 4), np.uint8, surface.get_data())[:, :600]
    return normalised(data[..., 3] > 127)


def best_label(mask, templates):
    field = normalised(mask)
    if field is None:
        return None, 0.0
    scores = {label: (field & t).sum() / max(1, (field | t).sum()) for label, t in templates.items()}
    label = max(scores, key=scores.get)
    return label, scores[label]


def keys(args, pictures, layers):
    import resgen_draw
    ink = [round(v * 255) for v in resgen_draw.UI['text_dark']]
    templates = {label: drawn_label(label) for label in KEY_CANDIDATES}
    for name, expected in KEY_HINTS.items():
        for index, want in enumerate(expected):
            cell = pictures.frame(name, index)
            mask = glyph_mask(cell, ink)
            parts = [mask] if isinstance(want, str) else [mask[:, :mask.shape[1] // 2], mask[:, mask.shape[1] // 2:]]
            wants = [want] if isinstance(want, str) else list(want)
            for part, label in zip(parts, wants):
                seen, score = best_label(part, templates)
                if seen != label:
                    fault(f'{name} frame {index}: shows "{seen}" (match {score:.2f}), its hint is for "{label}"')


# ---------------------------------------------------------------------------
# Laying out a level's sprites

def sprite_rows(layers, level, layer):
    return [r for r in layers.get((level, layer), (None, []))[1] if r['kind'] == 'sprite']


def quad(pictures, row, animation=None):
    """(left, bottom, right, top) of a sprite's quad in its layer's units:
    the frame's pixels times the scale, centred on its position."""
    strip = row['strips'][row['animation'] if animation is None else animation]
    frame = pictures.frame(strip['name'], 0)
    w, h = frame.shape[1] * abs(row['scale'][0]), frame.shape[0] * abs(row['scale'][1])
    x, y = row['pos']
    return x - w / 2, y - h / 2, x + w / 2, y + h / 2


class View:
    """A camera's view of a layer: its rectangle in layer units and the
    pixels each unit takes."""

    def __init__(self, left, bottom, right, top, scale):
        self.left, self.bottom, self.right, self.top, self.scale = left, bottom, right, top, scale
        self.size = (round((right - left) * scale), round((top - bottom) * scale))

    def pixel(self, x, y):
        return (x - self.left) * self.scale, (self.top - y) * self.scale

    def box(self, rectangle):
        left, bottom, right, top = rectangle
        x0, y0 = self.pixel(left, top)
        x1, y1 = self.pixel(right, bottom)
        return max(0, int(x0)), max(0, int(y0)), min(self.size[0], int(math.ceil(x1))), min(self.size[1],
                                                                                            int(math.ceil(y1)))


def compose(pictures, view, placed):
    """Premultiplied RGBA (floats 0..1) of the placed sprites drawn in order
    over a clear view. placed: [(row, animation, frame, opacity)]."""
    canvas = Image.new('RGBA', view.size, (0, 0, 0, 0))
    for row, animation, frame, opacity in placed:
        strip = row['strips'][animation]
        cell = pictures.frame(strip['name'], frame)
        image = Image.fromarray(np.ascontiguousarray(cell), 'RGBA')
        if row['fliph']:
            image = image.transpose(Image.FLIP_LEFT_RIGHT)
        if row['flipv']:
            image = image.transpose(Image.FLIP_TOP_BOTTOM)
        w = max(1, round(cell.shape[1] * abs(row['scale'][0]) * view.scale))
        h = max(1, round(cell.shape[0] * abs(row['scale'][1]) * view.scale))
        image = image.resize((w, h), Image.BILINEAR)
        if row['rotation']:
            image = image.rotate(row['rotation'], resample=Image.BILINEAR, expand=True)
        if opacity < 1:
            alpha = np.asarray(image)[..., 3].astype(float) * opacity
            image.putalpha(Image.fromarray(alpha.astype(np.uint8)))
        x, y = view.pixel(*row['pos'])
        layer = Image.new('RGBA', view.size, (0, 0, 0, 0))
        layer.paste(image, (round(x - image.width / 2), round(y - image.height / 2)))
        canvas = Image.alpha_composite(canvas, layer)
    rgba = np.asarray(canvas).astype(float) / 255
    rgba[..., :3] *= rgba[..., 3:4]
    return rgba


# ---------------------------------------------------------------------------
# The story room

STORY_LEVEL, STORY_LAYER = 10, 1
# Its camera: at (0, 0), 37 degrees of vertical field, as far above the
# room's layer as one unit of the camera's own layer is one pixel of the
# 1280 x 768 view through 45 degrees.
STORY_CAMERA_DEPTH = 384 / math.tan(math.radians(22.5))
STORY_FIELD = 37.0
VIEW_SIZE = (1280, 768)
SEEN = 0.1  # the smallest mean change (0..1, the largest channel's) over a sprite's pixels that shows


def story_view(scale=0.5):
    half_h = STORY_CAMERA_DEPTH * math.tan(math.radians(STORY_FIELD / 2))
    half_w = half_h * VIEW_SIZE[0] / VIEW_SIZE[1]
    return View(-half_w, -half_h, half_w, half_h, scale * VIEW_SIZE[1] / (2 * half_h))


def story_scene(rows, shown, animations):
    """The sprites seen at a visit, back to front: the visible ones and the
    named ones of `shown`, ordered by depth then by creation."""
    placed = []
    for r in sorted(rows, key=lambda r: (r['z'], r['number'])):
        if not (r['visible'] or r['name'] in shown) or r['name'] in shown and shown[r['name']] is None:
            continue
        animation, opacity = animations.get(r['name'], (r['animation'], r['opacity']))
        if opacity <= 0:
            continue
        placed.append((r, animation, r['frame'] % len(r['strips'][animation]['durations']), opacity))
    return placed


def story_room(args, pictures, layers):
    rows = sprite_rows(layers, STORY_LEVEL, STORY_LAYER)
    names = {r['name']: r for r in rows}
    view = story_view()
    shadows = [n for n in names if n.startswith('shadow')]
    visits = {
        'an early visit': {},
        'a late visit': {},
        'the lit visit': {'room': (1, 1.0), 'window': (0, 0.0)},
    }
    for visit, animations in visits.items():
        late = visit != 'an early visit'
        shown = {n: True for n in shadows} if late else {}
        scene = story_scene(rows, shown, animations)
        everything = compose(pictures, view, scene)
        uncovered = (everything[..., 3] < 0.999).mean()
        if uncovered > 0:
            fault(f'story room, {visit}: {uncovered:.1%} of the view is not covered by the room')
        looked_for = [('exitStory', 'the exit door')] + ([(n, n) for n in shadows] if late else [])
        for name, what in looked_for:
            without = compose(pictures, view, [p for p in scene if p[0]['name'] != name])
            alone = compose(pictures, view, [p for p in scene if p[0]['name'] == name])[..., 3] > 0.5
            change = np.abs(everything[..., :3] - without[..., :3]).max(axis=2)[alone].mean() if alone.any() else 0
            if change < SEEN:
                fault(f'story room, {visit}: {what} cannot be seen (its place changes by {change:.3f})')
    for name in sorted({s['name'] for r in rows if r['name'].startswith('gears') for s in r['strips']}):
        cell = pictures.frame(name, 0)
        h, w = cell.shape[:2]
        yy, xx = np.mgrid[0:h, 0:w]
        outside = np.hypot(xx - (w - 1) / 2, yy - (h - 1) / 2) > 0.5 * min(w, h)
        inside = np.hypot(xx - (w - 1) / 2, yy - (h - 1) / 2) < 0.35 * min(w, h)
        if cell[..., 3][outside].max() > 0:
            fault(f'{name}: a turning gear is not clear outside its teeth')
        if not (cell[..., 3][inside] == 0).any() or not (cell[..., 3][inside] == 255).any():
            fault(f'{name}: a turning gear shows no spokes and gaps inside its rim')


# ---------------------------------------------------------------------------
# Backdrops

BACKDROP_LEVELS = (1, 3, 4, 5, 6, 7, 8)
BACKDROP_FAMILIES = ('backdrop', 'scenery')
EDGE_TOLERANCE = 20.0   # units between two edges that the level joins
SEAM_MEAN = 0.04        # largest mean difference along a join (0..1 a channel)
SEAM_WORST = 0.16       # and of the worst tenth of its points
STEP = 1.5              # units from a join's line to the points compared across it
CUT = 0.03              # how much a scene may change across a join (0..1 a channel)
CUT_LENGTH = 8          # units of such change in a row that show as a cut
OPAQUE = 0.95           # alpha of a scene that hides what lies behind it
LEVEL = 1.0             # units between the edges of platform pieces that lie level
LINE_REACH = 5          # pixels above and below a line to the colours it is seen against
LINE_DARKER = 0.04      # how much darker than both a line shows (luminance 0..1)
LINE_LENGTH = 120       # pixels of a straight line across a panel that show


def sample(pictures, row, x, y):
    """Premultiplied RGBA (0..1) of a sprite at layer points (arrays)."""
    strip = row['strips'][row['animation']]
    cell = pictures.frame(strip['name'], row['frame'] % len(strip['durations']))
    left, bottom, right, top = quad(pictures, row)
    u = (x - left) / (right - left)
    v = (top - y) / (top - bottom)
    if row['fliph']:
        u = 1 - u
    if row['flipv']:
        v = 1 - v
    h, w = cell.shape[:2]
    px = np.clip((u * w).astype(int), 0, w - 1)
    py = np.clip((v * h).astype(int), 0, h - 1)
    rgba = cell[py, px].astype(float) / 255
    rgba[:, :3] *= rgba[:, 3:4]
    return rgba


def scene(pictures, pieces, x, y):
    """Premultiplied RGBA of the pieces drawn over each other in order at
    layer points, over nothing."""
    out = np.zeros((len(x), 4))
    for piece in pieces:
        left, bottom, right, top = quad(pictures, piece)
        inside = ((x >= left) & (x < right) & (y >= bottom) & (y < top)).astype(float)
        rgba = sample(pictures, piece, x, y) * inside[:, None]
        out = rgba + out * (1 - rgba[:, 3:4])
    return out


def seam(pictures, a, b, along, at, edge_a, edge_b):
    """The mean and the 90th percentile of the largest channel difference
    between a's edge and b at it, and b's edge and a at it."""
    worst = []
    for first, second, edge in ((a, b, edge_a), (b, a, edge_b)):
        if along == 'y':
            x, y = np.full(len(at), edge), at
        else:
            x, y = at, np.full(len(at), edge)
        worst.append(np.abs(sample(pictures, first, x, y) - sample(pictures, second, x, y)).max(axis=1))
    d = np.concatenate(worst)
    return d.mean(), np.percentile(d, 90)


def cut(pictures, pieces, along, at, low, high):
    """How the scene changes across a join's line, from `low` to `high`
    across it, where it is opaque on both sides (a fringe of grass blades
    or a soft edge has gaps of its own): (the longest run of points, in
    units, where it changes by more than CUT, the largest change)."""
    def seen(across):
        x, y = (np.full(len(at), across), at) if along == 'y' else (at, np.full(len(at), across))
        return scene(pictures, pieces, x, y)

    below, above = seen(low), seen(high)
    change = np.abs(above - below).max(axis=1) * ((below[:, 3] > OPAQUE) & (above[:, 3] > OPAQUE))
    run = longest = 0
    for flag in change > CUT:
        run = run + 1 if flag else 0
        longest = max(longest, run)
    return longest * (at[1] - at[0]), change.max()


def platform_frame(actors, row):
    """Whether the row shows a tile frame without collision segments: a
    piece of ground that levels lay side by side."""
    frames = actors[row['actor']].animations[row['animation']].frames
    return not frames[row['frame'] % len(frames)].segments


def backdrops(args, pictures, layers):
    families = {s.name: s.family for s in pictures.manifest.strips}
    actors = {a.index: a for a in collision_actors.load(args.actors)}
    panels = set()
    for level in BACKDROP_LEVELS:
        for (lv, layer), (path, table) in sorted(layers.items()):
            if lv != level:
                continue
            rows = [r for r in table if r['kind'] == 'sprite' and r['visible'] and not r['rotation']]
            family = {id(r): families[r['strips'][r['animation']]['name']] for r in rows}
            rows = [r for r in rows if family[id(r)] in BACKDROP_FAMILIES
                    or family[id(r)] == 'tile' and platform_frame(actors, r)]
            panels |= {(r['strips'][r['animation']]['name'], r['frame'] % len(r['strips'][r['animation']]['durations']))
                       for r in rows if family[id(r)] == 'backdrop'}
            for i, a in enumerate(rows):
                for b in rows[i + 1:]:
                    if a['z'] != b['z']:
                        continue
                    check_join(pictures, level, a, b, family[id(a)] == family[id(b)] == 'tile')
    # The panels whose horizon holds mountains (the generator's landmarks
    # of a shape that stands on the ground).
    import resgen_pictures
    themes = {s.name: s.theme for s in pictures.manifest.strips}
    for name, frame in sorted(panels):
        if resgen_pictures.LANDMARKS.get(themes[name], (None,))[0] in resgen_pictures.FOOTED:
            check_lines(name, pictures.frame(name, frame))


def piece_at(row):
    return f'({row["pos"][0]:g}, {row["pos"][1]:g})'


def check_join(pictures, level, a, b, platform):
    """a, b: two pieces at one depth, a created first (b is drawn over it).
    Platform pieces join level with each other, edge to edge or b over a's
    side by less than half of either; other pieces edge to edge."""
    al, ab, ar, at = quad(pictures, a)
    bl, bb, br, bt = quad(pictures, b)
    joins = []
    for (l1, r1), (l2, r2), o1, o2, along in (((al, ar), (bl, br), (ab, at), (bb, bt), 'y'),
                                              ((ab, at), (bb, bt), (al, ar), (bl, br), 'x')):
        low, high = max(o1[0], o2[0]), min(o1[1], o2[1])
        if high - low < 0.5 * min(o1[1] - o1[0], o2[1] - o2[0]):
            continue
        if platform and max(abs(o1[0] - o2[0]), abs(o1[1] - o2[1])) > LEVEL:
            continue
        points = np.linspace(low + 1, high - 1, 400)
        along_units = np.arange(low + 1, high - 1, 1.0)
        most = 0.5 * min(r1 - l1, r2 - l2) if platform else EDGE_TOLERANCE
        overlap_ab, overlap_ba = r1 - l2, r2 - l1
        if -EDGE_TOLERANCE <= overlap_ab <= most and l1 < l2:
            line = l2 if overlap_ab > 0 else (r1 + l2) / 2
            edges = (r1 - 0.5, l2 + 0.5)
            crossing = (min(line - STEP, r1 - 0.5), max(line + STEP, l2 + 0.5))
        elif -EDGE_TOLERANCE <= overlap_ba <= most and l2 < l1:
            line = r2 if overlap_ba > 0 else (r2 + l1) / 2
            edges = (l1 + 0.5, r2 - 0.5)
            crossing = (min(line - STEP, r2 - 0.5), max(line + STEP, l1 + 0.5))
        else:
            continue
        joins.append((along, points, edges, along_units, crossing))
    for along, points, edges, along_units, crossing in joins:
        where = 'side by side' if along == 'y' else 'one above the other'
        pair = (f'"{a["name"]}" at {piece_at(a)} ({a["strips"][0]["name"]}) and "{b["name"]}" at {piece_at(b)} '
                f'({b["strips"][0]["name"]}), {where},')
        if not platform:
            mean, worst = seam(pictures, a, b, along, points, *edges)
            if mean > SEAM_MEAN or worst > SEAM_WORST:
                fault(f'level {level}: {pair} show a seam (mean {mean:.3f}, worst tenth {worst:.3f})')
        length, largest = cut(pictures, [a, b], along, along_units, *crossing)
        if length >= CUT_LENGTH:
            fault(f'level {level}: {pair} meet in a cut: for {length:.0f} units along their join the scene '
                  f'changes across it by more than {CUT} (by up to {largest:.3f})')


def check_lines(name, cell):
    """A panel shows no straight dark line across it: a mountain's foot
    drawn as an edge where the hills in front leave it showing."""
    rgb = cell[..., :3].astype(float) * cell[..., 3:4] / (255.0 * 255.0)
    luminance = rgb @ np.array([0.299, 0.587, 0.114])
    k = LINE_REACH
    middle = luminance[k:-k]
    dark = middle + LINE_DARKER < np.minimum(luminance[:-2 * k], luminance[2 * k:])
    # A row and the ones next to it, so that a line drawn between pixel
    # rows counts whole.
    band = dark[1:-1] | dark[:-2] | dark[2:]
    run = np.zeros(band.shape[0], int)
    longest = np.zeros(band.shape[0], int)
    for column in band.T:
        run = np.where(column, run + 1, 0)
        longest = np.maximum(longest, run)
    if longest.max() >= LINE_LENGTH:
        fault(f'{name}: a straight dark line {longest.max()} pixels long across row {longest.argmax() + k + 1} '
              f'of the panel')


# ---------------------------------------------------------------------------
# The question before leaving

# Where the menu machines show the question's answers (the option menu's
# and the title menu's steps alike): each answer's button at its centre at
# ANSWER_SCALE, the gear beside the chosen one.
ANSWERS = (('resumeButton', (-1, -35), (-93, -34)), ('menuButton', (-1, -72), (-93, -68)))
ANSWER_SCALE = 0.8
QUESTION_MARGIN = (8, 60)   # units from what the panel holds to its edge, least and most
LABEL_REACH = 2             # pixels round a label's ink its soft edge and shadow take


def label_ink(rgba):
    """The panel's answer labels: near-white ink (the title is gold, the
    panel and its bevel far darker)."""
    return (rgba[..., 3] > 0.9) & (rgba[..., :3].min(axis=2) > 0.65)


def gold_ink(rgba):
    colour = rgba[..., :3] / np.maximum(rgba[..., 3:4], 1e-6)
    return (rgba[..., 3] > 0.5) & (colour[..., 0] > 0.75) & (colour[..., 1] > 0.55) & (colour[..., 2] < 0.5)


def grown(mask, by):
    out = mask.copy()
    for dy in range(-by, by + 1):
        for dx in range(-by, by + 1):
            out |= np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
    return out


def bounds(mask):
    ys, xs = np.nonzero(mask)
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def question(args, pictures, layers):
    seen = set()
    for (level, layer), (path, table) in sorted(layers.items()):
        rows = {r['name']: r for r in table if r['kind'] == 'sprite'}
        if 'youSureMenu' not in rows:
            continue
        panel = rows['youSureMenu']
        # The layers show the same question: each different one once.
        key = (tuple(panel['pos']), tuple(panel['scale']), panel['frame'],
               tuple(rows[n]['strips'][0]['name'] for n, _, _ in ANSWERS))
        if key not in seen:
            seen.add(key)
            check_question(pictures, f'the question of {os.path.basename(path)}', rows)


def check_question(pictures, where, rows):
    panel = rows['youSureMenu']
    left, bottom, right, top = quad(pictures, panel)
    view = View(left - 40, bottom - 40, right + 40, top + 40, 1.0)
    panel_frame = panel['frame'] % len(panel['strips'][panel['animation']]['durations'])
    page = compose(pictures, view, [(panel, panel['animation'], panel_frame, 1.0)])
    placed = {}
    for name, centre, gear_at in ANSWERS:
        button = dict(rows[name], pos=centre, scale=(ANSWER_SCALE, ANSWER_SCALE), rotation=0)
        gear = dict(rows['optionGear'], pos=gear_at, rotation=0)
        placed[name] = (compose(pictures, view, [(button, 0, 0, 1.0)]), compose(pictures, view, [(gear, 0, 0, 1.0)]))
    ink = label_ink(page)
    # The labels, top to bottom: the runs of rows that hold ink.
    rows_with_ink = ink.any(axis=1)
    runs, start = [], None
    for y, inked in enumerate(list(rows_with_ink) + [False]):
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            runs.append((start, y))
            start = None
    if len(runs) != len(ANSWERS):
        fault(f'{where}: the question shows {len(runs)} bands of label rows, not one for each of its '
              f'{len(ANSWERS)} answers apart from each other')
        return
    held = []
    for (name, centre, gear_at), (y0, y1), (other, _, _) in zip(ANSWERS, runs, ANSWERS[::-1]):
        label = np.zeros_like(ink)
        label[y0:y1] = ink[y0:y1]
        reach = grown(label, LABEL_REACH)
        button, gear = placed[name]
        words = f'{where}: the label under "{name}"'
        uncovered = reach & (button[..., 3] < 0.99)
        if uncovered.any():
            x0, _, x1, _ = bounds(uncovered)
            fault(f'{words} shows beside its button at scale {ANSWER_SCALE} '
                  f'({uncovered.sum()} pixels from x {x0 + view.left:.0f} to {x1 + view.left:.0f})')
        if (reach & (placed[other][0][..., 3] > 0)).any():
            fault(f'{words} touches the button of the other answer, "{other}"')
        if (reach & (gear[..., 3] > 0)).any():
            fault(f'{words} reaches under the gear beside it')
        if (gold_ink(button) & (gear[..., 3] > 0)).any():
            fault(f'{where}: the gear beside "{name}" covers the words of its button')
        held += [label, button[..., 3] > 0, gear[..., 3] > 0]
    if runs[1][0] - runs[0][1] < 2 * LABEL_REACH:
        fault(f'{where}: the two answer labels touch')
    # What the panel holds against the panel itself.
    held.append(gold_ink(page))
    content = bounds(np.logical_or.reduce(held))
    drawn = bounds(page[..., 3] > 0.5)
    least, most = QUESTION_MARGIN
    for side, inner, outer in zip(('left', 'top', 'right', 'bottom'), content, drawn):
        margin = abs(inner - outer) if side in ('left', 'top') else abs(outer - inner)
        inside = inner >= outer if side in ('left', 'top') else inner <= outer
        if not inside or margin < least:
            fault(f'{where}: what the question holds reaches within {margin if inside else -margin} units '
                  f'of the panel\'s {side} edge')
        elif margin > most:
            fault(f'{where}: the question\'s panel reaches {margin} units past what it holds on the {side} '
                  f'(at most {most})')


PARTS = {'Keys': keys, 'StoryRoom': story_room, 'Backdrops': backdrops, 'Question': question}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('part', choices=sorted(PARTS))
    parser.add_argument('--tables', required=True)
    parser.add_argument('--manifest', required=True)
    parser.add_argument('--actors', required=True)
    parser.add_argument('--resources', required=True)
    args = parser.parse_args()
    manifest = resgen_manifest.load(args.manifest)
    layers = content_tables.load(args.tables, args.manifest, args.actors)
    PARTS[args.part](args, Pictures(manifest, args.resources), layers)
    for message in faults:
        print(message)
    print(f'{args.part}: {len(faults)} fault(s)')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
