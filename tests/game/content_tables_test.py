#!/usr/bin/env python3
"""The content tables' generator and checker: the game's tables and the test
fixtures go through; a table with one fault is refused with its file and
line.

    content_tables_test.py GAME_CONTENT_DIR FIXTURE_DIR
"""

import os
import subprocess
import sys
import tempfile

content_dir, fixture_dir = sys.argv[1], sys.argv[2]
generator = os.path.join(content_dir, 'content_tables.py')
resources = os.path.join(content_dir, 'resources.txt')
actors = os.path.join(content_dir, 'collision_actors.txt')
sys.path.insert(0, content_dir)
import content_tables  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(tables, *extra):
    return subprocess.run([sys.executable, generator, '--tables', tables, '--resources', resources,
                           '--actors', actors, *extra], capture_output=True, text=True)


# The nearest float, written short.
for value, text in ((928.058, '928.058f'), (927.058, '927.058f'), (0.001, '0.001f'), (0.101, '0.101f'),
                    (14.700001, '14.700001f'), (1, '1.0f'), (1e-7, '0.0000001f'), (3e9, '3000000000.0f'), (-640, '-640.0f'), (0.7, '0.7f')):
    check(content_tables.cfloat(value) == text, f'cfloat({value}) is {content_tables.cfloat(value)}, not {text}')

# The game's tables and the fixtures go through, and the C++ holds every row.
with tempfile.TemporaryDirectory() as out:
    game = run(os.path.join(content_dir, 'levels'), '--require-counts', '--output', os.path.join(out, 'game.cpp'))
    check(game.returncode == 0, f'the game tables are refused: {game.stderr}')
    fixtures = run(fixture_dir, '--output', os.path.join(out, 'fixtures.cpp'), '--function', 'Fixtures')
    check(fixtures.returncode == 0, f'the fixtures are refused: {fixtures.stderr}')
    if fixtures.returncode == 0:
        cpp = open(os.path.join(out, 'fixtures.cpp')).read()
        for needle in ('const ContentTableSet& Fixtures()', '"walker"', '"Tip: \\"R\\"\\nnext"',
                       'BodyKind::kStandardGravity', 'EmitterKind::kFilledRectangle', 'kSnapshot2', 'kSnapshot4'):
            check(needle in cpp, f'the fixtures C++ lacks {needle}')
    snapshot = run(fixture_dir, '--snapshot', '2')
    for line in ('object 4 sprite "tile01"', '  frame 0', '  collision type=1 thickness=8 tilemap=1 z=1 with=0,1 idle=1',
                 '  body mass=1 inverse-inertia=0 velocity=0,0 angular=0 forces=gravity(0,-1,9.80000019)',
                 '  emitter rectangle -100 50 100 60', '  hud yes', '  volume 0.699999988'):
        check(line in snapshot.stdout.split('\n'), f'the snapshot of level 2 lacks "{line}"')

GOOD_SPRITE = ('1 sprite "a" class=Kivo::Sprite strips=[TICK 1x1 1.0] actor=8 collision=none pos=(0, 0) '
               'visible=yes play=yes loop=yes')
BOX = '2 sprite "box01" class=BoxClass strips=[BOX 1x1 1.0] actor=70 collision=[] body=gravity pos=(1, 2) ' \
      'visible=yes play=yes loop=yes'
SOUND = '3 sound "s" file="clink clank.wav" looping=no volume=1 pitch=1 pos=(0, 0)'
PARTICLES = '4 particles "p" emitter=[point 0 0 0 360] texture="SNOW3.png" count=5 size=10 gravity=(0, 0) pos=(0, 0)'

# One fault each: (label, files, the file and line named, a word of the message).
CASES = [
    ('row count', {'level2_layer1.txt': GOOD_SPRITE + '\n', 'layers.txt': 'layer 2 1 2\n'},
     'level2_layer1.txt', 1, 'has 1 rows, not 2'),
    ('pending layer with rows', {'level2_layer1.txt': GOOD_SPRITE + '\n', 'layers.txt': 'layer 2 1 1 pending\n'},
     'layers.txt', 1, 'pending'),
    ('listed rows without a table', {'level2_layer3.txt': GOOD_SPRITE + '\n',
                                      'layers.txt': 'layer 2 3 1\nlayer 2 1 4\n'},
     'layers.txt', 2, 'has no table'),
    ('layer not listed', {'level2_layer1.txt': GOOD_SPRITE + '\n', 'layers.txt': 'layer 2 0 0\n'},
     'level2_layer1.txt', 1, 'not listed'),
    ('no such layer', {'level0_layer3.txt': GOOD_SPRITE + '\n'}, 'level0_layer3.txt', 1, 'has no layer 3'),
    ('strip not in the resources', {'level2_layer1.txt': '\n' + GOOD_SPRITE.replace('TICK', 'TOCK') + '\n'},
     'level2_layer1.txt', 2, 'not in resources.txt'),
    ('strip grid', {'level2_layer1.txt': GOOD_SPRITE.replace('TICK 1x1', 'TICK 2x1') + '\n'},
     'level2_layer1.txt', 1, 'resources.txt has 1x1'),
    ('more frames than cells', {'level2_layer1.txt': GOOD_SPRITE.replace('TICK 1x1 1.0', 'TICK 1x1 2x1.0') + '\n'},
     'level2_layer1.txt', 1, 'more than its'),
    ('strips against the actor', {'level2_layer1.txt': GOOD_SPRITE.replace('actor=8', 'actor=9') + '\n'},
     'level2_layer1.txt', 1, 'not the animations of actor 9'),
    ('actor out of range', {'level2_layer1.txt': GOOD_SPRITE.replace('actor=8', 'actor=160') + '\n'},
     'level2_layer1.txt', 1, 'outside 0..159'),
    ('sound not in the resources', {'level2_layer1.txt': '\n'.join(
        [GOOD_SPRITE, BOX, SOUND.replace('clink clank', 'clonk')]) + '\n'}, 'level2_layer1.txt', 3, 'sound'),
    ('font not in the resources', {'level2_layer0.txt':
        '1 text "t" text="x" font="NoFont" pos=(0, 0)\n'}, 'level2_layer0.txt', 1, 'font "NoFont"'),
    ('particle texture not in the resources', {'level2_layer1.txt': '\n'.join(
        [GOOD_SPRITE, BOX, SOUND, PARTICLES.replace('SNOW3', 'SNOW9')]) + '\n'}, 'level2_layer1.txt', 4,
     'particle texture'),
    ('a name that occurs once', {'level2_layer1.txt': GOOD_SPRITE + ' once\n',
                                 'level2_layer3.txt': GOOD_SPRITE + '\n'},
     'level2_layer1.txt', 1, 'occurs once in level 2'),
    ('particles before another row', {'level2_layer1.txt': '\n'.join(
        [GOOD_SPRITE, BOX, PARTICLES.replace('4 particles', '3 particles'), SOUND.replace('3 sound', '4 sound')]) +
        '\n'}, 'level2_layer1.txt', 4, 'particle systems come after'),
    ('unknown field', {'level2_layer1.txt': GOOD_SPRITE + ' sparkle=yes\n'}, 'level2_layer1.txt', 1,
     'unknown field "sparkle"'),
    ('a field of another kind', {'level2_layer1.txt': SOUND.replace('3 sound', '1 sound') + ' frame=2\n'},
     'level2_layer1.txt', 1, 'unknown field "frame" for a sound'),
    ('row out of place', {'level2_layer1.txt': GOOD_SPRITE.replace('1 sprite', '2 sprite') + '\n'},
     'level2_layer1.txt', 1, 'stands at place 1'),
    ('required field missing', {'level2_layer1.txt': GOOD_SPRITE.replace(' loop=yes', '') + '\n'},
     'level2_layer1.txt', 1, 'needs loop='),
    ('not a number', {'level2_layer1.txt': GOOD_SPRITE.replace('pos=(0, 0)', 'pos=(0, x)') + '\n'},
     'level2_layer1.txt', 1, 'not a number'),
    ('unknown class', {'level2_layer1.txt': GOOD_SPRITE.replace('Kivo::Sprite', 'DragonClass') + '\n'},
     'level2_layer1.txt', 1, 'unknown class'),
    ('unknown kind', {'level2_layer1.txt': GOOD_SPRITE.replace('sprite', 'mesh', 1) + '\n'},
     'level2_layer1.txt', 1, 'unknown kind'),
    ('unclosed string', {'level2_layer0.txt': '1 text "t" text="x font="WHITE" pos=(0, 0)\n'},
     'level2_layer0.txt', 1, 'unclosed'),
    ('a body with a centre', {'level2_layer1.txt': GOOD_SPRITE + '\n' + BOX + ' centre=(1, 0)\n'},
     'level2_layer1.txt', 2, 'centre'),
    ('a float out of range', {'level2_layer1.txt': GOOD_SPRITE.replace('pos=(0, 0)', 'pos=(1e39, 0)') + '\n'},
     'level2_layer1.txt', 1, 'not a finite float'),
    ('a fault in an included block', {'blocks.txt': 'block b\n' + GOOD_SPRITE.replace('actor=8', 'actor=1') +
                                      '\nend\n', 'level2_layer1.txt': 'include b\n'},
     'blocks.txt', 2, 'included at level2_layer1.txt:1'),
    ('unknown block', {'level2_layer1.txt': 'include nothing\n'}, 'level2_layer1.txt', 1, 'unknown block'),
    ('a block included at the wrong place', {'blocks.txt': 'block b\n' + GOOD_SPRITE + '\nend\n',
                                             'level2_layer1.txt': GOOD_SPRITE + '\ninclude b at 3\n'},
     'blocks.txt', 2, 'row 3 stands at place 2 (included at level2_layer1.txt:2)'),
    ('include with a stray word', {'blocks.txt': 'block b\n' + GOOD_SPRITE + '\nend\n',
                                   'level2_layer1.txt': 'include b from 1\n'}, 'level2_layer1.txt', 1,
     'include BLOCK [at N]'),
]

for label, files, file, line, word in CASES:
    with tempfile.TemporaryDirectory() as tables:
        for name, text in files.items():
            with open(os.path.join(tables, name), 'w') as f:
                f.write(text)
        result = run(tables, '--output', os.path.join(tables, 'out.cpp'))
        where = f'{os.path.join(tables, file)}:{line}: '
        check(result.returncode == 1, f'{label}: exit {result.returncode}, not 1 ({result.stderr.strip()})')
        check(result.stderr.startswith(where), f'{label}: "{result.stderr.strip()}" does not start with {where}')
        check(word in result.stderr, f'{label}: "{result.stderr.strip()}" does not say "{word}"')
        check(not os.path.exists(os.path.join(tables, 'out.cpp')), f'{label}: wrote its output')

# A block included at another place takes that place's numbers.
with tempfile.TemporaryDirectory() as tables:
    with open(os.path.join(tables, 'blocks.txt'), 'w') as f:
        f.write('block b\n' + GOOD_SPRITE + '\n' + GOOD_SPRITE.replace('1 sprite "a"', '2 sprite "b"') + '\nend\n')
    with open(os.path.join(tables, 'level2_layer1.txt'), 'w') as f:
        f.write(GOOD_SPRITE.replace('"a"', '"first"') + '\ninclude b at 2\n')
    result = run(tables, '--snapshot', '2')
    lines = result.stdout.split('\n')
    check(result.returncode == 0 and 'object 2 sprite "a"' in lines and 'object 3 sprite "b"' in lines,
          f'a block included at 2 is not numbered from 2: {result.stderr.strip()}')

# The game's tables list every layer of every level.
with tempfile.TemporaryDirectory() as tables:
    with open(os.path.join(tables, 'layers.txt'), 'w') as f:
        f.write('layer 0 0 0\n')
    result = run(tables, '--require-counts')
    check(result.returncode == 1 and 'level 0 layer 1 is not listed' in result.stderr,
          f'a partial layers.txt passes --require-counts: {result.stderr.strip()}')

for failure in failures:
    print(failure)
print(f'{len(CASES)} faulty tables, {len(failures)} failures')
sys.exit(1 if failures else 0)
