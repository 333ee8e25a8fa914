#!/usr/bin/env python3
"""The collision actor table's reader and generator: a malformed line stops the
generator with its line number and writes nothing; the checked-in table reads
back with the strips and frame sizes that the resources rely on.

Usage: collision_actors_table_test.py GENERATOR TABLE
"""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = TABLE = None

GOOD = '''actor 0
  anim "ONE" 1
    frame 10 -10 10 -10
actor 1
  anim "TWO" 2   # two frames, the same shapes
    every 5 -5 5 -5
    seg 1 2 3 4 0
    circle 0 0 3 1
  anim "COPY" 2
    same 1 0
'''


def load_module():
    found = importlib.util.spec_from_file_location('collision_actors', GENERATOR)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Generator(unittest.TestCase):
    def run_generator(self, text):
        with tempfile.TemporaryDirectory() as folder:
            table = os.path.join(folder, 'table.txt')
            output = os.path.join(folder, 'out.cpp')
            with open(table, 'w', encoding='utf-8') as f:
                f.write(text)
            result = subprocess.run([sys.executable, GENERATOR, table, output], capture_output=True, text=True)
            return result, os.path.exists(output), table

    def test_a_good_table_generates(self):
        result, written, _ = self.run_generator(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(written)

    def test_malformed_lines_name_their_line(self):
        lines = GOOD.splitlines()

        def replaced(number, text):
            changed = list(lines)
            changed[number - 1] = text
            return '\n'.join(changed) + '\n'

        cases = [
            ('unknown statement', replaced(3, '    frmae 10 -10 10 -10'), 3, 'unknown statement'),
            ('name without quotes', replaced(2, '  anim ONE 1'), 2, 'malformed anim'),
            ('quote in a name', replaced(2, '  anim "O"NE" 1'), 2, 'malformed anim'),
            ('fraction', replaced(3, '    frame 10 -10 10.5 -10'), 3, 'malformed frame'),
            ('missing value', replaced(7, '    seg 1 2 3 0'), 7, 'malformed seg'),
            ('extra value', replaced(8, '    circle 0 0 3 1 9'), 8, 'malformed circle'),
            ('zero radius', replaced(8, '    circle 0 0 0 1'), 8, 'not positive'),
            ('zero-length segment', replaced(7, '    seg 1 2 1 2 0'), 7, 'zero length'),
            ('huge coordinate', replaced(7, '    seg 1 2 3 4000000 0'), 7, 'outside'),
            ('user id beyond 32 bits', replaced(7, '    seg 1 2 3 4 4294967296'), 7, '32 bits'),
            ('upside-down rectangle', replaced(3, '    frame -10 -10 10 10'), 3, 'top below bottom'),
            ('actor out of order', replaced(4, 'actor 2'), 4, 'out of order'),
            ('frame before an animation', '\n'.join(['actor 0', '  frame 1 -1 1 -1']), 2, 'outside an animation'),
            ('shape before a frame', replaced(3, '    hot 1 2'), 3, 'outside a frame'),
            ('too few frames', replaced(2, '  anim "ONE" 2'), 2, 'declares 2 frames but has 1'),
            ('too many frames', '\n'.join(lines[:3] + ['    frame 1 -1 1 -1'] + lines[3:]), 4, 'declares only 1'),
            ('an animation without frames', replaced(3, ''), 2, 'has no frame'),
            ('an actor without animations', 'actor 0\nactor 1\n', 1, 'no animation'),
            ('same of a later actor', replaced(10, '    same 2 0'), 10, 'comes later'),
            ('same of itself', replaced(10, '    same 1 1'), 10, 'no earlier animation 1'),
            ('same of a missing animation', replaced(10, '    same 0 4'), 10, 'no animation 4'),
            ('same with another frame count', replaced(10, '    same 0 0'), 10, 'has 1 frames, not 2'),
            ('shapes after same', GOOD + '    seg 1 1 2 2 0\n', 11, 'outside a frame'),
            ('frame after every', replaced(7, '    frame 5 -5 5 -5'), 7, 'frame after every'),
            ('empty table', '# nothing\n', 1, 'no actor'),
        ]
        for what, text, line, message in cases:
            with self.subTest(what):
                result, written, table = self.run_generator(text)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f'{table}:{line}: ', result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(written)

    def test_a_missing_table_fails(self):
        result = subprocess.run([sys.executable, GENERATOR, '/nonexistent/table.txt', '/nonexistent/out.cpp'],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn('/nonexistent/table.txt', result.stderr)


class Reader(unittest.TestCase):
    def test_shared_frames_and_strips(self):
        actors = load_module().parse(GOOD)
        self.assertEqual([a.strips for a in actors], [[('ONE', 1)], [('TWO', 2), ('COPY', 2)]])
        two = actors[1].animations[0].frames
        self.assertEqual(two[1].segments, [(1, 2, 3, 4, 0)])
        self.assertEqual(two[1].circles, [(0, 0, 3, 1)])
        self.assertEqual(actors[1].animations[1].frames, two)

    def test_the_table_gives_the_picture_frame_sizes(self):
        actors = load_module().load(TABLE)
        self.assertEqual(len(actors), 160)

        def size(k):
            top, left, right, bottom = actors[k].first_rectangle
            return right - left, top - bottom

        expected = {
            0: (1280, 768), 5: (2, 2), 6: (800, 600), 8: (74, 62), 13: (50, 100), 17: (500, 500), 23: (49, 50),
            38: (50, 64), 70: (52, 52), 72: (50, 50), 68: (50, 150), 102: (50, 100), 104: (50, 450),
            139: (100, 50), 140: (100, 500), 153: (1500, 1500),
        }
        for k, wanted in expected.items():
            with self.subTest(actor=k):
                self.assertEqual(size(k), wanted)
        self.assertEqual(actors[151].strips, [('STORY ROOM', 1)])
        # A sprite kind is its list of strips: no two actors share one.
        self.assertEqual(len({tuple(actor.strips) for actor in actors}), len(actors))
        self.assertEqual(actors[23].strips[2], ('PLAYER_WAKING', 15))


if __name__ == '__main__':
    GENERATOR, TABLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
