#!/usr/bin/env python3
"""The level content tables (game/content/levels): their reader, checker and
the generator of the C++ tables the level factory builds from.

    content_tables.py --tables DIR --resources resources.txt
                      --actors collision_actors.txt
                      [--output OUT.cpp --function NAME] [--require-counts]

Without --output it only checks. A fault stops it with "FILE:LINE: message"
and exit status 1.

The folder holds one file per filled layer, level<L>_layer<Y>.txt, an
optional blocks.txt of named blocks the tables include, and an optional
layers.txt with the row count every layer must have:

    layer L Y ROWS            the layer has exactly ROWS rows
    layer L Y ROWS pending    not transcribed yet: no rows (and no file)

A table is one row per object, in creation order ('#' starts a comment
outside quotes):

    NUMBER KIND "NAME" field=value ...
    include BLOCK             the rows of a block of blocks.txt, here
    include BLOCK at N        the same, its rows numbered from N on (for a
                              layer whose rows before the block differ)

blocks.txt: "block NAME", rows, "end". NUMBER is the row's place in its
layer, counting from 1 with every included row. KIND is sprite, text, sound
or particles. Values are numbers, yes/no, quoted strings (\\" \\\\ \\n),
points (x, y) and bracketed lists. The fields:

  every kind   pos=(x, y) (required); z=, visible=, opacity=, lifetime=,
               rotation=, scale=(x, y), centre=(x, y); once (the name occurs
               once in its level)
  sprite       class=NAME, strips=[NAME CxR DURATIONS | ...] (DURATIONS as
               0.3 0.2 9x0.5; a name with blanks quoted), actor=K,
               collision=none | [type T; thickness F; z Z; with A B:no; idle],
               visible=, play=, loop= (all required); body=none | standard |
               gravity, animation=, frame=, speed=, fliph=, flipv=,
               colour=(r, g, b, a)
  text         text="...", font="F" (required)
  sound        file="...", looping=, volume=, pitch= (required); started=,
               mode=, intensity=, split=, preload=
  particles    emitter=[point X Y A B | line AX AY BX BY | rectangle X Y W H],
               texture="...", count=, size=, gravity=(x, y) (required);
               rate=(a, b), startcolour=[(r,g,b,a) (r,g,b,a)], endcolour=,
               life=(a, b), speed=(a, b), spin=(a, b), direction=,
               startscale=[(x,y) (x,y)], endscale=, recycle=, warmup=

The HUD flag comes from the layer (layer 0). Numbers become the nearest
32-bit float.
"""

import argparse
import decimal
import math
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import collision_actors  # noqa: E402

LEVEL_LAYERS = {L: (3 if L in (0, 10) else 4) for L in range(11)}
GAME_CLASSES = ('Kivo::Sprite', 'BoxClass', 'BulletAClass', 'ButtonClass', 'DeviceClass', 'EnergyPathClass',
                'EnergySourceClass', 'ExitClass', 'LadderClass', 'MachineClass', 'PlayerClass', 'RainClass',
                'SentryClass', 'TileClass')
ACTOR_COUNT = 160
TABLE_NAME = re.compile(r'level(\d+)_layer(\d+)\.txt$')


class TableError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f'{path}:{line}: {message}')


def f32(v):
    """The nearest 32-bit float, as a Python float."""
    try:
        return struct.unpack('<f', struct.pack('<f', v))[0]
    except OverflowError:
        return math.inf if v > 0 else -math.inf


def fmt(v):
    """A float as the snapshot writes it (C's %.9g of the float)."""
    return '%.9g' % f32(v)


def cfloat(v):
    """The C++ literal of the nearest float: the shortest decimal that reads
    back as the same float."""
    v = f32(v)
    for digits in range(1, 10):
        text = '%.*g' % (digits, v)
        if f32(float(text)) == v:
            break
    if 'e' in text:
        text = format(decimal.Decimal(text), 'f')
    if '.' not in text:
        text += '.0'
    return text + 'f'


def cstring(text):
    out = ['"']
    for ch in text.encode('utf-8'):
        c = chr(ch)
        if c == '\\' or c == '"':
            out.append('\\' + c)
        elif c == '\n':
            out.append('\\n')
        elif 32 <= ch < 127:
            out.append(c)
        else:
            out.append('\\%03o' % ch)
    out.append('"')
    return ''.join(out)


def quote(text):
    """A name or text as the snapshot writes it."""
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') + '"'


# ---- reading

class Source:
    def __init__(self, path, line):
        self.path, self.line = path, line

    def fail(self, message):
        raise TableError(self.path, self.line, message)

    def label(self):
        return f'{os.path.basename(self.path)}:{self.line}'


def tokenize(text, src):
    """Splits a row into tokens: words, quoted strings (unescaped, kept as
    ('str', text)), and bracketed groups kept as raw text."""
    tokens, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif c == '#':
            break
        elif c == '"':
            value, i = read_string(text, i, src)
            tokens.append(('str', value))
        else:
            start, depth = i, 0
            while i < n:
                c = text[i]
                if c == '"':
                    if depth == 0:
                        break
                    _, i = read_string(text, i, src)
                    continue
                if c in '([':
                    depth += 1
                elif c in ')]':
                    depth -= 1
                    if depth < 0:
                        src.fail(f'unbalanced "{c}"')
                elif depth == 0 and (c.isspace() or c == '#'):
                    break
                i += 1
            if depth != 0:
                src.fail('unclosed bracket')
            tokens.append(('word', text[start:i]))
    return tokens


def read_string(text, i, src):
    out, i = [], i + 1
    while i < len(text):
        c = text[i]
        if c == '"':
            return ''.join(out), i + 1
        if c == '\\':
            if i + 1 >= len(text):
                break
            e = text[i + 1]
            if e not in '"\\n':
                src.fail(f'unknown escape "\\{e}"')
            out.append('\n' if e == 'n' else e)
            i += 2
            continue
        out.append(c)
        i += 1
    src.fail('unclosed quoted string')


def number(text, src, what):
    try:
        v = float(text)
    except ValueError:
        src.fail(f'{what}: "{text}" is not a number')
    if not math.isfinite(v) or not math.isfinite(f32(v)):
        src.fail(f'{what}: {text} is not a finite float')
    return v


def integer(text, src, what, low, high):
    if not re.fullmatch(r'-?\d+', text):
        src.fail(f'{what}: "{text}" is not a whole number')
    v = int(text)
    if not low <= v <= high:
        src.fail(f'{what}: {v} is outside {low}..{high}')
    return v


def flag(text, src, what):
    if text in ('yes', 'on', 'true'):
        return True
    if text in ('no', 'off', 'false'):
        return False
    src.fail(f'{what}: "{text}" is not yes or no')


def numbers_in(text, src, what, count):
    """'(a, b, ...)' with exactly `count` numbers."""
    if not (text.startswith('(') and text.endswith(')')):
        src.fail(f'{what}: expected ({", ".join(["n"] * count)})')
    parts = [p.strip() for p in text[1:-1].split(',')]
    if len(parts) != count or any(not p for p in parts):
        src.fail(f'{what}: expected {count} numbers')
    return [number(p, src, what) for p in parts]


def pair_list(text, src, what, count):
    """'[(..) (..)]': two tuples of `count` numbers."""
    if not (text.startswith('[') and text.endswith(']')):
        src.fail(f'{what}: expected [(..) (..)]')
    groups = re.findall(r'\([^()]*\)', text[1:-1])
    rest = re.sub(r'\([^()]*\)', '', text[1:-1]).strip()
    if len(groups) != 2 or rest:
        src.fail(f'{what}: expected two bracketed groups')
    return [numbers_in(g, src, what, count) for g in groups]


def parse_strips(text, src):
    if not (text.startswith('[') and text.endswith(']')):
        src.fail('strips: expected [NAME CxR DURATIONS | ...]')
    strips = []
    for part in text[1:-1].split('|'):
        words = tokenize(part, src)
        if len(words) < 3:
            src.fail('strips: each strip is NAME CxR DURATIONS')
        kind, name = words[0]
        if kind == 'word' and not re.fullmatch(r'[A-Za-z0-9_.-]+', name):
            src.fail(f'strips: "{name}" is not a strip name (quote names with blanks)')
        grid = re.fullmatch(r'(\d+)x(\d+)', words[1][1])
        if words[1][0] != 'word' or not grid:
            src.fail(f'strips: "{words[1][1]}" is not a grid CxR')
        columns, rows = int(grid.group(1)), int(grid.group(2))
        if not (1 <= columns <= 64 and 1 <= rows <= 64):
            src.fail(f'strips: grid {columns}x{rows} is outside 1..64')
        durations = []
        for kind, word in words[2:]:
            m = re.fullmatch(r'(\d+)x(.+)', word)
            count, value = (int(m.group(1)), m.group(2)) if m else (1, word)
            if kind != 'word' or count < 1:
                src.fail(f'strips: "{word}" is not a duration')
            d = number(value, src, 'strips')
            if d < 0:
                src.fail(f'strips: duration {value} is negative')
            durations += [d] * count
        strips.append({'name': name, 'columns': columns, 'rows': rows, 'durations': durations})
    return strips


def parse_collision(text, src):
    if text == 'none':
        return None
    if not (text.startswith('[') and text.endswith(']')):
        src.fail('collision: expected none or [type T; thickness F; z Z; with A B; idle]')
    c = {'type': 0, 'thickness': 4.0, 'z': 0, 'with': [(0, True)], 'idle': False}
    seen = set()
    for part in text[1:-1].split(';'):
        words = part.split()
        if not words:
            continue
        key = words[0]
        if key in seen:
            src.fail(f'collision: {key} given twice')
        seen.add(key)
        if key == 'type' and len(words) == 2:
            c['type'] = integer(words[1], src, 'collision type', 0, 1)
        elif key == 'thickness' and len(words) == 2:
            c['thickness'] = number(words[1], src, 'collision thickness')
        elif key == 'z' and len(words) == 2:
            c['z'] = integer(words[1], src, 'collision z', 0, 254)
        elif key == 'with' and len(words) >= 2:
            entries = []
            for w in words[1:]:
                value, _, state = w.partition(':')
                entries.append((integer(value, src, 'collision with', 0, 254),
                                flag(state, src, 'collision with') if state else True))
            c['with'] = entries
        elif key == 'idle' and len(words) == 1:
            c['idle'] = True
        else:
            src.fail(f'collision: unknown or malformed entry "{part.strip()}"')
    return c


def parse_emitter(text, src):
    if not (text.startswith('[') and text.endswith(']')):
        src.fail('emitter: expected [point X Y A B], [line AX AY BX BY] or [rectangle X Y W H]')
    words = text[1:-1].split()
    if len(words) != 5 or words[0] not in ('point', 'line', 'rectangle'):
        src.fail('emitter: expected [point X Y A B], [line AX AY BX BY] or [rectangle X Y W H]')
    return words[0], [number(w, src, 'emitter') for w in words[1:]]


COMMON = {'pos', 'z', 'visible', 'opacity', 'lifetime', 'rotation', 'scale', 'centre', 'once'}
FIELDS = {
    'sprite': COMMON | {'class', 'strips', 'actor', 'collision', 'body', 'play', 'loop', 'animation', 'frame',
                        'speed', 'fliph', 'flipv', 'colour'},
    'text': COMMON | {'text', 'font'},
    'sound': {'pos', 'lifetime', 'once', 'file', 'looping', 'volume', 'pitch', 'started', 'mode', 'intensity',
              'split', 'preload'},
    'particles': COMMON | {'emitter', 'texture', 'count', 'size', 'gravity', 'rate', 'startcolour', 'endcolour',
                           'life', 'speed', 'spin', 'direction', 'startscale', 'endscale', 'recycle', 'warmup'},
}
REQUIRED = {
    'sprite': ('pos', 'class', 'strips', 'actor', 'collision', 'visible', 'play', 'loop'),
    'text': ('pos', 'text', 'font'),
    'sound': ('pos', 'file', 'looping', 'volume', 'pitch'),
    'particles': ('pos', 'emitter', 'texture', 'count', 'size', 'gravity'),
}
STRING_FIELDS = {'text', 'font', 'file', 'texture'}


def parse_row(tokens, src):
    if len(tokens) < 3 or tokens[0][0] != 'word' or tokens[1][0] != 'word' or tokens[2][0] != 'str':
        src.fail('a row is NUMBER KIND "NAME" field=value ...')
    row_number = integer(tokens[0][1], src, 'row number', 1, 100000)
    kind = tokens[1][1]
    if kind not in FIELDS:
        src.fail(f'unknown kind "{kind}" (sprite, text, sound or particles)')
    name = tokens[2][1]
    if not name:
        src.fail('empty name')
    raw = {}
    i = 3
    while i < len(tokens):
        kind_of, word = tokens[i]
        if kind_of != 'word':
            src.fail('a quoted value without a field')
        key, eq, value = word.partition('=')
        if key == 'once' and not eq:
            value = 'yes'
        elif not eq:
            src.fail(f'"{word}" is not field=value')
        if key not in FIELDS[kind]:
            src.fail(f'unknown field "{key}" for a {kind}')
        if key in raw:
            src.fail(f'field "{key}" given twice')
        if key in STRING_FIELDS:
            if value or i + 1 >= len(tokens) or tokens[i + 1][0] != 'str':
                src.fail(f'{key}: expected a quoted string')
            value = tokens[i + 1][1]
            i += 1
        elif value == '':
            src.fail(f'{key}: no value')
        raw[key] = value
        i += 1
    for key in REQUIRED[kind]:
        if key not in raw:
            src.fail(f'a {kind} row needs {key}=')
    return build_row(row_number, kind, name, raw, src)


def build_row(row_number, kind, name, raw, src):
    r = {'number': row_number, 'kind': kind, 'name': name, 'src': src, 'once': 'once' in raw}
    get = raw.get
    r['pos'] = numbers_in(raw['pos'], src, 'pos', 2)
    r['z'] = number(get('z', '0'), src, 'z')
    r['visible'] = flag(get('visible', 'yes'), src, 'visible')
    r['opacity'] = number(get('opacity', '1'), src, 'opacity')
    r['lifetime'] = number(get('lifetime', '0'), src, 'lifetime')
    r['rotation'] = number(get('rotation', '0'), src, 'rotation')
    r['scale'] = numbers_in(get('scale', '(1, 1)'), src, 'scale', 2)
    r['centre'] = numbers_in(get('centre', '(0, 0)'), src, 'centre', 2)
    if r['lifetime'] < 0:
        src.fail('lifetime is negative')
    if kind == 'sprite':
        r['class'] = raw['class']
        if r['class'] not in GAME_CLASSES:
            src.fail(f'unknown class "{r["class"]}"')
        r['strips'] = parse_strips(raw['strips'], src)
        r['actor'] = integer(raw['actor'], src, 'actor', 0, ACTOR_COUNT - 1)
        r['collision'] = parse_collision(raw['collision'], src)
        r['body'] = get('body', 'none')
        if r['body'] not in ('none', 'standard', 'gravity'):
            src.fail(f'body: "{r["body"]}" is not none, standard or gravity')
        r['play'] = flag(raw['play'], src, 'play')
        r['loop'] = flag(raw['loop'], src, 'loop')
        r['animation'] = integer(get('animation', '0'), src, 'animation', 0, len(r['strips']) - 1)
        r['frame'] = integer(get('frame', '0'), src, 'frame', 0, 100000)
        r['speed'] = number(get('speed', '1'), src, 'speed')
        if r['speed'] < 0:
            src.fail('speed is negative')
        r['fliph'] = flag(get('fliph', 'no'), src, 'fliph')
        r['flipv'] = flag(get('flipv', 'no'), src, 'flipv')
        r['colour'] = numbers_in(raw['colour'], src, 'colour', 4) if 'colour' in raw else None
        if r['body'] != 'none' and f32(r['centre'][0]) != 0 or r['body'] != 'none' and f32(r['centre'][1]) != 0:
            src.fail('a sprite with a body has its centre put back to (0, 0): give no centre')
    elif kind == 'text':
        r['text'] = raw['text']
        r['font'] = raw['font']
    elif kind == 'sound':
        r['file'] = raw['file']
        r['looping'] = flag(raw['looping'], src, 'looping')
        r['volume'] = number(raw['volume'], src, 'volume')
        r['pitch'] = number(raw['pitch'], src, 'pitch')
        if r['volume'] < 0 or r['pitch'] <= 0:
            src.fail('a sound needs a volume of 0 or more and a pitch above 0')
        r['started'] = flag(get('started', 'no'), src, 'started')
        r['mode'] = integer(get('mode', '0'), src, 'mode', 0, 2)
        r['intensity'] = number(get('intensity', '10'), src, 'intensity')
        r['split'] = number(get('split', '0'), src, 'split')
        r['preload'] = flag(get('preload', 'no'), src, 'preload')
    else:
        r['emitter'] = parse_emitter(raw['emitter'], src)
        r['texture'] = raw['texture']
        r['count'] = integer(raw['count'], src, 'count', 1, 100000)
        r['size'] = number(raw['size'], src, 'size')
        r['gravity'] = numbers_in(raw['gravity'], src, 'gravity', 2)
        r['rate'] = numbers_in(raw['rate'], src, 'rate', 2) if 'rate' in raw else [r['count']] * 2
        white = [1.0, 1.0, 1.0, 1.0]
        r['startcolour'] = pair_list(raw['startcolour'], src, 'startcolour', 4) if 'startcolour' in raw else [white, white]
        r['endcolour'] = pair_list(raw['endcolour'], src, 'endcolour', 4) if 'endcolour' in raw else [white, white]
        r['life'] = numbers_in(get('life', '(1, 1)'), src, 'life', 2)
        r['pspeed'] = numbers_in(get('speed', '(0, 0)'), src, 'speed', 2)
        r['spin'] = numbers_in(raw['spin'], src, 'spin', 2) if 'spin' in raw else None
        r['direction'] = integer(get('direction', '0'), src, 'direction', 0, 1)
        if r['spin'] is not None and r['direction'] != 1:
            src.fail('spin is only set by systems of direction 1')
        one = [1.0, 1.0]
        r['startscale'] = pair_list(raw['startscale'], src, 'startscale', 2) if 'startscale' in raw else [one, one]
        r['endscale'] = pair_list(raw['endscale'], src, 'endscale', 2) if 'endscale' in raw else [one, one]
        r['recycle'] = flag(get('recycle', 'yes'), src, 'recycle')
        r['warmup'] = number(get('warmup', '0'), src, 'warmup')
    return r


def read_lines(path):
    try:
        with open(path, encoding='utf-8') as f:
            return f.read().split('\n')
    except (OSError, UnicodeDecodeError) as error:
        raise TableError(path, 1, str(error))


def read_blocks(path):
    blocks, current, name = {}, None, None
    if not os.path.exists(path):
        return blocks
    for number_, text in enumerate(read_lines(path), 1):
        src = Source(path, number_)
        tokens = tokenize(text, src)
        if not tokens:
            continue
        if tokens[0] == ('word', 'block'):
            if current is not None:
                src.fail(f'block "{name}" is not ended')
            if len(tokens) != 2 or tokens[1][0] != 'word':
                src.fail('block NAME')
            name = tokens[1][1]
            if name in blocks:
                src.fail(f'block "{name}" defined twice')
            current = []
        elif tokens[0] == ('word', 'end'):
            if current is None or len(tokens) != 1:
                src.fail('"end" outside a block')
            blocks[name] = current
            current = None
        elif current is None:
            src.fail('a row outside a block')
        else:
            current.append(parse_row(tokens, src))
    if current is not None:
        raise TableError(path, len(read_lines(path)), f'block "{name}" is not ended')
    return blocks


def read_table(path, blocks):
    rows = []
    for number_, text in enumerate(read_lines(path), 1):
        src = Source(path, number_)
        tokens = tokenize(text, src)
        if not tokens:
            continue
        if tokens[0] == ('word', 'include'):
            shaped = len(tokens) == 2 or (len(tokens) == 4 and tokens[2] == ('word', 'at'))
            if not shaped or any(kind != 'word' for kind, _ in tokens[1:]):
                src.fail('include BLOCK [at N]')
            if tokens[1][1] not in blocks:
                src.fail(f'unknown block "{tokens[1][1]}"')
            block = blocks[tokens[1][1]]
            shift = 0
            if len(tokens) == 4 and block:
                shift = integer(tokens[3][1], src, 'include at', 1, 100000) - block[0]['number']
            for row in block:
                copy = dict(row)
                copy['number'] = row['number'] + shift
                copy['included'] = src
                rows.append(copy)
        else:
            rows.append(parse_row(tokens, src))
    return rows


def read_counts(path):
    counts = {}
    if not os.path.exists(path):
        return None
    for number_, text in enumerate(read_lines(path), 1):
        src = Source(path, number_)
        words = text.split('#')[0].split()
        if not words:
            continue
        if words[0] != 'layer' or len(words) not in (4, 5) or (len(words) == 5 and words[4] != 'pending'):
            src.fail('layer L Y ROWS [pending]')
        level = integer(words[1], src, 'level', 0, 10)
        layer = integer(words[2], src, 'layer', 0, LEVEL_LAYERS[level] - 1)
        rows = integer(words[3], src, 'rows', 0, 100000)
        if (level, layer) in counts:
            src.fail(f'level {level} layer {layer} listed twice')
        counts[(level, layer)] = (rows, len(words) == 5, src)
    return counts


def read_resources(path):
    res = {'strip': {}, 'particle': set(), 'font': set(), 'sound': set()}
    for number_, text in enumerate(read_lines(path), 1):
        m = re.match(r'(strip|particle|font|sound)\s+"([^"]*)"\s*(.*)$', text)
        if not m:
            continue
        kind, name, rest = m.groups()
        if kind == 'strip':
            values = rest.split()
            res['strip'][name] = (int(values[0]), int(values[1]), int(values[2]))
        else:
            res[kind].add(name)
    return res


# ---- checking

def row_src(row):
    return row.get('included') or row['src']


def fail_at(row, message):
    src = row['src']
    where = row.get('included')
    if where is not None:
        message += f' (included at {where.label()})'
    src.fail(message)


def check(layers, counts, resources, actors, tables_dir):
    if counts is not None:
        for (level, layer), (rows, pending, src) in counts.items():
            have = layers.get((level, layer))
            if pending:
                if have:
                    src.fail(f'level {level} layer {layer} is declared pending but its table has {len(have[1])} rows')
            got = len(have[1]) if have else 0
            if not pending and got != rows:
                if not have:
                    src.fail(f'level {level} layer {layer} has no table, but {rows} rows are listed')
                raise TableError(have[0], 1, f'level {level} layer {layer} has {got} rows, not {rows}')
        for (level, layer), (path, _) in layers.items():
            if (level, layer) not in counts:
                raise TableError(path, 1, f'level {level} layer {layer} is not listed in layers.txt')
    by_level = {}
    for (level, layer), (path, rows) in sorted(layers.items()):
        seen_particles = None
        for index, row in enumerate(rows, 1):
            if row['number'] != index:
                fail_at(row, f'row {row["number"]} stands at place {index}')
            if row['kind'] == 'particles':
                seen_particles = row
            elif seen_particles is not None:
                fail_at(row, f'a {row["kind"]} after the particle system "{seen_particles["name"]}": '
                             'particle systems come after every other row of their layer')
            check_resources(row, resources, actors)
            by_level.setdefault(level, []).append(row)
    for level, rows in by_level.items():
        names = {}
        for row in rows:
            names.setdefault(row['name'], []).append(row)
        for row in rows:
            if row['once'] and len(names[row['name']]) > 1:
                other = next(r for r in names[row['name']] if r is not row)
                fail_at(row, f'"{row["name"]}" occurs once in level {level}, but also at {row_src(other).label()}')


def check_resources(row, resources, actors):
    kind = row['kind']
    if kind == 'sprite':
        for strip in row['strips']:
            known = resources['strip'].get(strip['name'])
            if known is None:
                fail_at(row, f'strip "{strip["name"]}" is not in resources.txt')
            if (strip['columns'], strip['rows']) != known[:2]:
                fail_at(row, f'strip "{strip["name"]}" is cut {strip["columns"]}x{strip["rows"]}, '
                             f'resources.txt has {known[0]}x{known[1]}')
            if len(strip['durations']) > strip['columns'] * strip['rows']:
                fail_at(row, f'strip "{strip["name"]}" has {len(strip["durations"])} frames, more than its '
                             f'{strip["columns"]}x{strip["rows"]} grid')
        actor = actors.get(row['actor'])
        mine = [(s['name'], len(s['durations'])) for s in row['strips']]
        if actor is None:
            fail_at(row, f'actor {row["actor"]} is not in the actor table')
        if mine != actor:
            fail_at(row, f'the strips {mine} are not the animations of actor {row["actor"]}: {actor}')
    elif kind == 'text':
        if row['font'] not in resources['font']:
            fail_at(row, f'font "{row["font"]}" is not in resources.txt')
    elif kind == 'sound':
        if row['file'] not in resources['sound']:
            fail_at(row, f'sound "{row["file"]}" is not in resources.txt')
    elif row['texture'] not in resources['particle']:
        fail_at(row, f'particle texture "{row["texture"]}" is not in resources.txt')


def load(tables_dir, resources_path, actors_path, require_counts=False):
    """The checked tables: {(level, layer): (path, rows)}. With
    `require_counts`, layers.txt must list every layer of every level."""
    blocks = read_blocks(os.path.join(tables_dir, 'blocks.txt'))
    layers = {}
    for name in sorted(os.listdir(tables_dir)):
        path = os.path.join(tables_dir, name)
        if name in ('blocks.txt', 'layers.txt') or not name.endswith('.txt'):
            continue
        m = TABLE_NAME.fullmatch(name)
        if not m:
            raise TableError(path, 1, 'a table is named level<L>_layer<Y>.txt')
        level, layer = int(m.group(1)), int(m.group(2))
        if level not in LEVEL_LAYERS or layer >= LEVEL_LAYERS[level]:
            raise TableError(path, 1, f'level {level} has no layer {layer}')
        layers[(level, layer)] = (path, read_table(path, blocks))
    counts_path = os.path.join(tables_dir, 'layers.txt')
    counts = read_counts(counts_path)
    if require_counts:
        if counts is None:
            raise TableError(counts_path, 1, 'the row counts of the layers are missing')
        for level, layer_count in LEVEL_LAYERS.items():
            for layer in range(layer_count):
                if (level, layer) not in counts:
                    raise TableError(counts_path, 1, f'level {level} layer {layer} is not listed')
    resources = read_resources(resources_path)
    try:
        actors = {a.index: a.strips for a in collision_actors.load(actors_path)}
    except collision_actors.TableError as error:
        raise TableError(actors_path, 1, f'the actor table does not read: {error}')
    check(layers, counts, resources, actors, tables_dir)
    return layers


# ---- the snapshot a level's build must give

def snapshot_lines(level, layers):
    lines = [f'level {level}']
    for layer in range(LEVEL_LAYERS[level]):
        rows = layers.get((level, layer), (None, []))[1]
        lines.append(f'layer {layer} rows {len(rows)}')
        for row in rows:
            lines += object_lines(row, layer)
    return lines


def pt(values):
    return ' '.join(fmt(v) for v in values)


def object_lines(r, layer):
    kind, hud = r['kind'], layer == 0
    out = [f'object {r["number"]} {kind} {quote(r["name"])}']
    add = lambda key, value: out.append(f'  {key} {value}')  # noqa: E731
    add('layer', layer)
    yes = lambda v: 'yes' if v else 'no'  # noqa: E731
    if kind == 'sprite':
        add('class', r['class'])
        add('actor', r['actor'])
        for strip in r['strips']:
            add('strip', f'{quote(strip["name"])} frames {len(strip["durations"])}')
            for i, d in enumerate(strip['durations']):
                add('cell', f'{i % strip["columns"]} {i // strip["columns"]} {fmt(d)}')
        c = r['collision']
        if c is None:
            add('collision', 'none')
        else:
            table = set()
            for z, state in c['with']:
                (table.add if state else table.discard)(z)
            add('collision', f'type={c["type"]} thickness={fmt(c["thickness"])} tilemap=1 z={c["z"]} '
                             f'with={",".join(str(z) for z in sorted(table)) or "-"} idle={int(c["idle"])}')
        if r['body'] == 'none':
            add('body', 'none')
        else:
            forces = f'gravity({fmt(0)},{fmt(-1)},{fmt(9.8)})' if r['body'] == 'gravity' else '-'
            add('body', f'mass={fmt(1)} inverse-inertia={fmt(0)} velocity={fmt(0)},{fmt(0)} angular={fmt(0)} '
                        f'forces={forces}')
        frames = len(r['strips'][r['animation']]['durations'])
    add('position', pt(r['pos']))
    if kind != 'sound':
        add('z', fmt(r['z']))
        add('visible', yes(r['visible']))
    if kind == 'sprite':
        add('playing', yes(r['play']))
        add('loop', yes(r['loop']))
        add('animation', r['animation'])
        add('frame', r['frame'] if r['frame'] < frames else 0)
        add('speed', fmt(r['speed']))
        add('flips', f'{yes(r["fliph"])} {yes(r["flipv"])}')
        add('colour', pt(r['colour'] or [1, 1, 1, 1]))
    if kind in ('sprite', 'text'):
        add('opacity', fmt(r['opacity']))
    add('lifetime', fmt(r['lifetime']))
    if kind != 'sound':
        add('rotation', fmt(r['rotation']))
        add('scale', pt(r['scale']))
        add('centre', pt(r['centre']))
        add('hud', yes(hud))
    if kind == 'text':
        add('text', quote(r['text']))
        add('font', quote(r['font']))
    elif kind == 'sound':
        add('file', quote(r['file']))
        add('mode', r['mode'])
        add('intensity', fmt(r['intensity']))
        add('looping', yes(r['looping']))
        add('split', fmt(r['split']))
        add('preload', yes(r['preload']))
        add('volume', fmt(r['volume']))
        add('pitch', fmt(r['pitch']))
        add('playing', yes(r['started']))
    elif kind == 'particles':
        add('texture', quote(r['texture']))
        add('count', r['count'])
        add('size', fmt(r['size']))
        add('gravity', pt(r['gravity']))
        emitter, v = r['emitter']
        if emitter == 'rectangle':
            v = [v[0], v[1], f32(f32(v[0]) + f32(v[2])), f32(f32(v[1]) + f32(v[3]))]
        add('emitter', f'{emitter} {pt(v)}')
        add('recycle', yes(r['recycle']))
        add('rate', pt(r['rate']))
        add('blend', '6 7')
        add('startcolour', f'{pt(r["startcolour"][0])} / {pt(r["startcolour"][1])}')
        add('endcolour', f'{pt(r["endcolour"][0])} / {pt(r["endcolour"][1])}')
        add('life', pt(r['life']))
        add('speed', pt(r['pspeed']))
        add('spin', pt(r['spin'] or [0, 0]))
        add('direction', r['direction'])
        add('startscale', f'{pt(r["startscale"][0])} / {pt(r["startscale"][1])}')
        add('endscale', f'{pt(r["endscale"][0])} / {pt(r["endscale"][1])}')
        add('local', 'no')
    return out


# ---- the C++ tables

def generate_cpp(layers, function, source_name):
    out = [f'// Generated from {source_name} by content_tables.py; edit the tables, not this file.\n',
           '#include "Game_ContentTable.h"\n\n',
           'namespace GameContent {\n\nnamespace {\n\n']
    b = lambda v: 'true' if v else 'false'  # noqa: E731
    col = lambda c: '{' + ', '.join(cfloat(v) for v in c) + '}'  # noqa: E731
    layer_entries, slot = [], 0
    for (level, layer), (path, rows) in sorted(layers.items()):
        prefix = f'k{level}_{layer}'
        row_texts = []
        for i, r in enumerate(rows):
            tag = f'{prefix}_{i}'
            sprite = '{}'
            if r['kind'] == 'sprite':
                strip_texts = []
                for j, s in enumerate(r['strips']):
                    out.append(f'const float {tag}_d{j}[] = {{{", ".join(cfloat(d) for d in s["durations"]) or "0.0f"}}};\n')
                    strip_texts.append(f'{{{cstring(s["name"])}, {s["columns"]}, {s["rows"]}, {tag}_d{j}, '
                                       f'{len(s["durations"])}}}')
                out.append(f'const ContentStrip {tag}_s[] = {{{", ".join(strip_texts)}}};\n')
                c = r['collision']
                if c:
                    out.append(f'const ContentCanCollide {tag}_w[] = {{'
                               + ', '.join(f'{{{z}, {b(s)}}}' for z, s in c['with']) + '};\n')
                    coll = (f'{{{c["type"]}, {cfloat(c["thickness"])}, true, {c["z"]}, {tag}_w, {len(c["with"])}, '
                            f'{b(c["idle"])}}}')
                else:
                    coll = '{0, 4.0f, true, 0, nullptr, 0, false}'
                body = {'none': 'BodyKind::kNone', 'standard': 'BodyKind::kStandard',
                        'gravity': 'BodyKind::kStandardGravity'}[r['body']]
                sprite = (f'{{{cstring(r["class"])}, {tag}_s, {len(r["strips"])}, {r["actor"]}, {b(c)}, {coll}, '
                          f'{body}, {b(r["play"])}, {b(r["loop"])}, {r["animation"]}, {r["frame"]}, '
                          f'{cfloat(r["speed"])}, {b(r["fliph"])}, {b(r["flipv"])}, {b(r["colour"])}, '
                          f'{col(r["colour"] or [1, 1, 1, 1])}}}')
            text = f'{{{cstring(r["text"])}, {cstring(r["font"])}}}' if r['kind'] == 'text' else '{}'
            sound = '{}'
            if r['kind'] == 'sound':
                sound = (f'{{{cstring(r["file"])}, {r["mode"]}, {cfloat(r["intensity"])}, {b(r["looping"])}, '
                         f'{cfloat(r["split"])}, {b(r["preload"])}, {b(r["started"])}, {cfloat(r["volume"])}, '
                         f'{cfloat(r["pitch"])}}}')
            particles = '{}'
            if r['kind'] == 'particles':
                emitter, v = r['emitter']
                kind = {'point': 'kPoint', 'line': 'kLine', 'rectangle': 'kFilledRectangle'}[emitter]
                spin = r['spin'] or [0, 0]
                particles = (f'{{EmitterKind::{kind}, {col(v)}, {cstring(r["texture"])}, {r["count"]}, '
                             f'{cfloat(r["size"])}, {cfloat(r["gravity"][0])}, {cfloat(r["gravity"][1])}, '
                             f'{b(r["recycle"])}, {cfloat(r["rate"][0])}, {cfloat(r["rate"][1])}, 6, 7, '
                             f'{col(r["startcolour"][0])}, {col(r["startcolour"][1])}, {col(r["endcolour"][0])}, '
                             f'{col(r["endcolour"][1])}, {cfloat(r["life"][0])}, {cfloat(r["life"][1])}, '
                             f'{cfloat(r["pspeed"][0])}, {cfloat(r["pspeed"][1])}, {b(r["spin"])}, '
                             f'{cfloat(spin[0])}, {cfloat(spin[1])}, {r["direction"]}, '
                             f'{col(r["startscale"][0])}, {col(r["startscale"][1])}, {col(r["endscale"][0])}, '
                             f'{col(r["endscale"][1])}, false, {cfloat(r["warmup"])}}}')
            kind = {'sprite': 'kSprite', 'text': 'kText', 'sound': 'kSound', 'particles': 'kParticles'}[r['kind']]
            row_texts.append(
                f'    {{{r["number"]}, RowKind::{kind}, {cstring(r["name"])}, {cfloat(r["pos"][0])}, '
                f'{cfloat(r["pos"][1])}, {cfloat(r["z"])}, {b(r["visible"])}, {cfloat(r["opacity"])}, '
                f'{cfloat(r["lifetime"])}, {cfloat(r["rotation"])}, {cfloat(r["scale"][0])}, '
                f'{cfloat(r["scale"][1])}, {cfloat(r["centre"][0])}, {cfloat(r["centre"][1])},\n'
                f'     {sprite},\n     {text},\n     {sound},\n     {particles},\n'
                f'     {cstring(r["src"].label())}}}')
        if rows:
            out.append(f'const ContentRow {prefix}[] = {{\n' + ',\n'.join(row_texts) + '};\n\n')
            layer_entries.append(f'{{{level}, {layer}, {prefix}, {len(rows)}, {slot}}}')
            slot += len(rows)
    levels = sorted({level for level, _ in layers})
    snapshots = []
    for level in levels:
        text = '\n'.join(snapshot_lines(level, layers)) + '\n'
        out.append(f'const char kSnapshot{level}[] =\n')
        out.extend(f'    {cstring(line + chr(10))}\n' for line in text.split('\n')[:-1])
        out.append(';\n')
        snapshots.append(f'{{{level}, kSnapshot{level}}}')
    layers_name = 'kLayers' if layer_entries else 'nullptr'
    if layer_entries:
        out.append('const ContentLayer kLayers[] = {\n    ' + ',\n    '.join(layer_entries) + '};\n')
    snapshots_name = 'kSnapshots' if snapshots else 'nullptr'
    if snapshots:
        out.append('const ContentSnapshot kSnapshots[] = {' + ', '.join(snapshots) + '};\n')
    out.append('\n}  // namespace\n\n')
    out.append(f'const ContentTableSet& {function}() {{\n'
               f'    static const ContentTableSet tables = {{{layers_name}, {len(layer_entries)}, {slot}, '
               f'{snapshots_name}, {len(snapshots)}}};\n'
               '    return tables;\n}\n\n}  // namespace GameContent\n')
    return ''.join(out)


def main(argv):
    parser = argparse.ArgumentParser(description='Checks the level content tables and writes their C++ tables.')
    parser.add_argument('--tables', required=True)
    parser.add_argument('--resources', required=True)
    parser.add_argument('--actors', required=True)
    parser.add_argument('--output')
    parser.add_argument('--function', default='GameContentTables')
    parser.add_argument('--snapshot', type=int, help='print the snapshot of this level')
    parser.add_argument('--require-counts', action='store_true',
                        help='layers.txt must list every layer of every level (the game\'s tables)')
    args = parser.parse_args(argv[1:])
    try:
        layers = load(args.tables, args.resources, args.actors, args.require_counts)
        if args.output:
            text = generate_cpp(layers, args.function, os.path.basename(os.path.normpath(args.tables)))
    except TableError as error:
        sys.stderr.write(f'{error}\n')
        return 1
    if args.snapshot is not None:
        print('\n'.join(snapshot_lines(args.snapshot, layers)))
    if args.output:
        temporary = args.output + '.tmp'
        with open(temporary, 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(temporary, args.output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
