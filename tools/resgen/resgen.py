#!/usr/bin/env python3
"""The game's resource generator.

    resgen.py --manifest game/content/resources.txt
              --actors game/content/collision_actors.txt
              --output build/<dir>/Resources [--review build/<dir>/review]
              [--stamp FILE] [--jobs N]

Writes every picture strip, particle texture, sound, music track and the icon
the manifest lists into the Resources folder, and the review pages (contact
sheets and the sound listing) into the review folder. Every file is made from
fixed seeds, so two runs give the same bytes; a file whose bytes are already
there is not written again. Fonts and GUI skins are made by their own build
targets and are only listed in the manifest.
"""

import argparse
import importlib
import os
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
NEEDED = (('cairo', 'python3-cairo'), ('PIL', 'python3-pil'), ('numpy', 'python3-numpy'))


def check_modules():
    """Stops before anything is written when a drawing module is missing."""
    missing = []
    for module, package in NEEDED:
        try:
            importlib.import_module(module)
        except ImportError:
            missing.append(package)
    if missing:
        sys.stderr.write('resgen: the resource generator needs the Debian package(s) %s for %s; '
                         'install them with: bash scripts/deps.sh\n' % (', '.join(missing), sys.executable))
        sys.exit(2)


def write_if_changed(path, data):
    """Writes bytes unless the file already holds exactly them. True when written."""
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + '.tmp'
    with open(temporary, 'wb') as f:
        f.write(data)
    os.replace(temporary, path)
    return True


def frame_sizes(actors_path):
    """Strip name -> (first frame's width, height, the frames of its first
    animation) from the collision actor table."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(actors_path))))
    import collision_actors
    sizes = {}
    for actor in collision_actors.load(actors_path):
        for animation in actor.animations:
            if animation.strip in sizes:
                continue
            top, left, right, bottom = animation.frames[0].rectangle
            sizes[animation.strip] = (right - left, top - bottom, animation.frames)
    return sizes


# Work for the pool: each job draws one strip and returns its PNG bytes.
_sizes = None


def _init(actors_path):
    global _sizes
    _sizes = frame_sizes(actors_path)


def _strip_job(strip):
    import resgen_image
    import resgen_pictures
    w, h, frames = _sizes[strip.name]
    surface = resgen_pictures.draw_strip(strip, (w, h), frames)
    return strip.name, resgen_image.png_bytes(surface)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--manifest', required=True)
    parser.add_argument('--actors', required=True)
    parser.add_argument('--output', required=True)
    parser.add_argument('--review')
    parser.add_argument('--stamp')
    parser.add_argument('--jobs', type=int, default=4)
    parser.add_argument('--only', choices=('pictures', 'sounds', 'all'), default='all')
    args = parser.parse_args(argv)
    check_modules()
    sys.path.insert(0, HERE)
    import multiprocessing

    import resgen_image
    import resgen_manifest
    import resgen_pictures
    import resgen_review
    import resgen_sounds

    try:
        manifest = resgen_manifest.load(args.manifest)
    except (OSError, resgen_manifest.ManifestError) as error:
        sys.exit('resgen: %s' % error)
    sizes = frame_sizes(args.actors)
    missing = [s.name for s in manifest.strips if s.name not in sizes]
    if missing:
        sys.exit('resgen: no collision actor has the strip(s) %s' % ', '.join(missing))
    for s in manifest.strips:
        if s.frames != len(sizes[s.name][2]):
            sys.exit('resgen: strip "%s" has %d frames in the manifest but %d in the collision actor table'
                     % (s.name, s.frames, len(sizes[s.name][2])))
        if s.name not in resgen_pictures.DRAWERS:
            sys.exit('resgen: nothing draws the strip "%s"' % s.name)
    out = args.output
    written = 0
    pictures = {}
    if args.only in ('pictures', 'all'):
        jobs = max(1, args.jobs)
        if jobs > 1:
            ctx = multiprocessing.get_context('fork')
            with ctx.Pool(jobs, initializer=_init, initargs=(args.actors,)) as pool:
                results = pool.map(_strip_job, manifest.strips, chunksize=1)
        else:
            _init(args.actors)
            results = [_strip_job(s) for s in manifest.strips]
        for name, data in results:
            pictures[name] = data
            written += write_if_changed(os.path.join(out, 'Animations', name + '.png'), data)
        for name, size in manifest.particles:
            data = resgen_image.png_bytes(resgen_pictures.draw_particle(name, size))
            written += write_if_changed(os.path.join(out, 'ParticleSystems', name), data)
        icon = resgen_image.icon_bytes()
        written += write_if_changed(os.path.join(out, manifest.icon), icon)
    sounds = {}
    if args.only in ('sounds', 'all'):
        for sound in manifest.sounds:
            data = resgen_sounds.wave_bytes(sound)
            sounds[sound.path] = data
            written += write_if_changed(os.path.join(out, sound.path), data)
    if args.review:
        data = resgen_image.png_bytes(resgen_pictures.draw_row_order_strip())
        written += write_if_changed(os.path.join(args.review, 'row_order_strip.png'), data)
        written += resgen_review.write(args.review, manifest, sizes, pictures, sounds, write_if_changed)
    if args.stamp:
        with open(args.stamp, 'w') as f:
            f.write('%d files written\n' % written)
    print('resgen: %d files written under %s' % (written, out))


if __name__ == '__main__':
    try:
        main()
    except OSError as error:
        sys.exit('resgen: %s' % error)
