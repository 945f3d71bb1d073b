#!/usr/bin/env python3
"""The layer checker against planted trees: what passes, what fails, and that a
failure names the file and line of the offending include."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else None

LAYERS = """# lowest first
port       only-by: platform
platform
state
mailbox ui
hostif
setup assist
entry
"""


def make_tree(base, files, layers=LAYERS):
    root = os.path.join(base, 'firmware', 'kelvar')
    os.makedirs(root)
    with open(os.path.join(root, 'layers.txt'), 'w') as f:
        f.write(layers)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)
    return root


def run(root, stamp=None):
    args = [sys.executable, CHECKER, root] + ([stamp] if stamp else [])
    return subprocess.run(args, capture_output=True, text=True)


class CheckLayers(unittest.TestCase):

    def test_includes_that_point_down_or_sideways_in_their_folder_pass(self):
        with tempfile.TemporaryDirectory() as base:
            root = make_tree(base, {
                'platform/console.cpp': '#include "kelvar/port/port.h"\n',
                'port/host/port_host.cpp': '#include "kelvar/port/port.h"\n',
                'hostif/link.cpp': ('#include "kelvar/hostif/link.h"\n'
                                    '#include "kelvar/mailbox/message_buffer.h"\n'
                                    '#include "kelvar/ui/failure_code.h"\n'
                                    '#include "kelvar/state/boot_state.h"\n'),
                'entry/boot_main.cpp': ('#include "kelvar/setup/run_setup.h"\n'
                                        '#include "kelvar/assist/assistance_wizard.h"\n'),
                'setup/notes.txt': '#include "kelvar/entry/boot_flow.h"\n',  # not a source
            })
            stamp = os.path.join(base, 'layers.checked')
            result = run(root, stamp)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, '')
            self.assertTrue(os.path.exists(stamp))

    def test_each_broken_rule_is_reported_with_file_and_line(self):
        cases = [
            # (file, text, expected message part)
            ('hostif/settings.cpp', '// x\n\n#include "kelvar/entry/boot_state.h"\n',
             'firmware/kelvar/hostif/settings.cpp:3: #include "kelvar/entry/boot_state.h" '
             'points up: hostif/ may include only itself and the layers below it '
             '(port platform state mailbox ui); entry/ is above it'),
            ('mailbox/clients.cpp', '#include "kelvar/hostif/message_buffer.h"\n',
             'firmware/kelvar/mailbox/clients.cpp:1: #include "kelvar/hostif/message_buffer.h" '
             'points up'),
            ('ui/menu.h', '#pragma once\n#include "kelvar/mailbox/corvex.h"\n',
             'firmware/kelvar/ui/menu.h:2: #include "kelvar/mailbox/corvex.h": ui/ and mailbox/ '
             'are peers'),
            ('ui/cursor.cpp', '#include "kelvar/port/port.h"\n',
             'firmware/kelvar/ui/cursor.cpp:1: #include "kelvar/port/port.h": port/ may be '
             'included only by platform'),
            ('setup/login.cpp', '#  include "kelvar/tools/x.h"\n',
             'firmware/kelvar/setup/login.cpp:1: #  include "kelvar/tools/x.h": tools/ is not a '
             'layer'),
            ('extra/thing.cpp', '\n', 'firmware/kelvar/extra: folder is not a layer'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as base:
                root = make_tree(base, {path: text, 'entry/boot_main.cpp': '\n'})
                stamp = os.path.join(base, 'layers.checked')
                result = run(root, stamp)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stderr)
                self.assertFalse(os.path.exists(stamp), 'a failed check leaves no stamp')

    def test_a_layer_list_naming_a_folder_twice_is_refused(self):
        with tempfile.TemporaryDirectory() as base:
            root = make_tree(base, {}, layers='port\nplatform\nui port\n')
            result = run(root)
            self.assertEqual(result.returncode, 1)
            self.assertIn('layers.txt:3: port is listed twice', result.stderr)


if __name__ == '__main__':
    unittest.main(verbosity=2)
