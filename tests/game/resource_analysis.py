#!/usr/bin/env python3
"""Pixel and sample analysis of the generated resources (normal builds).

    resource_analysis.py Pictures|Tiles|Surfaces|Sounds --manifest M --actors A --resources DIR

Pictures: unused cells are transparent, no frame's neighbour cell shows
anything along the frame's edge (filtering would read it into the frame),
special pictures flat, the pages of STORY, VOLUMEBAR and OPTIONMENU differ
pairwise, no frame is one flat colour, frames other than backdrops, panels
and tiles have clear pixels around their shape, and the player falls
asleep and wakes up the right way round.
Tiles: along every segment of every tile frame, 3 units in front (its open
side) is clear unless another solid part lies there, 3 units behind opaque.
Surfaces: the drawn top of whatever the player stands on (tiles, box,
plates, devices) is where its collision frame puts it, frame by frame.
Sounds: audible and clean (RMS, peak, effects faded in and out, smooth loop
joins), the rhythm of metered loops unbroken across the join, square-wave
tones band-limited, effects within 10 dB of loudness of each other, and no
two families share a spectrum.
Prints every fault and exits 1 when there is one.
"""

import argparse
import math
import os
import sys

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # nothing is written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, 'tools', 'resgen'))
sys.path.insert(0, os.path.join(SOURCE, 'game', 'content'))

import collision_actors  # noqa: E402
import resgen_manifest  # noqa: E402
import resgen_sounds  # noqa: E402

FULL_FRAME = resgen_manifest.FULL_FRAME_FAMILIES
TILE_ACTORS = (17, 37, 59, 69, 85, 103, 119, 138)
faults = []


def fault(message):
    faults.append(message)


def frames_of(picture, strip, w, h):
    """Frame i as an array (rows top first): column i mod C, row i div C
    counted from the picture's bottom."""
    out = []
    for i in range(strip.columns * strip.rows):
        column, row = i % strip.columns, i // strip.columns
        top = (strip.rows - 1 - row) * h
        out.append(picture[top:top + h, column * w:(column + 1) * w])
    return out


def neighbour_edges(picture, strip, w, h):
    """(frame, side, visible pixels) for every used frame and every side on
    which the next cell of the grid shows something in its row or column
    along the frame's edge. The engine draws a frame as its cell's exact
    rectangle; drawn shrunk, enlarged or between pixels, linear filtering
    reads half a texel past that edge, into the neighbour's outermost line."""
    out = []
    alpha = picture[..., 3]
    for i in range(strip.frames):
        column, row = i % strip.columns, i // strip.columns
        top, left = (strip.rows - 1 - row) * h, column * w
        lines = []
        if column > 0:
            lines.append(('left', alpha[top:top + h, left - 1]))
        if column + 1 < strip.columns:
            lines.append(('right', alpha[top:top + h, left + w]))
        if row + 1 < strip.rows:
            lines.append(('upper', alpha[top - 1, left:left + w]))
        if row > 0:
            lines.append(('lower', alpha[top + h, left:left + w]))
        out += [(i, side, int((line > 0).sum())) for side, line in lines if line.any()]
    return out


def first_sizes(actors):
    sizes = {}
    for actor in actors:
        for animation in actor.animations:
            if animation.strip not in sizes:
                t, l, r, b = animation.frames[0].rectangle
                sizes[animation.strip] = (r - l, t - b)
    return sizes


def load_rgba(path):
    return np.asarray(Image.open(path).convert('RGBA'))


def pictures(manifest, actors, resources):
    sizes = first_sizes(actors)
    for strip in manifest.strips:
        name = strip.name
        picture = load_rgba(os.path.join(resources, 'Animations', name + '.png'))
        w, h = strip.size or sizes[name]
        if picture.shape[:2] != (h * strip.rows, w * strip.columns):
            fault(f'{name}: {picture.shape[1]} x {picture.shape[0]} is not its grid of {w} x {h} frames')
            continue
        cells = frames_of(picture, strip, w, h)
        for i in range(strip.frames, len(cells)):
            if cells[i][..., 3].any():
                fault(f'{name}: unused cell {i} is not transparent')
        for i, side, count in neighbour_edges(picture, strip, w, h):
            fault(f'{name} frame {i}: the {side} neighbour cell shows {count} pixels along the frame\'s edge, '
                  f'which filtering reads into the frame')
        used = cells[:strip.frames]
        alpha = picture[..., 3]
        if name == 'INVTRIGGER':
            if alpha.any():
                fault('INVTRIGGER has visible pixels')
            continue
        if name in ('BLACK', 'WHITE', 'WHITEOVERLAY', 'GREYOVERLAY'):
            expected = {'BLACK': 0, 'WHITE': 255, 'WHITEOVERLAY': 255}.get(name)
            if name == 'GREYOVERLAY':
                # The option menu's veil dims the paused game, which shows
                # through it.
                if not 0.3 * 255 <= alpha.min() <= 0.8 * 255:
                    fault(f'{name} is not a veil the game shows through (alpha {alpha.min()})')
            elif (alpha != 255).any():
                fault(f'{name} is not opaque')
            if not (picture == picture[0, 0]).all():
                fault(f'{name} is not one flat colour')
            if expected is not None and (picture[..., :3] != expected).any():
                fault(f'{name} has the wrong colour')
            continue
        for i, cell in enumerate(used):
            sample = cell[::3, ::3].astype(np.int32)  # every ninth pixel is plenty to count colours
            visible = sample[sample[..., 3] > 0]
            packed = (visible[:, 0] // 8) * 1024 + (visible[:, 1] // 8) * 32 + visible[:, 2] // 8
            colours = len(np.unique(packed))
            if colours < 3:
                fault(f'{name} frame {i}: {colours} colours, a flat picture')
            if strip.family not in FULL_FRAME:
                clear = (cell[..., 3] == 0).mean()
                if clear < 0.02:
                    fault(f'{name} frame {i}: no clear pixels around its shape')
        if name in ('STORY', 'VOLUMEBAR', 'OPTIONMENU'):
            for a in range(len(used)):
                for b in range(a + 1, len(used)):
                    if np.array_equal(used[a], used[b]):
                        fault(f'{name}: frames {a} and {b} are the same')
        # Play-layer sprites stand on their frame's bottom: some opaque
        # pixel in the last two rows of every used frame.
        if strip.family in ('player', 'exit', 'device', 'machine', 'box', 'sentry') and name not in (
                'SLEEPMARK', 'BULLETA', 'ENTERDOOR', 'DIE'):
            for i, cell in enumerate(used):
                if not (cell[-2:, :, 3] > 128).any():
                    fault(f'{name} frame {i}: nothing stands on the frame\'s bottom')
    # Particle textures fade out before their edges: a particle never shows
    # as a square.
    for name, size in manifest.particles:
        texture = load_rgba(os.path.join(resources, 'ParticleSystems', name))
        alpha = texture[..., 3]
        if texture.shape[:2] != (size, size):
            fault(f'{name}: {texture.shape[1]} x {texture.shape[0]} instead of {size} x {size}')
        if name == 'Particle_Texture.png':
            # The smoke's puff: thousands of black particles overlap, so it
            # stays faint and clears well inside its square.
            y, x = np.mgrid[0:size, 0:size]
            distance = np.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            if alpha.max() > 80 or alpha.max() < 20 or alpha[distance > 0.6].max() > 0:
                fault(f'{name}: not a faint puff clear well inside its square')
        elif max(alpha[0].max(), alpha[-1].max(), alpha[:, 0].max(), alpha[:, -1].max()) > 0 or alpha.max() < 200:
            fault(f'{name}: not a soft sprite clear at its edges')
    # Player strips: the drawn feet reach the bottom rows and nothing
    # touches the top.
    for name in ('PLAYER_IDLE', 'PLAYER_WALKING'):
        strip = manifest.strip(name)
        picture = load_rgba(os.path.join(resources, 'Animations', name + '.png'))
        for i, cell in enumerate(frames_of(picture, strip, *sizes[name])[:strip.frames]):
            if (cell[:1, :, 3] > 0).any():
                fault(f'{name} frame {i}: the top row is drawn')
    # The course of the strips that fall asleep and wake up, read from the
    # player's eyes (the only white he has): PLAYER_SLEEP goes from awake
    # to asleep (level 9 ends on its last frame), PLAYER_WAKING the other
    # way; the eyes never reopen or close again on the way.
    for name, falls_asleep in (('PLAYER_SLEEP', True), ('PLAYER_WAKING', False)):
        strip = manifest.strip(name)
        picture = load_rgba(os.path.join(resources, 'Animations', name + '.png'))
        cells = frames_of(picture, strip, *sizes[name])[:strip.frames]
        white = [int(((cell[..., :3].min(axis=2) > 200) & (cell[..., 3] > 200)).sum()) for cell in cells]
        course = white if falls_asleep else white[::-1]
        if course[0] < 10 or course[-1] > 2 or any(b > 1.5 * a + 2 for a, b in zip(course, course[1:])):
            fault(f'{name}: the eyes (white pixels per frame {white}) do not go from '
                  f'{"open to closed" if falls_asleep else "closed to open"}')


def _distance_to_segment(p, a, b):
    d = b - a
    t = np.clip(np.dot(p - a, d) / max(1e-9, np.dot(d, d)), 0, 1)
    return np.linalg.norm(p - (a + t * d)), t


def tiles(manifest, actors, resources):
    checked = 0
    for index in TILE_ACTORS:
        animation = actors[index].animations[0]
        strip = manifest.strip(animation.strip)
        picture = load_rgba(os.path.join(resources, 'Animations', strip.name + '.png'))
        w = picture.shape[1] // strip.columns
        h = picture.shape[0] // strip.rows
        cells = frames_of(picture, strip, w, h)
        for i, frame in enumerate(animation.frames):
            segments = [(np.array(s[0:2], float), np.array(s[2:4], float)) for s in frame.segments]
            alpha = cells[i][..., 3]
            at = lambda p: alpha[int(round(h / 2 - p[1])), int(round(p[0] + w / 2))] \
                if 0 <= h / 2 - p[1] < h - 0.5 and 0 <= p[0] + w / 2 < w - 0.5 else None
            for k, (a, b) in enumerate(segments):
                d = b - a
                length = np.linalg.norm(d)
                if length < 8:
                    continue
                normal = np.array([-d[1], d[0]]) / length  # the front, toward open space
                for t in np.linspace(0.15, 0.85, 8):
                    p = a + t * d
                    front, behind = p + 3 * normal, p - 3 * normal
                    value = at(behind)
                    if value is not None and value < 250:
                        fault(f'{strip.name} frame {i} segment {k}: behind {tuple(behind)} alpha {value}')
                    value = at(front)
                    if value is not None and value > 5:
                        # Allowed where another segment's solid side is
                        # nearest: a solid part of the frame lies there.
                        others = [(_distance_to_segment(front, a2, b2)[0], j) for j, (a2, b2) in
                                  enumerate(segments) if j != k]
                        if not others:
                            fault(f'{strip.name} frame {i} segment {k}: front {tuple(front)} alpha {value}')
                            continue
                        _, j = min(others)
                        a2, b2 = segments[j]
                        d2 = b2 - a2
                        side = -d2[1] * (front - a2)[0] + d2[0] * (front - a2)[1]
                        if side > 0:
                            fault(f'{strip.name} frame {i} segment {k}: front {tuple(front)} alpha {value}')
                    checked += 1
    if checked < 500:
        fault(f'only {checked} tile samples checked')
    # Pictures without collision that stand for floors: level 1's platform
    # (frame 0, top at local y -50) and level 9's ground (top 50 pixels
    # below the picture's top edge), clear above their top, solid below.
    for name, frame, top in (('LEVEL1', 0, 300), ('LEVEL9', 0, 50)):
        strip = manifest.strip(name)
        picture = load_rgba(os.path.join(resources, 'Animations', name + '.png'))
        cell = frames_of(picture, strip, 500, 500)[frame]
        if cell[:top - 12, :, 3].any():
            fault(f'{name} frame {frame}: drawn above its top row {top}')
        if (cell[top + 2:-2, 2:-2, 3] < 250).any():  # the segments stop a pixel short of the edges
            fault(f'{name} frame {frame}: not solid below its top row {top}')


# Strips whose collision tops are surfaces the player stands on.
SURFACE_FAMILIES = ('tile', 'box', 'energy', 'device', 'machine')


def surfaces(manifest, actors, resources):
    """Along every upward-facing horizontal segment that is a top of its
    frame's shape (no other segment within a player's height above it),
    the drawn top edge lies within 2 pixels of the segment and the rows
    above it are clear, frame by frame: what the player stands on is where
    it shows."""
    HEADROOM, CLEAR = 50, 10
    families = {s.name: s.family for s in manifest.strips}
    checked = set()
    samples = 0
    for actor in actors:
        for animation in actor.animations:
            name = animation.strip
            if families.get(name) not in SURFACE_FAMILIES or not any(f.segments for f in animation.frames):
                continue
            strip = manifest.strip(name)
            picture = load_rgba(os.path.join(resources, 'Animations', name + '.png'))
            w = picture.shape[1] // strip.columns
            h = picture.shape[0] // strip.rows
            cells = frames_of(picture, strip, w, h)
            checked.add(name)
            for i, frame in enumerate(animation.frames):
                alpha = cells[i][..., 3]
                segments = [tuple(float(v) for v in s[:4]) for s in frame.segments]
                for k, (ax, ay, bx, by) in enumerate(segments):
                    # Horizontal, its front (left of its direction) up.
                    if abs(ay - by) > 0.5 or bx - ax < 8:
                        continue
                    for t in np.linspace(0.15, 0.85, 8):
                        x = ax + t * (bx - ax)
                        covered = False
                        for j, (cx, cy, dx, dy) in enumerate(segments):
                            if j == k or not min(cx, dx) <= x <= max(cx, dx):
                                continue
                            if cx == dx:
                                covered |= max(cy, dy) > ay and min(cy, dy) <= ay + HEADROOM
                            else:
                                y = cy + (dy - cy) * (x - cx) / (dx - cx)
                                covered |= ay < y <= ay + HEADROOM
                        column = int(x + w / 2)
                        row = int(round(h / 2 - ay))  # the first solid row
                        if covered or not 0 <= column < w or not 0 <= row < h - 3:
                            continue
                        samples += 1
                        line = alpha[:, column]
                        # The drawn top: the start of the opaque run through
                        # the row below the surface, or the first opaque row
                        # a little lower.
                        top = None
                        if line[row + 1] >= 128:
                            top = row + 1
                            while top > 0 and line[top - 1] >= 128:
                                top -= 1
                        else:
                            below = np.nonzero(line[row + 1:row + CLEAR] >= 128)[0]
                            top = row + 1 + int(below[0]) if len(below) else None
                        above = line[max(0, row - CLEAR):max(0, row - 2)]
                        if top is None or abs(top - row) > 2 or (len(above) and above.max() > 5):
                            fault(f'{name} frame {i}: the surface at local y {ay:g} (row {row}) is drawn '
                                  f'with its top at row {top} in column {column}'
                                  + (f', alpha {above.max()} above it' if len(above) and above.max() > 5 else ''))
    for name in ('ENERGYSOURCE', 'BOX', 'LEVEL4'):
        if name not in checked:
            fault(f'{name}: no surface of it was checked')
    if samples < 200:
        fault(f'only {samples} surface samples checked')


# Loops with a pulse: their rhythm must run on across the join.
METERED_FAMILIES = ('music', 'heartbeat')
# Tones made of square waves: band-limited, nothing near the top of the band.
SQUARE_FAMILIES = ('zap', 'blip', 'servo', 'whir')
RATE = 22050


def onsets(x, size=1024, hop=256):
    """Onset times (s): peaks of the spectral flux (the summed rise of the
    log magnitude), above 0.3 of its strongest peaks, 50 ms apart at least."""
    frames = np.lib.stride_tricks.sliding_window_view(x, size)[::hop] * np.hanning(size)
    magnitude = np.log1p(100 * np.abs(np.fft.rfft(frames, axis=1)))
    flux = np.concatenate([[0.0], np.maximum(0, np.diff(magnitude, axis=0)).sum(axis=1)])
    threshold = 0.3 * np.percentile(flux, 99.5)
    times = []
    for i in range(1, len(flux) - 1):
        if flux[i] > threshold and flux[i - 1] <= flux[i] > flux[i + 1]:
            t = (i * hop + size / 2) / RATE
            if not times or t - times[-1] > 0.05:
                times.append(t)
    return np.array(times)


def join_rhythm(path, x):
    """The loop played twice: every onset spacing that reaches within 2 s of
    the join is (within 10%) a spacing the loop has inside it."""
    length = len(x) / RATE
    times = onsets(np.concatenate([x, x]))
    spacing = np.diff(times)
    inside = spacing[(times[:-1] > 0.1 * length) & (times[1:] < 0.9 * length)]
    if len(inside) < 4:
        fault(f'{path}: no pulse found ({len(inside)} onset spacings inside the loop)')
        return
    near = (times[1:] > length - 2) & (times[:-1] < length + 2)
    for start, gap in zip(times[:-1][near], spacing[near]):
        if np.min(np.abs(inside - gap)) > 0.1 * gap:
            fault(f'{path}: onsets {gap:.3f} s apart at {start - length:+.3f} s from the loop join; '
                  f'inside the loop they are {sorted(set(np.round(inside, 2)))} s apart')


def sounds(manifest, actors, resources):
    signatures = {}
    effects = {}
    for sound in manifest.sounds:
        with open(os.path.join(resources, sound.path), 'rb') as f:
            data = f.read()
        x = np.frombuffer(data[44:], '<i2').astype(np.float64) / 32768
        rms = 20 * math.log10(max(1e-9, float(np.sqrt(np.mean(x * x)))))
        peak = 20 * math.log10(max(1e-9, float(np.max(np.abs(x)))))
        if rms < -30:
            fault(f'{sound.path}: RMS {rms:.1f} dBFS is below -30')
        if peak > -1:
            fault(f'{sound.path}: peak {peak:.1f} dBFS is above -1')
        steps = np.abs(np.diff(x))
        ordinary = float(np.percentile(steps, 99.9))
        if sound.looped:
            join = abs(x[0] - x[-1])
            if join > max(ordinary, 1e-3):
                fault(f'{sound.path}: loop join step {join:.4f} above the ordinary {ordinary:.4f}')
            if sound.family in METERED_FAMILIES:
                join_rhythm(sound.path, x)
        else:
            if abs(x[0]) > 0.01 or abs(x[-1]) > 0.01:
                fault(f'{sound.path}: starts or ends away from zero ({x[0]:.3f}, {x[-1]:.3f})')
            # Faded out, not cut: the last 10 ms at least 24 dB below the
            # loudest 10 ms.
            n = int(0.01 * RATE)
            level = np.sqrt(np.mean(x[:len(x) // n * n].reshape(-1, n) ** 2, axis=1))
            end = float(np.sqrt(np.mean(x[-n:] ** 2)))
            if end > level.max() * 10 ** (-24 / 20):
                fault(f'{sound.path}: ends at {20 * math.log10(end / level.max()):.1f} dB of its loudest, '
                      f'cut rather than faded out')
            effects[sound.path] = resgen_sounds.loudness(x)
        spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
        freqs = np.fft.rfftfreq(len(x), 1 / RATE)
        if sound.family in SQUARE_FAMILIES:
            share = spectrum[freqs > 9000].sum() / max(spectrum.sum(), 1e-12)
            if share > 0.001:
                fault(f'{sound.path}: {100 * share:.2f}% of its energy above 9 kHz, not band-limited')
        bands = np.array([spectrum[(freqs >= 43 * 2 ** k) & (freqs < 43 * 2 ** (k + 1))].sum() for k in range(8)])
        signatures.setdefault(sound.family, []).append(bands / max(bands.sum(), 1e-12))
    # Effects played side by side sit within a band of 10 dB of loudness.
    if effects:
        quietest, loudest = min(effects, key=effects.get), max(effects, key=effects.get)
        if effects[loudest] - effects[quietest] > 10:
            fault(f'effects span {effects[loudest] - effects[quietest]:.1f} dB of loudness, from {quietest} '
                  f'({effects[quietest]:.1f} dB) to {loudest} ({effects[loudest]:.1f} dB)')
    # A family's signature: its mean share per octave band. Two families
    # with nearly the same shares would sound alike.
    mean = {f: np.mean(v, axis=0) for f, v in signatures.items()}
    names = sorted(mean)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            if int(np.argmax(mean[a])) == int(np.argmax(mean[b])) and \
                    np.abs(mean[a] - mean[b]).sum() < 0.2:
                fault(f'sound families {a} and {b} have the same spectrum signature')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('part', choices=('Pictures', 'Tiles', 'Surfaces', 'Sounds'))
    parser.add_argument('--manifest', required=True)
    parser.add_argument('--actors', required=True)
    parser.add_argument('--resources', required=True)
    args = parser.parse_args()
    manifest = resgen_manifest.load(args.manifest)
    actors = collision_actors.load(args.actors)
    {'Pictures': pictures, 'Tiles': tiles, 'Surfaces': surfaces, 'Sounds': sounds}[args.part](manifest, actors, args.resources)
    for f in faults:
        print('FAULT:', f)
    print(f'{args.part}: {len(faults)} faults')
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
