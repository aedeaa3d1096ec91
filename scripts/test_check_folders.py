#!/usr/bin/env python3
"""Runs scripts/check_folders.py on small source trees: includes of earlier folders pass, an include of a
later one fails with its file and line, and a header that does not compile on its own fails."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent / 'check_folders.py'


class CheckFolders(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp())
        self.write('CMakeLists.txt', 'set(KASA_FOLDERS core database fiscal app)\n')
        self.write('src/core/clock.h', '#pragma once\n\nclass Clock\n{\n};\n')
        self.write('src/fiscal/fiscalprinter.h', '#pragma once\n\n#include "core/clock.h"\n')
        self.write('src/database/baza.h', '#pragma once\n\n#include "core/clock.h"\n')
        self.write('src/database/baza.cpp', '#include "baza.h"\n#include "core/clock.h"\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def run_check(self, *args):
        return subprocess.run([sys.executable, str(SCRIPT), str(self.root), *args], capture_output=True, text=True)

    def test_earlier_folders_pass(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, '')

    def test_later_folder_fails_with_file_and_line(self):
        cases = {
            'source': ('src/database/baza.cpp', '#include "baza.h"\n#include "fiscal/fiscalprinter.h"\n',
                       'src/database/baza.cpp:2: includes "fiscal/fiscalprinter.h": fiscal comes after database'),
            'header': ('src/database/baza.h', '#pragma once\n\n#include "fiscal/fiscalprinter.h"\n',
                       'src/database/baza.h:3: includes "fiscal/fiscalprinter.h": fiscal comes after database'),
            'test helper': ('tests/database/tst_baza.cpp', '// A test.\n#include "../fiscal/fixture.h"\n',
                            'tests/database/tst_baza.cpp:2: includes "../fiscal/fixture.h": fiscal comes after '
                            'database'),
            'form': ('src/core/panel.ui', '<ui>\n <customwidgets>\n  <header>app/window.h</header>\n',
                     'src/core/panel.ui:3: includes "app/window.h": app comes after core'),
        }
        self.write('tests/fiscal/fixture.h', '#pragma once\n')
        self.write('src/app/window.h', '#pragma once\n')
        for name, (path, text, message) in cases.items():
            with self.subTest(name):
                original = (self.root / path).read_text() if (self.root / path).exists() else None
                self.write(path, text)
                result = self.run_check()
                if original is None:
                    (self.root / path).unlink()
                else:
                    self.write(path, original)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.splitlines(), [message])

    def test_shared_test_helpers_and_missing_files_are_not_folders(self):
        self.write('tests/common/fakeprinter.h', '#pragma once\n#include "fiscal/fiscalprinter.h"\n')
        self.write('src/core/timer.cpp', '#include "fiscal/gone.h"\n#include "ui_timer.h"\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    @unittest.skipUnless(shutil.which('ninja') and shutil.which('clang++') and shutil.which('pkg-config'),
                         'needs ninja, clang++ and pkg-config')
    def test_header_that_needs_its_includer_fails(self):
        build = self.root / 'build-headers'
        result = self.run_check('--headers', str(build), '--jobs', '2')
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.write('src/database/record.h', '#pragma once\n\ninline int size(const QString &text) { return text.size(); }\n')
        result = self.run_check('--headers', str(build), '--jobs', '2')
        self.assertEqual(result.returncode, 1)
        self.assertIn('record.h', result.stdout + result.stderr)
        self.write('src/database/record.h',
                   '#pragma once\n\n#include <QString>\n\ninline int size(const QString &text) { return text.size(); }\n')
        result = self.run_check('--headers', str(build), '--jobs', '2')
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == '__main__':
    unittest.main()
