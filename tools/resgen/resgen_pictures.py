"""Every animation strip and particle texture of the game, drawn with cairo.

draw_strip(strip, frame_size, actor_frames, sizes) returns a cairo
ImageSurface of the whole grid: frame i in column i mod C and row i div C
counted from the bottom of the picture; unused cells stay transparent. A
frame drawer gets a context whose origin is the cell's top-left corner (y
down, one unit one pixel) and draws inside w x h; in a strip of more than
one cell, the cell's outermost pixels all round stay clear (CELL_RIM).
"""

import math
import random
import zlib

import cairo
import numpy as np

from resgen_draw import (ACCENT, ACCENT_OFF, MACHINE, OUTLINE, OUTLINE_LARGE, PLAYER, THEMES, UI, WARN,
                         backdrop, gear, glow, hexc, lit, mix, rivets, rounded_rect, shade, solid, source, text,
                         tube, vertical_gradient)

TILE_BAND = 40.0   # depth of the solid band drawn behind an open run of segments


def seeded(name):
    return random.Random(zlib.crc32(name.encode('utf-8')))


def cell_origin(index, columns, rows, w, h):
    """Top-left pixel of frame `index`: rows count from the picture's bottom."""
    column, row = index % columns, index // columns
    return column * w, (rows - 1 - row) * h


# --------------------------------------------------------------------------
# Special pictures

def flat(colour, alpha=1.0):
    def draw(ctx, w, h, i, n, info):
        if alpha > 0:
            source(ctx, colour, alpha)
            ctx.paint()
    return draw


# --------------------------------------------------------------------------
# The player: a round-headed little machine, feet on the frame's bottom rows
# (the last of them the strip's clear rim, CELL_RIM).

def player_pose(kind, i, n):
    """(body dx, body dy, lean, left foot dx/dy, right foot dx/dy, eyes, arms up)"""
    t = i / max(1, n)
    p = dict(dx=0.0, dy=0.0, lean=0.0, lf=(0.0, 0.0), rf=(0.0, 0.0), eyes='open', arms=0.0, scale=1.0,
             alpha=1.0, look=0.0)
    s = math.sin(2 * math.pi * t)
    if kind == 'PLAYER_IDLE':
        p['dy'] = 1.5 * abs(s)
        p['eyes'] = 'closed' if i == n - 1 else 'open'
        p['look'] = (-1, 0, 1, 0)[i % 4] * 1.5
    elif kind == 'PLAYER_WALKING':
        p['lf'] = (7 * s, min(0.0, -4 * math.cos(2 * math.pi * t)))
        p['rf'] = (-7 * s, min(0.0, 4 * math.cos(2 * math.pi * t)))
        p['dy'] = 2 * abs(s)
        p['lean'] = 0.08
        p['look'] = 2
    elif kind == 'PLAYER_JUMP':
        p['dy'] = (3, 0, 1)[i % 3]
        p['lf'] = ((-2, 0), (-5, 0), (-4, 0))[i % 3]
        p['rf'] = ((2, 0), (6, 0), (4, 0))[i % 3]
        p['arms'] = (0.6, 1.0, 0.8)[i % 3]
    elif kind in ('PLAYER_CLIMBING',):
        p['lf'] = (-5, (-6, 0, -6, 0)[i % 4])
        p['rf'] = (5, (0, -6, 0, -6)[i % 4])
        p['arms'] = 1.0
        p['eyes'] = 'back'
        p['dy'] = (0, 2, 0, 2)[i % 4]
    elif kind == 'PLAYER_SLEEPING':
        p['eyes'] = 'closed'
        p['dy'] = 5 + 1.5 * s
        p['lean'] = 0.05 * s
    elif kind == 'PLAYER_SLEEP':
        # Falling asleep, played once and held on its last frame: awake, a
        # yawn, drowsy eyes, then sinking into the sleeping pose.
        u = i / max(1, n - 1)
        settle = u * u * (3 - 2 * u)
        p['eyes'] = 'open' if u < 0.3 else ('half' if u < 0.55 else 'closed')
        p['dy'] = 5 * settle
        p['arms'] = math.sin(math.pi * (u - 0.1) / 0.3) if 0.1 < u < 0.4 else 0.0
        p['lean'] = 0.06 * settle
    elif kind == 'PLAYER_WAKING':
        p['eyes'] = 'closed' if i < n * 0.45 else ('half' if i < n * 0.7 else 'open')
        p['dy'] = max(0.0, 6 * (1 - i / (n * 0.8)))
        p['arms'] = max(0.0, math.sin(math.pi * (i - n * 0.5) / (n * 0.5))) if i > n * 0.5 else 0.0
        p['lean'] = 0.12 * math.sin(3 * t * math.pi)
    elif kind == 'ENTERDOOR':
        p['eyes'] = 'back'
        p['scale'] = 1.0 - 0.35 * t
        p['alpha'] = 1.0 - 0.85 * t
        p['lf'] = (-3 * s, 0)
        p['rf'] = (3 * s, 0)
    elif kind == 'DIE':
        p['eyes'] = 'x'
        p['lean'] = 0.5 * i
        p['dy'] = 4 * i
    elif kind == 'shadow':
        p['dy'] = 1.5 * abs(s)
    return p


def draw_player(kind):
    def draw(ctx, w, h, i, n, info):
        p = player_pose(kind, i, n)
        body = PLAYER['body']
        if kind == 'shadow':
            body = hexc('30343c')
        ctx.push_group()
        # Scale about the bottom centre, so the feet stay on the bottom row.
        ctx.translate(w / 2, h)
        ctx.scale(p['scale'], p['scale'])
        ctx.translate(-w / 2, -h)
        foot_y = h - 4.0
        for (fx, fy), side in ((p['lf'], -1), (p['rf'], 1)):
            ctx.save()
            ctx.translate(w / 2 + side * 8 + fx, foot_y + fy)
            ctx.scale(1.0, 0.62)
            ctx.arc(0, 0, 6.2, 0, 2 * math.pi)
            ctx.restore()
            solid(ctx, PLAYER['feet'] if kind != 'shadow' else shade(body, 0.7), 1.6, bevel=False)
        cx, cy = w / 2 + p['dx'], h - 20 + p['dy'] * 0.5
        ctx.save()
        ctx.translate(cx, cy + 8)
        ctx.rotate(p['lean'])
        ctx.translate(-cx, -(cy + 8))
        # Arms.
        for side in (-1, 1):
            a = p['arms']
            ctx.move_to(cx + side * 9, cy + 2)
            ctx.line_to(cx + side * (13 + 2 * a), cy + 8 - 16 * a)
            tube(ctx, body, 4.5, 1.0)
        # Body.
        rounded_rect(ctx, cx - 10, cy - 4 + p['dy'] * 0.5, 20, 17, 6)
        solid(ctx, body, 1.8)
        if kind != 'shadow':
            ctx.arc(cx, cy + 6 + p['dy'] * 0.5, 4.5, 0, 2 * math.pi)
            source(ctx, PLAYER['belly'])
            ctx.fill()
        # Head, with a small cog antenna.
        hx, hy = cx, cy - 12 + p['dy']
        gear(ctx, hx, hy - 13, 3.6, 6, MACHINE['brass'] if kind != 'shadow' else shade(body, 1.2), width=1.0)
        ctx.move_to(hx, hy - 10)
        ctx.line_to(hx, hy - 7)
        source(ctx, shade(body, 0.45))
        ctx.set_line_width(1.5)
        ctx.stroke()
        ctx.arc(hx, hy, 10.5, 0, 2 * math.pi)
        solid(ctx, body, 1.8)
        if kind != 'shadow':
            draw_eyes(ctx, hx + p['look'], hy, p['eyes'])
        ctx.restore()
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(p['alpha'])
    return draw


def draw_eyes(ctx, x, y, state, spread=4.5, r=3.4):
    if state == 'back':
        rounded_rect(ctx, x - 6, y - 3, 12, 6, 3)
        source(ctx, shade(PLAYER['body'], 0.7))
        ctx.fill()
        return
    for side in (-1, 1):
        ex = x + side * spread
        if state == 'closed':
            ctx.arc(ex, y, r, 0.15 * math.pi, 0.85 * math.pi)
            source(ctx, PLAYER['pupil'])
            ctx.set_line_width(1.4)
            ctx.stroke()
            continue
        if state == 'x':
            for d in (-1, 1):
                ctx.move_to(ex - 2.5, y - 2.5 * d)
                ctx.line_to(ex + 2.5, y + 2.5 * d)
            source(ctx, PLAYER['pupil'])
            ctx.set_line_width(1.6)
            ctx.stroke()
            continue
        ctx.save()
        ctx.translate(ex, y)
        ctx.scale(1.0, 0.55 if state == 'half' else 1.0)
        ctx.arc(0, 0, r, 0, 2 * math.pi)
        ctx.restore()
        source(ctx, PLAYER['eye'])
        ctx.fill_preserve()
        source(ctx, PLAYER['pupil'])
        ctx.set_line_width(0.8)
        ctx.stroke()
        ctx.arc(ex + 0.8, y + 0.4, 1.6, 0, 2 * math.pi)
        source(ctx, PLAYER['pupil'])
        ctx.fill()


def draw_sleepmark(ctx, w, h, i, n, info):
    for k in range(i + 1):
        size = 12 + 5 * k
        text(ctx, 'z' if k < 2 else 'Z', 12 + 11 * k, h - 10 - 12 * k, size, UI['text'], bold=True)


# --------------------------------------------------------------------------
# Tiles: the solid side of every segment of the frame.

def _chains(segments, tolerance=2.5):
    """Closed loops of segments (each segment's end meets the next one's
    start) and the segments left over."""
    segs = [tuple(map(float, s[:4])) for s in segments]
    used = [False] * len(segs)
    loops = []
    close = lambda p, q: abs(p[0] - q[0]) <= tolerance and abs(p[1] - q[1]) <= tolerance
    for start in range(len(segs)):
        if used[start]:
            continue
        chain = [start]
        seen = {start}
        while True:
            end = segs[chain[-1]][2:4]
            if close(end, segs[start][0:2]) and len(chain) > 2:
                break
            nxt = next((k for k in range(len(segs)) if k not in seen and not used[k]
                        and close(end, segs[k][0:2])), None)
            if nxt is None:
                chain = None
                break
            chain.append(nxt)
            seen.add(nxt)
        if chain:
            for k in chain:
                used[k] = True
            loops.append([segs[k] for k in chain])
    rest = [segs[k] for k in range(len(segs)) if not used[k]]
    return loops, rest


def tile_path(ctx, w, h, segments):
    """Adds the solid region of a frame's segments to the path (local y up,
    frame centre at the cell's centre)."""
    px = lambda x: x + w / 2
    py = lambda y: h / 2 - y
    loops, rest = _chains(segments)
    for loop in loops:
        ctx.move_to(px(loop[0][0]), py(loop[0][1]))
        for s in loop:
            ctx.line_to(px(s[2]), py(s[3]))
        ctx.close_path()
    for ax, ay, bx, by in rest:
        dx, dy = bx - ax, by - ay
        length = math.hypot(dx, dy) or 1.0
        nx, ny = dy / length, -dx / length  # the solid side
        t = TILE_BAND
        ctx.move_to(px(ax), py(ay))
        ctx.line_to(px(bx), py(by))
        ctx.line_to(px(bx + nx * t), py(by + ny * t))
        ctx.line_to(px(ax + nx * t), py(ay + ny * t))
        ctx.close_path()


def tile_material(ctx, w, h, theme, rng):
    """Fills the current clip with the machinery plate of the tiles."""
    steel = mix(MACHINE['steel'], THEMES[theme]['ground'], 0.35)
    ctx.set_source(lit(ctx, steel, 0, 0, w, h))
    ctx.paint()
    source(ctx, shade(steel, 0.8), 0.6)
    ctx.set_line_width(2)
    for k in range(1, 10):
        ctx.move_to(0, k * h / 10)
        ctx.line_to(w, k * h / 10)
    ctx.stroke()
    rivets(ctx, [(x, y) for x in range(25, int(w), 50) for y in range(25, int(h), 50)], 3.0)


def edge_from_coverage(ctx, w, h, dark, light, width=4):
    """Outlines what the cell already shows along the border of its
    covered pixels only (so pieces that overlap show no seams): a dark rim
    inside every edge, a light one under the edges that face up."""
    surface = ctx.get_target()
    surface.flush()
    x0, y0 = (int(round(v)) for v in ctx.user_to_device(0, 0))
    stride = surface.get_stride()
    data = np.ndarray((surface.get_height(), stride // 4, 4), np.uint8, surface.get_data())
    cell = data[y0:y0 + h, x0:x0 + w]
    solid_mask = cell[..., 3] > 127
    inner = solid_mask.copy()
    top = solid_mask.copy()
    for k in range(1, width + 1):
        for dy, dx in ((k, 0), (-k, 0), (0, k), (0, -k)):
            shifted = np.zeros_like(solid_mask)
            shifted[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
                solid_mask[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
            inner &= shifted
            if dy > 0:
                top &= shifted
    rim = solid_mask & ~inner
    lit_rim = solid_mask & ~top & inner | (rim & ~top)
    alpha = cell[..., 3:4].astype(np.uint16)
    for mask, colour in ((rim, dark), (lit_rim & ~rim, light)):
        bgr = np.array([colour[2], colour[1], colour[0]]) * 255
        cell[..., :3][mask] = (bgr * alpha[mask] / 255).astype(np.uint8)
    surface.mark_dirty()


def draw_tile(theme):
    def draw(ctx, w, h, i, n, info):
        frame = info['frames'][i] if i < len(info['frames']) else None
        rng = seeded(info['name'] + str(i))
        if frame is None or not frame.segments:
            return draw_platform_picture(ctx, w, h, i, theme, info['name'])
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
        tile_path(ctx, w, h, frame.segments)
        path = ctx.copy_path()
        ctx.save()
        ctx.clip()
        if info['name'] == 'LEVEL9':
            # The last level's floor is stretched a hundredfold sideways: it
            # changes only from top to bottom (grass, earth, strata).
            top = h / 2 - max(max(sg[1], sg[3]) for sg in frame.segments)
            return draw_stretched_ground(ctx, w, h, top)
        tile_material(ctx, w, h, theme, rng)
        ctx.restore()
        # The cell's centre carries the turning cog of the puzzle tiles,
        # where the solid part holds all of it.
        ctx.append_path(path)
        centre_solid = all(ctx.in_fill(w / 2 + dx, h / 2 + dy) for dx in (-40, 0, 40) for dy in (-40, 0, 40))
        ctx.new_path()
        if centre_solid:
            ctx.save()
            ctx.append_path(path)
            ctx.clip()
            gear(ctx, w / 2, h / 2, 34, 10, MACHINE['brass'], phase=i * 0.3)
            ctx.restore()
        edge_from_coverage(ctx, w, h, shade(MACHINE['steel_dark'], 0.6), shade(MACHINE['steel'], 1.5))
    return draw


def draw_stretched_ground(ctx, w, h, top):
    """Fills the clip with ground whose rows are each one colour, its
    grass at `top`."""
    th = THEMES['level9']
    g = cairo.LinearGradient(0, top, 0, h)
    for stop, c in ((0.0, shade(THEMES['grass']['ground'], 1.25)), (0.06, THEMES['grass']['ground']),
                    (0.08, shade(th['soil'], 1.3)), (0.6, th['soil']), (1.0, shade(th['soil'], 0.6))):
        g.add_color_stop_rgb(stop, *c)
    ctx.set_source(g)
    ctx.paint()
    for k, y in enumerate(range(int(top) + 70, int(h), 60)):
        ctx.rectangle(0, y, w, 6 + 3 * (k % 2))
        source(ctx, shade(th['soil'], 0.75), 0.6)
        ctx.fill()
    ctx.restore()


# Level 1 lays its platform pieces side by side overlapping by up to 96
# pixels: within this of a side a piece holds only what changes from top to
# bottom, so that wherever the nearer piece's side falls on the other the
# two meet in tone and no dot or glow is cut.
PLATFORM_SIDE = 110


def draw_platform_picture(ctx, w, h, i, theme, name):
    """Tile frames without shapes: the level-1 platform, its top at local
    y -50 (50 pixels below the cell's centre)."""
    top = h / 2 + 50
    th = THEMES['grass']
    vertical_gradient(ctx, 0, top, w, h - top, th['ground'], th['soil'])
    ctx.rectangle(0, top, w, h - top)
    ctx.save()
    ctx.clip()
    rng = seeded(name + str(i))
    m = PLATFORM_SIDE
    for k in range(24):
        r = rng.uniform(4, 12)
        x, y = rng.uniform(m + r, w - m - r), rng.uniform(top + 30, h)
        ctx.arc(x, y, r, 0, 2 * math.pi)
        source(ctx, shade(th['soil'], 0.8), 0.6)
        ctx.fill()
    ctx.restore()
    for x in range(0, int(w), 6):
        ctx.move_to(x, top + 10)
        ctx.line_to(x + 3, top - 4 - (x * 7919 % 9))
        ctx.line_to(x + 6, top + 10)
    source(ctx, shade(th['ground'], 1.2))
    ctx.fill()
    # The grass strip runs from side to side, lit from above only: its ends
    # and their outline lie outside the cell.
    ctx.rectangle(-2 * OUTLINE, top, w + 4 * OUTLINE, 18)
    ctx.set_source(lit(ctx, th['ground'], 0, top, 0, top + 18))
    ctx.fill_preserve()
    source(ctx, shade(th['ground'], 0.45))
    ctx.set_line_width(OUTLINE)
    ctx.stroke()
    ctx.move_to(0, top + OUTLINE * 1.3)
    ctx.line_to(w, top + OUTLINE * 1.3)
    source(ctx, shade(th['ground'], 1.6), 0.55)
    ctx.set_line_width(OUTLINE * 0.8)
    ctx.stroke()
    if i == 2:
        for k in range(4):
            glow(ctx, m + 14 + k * (w - 2 * m - 28) / 3, top + 60, 14, ACCENT)


# --------------------------------------------------------------------------
# Machinery: devices, machines, energy, exits, ladders, box, sentry.

def draw_device(ctx, w, h, i, n, info):
    # A console on the floor: a body with a screen, blinking.
    rounded_rect(ctx, 4, h * 0.35, w - 8, h * 0.65 - 1.5, 5)
    solid(ctx, MACHINE['steel'])
    rounded_rect(ctx, 9, h * 0.08, w - 18, h * 0.34, 4)
    solid(ctx, MACHINE['steel_dark'])
    on = i % 2 == 0
    rounded_rect(ctx, 13, h * 0.13, w - 26, h * 0.24, 2)
    source(ctx, ACCENT if on else ACCENT_OFF)
    ctx.fill()
    for k in range(3):
        ctx.move_to(16, h * 0.17 + k * 4)
        ctx.line_to(16 + (w - 32) * (0.4 + 0.3 * ((i + k) % 3) / 2), h * 0.17 + k * 4)
    source(ctx, shade(ACCENT_OFF if on else ACCENT, 0.6))
    ctx.set_line_width(1.5)
    ctx.stroke()
    for k, c in enumerate((WARN, ACCENT, MACHINE['brass'])):
        ctx.arc(14 + k * 11, h * 0.62, 3.2, 0, 2 * math.pi)
        solid(ctx, c if (i + k) % 4 != 3 else shade(c, 0.4), 1.0, bevel=False)
    rivets(ctx, [(9, h - 6), (w - 9, h - 6)], 1.8)


def draw_textmachine(ctx, w, h, i, n, info):
    rounded_rect(ctx, 5, 6, w - 10, h - 7.5, 5)
    solid(ctx, MACHINE['steel'])
    rounded_rect(ctx, 10, 11, w - 20, h * 0.45, 3)
    source(ctx, ACCENT if i else ACCENT_OFF)
    ctx.fill()
    text(ctx, 'Aa', w / 2, 11 + h * 0.22, 13, UI['text_dark'] if i else UI['text'])
    rivets(ctx, [(10, h - 7), (w - 10, h - 7)], 1.8)


def draw_machine(ctx, w, h, i, n, info):
    running = i == 1
    rounded_rect(ctx, 3, h * 0.3, w - 6, h * 0.7 - 1.5, 4)
    solid(ctx, MACHINE['steel'])
    gear(ctx, w * 0.36, h * 0.3, 11, 8, MACHINE['brass'], phase=0.4 if running else 0.0)
    gear(ctx, w * 0.68, h * 0.22, 7, 6, shade(MACHINE['brass'], 0.85), phase=0.0 if running else 0.3)
    ctx.arc(w / 2, h * 0.68, 6, 0, 2 * math.pi)
    solid(ctx, ACCENT if running else ACCENT_OFF, 1.2)
    if running:
        glow(ctx, w / 2, h * 0.68, 12, ACCENT, 0.6)
    rivets(ctx, [(8, h - 6), (w - 8, h - 6)], 1.8)


def dome_on_base(ctx, w, h, inset, base_top, dome_y, dome_r, base, dome, width=OUTLINE):
    """A box standing on the frame's bottom with a half dome on it (the
    energy source, the sentry)."""
    rounded_rect(ctx, inset, base_top, w - 2 * inset, h - base_top - 1.5, 4)
    solid(ctx, base)
    ctx.arc(w / 2, dome_y, dome_r, math.pi, 2 * math.pi)
    ctx.close_path()
    solid(ctx, dome, width)


def shape_rows(frame, h):
    """(top, bottom) pixel rows of a collision frame's segments in a cell
    h pixels high (local y up from the cell's centre): the plate's top is
    the first solid row."""
    ys = [v for s in frame.segments for v in (s[1], s[3])]
    return h / 2 - max(ys), h / 2 - min(ys)


def draw_energysource(ctx, w, h, i, n, info):
    # A pressure plate in a low housing: the plate's top is the actor's
    # collision top in each frame, so frame 1 (pressed, lit) sits lower.
    lit_on = i == 1
    frame = info['frames'][i]
    top, bottom = shape_rows(frame, h)
    left = w / 2 + min(min(s[0], s[2]) for s in frame.segments)
    right = w / 2 + max(max(s[0], s[2]) for s in frame.segments)
    lip = bottom - 5.5   # the housing's front lip, the same in every frame
    width = 2.0
    # The plate: its outline's outer edge on the top row.
    rounded_rect(ctx, left + width / 2, top + width / 2, right - left - width, bottom - top - width, 3)
    solid(ctx, MACHINE['brass'] if lit_on else shade(MACHINE['brass'], 0.8), width)
    # The lamp strip along the plate's face, just under its top.
    ctx.save()
    rounded_rect(ctx, left, top, right - left, lip - top, 3)
    ctx.clip()
    rounded_rect(ctx, left + 12, top + 2.5, right - left - 24, 3.0, 1.5)
    source(ctx, ACCENT if lit_on else ACCENT_OFF)
    ctx.fill()
    if lit_on:
        glow(ctx, w / 2, top + 4, (right - left) * 0.45, ACCENT, 0.45)
    ctx.restore()
    # The housing's lip in front of the plate's lower part.
    rounded_rect(ctx, left + width / 2, lip, right - left - width, bottom - lip - width / 2, 2)
    solid(ctx, MACHINE['steel_dark'], width)
    for x in (left + 8, right - 8):
        ctx.arc(x, (lip + bottom) / 2, 1.8, 0, 2 * math.pi)
        source(ctx, ACCENT if lit_on else shade(WARN, 0.6))
        ctx.fill()
    rivets(ctx, [(w / 2 - 20, (lip + bottom) / 2), (w / 2 + 20, (lip + bottom) / 2)], 1.5)


def draw_energypath(ctx, w, h, i, n, info):
    # A conduit along the long side of the frame, lit in the later frames.
    on = i >= 1
    horizontal = w >= h
    t = min(w, h)
    if horizontal:
        rounded_rect(ctx, 2, h / 2 - t * 0.22, w - 4, t * 0.44, t * 0.2)
    else:
        rounded_rect(ctx, w / 2 - t * 0.22, 2, t * 0.44, h - 4, t * 0.2)
    solid(ctx, MACHINE['steel_dark'], 2)
    core = ACCENT if on else ACCENT_OFF
    if horizontal:
        length = (w - 16) * (min(1.0, i / max(1, n - 1)) if n > 2 else 1.0)
        rounded_rect(ctx, 8, h / 2 - t * 0.08, max(4.0, length) if on else w - 16, t * 0.16, t * 0.08)
    else:
        rounded_rect(ctx, w / 2 - t * 0.08, 8, t * 0.16, h - 16, t * 0.08)
    source(ctx, core)
    ctx.fill()
    step = 50
    for k in range(step // 2, int(max(w, h)), step):
        x, y = (k, h / 2) if horizontal else (w / 2, k)
        ctx.arc(x, y, t * 0.12, 0, 2 * math.pi)
        solid(ctx, MACHINE['brass'], 1.0, bevel=False)


def draw_exit(kind):
    def draw(ctx, w, h, i, n, info):
        if kind == 'EXIT':
            opening = float(i)
        elif kind == 'EXITOPEN':
            opening = i / max(1, n - 1)
        else:
            opening = 1 - i / max(1, n - 1)
        # Frame and dark doorway, standing on the frame's bottom.
        ctx.move_to(3, h)
        ctx.line_to(3, 18)
        ctx.arc(w / 2, 22, w / 2 - 3, math.pi, 2 * math.pi)
        ctx.line_to(w - 3, h)
        ctx.close_path()
        solid(ctx, MACHINE['steel'], 2)
        ctx.move_to(9, h)
        ctx.line_to(9, 22)
        ctx.arc(w / 2, 24, w / 2 - 9, math.pi, 2 * math.pi)
        ctx.line_to(w - 9, h)
        ctx.close_path()
        source(ctx, hexc('10141c'))
        ctx.fill()
        if opening > 0:
            glow(ctx, w / 2, h * 0.6, w * 0.45 * opening + 1, ACCENT, 0.5 * opening)
        # The door leaf swings: narrower as it opens.
        leaf = (w - 18) * (1 - 0.85 * opening)
        if leaf > 1:
            rounded_rect(ctx, 9, 24, leaf, h - 24, 3)
            solid(ctx, MACHINE['brass'], 1.5)
            ctx.arc(9 + leaf - 5, h * 0.62, 2, 0, 2 * math.pi)
            source(ctx, MACHINE['steel_dark'])
            ctx.fill()
        ctx.arc(w / 2, 12, 4, 0, 2 * math.pi)
        source(ctx, ACCENT if opening > 0.5 else WARN)
        ctx.fill()
    return draw


def draw_ladder(ctx, w, h, i, n, info):
    rails = [6, w - 6] if w <= 50 else [6, w / 2, w - 6]
    rung = 25
    for y in range(rung // 2, int(h), rung):
        rounded_rect(ctx, 6, y - 2.5, w - 12, 5, 2)
        solid(ctx, MACHINE['brass'], 1.2, bevel=False)
    for x in rails:
        rounded_rect(ctx, x - 4, 0, 8, h, 3)
        solid(ctx, MACHINE['steel'], 1.6)


def draw_box(ctx, w, h, i, n, info):
    wood = hexc('b07a3e')
    rounded_rect(ctx, 2, 2, w - 4, h - 3, 4)
    solid(ctx, wood, 2)
    source(ctx, shade(wood, 0.55))
    ctx.set_line_width(3)
    ctx.move_to(7, 7)
    ctx.line_to(w - 7, h - 7)
    ctx.move_to(w - 7, 7)
    ctx.line_to(7, h - 7)
    ctx.stroke()
    rounded_rect(ctx, 6, 6, w - 12, h - 12, 2)
    ctx.set_line_width(2)
    ctx.stroke()
    rivets(ctx, [(6, 6), (w - 6, 6), (6, h - 6), (w - 6, h - 6)], 2.0)


def draw_sentry(ctx, w, h, i, n, info):
    firing = i == 1
    dome_on_base(ctx, w, h, 8, h * 0.62, h * 0.62, w * 0.26, MACHINE['steel_dark'], MACHINE['steel'])
    rounded_rect(ctx, w / 2, h * 0.44, w * 0.42 + (0 if firing else -4), 9, 3)
    solid(ctx, MACHINE['steel_dark'], 1.6)
    ctx.arc(w / 2, h * 0.5, 5, 0, 2 * math.pi)
    source(ctx, WARN if firing else shade(WARN, 0.5))
    ctx.fill()
    if firing:
        glow(ctx, w - 5, h * 0.44 + 4.5, 7, hexc('ffd36a'), 0.9)


def draw_bullet(ctx, w, h, i, n, info):
    glow(ctx, w / 2, h / 2, w * 0.48, WARN, 0.7)
    ctx.arc(w / 2, h / 2, w * 0.2, 0, 2 * math.pi)
    solid(ctx, hexc('ffd36a'), 1.2, bevel=False)


# --------------------------------------------------------------------------
# Weather and creatures.

def draw_rain(ctx, w, h, i, n, info):
    c = hexc('9fd0f0')
    ctx.move_to(w / 2, 1 + i)
    ctx.curve_to(w, h * 0.6, w, h - 1, w / 2, h - 1)
    ctx.curve_to(0, h - 1, 0, h * 0.6, w / 2, 1 + i)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, c[0], c[1], c[2], 0.2)
    g.add_color_stop_rgba(1, *shade(c, 0.7), 0.95)
    ctx.set_source(g)
    ctx.fill()


def draw_bubble(ctx, w, h, i, n, info):
    r = w * 0.44
    g = cairo.RadialGradient(w * 0.4, h * 0.4, r * 0.1, w / 2, h / 2, r)
    g.add_color_stop_rgba(0, 0.8, 0.95, 1.0, 0.15)
    g.add_color_stop_rgba(0.8, 0.6, 0.85, 1.0, 0.3)
    g.add_color_stop_rgba(1, 0.85, 0.95, 1.0, 0.8)
    ctx.arc(w / 2, h / 2, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill_preserve()
    source(ctx, hexc('e8f8ff'), 0.9)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.arc(w * 0.36, h * 0.34, r * 0.18, 0, 2 * math.pi)
    source(ctx, hexc('ffffff'), 0.9)
    ctx.fill()


def draw_fish(ctx, w, h, i, n, info):
    colours = (hexc('ff9a3c'), hexc('ffd23c'))
    for k, (fx, fy, s) in enumerate(((w * 0.3, h * 0.35, 1.0), (w * 0.72, h * 0.66, 0.8))):
        wag = math.sin((i + k) * math.pi / 2) * 3
        ctx.save()
        ctx.translate(fx, fy)
        ctx.scale(s, s)
        ctx.move_to(-14, 0)
        ctx.line_to(-24, -8 + wag)
        ctx.line_to(-24, 8 + wag)
        ctx.close_path()
        solid(ctx, shade(colours[k], 0.8), 1.2, bevel=False)
        ctx.save()
        ctx.scale(1.0, 0.55)
        ctx.arc(0, 0, 16, 0, 2 * math.pi)
        ctx.restore()
        solid(ctx, colours[k], 1.4)
        ctx.arc(8, -2, 2.2, 0, 2 * math.pi)
        source(ctx, PLAYER['pupil'])
        ctx.fill()
        ctx.restore()


def draw_jelly(ctx, w, h, i, n, info):
    c = hexc('d88af0')
    squeeze = 1.0 if i == 0 else 0.85
    for k in range(5):
        x = w * (0.2 + 0.15 * k)
        ctx.move_to(x, h * 0.4)
        ctx.curve_to(x + 5, h * 0.55, x - 5, h * 0.75, x + 2 * (i * 2 - 1), h * (0.9 if i == 0 else 0.8))
    source(ctx, shade(c, 0.7), 0.8)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.save()
    ctx.translate(w / 2, h * 0.32)
    ctx.scale(1.0 / squeeze, squeeze)
    ctx.arc(0, 0, w * 0.38, math.pi, 2 * math.pi)
    ctx.close_path()
    ctx.restore()
    solid(ctx, c, 1.6)


def draw_boulder(ctx, w, h, i, n, info):
    rng = seeded(info['name'])
    c = hexc('8a7a6a')
    pts = []
    for k in range(11):
        a = 2 * math.pi * k / 11
        r = 0.44 + rng.uniform(-0.05, 0.03)
        pts.append((w / 2 + r * w * math.cos(a), h / 2 + r * h * math.sin(a)))
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()
    solid(ctx, c, OUTLINE if w < 400 else OUTLINE_LARGE)
    for k in range(6):
        ctx.arc(rng.uniform(w * 0.3, w * 0.7), rng.uniform(h * 0.3, h * 0.7), rng.uniform(w, h) * 0.03, 0,
                2 * math.pi)
        source(ctx, shade(c, 0.7), 0.7)
        ctx.fill()


def draw_sand(ctx, w, h, i, n, info):
    c = THEMES['desert']['ground']
    ctx.arc(w / 2, h / 2, w * 0.4, 0, 2 * math.pi)
    solid(ctx, c, 1.2, bevel=False)
    ctx.arc(w * 0.4, h * 0.4, w * 0.12, 0, 2 * math.pi)
    source(ctx, shade(c, 1.4))
    ctx.fill()


# --------------------------------------------------------------------------
# Keys, bubbles, buttons, logos, menus, story pages.

def keycap(ctx, x, y, w, h, label, pressed, size=None):
    depth = 3 if pressed else 7
    rounded_rect(ctx, x, y + depth, w, h - depth, 8)
    solid(ctx, shade(UI['key'], 0.55), 2, bevel=False)
    rounded_rect(ctx, x + 2, y + (depth if pressed else 0), w - 4, h - 8, 8)
    solid(ctx, UI['key'] if not pressed else shade(UI['key'], 0.85), 2)
    size = size or min(w, h) * 0.42
    text(ctx, label, x + w / 2, y + (depth if pressed else 0) + (h - 8) / 2, size, UI['text_dark'],
         box=(w - 8, h - 8))


def draw_keys(labels):
    def draw(ctx, w, h, i, n, info):
        label = labels[i] if isinstance(labels, (list, tuple)) else labels
        pressed = False
        if isinstance(labels, str):
            pressed = i == 1
        m = 4
        if label.startswith('<') or label.startswith('['):
            # Two keys side by side; the frame says which one is down.
            parts = label.strip('<>[]').split(' ')
            kw = (w - 3 * m) / 2
            for k, part in enumerate(parts):
                keycap(ctx, m + k * (kw + m), h * 0.35, kw, h * 0.6, part, i == k or i == 2)
            arrow_y = h * 0.18
            ctx.move_to(w * 0.2, arrow_y)
            ctx.line_to(w * 0.8, arrow_y)
            source(ctx, UI['gold'])
            ctx.set_line_width(5)
            ctx.stroke()
            for x, d in ((w * 0.15, 1), (w * 0.85, -1)):
                ctx.move_to(x, arrow_y)
                ctx.line_to(x + 14 * d, arrow_y - 10)
                ctx.line_to(x + 14 * d, arrow_y + 10)
                ctx.close_path()
                solid(ctx, UI['gold'], 1.5, bevel=False)
            return
        keycap(ctx, m, m, w - 2 * m, h - 2 * m, label, pressed,
               size=None if len(label) == 1 else min(w, h) * 0.2)
    return draw


# The skip prompt is "Press", 31 blanks and "to skip" in the WHITE font,
# whose blank is its face's word space, 6 px: the letters leave a 187 px gap
# from 51 to 238 px right of the text's origin, its centre 35.5 px right of
# the key sprite's (drawn at 0.35 of its frame, 109 px right of and 26 px
# above the text's origin); the capitals' middle lies 8.5 px below the
# sprite's centre. So the key is drawn 171 x 40 screen pixels large, as far
# from each word as "to" is from "skip", and moved to the gap in its frame
# (700 px wide in the manifest to hold it).
ENTER_KEY_SCALE = 0.35
ENTER_KEY_SIZE = (171, 40)
ENTER_KEY_SHIFT = (35.5, -8.5)  # screen pixels, y up


def draw_enter_key(ctx, w, h, i, n, info):
    kw, kh = (v / ENTER_KEY_SCALE for v in ENTER_KEY_SIZE)
    x = (w - kw) / 2 + ENTER_KEY_SHIFT[0] / ENTER_KEY_SCALE
    y = (h - kh) / 2 - ENTER_KEY_SHIFT[1] / ENTER_KEY_SCALE
    # Frame 1 shows it pressed.
    keycap(ctx, x, y, kw, kh, 'Enter', i == 1, size=kh * 0.42)


def draw_thought_bubble(ctx, w, h, i, n, info):
    # Frame by frame the bubble grows: a dot, two dots, then the cloud.
    white = hexc('f4f6fb')
    puffs = [(w * 0.16, h * 0.88, 6), (w * 0.28, h * 0.76, 9)]
    cloud = [(w * 0.42, h * 0.45, 24), (w * 0.6, h * 0.32, 28), (w * 0.76, h * 0.46, 22), (w * 0.58, h * 0.55, 24)]
    for grow, (x, y, r) in ((2.5, p) for p in puffs[:i + 1] + (cloud if i == 2 else [])):
        ctx.new_sub_path()
        ctx.arc(x, y, r + grow, 0, 2 * math.pi)
    source(ctx, shade(white, 0.45))
    ctx.fill()
    for x, y, r in puffs[:i + 1] + (cloud if i == 2 else []):
        ctx.new_sub_path()
        ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.set_source(lit(ctx, white, 0, 0, w, h))
    ctx.fill()


# The title's buttons stand 68 units apart (Options, Start, Quit from top to
# bottom), closer than their frames are high: each is drawn `height` pixels
# high in the middle of its frame, so that the three never overlap.
TITLE_BUTTON_HEIGHT = 52


def button(words, size, height=TITLE_BUTTON_HEIGHT):
    def draw(ctx, w, h, i, n, info):
        top = (h - height) / 2
        rounded_rect(ctx, 3, top + 3, w - 6, height - 6, min(16, height / 3))
        solid(ctx, UI['panel_light'], 3)
        gear(ctx, height / 2, h / 2, height * 0.28, 8, MACHINE['brass'])
        text(ctx, words, w / 2 + height * 0.3, h / 2, size, UI['text'], box=(w - height * 0.9, height - 6))
    return draw


def draw_logo(words, colour):
    def draw(ctx, w, h, i, n, info):
        rounded_rect(ctx, 8, 8, w - 16, h - 16, 30)
        solid(ctx, UI['panel'], OUTLINE_LARGE)
        gear(ctx, h / 2 + 10, h / 2, h * 0.3, 12, colour)
        text(ctx, words, w / 2 + h * 0.25, h / 2, 78, UI['text'], box=(w - h * 1.1, h - 20))
    return draw


def draw_splash(ctx, w, h, i, n, info):
    # Frame 0 (bottom cell): the title; frame 1: the title lit. Nothing
    # outside the rounded border: the corners stay clear.
    rounded_rect(ctx, 4, 4, w - 8, h - 8, 24)
    ctx.save()
    ctx.clip_preserve()
    ctx.new_path()
    vertical_gradient(ctx, 0, 0, w, h, hexc('1e2a3e'), hexc('3b5478'))
    ctx.restore()
    rounded_rect(ctx, 4, 4, w - 8, h - 8, 24)
    source(ctx, MACHINE['brass'])
    ctx.set_line_width(OUTLINE_LARGE)
    ctx.stroke()
    for k, (x, y, r, t) in enumerate(((w * 0.13, h * 0.5, 150, 14), (w * 0.87, h * 0.42, 110, 11),
                                      (w * 0.78, h * 0.82, 60, 8))):
        gear(ctx, x, y, r, t, shade(MACHINE['brass'], 0.8 if i == 0 else 1.0), phase=0.2 * i * (k + 1),
             width=OUTLINE_LARGE)
    text(ctx, 'Cogsley', w / 2, h * 0.42, 150, UI['gold'] if i else UI['text'], box=(w * 0.6, h * 0.5))
    text(ctx, 'a puzzle of turning tiles', w / 2, h * 0.72, 34, UI['text'], box=(w * 0.6, h * 0.15), bold=False)


def draw_ring(colour, count):
    def draw(ctx, w, h, i, n, info):
        for k in range(count):
            r = w * (0.46 - 0.1 * k)
            ctx.arc(w / 2, h / 2, r, 0, 2 * math.pi)
            source(ctx, colour, 0.85 - 0.2 * k)
            ctx.set_line_width(8 - k * 2)
            ctx.stroke()
        glow(ctx, w / 2, h / 2, w * 0.3, colour, 0.35)
    return draw


def draw_gears(ctx, w, h, i, n, info):
    gear(ctx, w * 0.42, h * 0.58, w * 0.36, 12, MACHINE['brass'])
    gear(ctx, w * 0.78, h * 0.22, w * 0.18, 8, MACHINE['steel'], phase=0.2)


# The chosen tile's marker: a gear on each corner of the 500 x 500 tile
# centred in the frame, clear of the tile's middle and of its edges' middles,
# where the key hints stand, so that the tile and its key show. The gears
# turn by one tooth over the frames, each against its neighbours.
SELECTION_CORNER = 240   # the gears' centres from the frame's centre, along x and y
SELECTION_RADIUS = 54
SELECTION_TEETH = 8


def draw_selection_gears(ctx, w, h, i, n, info):
    step = i * (2 * math.pi / SELECTION_TEETH / n)
    for dx, dy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        x, y = w / 2 + dx * SELECTION_CORNER, h / 2 + dy * SELECTION_CORNER
        gear(ctx, x, y, SELECTION_RADIUS, SELECTION_TEETH, MACHINE['brass'], phase=step * dx * dy, width=4)
        ctx.arc(x, y, SELECTION_RADIUS * 0.2, 0, 2 * math.pi)
        source(ctx, ACCENT)
        ctx.fill()


def draw_option_gear(ctx, w, h, i, n, info):
    gear(ctx, w / 2, h / 2, min(w, h) * 0.44, 9, MACHINE['brass'], width=2)


# The copyright mark stands in the blanks that open the ending's line, drawn
# at 0.05 of its frame 9 px above the text's origin; the line's capitals are
# 16 px high, their middle 16 px above the origin. So the mark is a 17 px
# circled C, moved 7 px up in its frame (made 400 x 680 in the manifest to
# hold it).
COPYRIGHT_SCALE = 0.05
COPYRIGHT_DIAMETER = 17
COPYRIGHT_RAISE = 7


def draw_copyright(ctx, w, h, i, n, info):
    px = 1 / COPYRIGHT_SCALE
    stroke = 1.6 * px
    cx, cy = w / 2, h / 2 - COPYRIGHT_RAISE * px
    r = COPYRIGHT_DIAMETER / 2 * px - stroke / 2
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(lit(ctx, UI['text'], cx - r, cy - r, cx + r, cy + r))
    ctx.set_line_width(stroke)
    ctx.stroke()
    text(ctx, 'C', cx, cy, 12.5 * px, UI['text'])


def draw_tick(ctx, w, h, i, n, info):
    ctx.move_to(w * 0.1, h * 0.55)
    ctx.line_to(w * 0.38, h * 0.85)
    ctx.line_to(w * 0.9, h * 0.15)
    source(ctx, shade(ACCENT, 0.4))
    ctx.set_line_width(13)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    source(ctx, ACCENT)
    ctx.set_line_width(8)
    ctx.stroke()


def draw_text_button(words):
    def draw(ctx, w, h, i, n, info):
        rounded_rect(ctx, BUTTON_INSET, BUTTON_INSET, w - 2 * BUTTON_INSET, h - 2 * BUTTON_INSET, BUTTON_RADIUS)
        solid(ctx, UI['panel_light'], 2)
        text(ctx, words, w / 2, h / 2, 22, UI['gold'], box=(w - 2 * BUTTON_INSET, h - 2 * BUTTON_INSET), bold=False)
    return draw


def draw_volume_bar(ctx, w, h, i, n, info):
    # The top rows stay clear: the option menu's "Volume" words show there.
    rounded_rect(ctx, 3, 24, w - 6, h - 27, 14)
    solid(ctx, UI['panel'], 3)
    steps = 5
    for k in range(steps):
        bw = (w - 40) / steps - 8
        bh = (h - 60) * (0.35 + 0.65 * (k + 1) / steps)
        x = 20 + k * (bw + 8) + 4
        rounded_rect(ctx, x, h - 20 - bh, bw, bh, 5)
        solid(ctx, ACCENT if k < i else shade(UI['panel_light'], 0.9), 2)


# The words of the two buttons the option menu and the question share: the
# resume line (and the answer that stays), the line that leaves a level for
# the title (and the answer that leaves: the level for the title in a level,
# the game on the title). The question reads right in both places.
BACK_WORDS = 'Back'
LEAVE_WORDS = 'Leave'
QUESTION_WORDS = 'Are you sure?'

# The option menu's lines: words, the gear's position beside them (screen
# units, y up, the 800 x 600 page centred at (0, 0)) and, for the lines a
# button picture lights up when chosen, the button's centre: their words sit
# where the button's own words will cover them.
OPTION_LINES_TITLE = (('Volume', -278, 171, None), ('Mute', -97, -41, None), ('Full screen', -213, -108, None),
                      (BACK_WORDS, -127, -217, (-3, -221)))
OPTION_LINES_LEVEL = (('Volume', -278, 171, None), ('Mute', -97, -41, None), ('Full screen', -213, -108, None),
                      (BACK_WORDS, -125, -164, (-3, -169)), (LEAVE_WORDS, -125, -217, (-4, -215)))
# The question's answers: words, the gear beside them, the centre of the
# button (strip) the menu machines show over them at ANSWER_SCALE.
CONFIRM_LINES = ((BACK_WORDS, -93, -34, (-1, -35), 'RESUME'), (LEAVE_WORDS, -93, -68, (-1, -72), 'MENU'))
ANSWER_SCALE = 0.8
BUTTON_INSET, BUTTON_RADIUS = 2, 10   # the button picture's rim (see draw_text_button)
QUESTION_PAD = 22    # pixels from what the question holds to its panel's edge
QUESTION_GAP = 10    # between the title bar and the answers' gears
QUESTION_COVER = 8   # past the edge of a tick box of the option page it covers
QUESTION_TITLE = (34, 20, 56)   # the question's size, its bar's inset beside it and the bar's height


# The veil between the paused game and the option menu: it dims the game,
# which stays visible through it.
VEIL = hexc('10151e')
VEIL_ALPHA = 0.55

# Tick boxes of the mute and full-screen lines (centres, page units as
# above), under the ticks; their labels end LABEL_TO_BOX before the box, on
# its middle. The gear cursor (radius 25.5) keeps GEAR_TO_LABEL clear of the
# words it points at.
TICK_BOXES = {'Mute': (107, -30), 'Full screen': (111, -97)}
TICK_BOX_SIZE = (60, 52)
LABEL_TO_BOX = 22
GEAR_TO_LABEL = 14
OPTION_GEAR_RADIUS = 0.44 * 58


def draw_option_menu(ctx, w, h, i, n, info):
    if i == 2:
        draw_question(ctx, w, h, info['sizes'])
        return
    rounded_rect(ctx, 6, 6, w - 12, h - 12, 30)
    solid(ctx, UI['panel'], OUTLINE_LARGE)
    rounded_rect(ctx, 30, 30, w - 60, 70, 14)
    solid(ctx, UI['panel_light'], 2)
    text(ctx, 'Options', w / 2, 65, 40, UI['gold'], box=(w - 80, 66))
    for words, gx, gy, button in (OPTION_LINES_TITLE, OPTION_LINES_LEVEL)[i]:
        if button is not None:
            # Same face and size as the button picture (22 px, x-height 12).
            text(ctx, words, w / 2 + button[0], h / 2 - button[1], 22, UI['text'], bold=False, box=(170, 44))
            continue
        gear_right = w / 2 + gx + OPTION_GEAR_RADIUS
        if words in TICK_BOXES:
            tx, ty = TICK_BOXES[words]
            measure = cairo.Context(cairo.ImageSurface(cairo.FORMAT_ARGB32, 1, 1))
            right = w / 2 + tx - TICK_BOX_SIZE[0] / 2 - LABEL_TO_BOX
            x, y = right - text(measure, words, 0, 0, 26, UI['text']).width, h / 2 - ty
            if x < gear_right + GEAR_TO_LABEL:
                raise ValueError(f'"{words}" reaches under the option gear')
        else:
            x, y = gear_right + GEAR_TO_LABEL, h / 2 - gy
        text(ctx, words, x, y, 26, UI['text'], align='left', box=(w - 40 - x, 44))
    for tx, ty in TICK_BOXES.values():
        rounded_rect(ctx, w / 2 + tx - TICK_BOX_SIZE[0] / 2, h / 2 - ty - TICK_BOX_SIZE[1] / 2, *TICK_BOX_SIZE, 8)
        solid(ctx, UI['panel_light'], 2)


def draw_question(ctx, w, h, sizes):
    """The question before leaving, on the option menu's page: a panel drawn
    round its title and its two answers. Each answer's label lies under the
    button that lights it up, as the menu machines show that button (its
    centre in CONFIRM_LINES, ANSWER_SCALE), so the button covers it whole;
    the gear stands beside the answer. The panel is symmetric about the
    page's centre, where the answers are."""
    boxes = []   # (left, top, right, bottom) in pixels of the page
    gear_w, gear_h = sizes['OPTIONGEAR']
    for words, gx, gy, (bx, by), strip in CONFIRM_LINES:
        bw, bh = (v * ANSWER_SCALE for v in sizes[strip])
        boxes.append((w / 2 + bx - bw / 2, h / 2 - by - bh / 2, w / 2 + bx + bw / 2, h / 2 - by + bh / 2))
        boxes.append((w / 2 + gx - gear_w / 2, h / 2 - gy - gear_h / 2, w / 2 + gx + gear_w / 2,
                      h / 2 - gy + gear_h / 2))
    size, inset, bar_h = QUESTION_TITLE
    measure = cairo.Context(cairo.ImageSurface(cairo.FORMAT_ARGB32, 1, 1))
    bar_w = text(measure, QUESTION_WORDS, 0, 0, size, UI['gold']).width + 2 * inset
    half = max(bar_w / 2, *(max(w / 2 - b[0], b[2] - w / 2) for b in boxes))
    bar_bottom = min(b[1] for b in boxes) - QUESTION_GAP
    top, bottom = bar_bottom - bar_h - QUESTION_PAD, max(b[3] for b in boxes) + QUESTION_PAD
    left = w / 2 - half - QUESTION_PAD
    # In a level the question stands on the option page: a tick box of the
    # page that it overlaps it covers whole, none peeks out from under it.
    for tx, ty in TICK_BOXES.values():
        bx, by = w / 2 + tx - TICK_BOX_SIZE[0] / 2, h / 2 - ty - TICK_BOX_SIZE[1] / 2
        if bx < w - left and bx + TICK_BOX_SIZE[0] > left and by < bottom and by + TICK_BOX_SIZE[1] > top:
            left = min(left, bx - QUESTION_COVER, w - (bx + TICK_BOX_SIZE[0] + QUESTION_COVER))
            top = min(top, by - QUESTION_COVER)
            bottom = max(bottom, by + TICK_BOX_SIZE[1] + QUESTION_COVER)
    rounded_rect(ctx, left, top, w - 2 * left, bottom - top, 24)
    solid(ctx, UI['panel'], OUTLINE_LARGE)
    rounded_rect(ctx, w / 2 - half, bar_bottom - bar_h, 2 * half, bar_h, 14)
    solid(ctx, UI['panel_light'], 2)
    text(ctx, QUESTION_WORDS, w / 2, bar_bottom - bar_h / 2, size, UI['gold'], box=(2 * half, bar_h))
    for words, gx, gy, (bx, by), strip in CONFIRM_LINES:
        # The button's face at its scale, less its rounded ends: the words
        # (the button picture's own face and size, x-height 12) fit inside.
        bw, bh = sizes[strip]
        face = ((bw - 2 * BUTTON_INSET - 2 * BUTTON_RADIUS) * ANSWER_SCALE, (bh - 2 * BUTTON_INSET) * ANSWER_SCALE)
        text(ctx, words, w / 2 + bx, h / 2 - by, 22, UI['text'], bold=False, box=face)


# Each chapter's page: what the story machine tells after it.
STORY_LINES = (
    ('Cogsley woke in the rain', 'by a door in the hills.', 'The tiles turned for him', 'and the door opened.'),
    ('Under the jungle leaves', 'a device hummed awake.', 'One turn, then another:', 'the path came together.'),
    ('The ice held old gears', 'frozen in their places.', 'He warmed them one by one', 'until they moved again.'),
    ('Smoke rose from the hill.', 'Boxes rode on the tiles', 'and a button waited', 'for a heavy friend.'),
    ('In the hot sand, energy', 'ran along the paths', 'once the plate was down.', 'The machine woke up.'),
    ('Below the waves, whales', 'sang past the wrecks.', 'Cogsley kept his head', 'and turned every tile.'),
    ('On the yellow moon', 'a sentry kept watch.', 'He waited for its shot', 'and slipped past.'),
    ('The last moon puzzle', 'closed behind him.', 'Six friends now waited', 'in the little room.'),
)


def draw_story(ctx, w, h, i, n, info):
    paper = hexc('efe4c8')
    rounded_rect(ctx, 4, 4, w - 8, h - 8, 12)
    solid(ctx, paper, OUTLINE)
    text(ctx, f'Chapter {i + 1}', w / 2, 48, 40, UI['text_dark'], box=(w - 40, 60))
    for k, line in enumerate(STORY_LINES[i % len(STORY_LINES)]):
        text(ctx, line, 30, 104 + 38 * k, 23, UI['text_dark'], box=(w - 60, 38), bold=False, align='left')
    for k in range(i + 1):
        gear(ctx, 60 + k * 40, h - 32, 14, 8, MACHINE['brass'], phase=0.3 * k, width=1.5)


def draw_table(ctx, w, h, i, n, info):
    wood = hexc('8a5a32')
    rounded_rect(ctx, 1, 1, w - 2, 5, 2)
    solid(ctx, wood, 1.2, bevel=False)
    for x in (4, w - 8):
        ctx.rectangle(x, 5, 4, h - 5)
        solid(ctx, shade(wood, 0.8), 1.0, bevel=False)


def draw_window(ctx, w, h, i, n, info):
    """The window onto the small room: clear glass with a few light
    streaks, so whatever stands behind it shows."""
    rounded_rect(ctx, 8, 8, w - 16, h - 16, 20)
    ctx.save()
    ctx.clip()
    source(ctx, hexc('cfe0f0'), 0.12)
    ctx.paint()
    for k in range(5):
        x = w * (0.08 + 0.2 * k)
        ctx.move_to(x, h)
        ctx.line_to(x + 60, h)
        ctx.line_to(x + 200, 0)
        ctx.line_to(x + 140, 0)
        ctx.close_path()
        source(ctx, (1, 1, 1), 0.1 if k % 2 else 0.16)
        ctx.fill()
    ctx.restore()
    # The frame: a ring between the outer edge and the glass.
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    rounded_rect(ctx, 2, 2, w - 4, h - 4, 24)
    rounded_rect(ctx, 14, 14, w - 28, h - 28, 16)
    solid(ctx, MACHINE['steel'], OUTLINE)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    for x in (w / 3, 2 * w / 3):
        ctx.rectangle(x - 6, 8, 12, h - 16)
        solid(ctx, MACHINE['steel'], 2)


# --------------------------------------------------------------------------
# Scenery: painted backdrops and silhouettes, darker and greyer than play.

def hills(ctx, w, h, base, height, c, rng, bumps=5, alpha=1.0):
    """A row of hills over the frame's width, filled down to its bottom.
    Both ends stand at `base`, level, and the fill changes only from top to
    bottom (lighter at the crests, c from a little below them on), so any
    two rows drawn with the same base, height and colour join side by side."""
    ctx.move_to(0, h)
    ctx.line_to(0, base)
    xs = [w * k / bumps for k in range(bumps + 1)]
    ends = [base] + [base - height * rng.uniform(0, 0.3) for _ in range(bumps - 1)] + [base]
    for k in range(bumps):
        x0, x1 = xs[k], xs[k + 1]
        peak = base - height * rng.uniform(0.4, 1.0)
        ctx.curve_to(x0 + (x1 - x0) * 0.3, ends[k] if k == 0 else peak, x0 + (x1 - x0) * 0.7,
                     ends[k + 1] if k == bumps - 1 else peak, x1, ends[k + 1])
    ctx.line_to(w, h)
    ctx.close_path()
    g = cairo.LinearGradient(0, base - height, 0, base + height * 0.6)
    g.add_color_stop_rgb(0, *shade(c, 1.25))
    g.add_color_stop_rgb(1, *c)
    ctx.set_source(g)
    if alpha < 1:
        ctx.save()
        ctx.clip()
        ctx.paint_with_alpha(alpha)
        ctx.restore()
    else:
        ctx.fill()


def theme_colours(theme):
    th = THEMES[theme]
    return {k: (tuple(backdrop(c) for c in v) if k == 'sky' else backdrop(v)) for k, v in th.items()}


# Themes whose levels put a sky band above the middle one.
SKY_ABOVE = ('grass', 'ocean', 'cheese')
EDGE_MARGIN = 80  # what a backdrop panel holds stays this far from its sides


def draw_backdrop(theme, band):
    """band: 'sky' (sky only), 'mid' (sky, horizon, hills and ground) or
    'low' (underground) of a theme's backdrop. Levels stack the bands and
    set panels side by side, so each band's edges are what its neighbours'
    edges are: the sky's bottom row the middle's top colour, the middle's
    bottom rows the ground's colour the low band starts with; the sides
    change only from top to bottom, and nothing else comes near them."""
    def draw(ctx, w, h, i, n, info):
        th = theme_colours(theme)
        rng = seeded(info['name'])
        top, bottom = th['sky']
        middle = mix(top, bottom, 0.5)
        ground = th['ground']
        if band == 'low':
            g = cairo.LinearGradient(0, 0, 0, h)
            g.add_color_stop_rgb(0, *ground)
            g.add_color_stop_rgb(0.08, *mix(ground, th['soil'], 0.5))
            g.add_color_stop_rgb(1, *shade(th['soil'], 0.7))
            ctx.rectangle(0, 0, w, h)
            ctx.set_source(g)
            ctx.fill()
            m = EDGE_MARGIN
            for k in range(60):
                r = rng.uniform(10, 45)
                ctx.arc(rng.uniform(m + r, w - m - r), rng.uniform(m + 60 + r, h - m - r), r, 0, 2 * math.pi)
                source(ctx, shade(th['soil'], rng.uniform(0.7, 1.2)), 0.5)
                ctx.fill()
            return
        if band == 'sky':
            vertical_gradient(ctx, 0, 0, w, h, top, middle)
        else:
            vertical_gradient(ctx, 0, 0, w, h, middle if theme in SKY_ABOVE else top, bottom)
        decorate_sky(ctx, w, h, theme, th, rng)
        if band == 'sky':
            return
        hills(ctx, w, h, h * 0.55, h * 0.2, mix(th['silhouette'], bottom, 0.4), rng, 5)
        if theme == 'desert':
            canyon_roof(ctx, w, h, th, rng)
        else:
            landmarks(ctx, w, h, theme, th, rng)
        hills(ctx, w, h, h * 0.72, h * 0.15, th['silhouette'], rng, 7)
        hills(ctx, w, h, h * 0.85, h * 0.06, ground, rng, 9)
    return draw


def canyon_roof(ctx, w, h, th, rng):
    """The desert's overhanging rock across the upper half of the middle
    band, and what hangs from it: roots, leafy vines and trailing cacti,
    each growing down out of the rock and thinning to its tip."""
    m = EDGE_MARGIN
    edge = h * 0.45
    rock = mix(th['soil'], th['silhouette'], 0.5)
    root_colour = shade(th['soil'], 0.8)
    vine_colour = shade(th['detail'], 0.8)
    cactus = th['detail']
    xs = sorted(rng.uniform(m + 40, w - m - 40) for _ in range(18))
    for k, x in enumerate(xs):
        top = edge - h * 0.03
        length = h * rng.uniform(0.16, 0.3)
        kind = k % 3
        if kind == 0:
            # A root: a tapering line that forks on its way down.
            for j in range(3):
                sway = rng.uniform(-40, 40)
                ctx.move_to(x, top)
                ctx.curve_to(x + sway, top + length * 0.3, x - sway, top + length * 0.6,
                             x + sway * 0.5, top + length * (0.6 + 0.2 * j))
                source(ctx, root_colour)
                ctx.set_line_width(9 - 3 * j)
                ctx.set_line_cap(cairo.LINE_CAP_ROUND)
                ctx.stroke()
        elif kind == 1:
            # A vine: a wavy stem with leaves, hanging straight down.
            ctx.move_to(x, top)
            steps = 12
            for j in range(1, steps + 1):
                ctx.line_to(x + math.sin(j * 0.9 + k) * 14, top + length * j / steps)
            source(ctx, shade(vine_colour, 0.7))
            ctx.set_line_width(6)
            ctx.stroke()
            for j in range(3, steps, 2):
                y = top + length * j / steps
                side = 1 if j % 4 == 1 else -1
                ctx.save()
                ctx.translate(x + math.sin(j * 0.9 + k) * 14, y)
                ctx.rotate(side * 0.6)
                ctx.scale(1, 0.45)
                ctx.arc(side * 18, 0, 18, 0, 2 * math.pi)
                ctx.restore()
                solid(ctx, vine_colour, 2, bevel=False)
        else:
            # A trailing cactus: ribbed pads hanging one under the other,
            # each smaller, a flower at the tip.
            y, r = top, 36.0
            while r > 12 and y < top + length:
                ctx.save()
                ctx.translate(x, y + r)
                ctx.scale(0.8, 1.0)
                ctx.arc(0, 0, r, 0, 2 * math.pi)
                ctx.restore()
                solid(ctx, cactus, 3)
                ctx.move_to(x, y + r * 0.3)
                ctx.line_to(x, y + r * 1.7)
                source(ctx, shade(cactus, 0.7))
                ctx.set_line_width(2)
                ctx.stroke()
                y += r * 1.7
                r *= 0.8
            glow(ctx, x, y + 8, 16, hexc('ff8fb0'), 0.9)
    # The rock, over the plants' tops: level at both sides.
    bumps = 8
    xs = [w - w * k / bumps for k in range(bumps + 1)]
    ends = [edge] + [edge + h * rng.uniform(-0.01, 0.03) for _ in range(bumps - 1)] + [edge]
    dips = [edge + h * rng.uniform(0.02, 0.06) for _ in range(bumps)]

    def underside():
        ctx.move_to(w, edge)
        for k in range(bumps):
            x0, x1 = xs[k], xs[k + 1]
            ctx.curve_to(x0 + (x1 - x0) * 0.3, ends[k] if k == 0 else dips[k], x0 + (x1 - x0) * 0.7,
                         ends[k + 1] if k == bumps - 1 else dips[k], x1, ends[k + 1])
    underside()
    ctx.line_to(0, 0)
    ctx.line_to(w, 0)
    ctx.close_path()
    g = cairo.LinearGradient(0, 0, 0, edge + h * 0.06)
    g.add_color_stop_rgb(0, *shade(rock, 0.7))
    g.add_color_stop_rgb(1, *rock)
    ctx.set_source(g)
    ctx.fill()
    underside()
    source(ctx, shade(rock, 0.6))
    ctx.set_line_width(OUTLINE_LARGE)
    ctx.stroke()


# What stands on each theme's horizon, and how big (share of the height).
LANDMARKS = {'grass': ('tree', 0.3), 'jungle': ('stalk', 0.55), 'ice': ('iceberg', 0.3),
             'volcano': ('volcano', 0.4), 'desert': ('cactus', 0.3), 'ocean': ('ship', 0.35),
             'cheese': ('cheese', 0.25), 'level9': ('tree', 0.3)}


def landmarks(ctx, w, h, theme, th, rng):
    """Three of the theme's landmarks on the far hills, in the hills'
    haze; the volcano smokes, the cheese world has its spaceship."""
    shape, size = LANDMARKS[theme]
    haze = dict(th, silhouette=mix(th['silhouette'], th['sky'][1], 0.25),
                ground=mix(th['ground'], th['sky'][1], 0.3), detail=mix(th['detail'], th['sky'][1], 0.3))
    for k in range(3):
        side = h * size * rng.uniform(0.75, 1.0)
        x = w * (0.15 + 0.33 * k) + rng.uniform(-60, 60) - side / 2
        x = min(max(x, EDGE_MARGIN), w - EDGE_MARGIN - side - (150 if theme == 'volcano' else 0))
        ctx.save()
        ctx.translate(x, h * 0.62 - side)
        # The nearer hills hide the foot only here and there.
        standing(ctx, shape, side, side, haze, rng)
        ctx.restore()
        if theme == 'volcano':
            for j in range(6):
                glow(ctx, x + side / 2 + j * 25, h * 0.62 - side * (0.85 + 0.12 * j), side * (0.12 + 0.03 * j),
                     (0.35, 0.32, 0.32), 0.5)
    if theme == 'cheese':
        ctx.save()
        ctx.translate(w * 0.6, h * 0.05)
        _spaceship(ctx, h * 0.3, h * 0.3, haze, rng)
        ctx.restore()


def _tree(ctx, w, h, th, rng):
    rounded_rect(ctx, w * 0.45, h * 0.5, w * 0.1, h * 0.5, 4)
    solid(ctx, th['soil'], OUTLINE_LARGE / 2)
    for dx, dy, r in ((0.5, 0.35, 0.3), (0.32, 0.45, 0.2), (0.68, 0.45, 0.2)):
        ctx.new_sub_path()
        ctx.arc(w * dx, h * dy, w * r, 0, 2 * math.pi)
    solid(ctx, th['silhouette'], OUTLINE_LARGE / 2)


def decorate_sky(ctx, w, h, theme, th, rng):
    """Stars or clouds, clear of the panel's edges (the sun too)."""
    m = EDGE_MARGIN
    if theme in ('cheese', 'volcano', 'ocean'):
        count = 120 if theme == 'cheese' else 40
        for k in range(count):
            x, y, r = rng.uniform(m, w - m), rng.uniform(m, h * 0.8), rng.uniform(1.5, 4)
            c = (1, 1, 1) if theme == 'cheese' else (th['detail'] if theme == 'volcano' else hexc('bfe8ff'))
            ctx.arc(x, y, r, 0, 2 * math.pi)
            source(ctx, c, rng.uniform(0.3, 0.8))
            ctx.fill()
    else:
        for k in range(6):
            x, y = rng.uniform(m + 60, w - m - 60 - 3 * 45), rng.uniform(max(h * 0.05, m + 70), h * 0.5)
            for j in range(4):
                # Each puff a path of its own: joined by lines, the puffs'
                # outlines would cut thin slivers out of the cloud.
                ctx.new_sub_path()
                ctx.arc(x + j * 45, y + rng.uniform(-10, 10), rng.uniform(30, 60), 0, 2 * math.pi)
            source(ctx, (1, 1, 1), 0.22)
            ctx.fill()
    if theme in ('grass', 'desert', 'level9'):
        glow(ctx, w * 0.8, max(h * 0.18, 150), 140, hexc('fff2b0'), 0.6)


def silhouette(shape, theme):
    """Scenery pieces: a shape on a transparent frame, in the theme's
    backdrop colours."""
    def draw(ctx, w, h, i, n, info):
        th = theme_colours(theme)
        rng = seeded(info['name'])
        # Each piece its own: mirrored or not, a little smaller or not,
        # always standing on the frame's bottom.
        if rng.random() < 0.5:
            ctx.translate(w, 0)
            ctx.scale(-1, 1)
        if shape not in ('ground', 'dune', 'cheese'):
            k = rng.uniform(0.8, 1.0)
            ctx.translate(w * (1 - k) / 2, h * (1 - k))
            ctx.scale(k, k)
        standing(ctx, shape, w, h, th, rng)
    return draw


FOOTED = ('volcano', 'spike', 'rock', 'iceberg')


def standing(ctx, shape, w, h, th, rng):
    """Draws a shape in w x h. Mountains and rocks often stand above the
    ground behind them: their feet fade out instead of ending in a straight
    line."""
    if shape not in FOOTED:
        SHAPES[shape](ctx, w, h, th, rng)
        return
    ctx.push_group()
    SHAPES[shape](ctx, w, h, th, rng)
    ctx.pop_group_to_source()
    fade = cairo.LinearGradient(0, h * 0.7, 0, h)
    for k in range(9):
        t = k / 8
        fade.add_color_stop_rgba(t, 0, 0, 0, 1 - t * t * (3 - 2 * t))
    ctx.mask(fade)


def _stalk(ctx, w, h, th, rng):
    x = w * rng.uniform(0.35, 0.65)
    width = w * rng.uniform(0.06, 0.12)
    ctx.move_to(x - width, h)
    ctx.curve_to(x - width * 1.5, h * 0.6, x + width, h * 0.4, x - width * 0.3, 0)
    ctx.line_to(x + width * 0.3, 0)
    ctx.curve_to(x + width * 2, h * 0.4, x - width * 0.5, h * 0.6, x + width, h)
    ctx.close_path()
    solid(ctx, th['silhouette'], OUTLINE_LARGE)
    for k in range(6):
        y = h * (0.15 + 0.13 * k)
        side = 1 if k % 2 else -1
        ctx.move_to(x, y)
        ctx.curve_to(x + side * w * 0.2, y - h * 0.08, x + side * w * 0.3, y + h * 0.02, x + side * w * 0.32, y + h * 0.05)
        ctx.curve_to(x + side * w * 0.2, y + h * 0.02, x + side * w * 0.1, y + h * 0.02, x, y + h * 0.03)
        ctx.close_path()
        solid(ctx, th['detail'] if k % 3 == 0 else th['ground'], OUTLINE_LARGE / 2, bevel=False)


def _vine(ctx, w, h, th, rng):
    for k in range(4):
        x = w * (0.15 + 0.23 * k) + rng.uniform(-40, 40)
        ctx.move_to(x, 0)
        for j in range(1, 7):
            ctx.line_to(x + math.sin(j + k) * 40, h * j / 7 * rng.uniform(0.8, 1.0))
        source(ctx, shade(th['silhouette'], 0.8))
        ctx.set_line_width(14)
        ctx.stroke()
        for j in range(10):
            y = h * rng.uniform(0.05, 0.9)
            ctx.save()
            ctx.translate(x + math.sin(y / h * 6 + k) * 40, y)
            ctx.rotate(rng.uniform(-1, 1))
            ctx.scale(1, 0.5)
            ctx.arc(20, 0, 24, 0, 2 * math.pi)
            ctx.restore()
            solid(ctx, th['detail'] if j % 2 else th['ground'], 2, bevel=False)


def _iceberg(ctx, w, h, th, rng):
    pts = [(w * 0.05, h), (w * 0.2, h * 0.5), (w * 0.35, h * 0.55), (w * 0.5, h * 0.2), (w * 0.62, h * 0.45),
           (w * 0.8, h * 0.4), (w * 0.95, h)]
    pts = [(x + rng.uniform(-30, 30), y + (rng.uniform(-30, 30) if y < h else 0)) for x, y in pts]
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()
    solid(ctx, th['ground'], OUTLINE_LARGE)
    ctx.move_to(pts[3][0], pts[3][1])
    ctx.line_to(pts[3][0] - 60, h * 0.7)
    ctx.line_to(pts[3][0] + 20, h)
    source(ctx, th['soil'], 0.4)
    ctx.fill()


def _rock(ctx, w, h, th, rng):
    pts = []
    for k in range(12):
        a = math.pi + math.pi * k / 11
        r = rng.uniform(0.75, 1.0)
        pts.append((w / 2 + math.cos(a) * w * 0.45 * r, h + math.sin(a) * h * 0.6 * r))
    ctx.move_to(w * 0.05, h)
    for p in pts:
        ctx.line_to(*p)
    ctx.line_to(w * 0.95, h)
    ctx.close_path()
    solid(ctx, th['silhouette'], OUTLINE_LARGE)


def _volcano(ctx, w, h, th, rng):
    ctx.move_to(0, h)
    ctx.line_to(w * 0.4, h * 0.2)
    ctx.line_to(w * 0.6, h * 0.2)
    ctx.line_to(w, h)
    ctx.close_path()
    solid(ctx, th['silhouette'], OUTLINE_LARGE)
    ctx.move_to(w * 0.4, h * 0.2)
    for k in range(6):
        ctx.line_to(w * (0.42 + 0.03 * k), h * (0.35 + 0.1 * (k % 2)))
    ctx.line_to(w * 0.6, h * 0.2)
    ctx.close_path()
    source(ctx, th['detail'])
    ctx.fill()
    glow(ctx, w / 2, h * 0.2, w * 0.2, th['detail'], 0.6)


def _spike(ctx, w, h, th, rng):
    ctx.move_to(w * 0.1, h)
    ctx.line_to(w * 0.45, h * 0.05)
    ctx.line_to(w * 0.55, h * 0.08)
    ctx.line_to(w * 0.9, h)
    ctx.close_path()
    solid(ctx, th['silhouette'], OUTLINE_LARGE)


def _ground(ctx, w, h, th, rng):
    """A stretch of ground that fades out at both sides, so pieces laid
    next to each other at other heights blend instead of showing a step."""
    ctx.push_group()
    hills(ctx, w, h, h * 0.25, h * 0.15, th['ground'], rng, 5)
    m = EDGE_MARGIN
    for k in range(30):
        r = rng.uniform(8, 30)
        ctx.arc(rng.uniform(m + r, w - m - r), rng.uniform(h * 0.45, h - r), r, 0, 2 * math.pi)
        source(ctx, th['soil'], 0.5)
        ctx.fill()
    ctx.pop_group_to_source()
    fade = cairo.LinearGradient(0, 0, w, 0)
    span = min(250.0, w / 4) / w
    for k in range(9):
        t = k / 8
        a = t * t * (3 - 2 * t)
        fade.add_color_stop_rgba(span * t, 0, 0, 0, a)
        fade.add_color_stop_rgba(1 - span * t, 0, 0, 0, a)
    ctx.mask(fade)


def _dune(ctx, w, h, th, rng):
    hills(ctx, w, h, h * 0.7, h * 0.35, th['ground'], rng, 3)


def _bones(ctx, w, h, th, rng):
    c = backdrop(hexc('efe6d0'))
    ctx.save()
    ctx.translate(w / 2, h * 0.7)
    for k in range(6):
        ctx.save()
        ctx.translate((k - 2.5) * w * 0.1, -k * 10)
        ctx.arc(0, 0, h * 0.25 - k * 8, math.pi * 1.05, math.pi * 1.95)
        tube(ctx, c, 60, 7)
        ctx.restore()
    ctx.restore()
    ctx.move_to(w * 0.05, h * 0.7)
    ctx.line_to(w * 0.95, h * 0.7)
    tube(ctx, c, 70, 8)


def _cactus(ctx, w, h, th, rng):
    c = th['detail']
    x = w * rng.uniform(0.4, 0.6)
    rounded_rect(ctx, x - 60, h * 0.2, 120, h * 0.8 + 40, 60)
    solid(ctx, c, OUTLINE_LARGE)
    for side, y in ((-1, 0.45), (1, 0.35)):
        arm_x = x + side * 60
        ctx.move_to(arm_x, h * y + 80)
        ctx.line_to(arm_x + side * 120, h * y + 80)
        ctx.line_to(arm_x + side * 120, h * y - 60)
        tube(ctx, c, 70, OUTLINE_LARGE)


def _whale(ctx, w, h, th, rng):
    c = th['silhouette']
    cx, cy = w * 0.45, h * 0.5
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(1, 0.4)
    ctx.arc(0, 0, w * 0.35, 0, 2 * math.pi)
    ctx.restore()
    ctx.move_to(cx + w * 0.3, cy)
    ctx.line_to(cx + w * 0.48, cy - h * 0.12)
    ctx.line_to(cx + w * 0.45, cy + h * 0.02)
    ctx.line_to(cx + w * 0.48, cy + h * 0.12)
    ctx.close_path()
    solid(ctx, mix(c, hexc('5a7fa0'), 0.4), OUTLINE_LARGE)
    ctx.arc(cx - w * 0.22, cy - h * 0.02, 10, 0, 2 * math.pi)
    source(ctx, (0.05, 0.05, 0.1))
    ctx.fill()
    # A flipper under the body and the spout above the head.
    ctx.move_to(cx - w * 0.08, cy + h * 0.08)
    ctx.curve_to(cx - w * 0.02, cy + h * 0.2, cx + w * 0.04, cy + h * 0.2, cx + w * 0.02, cy + h * 0.1)
    ctx.close_path()
    solid(ctx, shade(mix(c, hexc('5a7fa0'), 0.4), 0.8), OUTLINE_LARGE)
    for k in range(5):
        a = math.pi * (1.15 + 0.17 * k)
        ctx.move_to(cx - w * 0.15, cy - h * 0.13)
        ctx.curve_to(cx - w * 0.15, cy - h * 0.25, cx - w * 0.15 + math.cos(a) * w * 0.08,
                     cy - h * 0.28, cx - w * 0.15 + math.cos(a) * w * 0.1, cy - h * 0.22)
    source(ctx, backdrop(hexc('cfefff')), 0.8)
    ctx.set_line_width(10)
    ctx.stroke()


def _ship(ctx, w, h, th, rng):
    c = backdrop(hexc('6a4a32'))
    ctx.move_to(w * 0.1, h * 0.55)
    ctx.line_to(w * 0.9, h * 0.55)
    ctx.line_to(w * 0.78, h * 0.72)
    ctx.line_to(w * 0.22, h * 0.72)
    ctx.close_path()
    solid(ctx, c, OUTLINE_LARGE)
    ctx.rectangle(w * 0.49, h * 0.15, 14, h * 0.4)
    solid(ctx, shade(c, 0.8), 3, bevel=False)
    ctx.move_to(w * 0.51, h * 0.18)
    ctx.curve_to(w * 0.7, h * 0.25, w * 0.7, h * 0.45, w * 0.51, h * 0.5)
    ctx.close_path()
    solid(ctx, backdrop(hexc('e8e0c8')), 4)


def _cheese(ctx, w, h, th, rng):
    c = th['ground']
    ctx.move_to(w * 0.05, h)
    ctx.line_to(w * 0.05, h * 0.45)
    ctx.line_to(w * 0.95, h * 0.3)
    ctx.line_to(w * 0.95, h)
    ctx.close_path()
    solid(ctx, c, OUTLINE_LARGE)
    for k in range(12):
        ctx.arc(rng.uniform(w * 0.1, w * 0.9), rng.uniform(h * 0.55, h * 0.95), rng.uniform(15, 50), 0, 2 * math.pi)
        source(ctx, th['soil'])
        ctx.fill()


def _spaceship(ctx, w, h, th, rng):
    c = backdrop(hexc('b8c4d0'))
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.scale(1, 0.3)
    ctx.arc(0, 0, w * 0.35, 0, 2 * math.pi)
    ctx.restore()
    solid(ctx, c, OUTLINE_LARGE)
    ctx.arc(w / 2, h / 2 - 20, w * 0.13, math.pi, 2 * math.pi)
    ctx.close_path()
    solid(ctx, backdrop(ACCENT), 4)
    for k in range(7):
        ctx.arc(w * (0.25 + 0.083 * k), h / 2 + 30, 12, 0, 2 * math.pi)
        source(ctx, backdrop(hexc('ffd36a')))
        ctx.fill()


def _island(ctx, w, h, th, rng):
    ctx.move_to(w * 0.05, h * 0.35)
    ctx.curve_to(w * 0.2, h * 0.9, w * 0.4, h, w * 0.5, h * 0.98)
    ctx.curve_to(w * 0.6, h, w * 0.8, h * 0.9, w * 0.95, h * 0.35)
    ctx.close_path()
    solid(ctx, th['soil'], OUTLINE_LARGE)
    rounded_rect(ctx, w * 0.03, h * 0.28, w * 0.94, h * 0.1, 20)
    solid(ctx, th['ground'], OUTLINE_LARGE)


SHAPES = dict(tree=_tree, stalk=_stalk, vine=_vine, iceberg=_iceberg, rock=_rock, volcano=_volcano, spike=_spike,
              ground=_ground, dune=_dune, bones=_bones, cactus=_cactus, whale=_whale, ship=_ship,
              cheese=_cheese, spaceship=_spaceship, island=_island)


def draw_island(ctx, w, h, i, n, info):
    th = theme_colours('grass')
    rng = seeded(info['name'])
    _island(ctx, w, h, th, rng)
    if i == 1:
        for k in range(5):
            glow(ctx, w * (0.2 + 0.15 * k), h * 0.3, 20, hexc('fff2b0'), 0.8)


def draw_story_room(ctx, w, h, i, n, info):
    """The room around the centre of the view, larger than the view: its
    floor line at local y -253 and its side walls at x -500 and 500 (local
    units from the picture's centre, one a pixel)."""
    th = THEMES['story']
    floor = h / 2 + 253
    wall = backdrop(th['sky'][1])
    vertical_gradient(ctx, 0, 0, w, floor, backdrop(th['sky'][0]), wall)
    # Wainscot planks, a picture rail and a pipe along the ceiling.
    for x in range(int(w / 2) % 100 - 100, int(w), 100):
        ctx.rectangle(x + 46, 0, 8, floor)
        source(ctx, shade(wall, 0.8), 0.5)
        ctx.fill()
    ctx.rectangle(0, h / 2 - 150, w, 10)
    source(ctx, shade(wall, 0.7), 0.8)
    ctx.fill()
    ctx.move_to(0, 30)
    ctx.line_to(w, 30)
    tube(ctx, backdrop(MACHINE['steel']), 18, 3)
    for x in range(int(w / 2) % 160, int(w), 160):
        ctx.rectangle(x - 6, 18, 12, 24)
        solid(ctx, backdrop(MACHINE['brass']), 2, bevel=False)
    # A skirting board stands on the floor line, so the floor reads.
    ctx.rectangle(0, floor - 34, w, 34)
    solid(ctx, backdrop(th['ground']), OUTLINE_LARGE / 2)
    g = cairo.LinearGradient(0, floor, 0, h)
    g.add_color_stop_rgb(0, *th['ground'])
    g.add_color_stop_rgb(1, *shade(th['ground'], 0.6))
    ctx.rectangle(0, floor, w, h - floor)
    ctx.set_source(g)
    ctx.fill()
    for x in range(int(w / 2) % 120, int(w), 120):
        ctx.move_to(x, floor + 4)
        ctx.line_to(x - 30, h)
    source(ctx, shade(th['ground'], 0.75), 0.6)
    ctx.set_line_width(3)
    ctx.stroke()
    # The side walls, from the walls' lines outwards.
    for x0, x1 in ((0, w / 2 - 500 + 20), (w / 2 + 500 - 20, w)):
        ctx.rectangle(x0, 0, x1 - x0, h)
        solid(ctx, backdrop(MACHINE['steel']), 3)


def draw_gearsbg(ctx, w, h, i, n, info):
    """One gear filling its square, clear around its teeth and in its
    spokes' gaps, so that it turns as a gear about the square's centre."""
    from resgen_draw import gear_path
    c = backdrop(mix(MACHINE['brass'], MACHINE['steel'], 0.35), 0.8, 0.8)
    r = min(w, h) * 0.47
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    gear_path(ctx, w / 2, h / 2, r, 14, depth=r * 0.14, hole=0.0)
    ctx.new_sub_path()
    ctx.arc_negative(w / 2, h / 2, r * 0.72, 2 * math.pi, 0)
    ctx.close_path()
    solid(ctx, c, OUTLINE_LARGE * 2)
    # Hub and six spokes.
    for k in range(6):
        ctx.save()
        ctx.translate(w / 2, h / 2)
        ctx.rotate(k * math.pi / 3)
        ctx.rectangle(r * 0.15, -r * 0.07, r * 0.6, r * 0.14)
        ctx.restore()
        solid(ctx, shade(c, 0.9), OUTLINE_LARGE, bevel=False)
    ctx.new_sub_path()
    ctx.arc(w / 2, h / 2, r * 0.24, 0, 2 * math.pi)
    ctx.new_sub_path()
    ctx.arc_negative(w / 2, h / 2, r * 0.08, 2 * math.pi, 0)
    solid(ctx, c, OUTLINE_LARGE * 2)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


# Where the window stands over the small room's picture (both drawn at the
# same scale): its rectangle in the room's pixels.
WINDOW_IN_ROOM = (280, 329, 1210, 442)


def draw_myst_room(lit_room):
    """The small room seen through the window: only what the window frames
    is painted, the rest stays clear, so the door, the player and the room
    behind show around it."""
    def draw(ctx, w, h, i, n, info):
        th = theme_colours('story')
        x, y, ww, wh = WINDOW_IN_ROOM
        x, y, ww, wh = x + 6, y + 6, ww - 12, wh - 12
        rounded_rect(ctx, x, y, ww, wh, 18)
        ctx.save()
        ctx.clip()
        if lit_room:
            vertical_gradient(ctx, x, y, ww, wh, hexc('f3dca8'), hexc('c9a06a'))
        else:
            vertical_gradient(ctx, x, y, ww, wh, hexc('6c7790'), hexc('8a8fa0'))
        # The far wall's panels and the floor the shadows stand on.
        for k in range(7):
            px = x + ww * (k + 0.5) / 7
            ctx.rectangle(px - 22, y, 44, wh)
            source(ctx, shade(th['silhouette'], 1.6 if lit_room else 1.2), 0.35)
            ctx.fill()
        ctx.rectangle(x, y + wh * 0.86, ww, wh * 0.14)
        source(ctx, shade(th['ground'], 1.3 if lit_room else 0.9))
        ctx.fill()
        if lit_room:
            for k in range(5):
                glow(ctx, x + ww * (k + 0.5) / 5, y + wh * 0.2, 90, hexc('fff4d0'), 0.7)
        else:
            glow(ctx, x + ww * 0.5, y + wh * 0.15, 160, hexc('b8c4e0'), 0.35)
        ctx.restore()
    return draw


def draw_tile_keys(ctx, w, h, i, n, info):
    """The device mode's key hints: W, A, S and D choose a neighbour, and
    the chosen one's hint (frame 4) shows O, the key that turns it, ringed
    in gold."""
    draw_keys(['W', 'A', 'S', 'D', 'O'])(ctx, w, h, i, n, info)
    if i == 4:
        rounded_rect(ctx, 3.5, 3.5, w - 7, h - 7, 9)
        source(ctx, UI['gold'])
        ctx.set_line_width(3)
        ctx.stroke()


# The drawing of every strip, by name; scenery by family and theme.
def _table():
    t = {
        'BLACK': flat((0, 0, 0)), 'WHITE': flat((1, 1, 1)), 'WHITEOVERLAY': flat((1, 1, 1)),
        'GREYOVERLAY': flat(VEIL, VEIL_ALPHA), 'INVTRIGGER': flat((0, 0, 0), 0.0),
        'SLEEPMARK': draw_sleepmark, 'DEVICE': draw_device, 'TEXTMACHINE': draw_textmachine,
        'MACHINE': draw_machine, 'ENERGYSOURCE': draw_energysource, 'BOX': draw_box, 'SENTRY': draw_sentry,
        'BULLETA': draw_bullet, 'RAIN': draw_rain, 'BUBBLE': draw_bubble, 'FISHIES': draw_fish,
        'JELLYFISH': draw_jelly, 'BOULDER1': draw_boulder, 'BOULDER2': draw_boulder, 'SAND': draw_sand,
        'WASDKEY': draw_tile_keys, 'ENTERKEY': draw_enter_key,
        'TUTORIAL_MOVEMENT': draw_keys(['<A D>'] * 3), 'TUTORIAL_JUMP': draw_keys('W'),
        'TUTORIAL_ACTION': draw_keys('I'), 'TUTORIAL_RESTART': draw_keys('R'),
        'THOUGHT_BUBBLE': draw_thought_bubble, 'TITLESPLASH': draw_splash,
        'START_BUTTON': button('Start', 40), 'OPTION_BUTTON': button('Options', 30),
        'EXIT_BUTTON': button('Quit', 28), 'STENNICKLOGO': draw_logo('Stennick', MACHINE['brass']),
        'KIVOLOGO': draw_logo('Kivo', ACCENT), 'ACTIVATION_WAVE': draw_ring(ACCENT, 3),
        'ANIMATION_WAVE2': draw_ring(hexc('ffe08a'), 2), 'GEARS': draw_gears,
        'SELECTIONGEARS': draw_selection_gears, 'OPTIONGEAR': draw_option_gear, 'copyright': draw_copyright,
        'TICK': draw_tick, 'RESUME': draw_text_button(BACK_WORDS), 'MENU': draw_text_button(LEAVE_WORDS),
        'VOLUMEBAR': draw_volume_bar, 'OPTIONMENU': draw_option_menu, 'STORY': draw_story,
        'TABLE': draw_table, 'WINDOW': draw_window, 'STORY ROOM': draw_story_room, 'GEARSBG': draw_gearsbg,
        'MYST_ROOM': draw_myst_room(False), 'MYST_ROOM_LITE': draw_myst_room(True),
        'ISLAND_BOT': draw_island, 'ISLAND_MID': draw_island, 'ISLAND_TOP': draw_island,
        'EXIT': draw_exit('EXIT'), 'EXITOPEN': draw_exit('EXITOPEN'), 'EXITCLOSE': draw_exit('EXITCLOSE'),
    }
    for name in ('PLAYER_SLEEPING', 'PLAYER_WALKING', 'PLAYER_WAKING', 'PLAYER_IDLE', 'PLAYER_JUMP',
                 'PLAYER_CLIMBING', 'ENTERDOOR', 'DIE', 'PLAYER_SLEEP', 'shadow'):
        t[name] = draw_player(name)
    for name in ('ENERGYPATH1', 'ENERGYPATH11', 'ENERGYPATH2', 'ENERGYPATH3', 'ENERGYPATH4', 'EP600', 'EP500'):
        t[name] = draw_energypath
    for name in ('LADDER', 'LADDER2', 'LADDER3', 'LADDER9', 'LADDER2X', 'LADDER2X10'):
        t[name] = draw_ladder
    tiles = {'LEVEL1': 'grass', 'LEVEL2': 'jungle', 'LEVEL3': 'ice', 'LEVEL4': 'volcano', 'LEVEL5': 'desert',
             'LEVEL6': 'ocean', 'LEVEL7': 'cheese', 'LEVEL8': 'cheese', 'LEVEL9': 'level9'}
    for name, theme in tiles.items():
        t[name] = draw_tile(theme)
    bands = {'GRASS_TOP': ('grass', 'sky'), 'GRASS_MIDDLE': ('grass', 'mid'), 'GRASS_MIDDLE2': ('grass', 'mid'),
             'GRASS_BOTTOM': ('grass', 'low'), 'JUNGLE_NEWMID': ('jungle', 'mid'),
             'JUNGLE_NEWBTM': ('jungle', 'low'), 'ICEMID': ('ice', 'mid'), 'ICEBTM': ('ice', 'low'),
             'VOLCANOMID': ('volcano', 'mid'), 'VOLCANOBTM': ('volcano', 'low'), 'DESERTMID': ('desert', 'mid'),
             'DESERTBTM': ('desert', 'low'), 'OCEANTOP': ('ocean', 'sky'), 'OCEANMID': ('ocean', 'mid'),
             'OCEANBTM': ('ocean', 'low'), 'CHEESETOP': ('cheese', 'sky'), 'CHEESEMID': ('cheese', 'mid')}
    for name, (theme, band) in bands.items():
        t[name] = draw_backdrop(theme, band)
    for name, theme in (('LEVEL9CHEESE', 'cheese'), ('LEVEL9DESERT', 'desert'), ('LEVEL9VOLCANO', 'volcano'),
                        ('LEVEL9ICE', 'ice'), ('LEVEL9JUNGLE', 'jungle'), ('LEVEL9FOREST', 'grass'),
                        ('LEVEL9OCEAN', 'ocean')):
        t[name] = draw_backdrop(theme, 'mid')
    shapes = {
        'jungle': {'vine_light1': 'vine', 'DARKVINE1': 'vine', 'LIGHTVINE2': 'vine', 'LIGHTVINE_MID': 'vine'},
        'ice': {'GREY1': 'rock', 'GREY2': 'rock', 'ICEBERG1': 'iceberg', 'ICEBERG2': 'iceberg', 'ICE1': 'iceberg',
                'ICE3': 'rock'},
        'volcano': {'VOLCANOGRD1': 'ground', 'VOLCANOGRD2': 'ground', 'VOLCANOGRD3': 'ground',
                    'VOLCANO3': 'volcano', 'VOLCANO1': 'volcano', 'VOLCANO2_1': 'volcano', 'VOLCANO2': 'volcano',
                    'VOLCANOSPIKE': 'spike', 'VOLCANOSTONE': 'rock'},
        'desert': {'BACKSAND': 'dune', 'SAND1': 'dune', 'SAND2': 'dune', 'SAND3': 'dune', 'SAND4': 'dune',
                   'BONES': 'bones', 'SANDHILL2': 'dune', 'SANDHILL1': 'dune', 'CACTUS1': 'cactus',
                   'CACTUS2': 'cactus'},
        'ocean': {'WHALE1': 'whale', 'WHALE2': 'whale', 'WHALE3': 'whale', 'OCEANGRD1': 'ground',
                  'OCEANGRD2': 'ground', 'SHIP1': 'ship', 'SHIP2': 'ship'},
        'cheese': {'CHEESEBACK3': 'cheese', 'CHEESEGRD2': 'ground', 'CHEESEGRD1': 'ground',
                   'CHEESEBACK1': 'cheese', 'CHEESE4': 'cheese', 'CHEESE1': 'cheese', 'CHEESE3': 'cheese',
                   'SPACESHIP': 'spaceship'},
    }
    for theme, names in shapes.items():
        for name, shape in names.items():
            t[name] = silhouette(shape, theme)
    for name in ('giant_stalk3', 'giant_stalk1', 'GIANTSTALK_1', 'GIANTSTALK2', 'giant_stalk2', 'GIANTSTALK3',
                 'GIANTSTALK4', 'GIANTSTALK5', 'GIANTSTALK6', 'GIANTSTALK7', 'GIANTSTALK8', 'GIANTSTALK9'):
        t[name] = silhouette('stalk', 'jungle')
    return t


DRAWERS = _table()


# Clear pixels along the edges of the cells of a strip of more than one
# cell. The engine draws a frame as its cell's exact rectangle of the
# picture, and linear filtering at any scale other than one texel a pixel,
# or between pixels, reads half a texel past that rectangle: the next
# cell's outermost row or column. Kept clear, that row or column lends the
# frame nothing (a player's feet would otherwise show as dashes over the
# head of the frame below). Every side of every cell gets the rim, the
# picture's own edges too, so that all the frames of a sprite, whichever of
# its strips they come from, stand and end alike. A cell narrower than
# NARROW_CELL (the rain's drops, 4 pixels) cannot spare a column on both
# sides: across, it keeps clear only the sides another cell lies beyond.
# Pictures of one cell are clamped at their edges and keep them.
CELL_RIM = 1
NARROW_CELL = 8


def cell_clip(index, columns, rows, w, h):
    """(x, y, w, h) of frame `index`'s cell less its rim."""
    x, y = cell_origin(index, columns, rows, w, h)
    if columns * rows == 1:
        return x, y, w, h
    column, row = index % columns, index // columns

    def rim(size, beyond):
        return CELL_RIM if size >= NARROW_CELL or beyond else 0
    left = rim(w, column > 0)
    right = rim(w, column + 1 < columns)
    top = rim(h, row + 1 < rows)  # rows count from the picture's bottom
    bottom = rim(h, row > 0)
    return x + left, y + top, w - left - right, h - top - bottom


def draw_strip(strip, frame_size, actor_frames, sizes=None):
    """The whole strip picture as a cairo ARGB32 surface. sizes: strip name
    -> frame (width, height), for the pictures laid out round others."""
    w, h = frame_size
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * strip.columns, h * strip.rows)
    drawer = DRAWERS[strip.name]
    info = {'name': strip.name, 'frames': actor_frames, 'sizes': sizes or {}}
    for i in range(strip.frames):
        x, y = cell_origin(i, strip.columns, strip.rows, w, h)
        ctx = cairo.Context(surface)
        ctx.rectangle(*cell_clip(i, strip.columns, strip.rows, w, h))
        ctx.clip()
        ctx.translate(x, y)
        drawer(ctx, w, h, i, strip.frames, info)
        del ctx
    surface.flush()
    return surface


ROW_ORDER_GRID = (3, 3, 7, 32, 32)  # columns, rows, frames, frame width, height


def row_order_colour(i):
    """The colour of frame i of the row-order strip (0..255 channels)."""
    return (30 + 25 * i, 220 - 20 * i, 200 if i % 2 else 50)


def draw_row_order_strip():
    """A strip laid out like every other, each frame one flat colour: the
    read-back test draws it through the engine's sprite frame by frame."""
    from resgen_manifest import Strip
    columns, rows, frames, w, h = ROW_ORDER_GRID

    def draw(ctx, w, h, i, n, info):
        ctx.set_source_rgb(*(v / 255.0 for v in row_order_colour(i)))
        ctx.paint()
    DRAWERS['row order'] = draw
    return draw_strip(Strip('row order', columns, rows, frames, 'special', 'ui'), (w, h), [])


def draw_particle(name, size):
    """Particle textures: soft round sprites with radial alpha."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    ctx = cairo.Context(surface)
    c = size / 2
    rng = seeded(name)
    if name.startswith('cloud'):
        for k in range(7):
            x, y = c + rng.uniform(-c * 0.35, c * 0.35), c + rng.uniform(-c * 0.2, c * 0.2)
            glow(ctx, x, y, c * rng.uniform(0.4, 0.6), (1, 1, 1), 0.45)
    elif name.startswith('SNOW'):
        glow(ctx, c, c, c * 0.95, (1, 1, 1), 1.0)
        ctx.arc(c, c, c * 0.3, 0, 2 * math.pi)
        source(ctx, (1, 1, 1))
        ctx.fill()
    elif name == 'bubble.png':
        g = cairo.RadialGradient(c, c, 0, c, c, c * 0.9)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.1)
        g.add_color_stop_rgba(0.75, 1, 1, 1, 0.35)
        g.add_color_stop_rgba(0.92, 1, 1, 1, 0.9)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.arc(c, c, c * 0.9, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
        glow(ctx, c * 0.7, c * 0.7, c * 0.2, (1, 1, 1), 0.9)
    else:
        puff(ctx, c)
    surface.flush()
    return surface


PUFF_PEAK = 0.14     # the alpha at a puff's centre
PUFF_RADIUS = 0.5    # where it reaches nothing, in half sides of its square


def puff(ctx, c):
    """A soft puff: low in the middle of its square and falling smoothly to
    nothing half way to the edges, so that a crowd of particles builds up
    into a cloud with soft edges and the particles' quads can be cut to the
    middle of the square."""
    radius = c * PUFF_RADIUS
    g = cairo.RadialGradient(c, c, 0, c, c, radius)
    for k in range(9):
        t = k / 8
        g.add_color_stop_rgba(t, 1, 1, 1, PUFF_PEAK * (1 - t * t) ** 2)
    ctx.arc(c, c, radius, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
