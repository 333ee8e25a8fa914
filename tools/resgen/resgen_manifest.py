"""The resource manifest (game/content/resources.txt): its reader.

    manifest = resgen_manifest.load(path)
    manifest.strips     [Strip(name, columns, rows, frames, family, theme, size)]
                        (size: (w, h) of a frame when the line gives it, else None)
    manifest.particles  [(file, size)]
    manifest.fonts      [(name, size, ttf or None for DefaultFont)]
    manifest.sounds     [Sound(path, family, looped)]  (Sounds/ and JukeBoxes/)
    manifest.icon       relative path of the icon
    manifest.skins      [relative path]
Paths are relative to the Resources folder, with '/' separators. A malformed
line raises ManifestError naming the file and line. Standard library only.
"""

import re
from collections import namedtuple

Strip = namedtuple('Strip', 'name columns rows frames family theme size', defaults=(None,))
Sound = namedtuple('Sound', 'path family looped')

STRIP_FAMILIES = ('special', 'player', 'tile', 'device', 'machine', 'energy', 'exit', 'ladder', 'box',
                  'sentry', 'creature', 'key', 'ui', 'panel', 'backdrop', 'scenery')
# Families whose frames may be opaque to every edge.
FULL_FRAME_FAMILIES = ('special', 'backdrop', 'panel', 'tile')

_NAME = r'"([^"\\/]+)"'
_PATH = r'"([^"\\]+)"'
_FORMS = {
    'strip': re.compile(r'strip\s+' + _NAME + r'\s+(\d+)\s+(\d+)\s+(\d+)\s+([a-z]+)\s+([a-z0-9]+)'
                       r'(?:\s+(\d+)x(\d+))?$'),
    'particle': re.compile(r'particle\s+' + _NAME + r'\s+(\d+)$'),
    'font': re.compile(r'font\s+' + _NAME + r'\s+(\d+)\s+(\S+)((?:\s+(?:outline|blank)=\d+)*)$'),
    'sound': re.compile(r'sound\s+' + _NAME + r'\s+([a-z]+)\s+(effect|loop)$'),
    'jukebox': re.compile(r'jukebox\s+' + _PATH + r'\s+([a-z]+)$'),
    'icon': re.compile(r'icon\s+' + _PATH + r'$'),
    'skin': re.compile(r'skin\s+' + _PATH + r'$'),
}


class ManifestError(Exception):
    pass


class Manifest:
    def __init__(self):
        self.strips = []
        self.particles = []
        self.fonts = []
        self.sounds = []
        self.icon = None
        self.skins = []

    def strip(self, name):
        return next(s for s in self.strips if s.name == name)


def _strip_comment(raw):
    """Cuts the line at the first '#' outside a quoted name."""
    quoted = False
    for i, c in enumerate(raw):
        if c == '"':
            quoted = not quoted
        elif c == '#' and not quoted:
            return raw[:i]
    return raw


def parse(text, path='<manifest>'):
    manifest = Manifest()
    seen = set()
    for number, raw in enumerate(text.splitlines(), start=1):
        line = _strip_comment(raw).strip()
        if not line:
            continue
        keyword = line.split()[0]
        form = _FORMS.get(keyword)
        match = form.match(line) if form else None
        if match is None:
            raise ManifestError(f'{path}:{number}: malformed line: {line}')
        a = match.groups()
        if keyword == 'strip':
            strip = Strip(a[0], int(a[1]), int(a[2]), int(a[3]), a[4], a[5],
                          (int(a[6]), int(a[7])) if a[6] else None)
            if strip.family not in STRIP_FAMILIES:
                raise ManifestError(f'{path}:{number}: unknown family "{strip.family}"')
            if not 1 <= strip.frames <= strip.columns * strip.rows:
                raise ManifestError(f'{path}:{number}: {strip.frames} frames do not fit a '
                                    f'{strip.columns} x {strip.rows} grid')
            manifest.strips.append(strip)
            key = 'Animations/' + strip.name + '.png'
        elif keyword == 'particle':
            manifest.particles.append((a[0], int(a[1])))
            key = 'ParticleSystems/' + a[0]
        elif keyword == 'font':
            manifest.fonts.append((a[0], int(a[1]), None if a[2] == '-' else a[2]))
            key = 'Fonts/' + a[0]
        elif keyword == 'sound':
            manifest.sounds.append(Sound('Sounds/' + a[0], a[1], a[2] == 'loop'))
            key = 'Sounds/' + a[0]
        elif keyword == 'jukebox':
            manifest.sounds.append(Sound('JukeBoxes/' + a[0], a[1], True))
            key = 'JukeBoxes/' + a[0]
        elif keyword == 'icon':
            manifest.icon = a[0]
            key = a[0]
        else:
            manifest.skins.append(a[0])
            key = a[0]
        if key in seen:
            raise ManifestError(f'{path}:{number}: {key} is listed twice')
        seen.add(key)
    if manifest.icon is None:
        raise ManifestError(f'{path}: no icon line')
    return manifest


def load(path):
    with open(path, encoding='utf-8') as f:
        return parse(f.read(), path)
