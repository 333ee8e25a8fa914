#!/usr/bin/env python3
"""The resource generator's stamp, depfile and reuse of another build's files,
and the build's tracking of the files it cannot list as outputs.

Usage: resgen_stamp_test.py [--build DIR --ninja NINJA --stamp RELATIVE]

Stamp: a build takes another build's files only when their inputs hash the
same and every file is there with its recorded hash; the depfile names the
'#' files and review pages, escaped as Ninja reads them.
Build (with --build): in that Ninja build, once built, the generator has
nothing to do; a '#' sound or a review page newer than the last run (to
Ninja, the same as a deleted one) makes it run again. Checked with dry runs, the
files' times put back afterwards.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, 'tools', 'resgen'))

import resgen  # noqa: E402
import resgen_manifest  # noqa: E402

BUILD = None
GENERATING = "Generating the game's pictures, sounds and icon"


class Stamp(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.files = {('output', 'Sounds/04 - Wood Door #4- Open.wav'): b'door',
                      ('output', 'Animations/BOX.png'): b'box',
                      ('review', 'contact_sheet_play.png'): b'sheet'}
        self.output, self.review = os.path.join(self.root, 'Resources'), os.path.join(self.root, 'review')
        for (root, relative), data in self.files.items():
            resgen.write_if_changed(os.path.join(self.review if root == 'review' else self.output, relative), data)
        self.stamp = os.path.join(self.root, 'resgen.stamp')
        resgen.write_stamp(self.stamp, 'inputs-1', self.files, self.output, self.review)

    def tearDown(self):
        self.folder.cleanup()

    def test_files_are_taken_only_when_inputs_names_and_bytes_match(self):
        expected = set(self.files)
        self.assertEqual(resgen.reuse(self.stamp, 'inputs-1', expected), self.files)
        # Without review pages wanted, only the resources.
        resources = {k for k in self.files if k[0] == 'output'}
        self.assertEqual(set(resgen.reuse(self.stamp, 'inputs-1', resources)), resources)
        # A file the other build did not make.
        self.assertIsNone(resgen.reuse(self.stamp, 'inputs-1', expected | {('output', 'Sounds/new.wav')}))
        # Names the stamp lists beyond the expected ones are never read.
        files = dict(self.files)
        files[('output', '../../outside.txt')] = b'outside'
        resgen.write_stamp(self.stamp, 'inputs-1', files, self.output, self.review)
        self.assertEqual(resgen.reuse(self.stamp, 'inputs-1', expected), self.files)
        cases = []
        # Other inputs.
        cases.append(('other inputs', lambda: None, 'inputs-2'))
        # A file changed after the stamp (a torn copy, a hand edit).
        def change():
            with open(os.path.join(self.output, 'Animations/BOX.png'), 'ab') as f:
                f.write(b'x')
        cases.append(('changed file', change, 'inputs-1'))
        # A file deleted.
        cases.append(('deleted file', lambda: os.remove(os.path.join(self.review, 'contact_sheet_play.png')),
                      'inputs-1'))
        for name, spoil, inputs in cases:
            with self.subTest(name):
                spoil()
                self.assertIsNone(resgen.reuse(self.stamp, inputs, expected))

    def test_unreadable_stamps_are_not_reused(self):
        for name, text in (('missing', None), ('empty', ''), ('other format', 'resgen stamp 0\ninputs x\n'),
                           ('no roots', resgen.STAMP_FORMAT + '\ninputs inputs-1\n'),
                           ('binary', '\udcff')):
            with self.subTest(name):
                path = os.path.join(self.root, 'other.stamp')
                if os.path.exists(path):
                    os.remove(path)
                if text is not None:
                    with open(path, 'wb') as f:
                        f.write(text.encode('utf-8', 'surrogateescape'))
                self.assertIsNone(resgen.reuse(path, 'inputs-1', set(self.files)))

    def test_depfile_names_the_files_no_rule_lists(self):
        depfile = os.path.join(self.root, 'resgen.d')
        resgen.write_depfile(depfile, 'tools/resgen/resgen.stamp', self.files, self.output, self.review)
        with open(depfile, encoding='utf-8') as f:
            text = f.read()
        self.assertTrue(text.startswith('tools/resgen/resgen.stamp:'))
        self.assertIn(self.output.replace(' ', '\\ ') + '/Sounds/04\\ -\\ Wood\\ Door\\ \\#4-\\ Open.wav', text)
        self.assertIn(self.review + '/contact_sheet_play.png', text)
        self.assertNotIn('BOX.png', text)  # a listed output


class Build(unittest.TestCase):
    def setUp(self):
        if BUILD is None:
            self.skipTest('no build folder given')
        # Dry runs read a copy of the build manifest under another name: no
        # rule makes it, so Ninja does not stop at remaking the manifest
        # (CMake's check of its globbed folders always asks for that).
        self.folder = tempfile.TemporaryDirectory()
        self.manifest = os.path.join(self.folder.name, 'copy.ninja')
        with open(os.path.join(BUILD.build, 'build.ninja'), 'rb') as f, open(self.manifest, 'wb') as out:
            out.write(f.read())

    def tearDown(self):
        self.folder.cleanup()

    def dry_run(self):
        result = subprocess.run([BUILD.ninja, '-C', BUILD.build, '-f', self.manifest, '-n', '-d', 'explain',
                                 BUILD.stamp], capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout + result.stderr

    def test_a_newer_hash_file_or_review_page_reruns_the_generator(self):
        stamp = os.path.join(BUILD.build, BUILD.stamp)
        # Built, the generator has nothing to do (a name misread from the
        # depfile would be missing for good and rerun it at every build).
        out = self.dry_run()
        self.assertNotIn(GENERATING, out, 'the generator would run again (build first?):\n' + out)
        stamp_file = resgen.read_stamp(stamp)
        self.assertIsNotNone(stamp_file)
        _, files, roots = stamp_file
        hashed = [os.path.join(roots['output'], r) for root, _, r in files if root == 'output' and '#' in r]
        manifest = resgen_manifest.load(os.path.join(SOURCE, 'game', 'content', 'resources.txt'))
        self.assertEqual(len(hashed), sum('#' in s.path for s in manifest.sounds))
        self.assertGreater(len(hashed), 0)
        pages = [os.path.join(roots['review'], r) for root, _, r in files if root == 'review']
        for path in (hashed[0], hashed[-1], pages[0]):
            with self.subTest(path):
                before = os.stat(path)
                try:
                    # Now: newer than anything the last build recorded.
                    os.utime(path, ns=(before.st_atime_ns, time.time_ns()))
                    out = self.dry_run()
                    self.assertIn(GENERATING, out)
                    self.assertIn(path, out)  # the name as Ninja read it from the depfile
                finally:
                    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
        self.assertNotIn(GENERATING, self.dry_run())


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--build')
    parser.add_argument('--ninja')
    parser.add_argument('--stamp')
    arguments, rest = parser.parse_known_args()
    if arguments.build:
        BUILD = arguments
    unittest.main(argv=[sys.argv[0]] + rest)
