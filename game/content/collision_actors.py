#!/usr/bin/env python3
"""The collision actor table (collision_actors.txt): its reader, and the
generator of the C++ tables that the game builds its actors from.

As a program:
    collision_actors.py TABLE OUTPUT.cpp   writes the C++ tables
    collision_actors.py TABLE              checks the table and lists the strips
A malformed line stops it with "TABLE:LINE: message" and exit status 1.

As a module (standard library only):
    actors = collision_actors.load(path)
    for actor in actors:
        actor.index, actor.strips   # [(strip name, frame count), ...] in order
        actor.first_rectangle       # (top, left, right, bottom) of frame 0
        for animation in actor.animations:
            animation.strip, animation.frames  # frames: [Frame, ...]
            # Frame: rectangle, segments [(ax, ay, bx, by, user id)],
            #        circles [(x, y, radius, user id)], hot_spots [(x, y)]
A picture's frame size is its frame rectangle: right - left by top - bottom.
"""

import os
import re
import sys

# Coordinates stay whole and small, so the floats they become are exact.
COORDINATE_LIMIT = 100000
FRAME_LIMIT = 1000
# The C++ tables index with 16-bit counts.
TABLE_LIMIT = 65535
INT32_MIN, INT32_MAX = -2**31, 2**31 - 1


def _numbers(keyword, count):
    return re.compile(keyword + r'\s+(-?\d+)' * count + '$')


_STATEMENTS = {
    'actor': re.compile(r'actor\s+(\d+)$'),
    'anim': re.compile(r'anim\s+"([A-Za-z0-9_ .-]+)"\s+(\d+)$'),
    'frame': _numbers('frame', 4),
    'every': _numbers('every', 4),
    'same': re.compile(r'same\s+(\d+)\s+(\d+)$'),
    'seg': _numbers('seg', 5),
    'circle': _numbers('circle', 4),
    'hot': _numbers('hot', 2),
}
_FORMS = {
    'actor': 'actor K',
    'anim': 'anim "STRIP" FRAMES (strip name of letters, digits, space, _ . -)',
    'frame': 'frame TOP LEFT RIGHT BOTTOM',
    'every': 'every TOP LEFT RIGHT BOTTOM',
    'same': 'same ACTOR ANIMATION',
    'seg': 'seg AX AY BX BY USERID',
    'circle': 'circle X Y RADIUS USERID',
    'hot': 'hot X Y',
}


class TableError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f'{path}:{line}: {message}')


class Frame:
    def __init__(self, rectangle):
        self.rectangle = rectangle
        self.segments = []
        self.circles = []
        self.hot_spots = []


class Animation:
    def __init__(self, strip, frame_count, line):
        self.strip = strip
        self.frame_count = frame_count
        self.line = line
        self.mode = None  # 'frame', 'every' or 'same' once the frames start
        self.frames = []


class Actor:
    def __init__(self, index, line):
        self.index = index
        self.line = line
        self.animations = []

    @property
    def strips(self):
        return [(a.strip, len(a.frames)) for a in self.animations]

    @property
    def first_rectangle(self):
        return self.animations[0].frames[0].rectangle


def _coordinates(values, fail):
    for v in values:
        if abs(v) > COORDINATE_LIMIT:
            fail(f'{v} is outside -{COORDINATE_LIMIT}..{COORDINATE_LIMIT}')
    return values


def _user_id(v, fail):
    if not INT32_MIN <= v <= INT32_MAX:
        fail(f'user id {v} does not fit 32 bits')
    return v


def parse(text, path='<table>'):
    """Parses the table's text into a list of Actors, index k at position k."""
    actors = []
    actor = None
    animation = None
    frame = None  # the frame that shape lines add to

    def close_animation():
        if animation is None:
            return
        where = lambda m: TableError(path, animation.line, m)
        if animation.mode is None:
            raise where(f'animation "{animation.strip}" has no frame, every or same line')
        if animation.mode == 'every':
            animation.frames = animation.frames * animation.frame_count
        if len(animation.frames) != animation.frame_count:
            raise where(f'animation "{animation.strip}" declares {animation.frame_count} frames '
                        f'but has {len(animation.frames)}')

    def close_actor():
        close_animation()
        if actor is not None and not actor.animations:
            raise TableError(path, actor.line, f'actor {actor.index} has no animation')

    for number, raw in enumerate(text.splitlines(), start=1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue

        def fail(message):
            raise TableError(path, number, message)

        keyword = line.split()[0]
        form = _STATEMENTS.get(keyword)
        if form is None:
            fail(f'unknown statement "{keyword}"')
        match = form.match(line)
        if match is None:
            fail(f'malformed {keyword} line; expected: {_FORMS[keyword]}')
        args = match.groups()

        if keyword == 'actor':
            close_actor()
            animation = frame = None
            index = int(args[0])
            if index != len(actors):
                fail(f'actor {index} out of order; expected actor {len(actors)}')
            actor = Actor(index, number)
            actors.append(actor)
        elif keyword == 'anim':
            if actor is None:
                fail('anim before the first actor line')
            close_animation()
            frame = None
            count = int(args[1])
            if not 1 <= count <= FRAME_LIMIT:
                fail(f'frame count {count} is outside 1..{FRAME_LIMIT}')
            animation = Animation(args[0], count, number)
            actor.animations.append(animation)
        elif keyword in ('frame', 'every'):
            if animation is None:
                fail(f'{keyword} outside an animation')
            if keyword == 'every' and animation.mode is not None:
                fail('every must be the only frame line of its animation')
            if keyword == 'frame' and animation.mode not in (None, 'frame'):
                fail(f'frame after {animation.mode} in the same animation')
            if keyword == 'frame' and len(animation.frames) == animation.frame_count:
                fail(f'animation "{animation.strip}" declares only {animation.frame_count} frames')
            top, left, right, bottom = _coordinates([int(v) for v in args], fail)
            if top < bottom or right < left:
                fail(f'rectangle {top} {left} {right} {bottom} has top below bottom or right left of left')
            animation.mode = keyword
            frame = Frame((top, left, right, bottom))
            animation.frames.append(frame)
        elif keyword == 'same':
            if animation is None:
                fail('same outside an animation')
            if animation.mode is not None:
                fail('same must be the only frame line of its animation')
            source_index, source_animation = int(args[0]), int(args[1])
            if source_index > actor.index:
                fail(f'same names actor {source_index}, which comes later')
            source = actors[source_index]
            # The current actor's animations before this one are complete.
            available = len(source.animations) - (1 if source is actor else 0)
            if source_animation >= available:
                fail(f'actor {source_index} has no {"earlier " if source is actor else ""}'
                     f'animation {source_animation}')
            frames = source.animations[source_animation].frames
            if len(frames) != animation.frame_count:
                fail(f'animation {source_animation} of actor {source_index} has {len(frames)} frames, '
                     f'not {animation.frame_count}')
            animation.mode = 'same'
            animation.frames = list(frames)
            frame = None
        else:
            if frame is None:
                fail(f'{keyword} outside a frame (after a frame or every line)')
            values = [int(v) for v in args]
            if keyword == 'seg':
                _coordinates(values[:4], fail)
                if values[0:2] == values[2:4]:
                    fail('segment of zero length')
                frame.segments.append(tuple(values[:4]) + (_user_id(values[4], fail),))
            elif keyword == 'circle':
                _coordinates(values[:3], fail)
                if values[2] <= 0:
                    fail(f'circle radius {values[2]} is not positive')
                frame.circles.append(tuple(values[:3]) + (_user_id(values[3], fail),))
            else:
                frame.hot_spots.append(tuple(_coordinates(values, fail)))

    close_actor()
    if not actors:
        raise TableError(path, 1, 'no actor')
    return actors


def load(path):
    with open(path, encoding='utf-8') as f:
        return parse(f.read(), path)


def _float(v):
    return f'{v}.0f'


def generate_cpp(actors, source_name):
    """The C++ source of the tables declared in Game_CollisionActorTable.h.
    Frames that are one entry of the table (every, same) share their shapes."""
    segments, circles, hot_spots, frames, animations, entries = [], [], [], [], [], []
    placed = {}  # id(Frame) -> its shape ranges
    for actor in actors:
        entries.append((len(animations), len(actor.animations)))
        for animation in actor.animations:
            animations.append((animation.strip, len(frames), len(animation.frames)))
            for frame in animation.frames:
                if id(frame) not in placed:
                    placed[id(frame)] = (len(segments), len(frame.segments), len(circles), len(frame.circles),
                                         len(hot_spots), len(frame.hot_spots))
                    segments += frame.segments
                    circles += frame.circles
                    hot_spots += frame.hot_spots
                frames.append((frame.rectangle, placed[id(frame)]))
    for name, rows in (('segments', segments), ('circles', circles), ('hot spots', hot_spots),
                       ('frames', frames), ('animations', animations), ('actors', entries)):
        if len(rows) > TABLE_LIMIT:
            raise TableError(source_name, 1, f'{len(rows)} {name} are more than the tables hold ({TABLE_LIMIT})')

    out = [f'// Generated from {source_name} by collision_actors.py; edit the table, not this file.\n',
           '#include "Game_CollisionActorTable.h"\n\n',
           'namespace GameData {\n\n',
           f'static_assert(kCollisionActorCount == {len(actors)}, '
           f'"the table holds {len(actors)} actors");\n\n',
           'namespace {\n\n']

    def array(type_name, name, rows, form):
        if not rows:
            return 'nullptr'
        out.append(f'const {type_name} {name}[] = {{\n')
        out.extend(f'    {form(row)},\n' for row in rows)
        out.append('};\n\n')
        return name

    seg_name = array('ActorSegment', 'kSegments', segments,
                     lambda s: '{' + ', '.join(_float(v) for v in s[:4]) + f', {s[4]}}}')
    circle_name = array('ActorCircle', 'kCircles', circles,
                        lambda c: '{' + ', '.join(_float(v) for v in c[:3]) + f', {c[3]}}}')
    hot_name = array('ActorHotSpot', 'kHotSpots', hot_spots,
                     lambda h: '{' + ', '.join(_float(v) for v in h) + '}')
    frame_name = array('ActorFrame', 'kFrames', frames,
                       lambda f: '{{' + ', '.join(_float(v) for v in f[0]) + '}, ' +
                       ', '.join(str(v) for v in f[1]) + '}')
    animation_name = array('ActorAnimation', 'kAnimations', animations,
                           lambda a: f'{{"{a[0]}", {a[1]}, {a[2]}}}')
    actor_name = array('ActorEntry', 'kActors', entries, lambda e: f'{{{e[0]}, {e[1]}}}')
    out.append('}  // namespace\n\n')
    out.append('const CollisionActorTable kCollisionActorTable = {\n'
               f'    {actor_name}, {len(entries)},\n'
               f'    {animation_name}, {len(animations)},\n'
               f'    {frame_name}, {len(frames)},\n'
               f'    {seg_name}, {len(segments)},\n'
               f'    {circle_name}, {len(circles)},\n'
               f'    {hot_name}, {len(hot_spots)},\n'
               '};\n\n}  // namespace GameData\n')
    return ''.join(out)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    table = argv[1]
    try:
        actors = load(table)
        if len(argv) == 3:
            text = generate_cpp(actors, os.path.basename(table))
    except TableError as error:
        sys.stderr.write(f'{error}\n')
        return 1
    except (OSError, UnicodeDecodeError) as error:
        sys.stderr.write(f'{table}: {error}\n')
        return 1
    if len(argv) == 2:
        for actor in actors:
            strips = ', '.join(f'"{name}" {count}' for name, count in actor.strips)
            print(f'{actor.index}: {strips}; {" ".join(str(v) for v in actor.first_rectangle)}')
        return 0
    output = argv[2]
    temporary = output + '.tmp'
    with open(temporary, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(temporary, output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
