#!/usr/bin/env python3
"""layers.py on small trees of its own: a tree that keeps to the floors passes, and each wrong
include, in every direction the floors forbid, is named."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402

# A tree that keeps every rule: each folder includes what it may.
CLEAN = {
    'os/file_calls.h': '#include <string>\n',
    'os/posix/system_calls.cpp': '#include <unistd.h>\n#include "os/file_calls.h"\n',
    'pc/dos.h': '#include <string>\n',
    'pc/machine.h': '',
    'pc/dos.cpp': '#include "pc/dos.h"\n#include "os/file_calls.h"\n',
    'program/mouse/mouse.h': '#include "pc/dos.h"\n',
    'program/shell/program.cpp': '#include "program/mouse/mouse.h"\n#include <vector>\n',
    'hosts/window/window_view.h': '#include "pc/machine.h"\n',
    'hosts/sdl/sdl_host.cpp': '#include <SDL.h>\n#include "hosts/window/window_view.h"\n',
    'hosts/web/web_host.cpp': '#include <emscripten.h>\n#include "hosts/window/window_view.h"\n',
    'hosts/script/script_host.h': '#include "pc/machine.h"\n#include "pc/host.h"\n',
    'hosts/script/script_host.cpp': 'void Pump(pc::Machine& machine) { machine.mode; }\n',
    'carpng/carpng.cpp': '#include "program/shell/program.h"\n#include "os/file_calls.h"\n',
    'app/main.cpp': '#include "hosts/sdl/sdl_host.h"\n#include "program/shell/program.h"\n',
    'tests/dos_test.cpp': '#include <unistd.h>\n#include "hosts/script/script_host.h"\n',
}

# One wrong include each: the file it goes into, what it says, and a word the problem names.
WRONG = [
    ('pc/graph.cpp', '#include "hosts/window/window_view.h"\n', 'does not stand on hosts/'),
    ('os/rescue_files.cpp', '#include "pc/dos.h"\n', 'does not stand on pc/'),
    ('os/atomic_file.cpp', '#include "hosts/sdl/sdl_host.h"\n', 'does not stand on hosts/'),
    ('hosts/window/window_input.cpp', '#include <SDL.h>\n', 'hosts/sdl/ only'),
    ('hosts/window/window_input.cpp', '#include <emscripten/html5.h>\n', 'app or hosts/web/ only'),
    ('hosts/window/window_input.cpp', '#include "hosts/sdl/sdl_host.h"\n', 'hosts/window/ does not'),
    ('hosts/script/script_host.cpp', '#include "hosts/window/window_view.h"\n', 'does not stand on'),
    ('hosts/web/web_host.h', '#include "hosts/sdl/sdl_host.h"\n', 'does not stand on'),
    ('hosts/sdl/lost_display.cpp', '#include <dlfcn.h>\n', 'only os/ includes it'),
    ('pc/dos.cpp', '#include <sys/stat.h>\n', 'only os/ includes it'),
    ('pc/runtime.cpp', '#include "program/shell/program.h"\n', 'does not stand on program/shell/'),
    ('program/mouse/mouse.cpp', '#include "pc/machine.h"\n', 'which the program does not call'),
    ('program/mouse/mouse.cpp', '#include "os/file_calls.h"\n', 'does not stand on os/'),
    ('program/screen/editor_screen.cpp', '#include "hosts/script/script_host.h"\n',
     'does not stand on'),
    ('program/mouse/push_button.cpp', '#include "program/shell/program.h"\n',
     'does not stand on program/shell/'),
    ('program/carfile/car_file.cpp', '#include <cstdio.h>\n', 'not a header of the language'),
    ('carpng/car_image.cpp', '#include "hosts/window/window_view.h"\n', 'does not stand on'),
    ('app/main.cpp', '#include <unistd.h>\n', 'only os/ includes it'),
    # A source beside the program's layers, or beside the hosts, is in none of them.
    ('program/menu.cpp', '#include <vector>\n', 'in no folder of the floors'),
    ('hosts/other/other_host.cpp', '#include <vector>\n', 'in no folder of the floors'),
    # A host reaches the PC through its door and the headers of plain data only.
    ('hosts/sdl/sdl_host.cpp', '#include "pc/runtime.h"\n', 'through pc/host.h'),
    ('hosts/window/journal.cpp', '#include "pc/rescue.h"\n', 'through pc/host.h'),
    ('hosts/web/web_host.cpp', '#include "pc/dos.h"\n', 'through pc/host.h'),
    ('hosts/script/script_host.cpp', '#include "pc/interrupts.h"\n', 'through pc/host.h'),
    ('hosts/window/window_view.cpp', '#include "pc/mouse_driver.h"\n', 'through pc/host.h'),
    ('hosts/sdl/sdl_host.cpp', 'void F() { pc::TheMachine().mode; }\n', 'names TheMachine()'),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'a', encoding='utf-8') as file:
            file.write(text)


class LayersTest(unittest.TestCase):
    def test_a_tree_on_its_floors_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            self.assertEqual(layers.check(root), [])

    def test_each_wrong_include_is_named(self):
        for path, text, says in WRONG:
            with self.subTest(path=path, include=text.strip()), \
                    tempfile.TemporaryDirectory() as root:
                write_tree(root, CLEAN)
                write_tree(root, {path: text})
                problems = layers.check(root)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(path + ':'), problems)
                self.assertIn(says, problems[0])

    def test_units_that_include_each_other_are_named(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            write_tree(root, {'pc/a.h': '#include "pc/b.h"\n', 'pc/b.cpp': '#include "pc/a.h"\n'})
            self.assertEqual(layers.check(root), ['units include each other: pc/a -> pc/b'])

    def test_the_repository_keeps_to_its_floors(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
        self.assertEqual(layers.check(os.path.abspath(root)), [])


if __name__ == '__main__':
    unittest.main()
