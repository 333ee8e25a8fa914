#!/usr/bin/env python3
"""Pixel and sample analysis of the generated resources (normal builds).

    resource_analysis.py Pictures|Tiles|Sounds --manifest M --actors A --resources DIR

Pictures: unused cells are transparent, special pictures flat, the pages of
STORY, VOLUMEBAR and OPTIONMENU differ pairwise, no frame is one flat colour,
and frames other than backdrops, panels and tiles have clear pixels around
their shape.
Tiles: along every segment of every tile frame, 3 units in front (its open
side) is clear unless another solid part lies there, 3 units behind opaque.
Sounds: audible and clean (RMS, peak, quiet ends of effects, smooth loop
joins), and no two families share a spectrum.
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
        w, h = sizes[name]
        if picture.shape[:2] != (h * strip.rows, w * strip.columns):
            fault(f'{name}: {picture.shape[1]} x {picture.shape[0]} is not its grid of {w} x {h} frames')
            continue
        cells = frames_of(picture, strip, w, h)
        for i in range(strip.frames, len(cells)):
            if cells[i][..., 3].any():
                fault(f'{name}: unused cell {i} is not transparent')
        used = cells[:strip.frames]
        alpha = picture[..., 3]
        if name == 'INVTRIGGER':
            if alpha.any():
                fault('INVTRIGGER has visible pixels')
            continue
        if name in ('BLACK', 'WHITE', 'WHITEOVERLAY', 'GREYOVERLAY'):
            expected = {'BLACK': 0, 'WHITE': 255, 'WHITEOVERLAY': 255}.get(name)
            if (alpha != 255).any():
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
        if max(alpha[0].max(), alpha[-1].max(), alpha[:, 0].max(), alpha[:, -1].max()) > 0 or alpha.max() < 200:
            fault(f'{name}: not a soft sprite clear at its edges')
    # Player strips: the drawn feet reach the bottom rows and nothing
    # touches the top.
    for name in ('PLAYER_IDLE', 'PLAYER_WALKING'):
        strip = manifest.strip(name)
        picture = load_rgba(os.path.join(resources, 'Animations', name + '.png'))
        for i, cell in enumerate(frames_of(picture, strip, *sizes[name])[:strip.frames]):
            if (cell[:1, :, 3] > 0).any():
                fault(f'{name} frame {i}: the top row is drawn')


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


def sounds(manifest, actors, resources):
    signatures = {}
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
        elif abs(x[0]) > 0.01 or abs(x[-1]) > 0.01:
            fault(f'{sound.path}: starts or ends away from zero ({x[0]:.3f}, {x[-1]:.3f})')
        spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
        freqs = np.fft.rfftfreq(len(x), 1 / 22050)
        bands = np.array([spectrum[(freqs >= 43 * 2 ** k) & (freqs < 43 * 2 ** (k + 1))].sum() for k in range(8)])
        signatures.setdefault(sound.family, []).append(bands / max(bands.sum(), 1e-12))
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
    parser.add_argument('part', choices=('Pictures', 'Tiles', 'Sounds'))
    parser.add_argument('--manifest', required=True)
    parser.add_argument('--actors', required=True)
    parser.add_argument('--resources', required=True)
    args = parser.parse_args()
    manifest = resgen_manifest.load(args.manifest)
    actors = collision_actors.load(args.actors)
    {'Pictures': pictures, 'Tiles': tiles, 'Sounds': sounds}[args.part](manifest, actors, args.resources)
    for f in faults:
        print('FAULT:', f)
    print(f'{args.part}: {len(faults)} faults')
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
