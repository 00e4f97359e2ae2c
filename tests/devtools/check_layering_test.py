#!/usr/bin/env python3
"""The layering check on a small tree: clean, and with one fault of each kind."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'devtools', 'check-layering')
loader = importlib.machinery.SourceFileLoader('check_layering', SCRIPT)
spec = importlib.util.spec_from_loader('check_layering', loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

README = """Layers, lowest first: `platform/` < `toolbox/` <
`framework/` < `imagedata/` < `operations/`. Framework: `objects/` < `commands/`.
Imagedata: `document/` < `commands/`. Operations: `colortable/` < `filters/`.
"""
CLEAN = {
    'platform/kernel/K.h': '',
    'platform/gdi/G.h': '#include "platform/kernel/K.h"\n',
    'toolbox/T.h': '#include "platform/gdi/G.h"\n#include <vector>\n#include "T2.h"\n',
    'framework/objects/O.h': '#include "toolbox/T.h"\n',
    'framework/commands/C.h': '#include "framework/objects/O.h"\n',
    'tests/toolbox/TTest.cpp': '#include "framework/commands/C.h"\n',
    'imagedata/Plane.h': '#include "framework/objects/O.h"\n',
    'imagedata/document/D.h': '#include "imagedata/Plane.h"\n',
    'imagedata/commands/C.h': '#include "imagedata/document/D.h"\n#include <imagedata/Plane.h>\n',
    'operations/Base.h': '#include "imagedata/commands/C.h"\n',
    'operations/colortable/T.h': '#include "operations/Base.h"\n',
    'operations/filters/F.cpp': ('#define HWY_TARGET_INCLUDE "operations/filters/F.cpp"\n'
                                 '#include <hwy/foreach_target.h>\n#include "operations/colortable/T.h"\n'),
}


def run(tree, readme=README):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write(readme)
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check.main(root)
        return status, out.getvalue()


class CheckLayeringTest(unittest.TestCase):
    def test_a_tree_that_includes_only_downward_passes(self):
        self.assertEqual(run(CLEAN), (0, ''))

    def test_each_kind_of_fault_is_reported(self):
        cases = [
            ('toolbox/T.cpp', '#include "framework/commands/C.h"\n',
             'toolbox/T.cpp:1: includes framework/commands/C.h, from framework/ above toolbox/'),
            ('framework/objects/O.cpp', '#include "toolbox/T.h"\n#include "framework/commands/C.h"\n',
             'framework/objects/O.cpp:2: includes framework/commands/C.h, from framework/commands/ above objects/'),
            ('platform/kernel/K.cpp', '#include "platform/gdi/G.h"\n',
             'platform/kernel/K.cpp:1: includes platform/gdi/G.h'),
            ('toolbox/T.cpp', '#include "tests/support/S.h"\n', 'not part of the program'),
            ('toolbox/T.cpp', '#include "../framework/commands/C.h"\n', 'outside its folder'),
            ('extra/E.cpp', '', 'extra/: a folder of sources with no place in the layer order'),
            ('framework/extra/E.cpp', '', "framework/extra/: a folder with no place in framework's order"),
            ('platform/extra/E.cpp', '', 'platform/extra/: not a module of the stand-in'),
            # Angle brackets and macros name the program's headers too.
            ('toolbox/T.cpp', '#include <framework/commands/C.h>\n',
             'toolbox/T.cpp:1: includes framework/commands/C.h, from framework/ above toolbox/'),
            ('toolbox/T.cpp', '#define UPWARD "framework/commands/C.h"\n#include UPWARD\n',
             'toolbox/T.cpp:1: includes framework/commands/C.h, from framework/ above toolbox/'),
            ('toolbox/T.cpp', '#define HWY_TARGET_INCLUDE <framework/objects/O.h>\n',
             'toolbox/T.cpp:1: includes framework/objects/O.h, from framework/ above toolbox/'),
            # The sub-folders of the other ordered layers, and their base.
            ('imagedata/document/D.cpp', '#include "imagedata/commands/C.h"\n',
             'imagedata/document/D.cpp:1: includes imagedata/commands/C.h, from imagedata/commands/ above document/'),
            ('operations/Base.cpp', '#include <operations/filters/F.h>\n',
             'operations/Base.cpp:1: includes operations/filters/F.h, from operations/filters/ above the files of '
             'operations/'),
            ('operations/extra/E.cpp', '', "operations/extra/: a folder with no place in operations's order"),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path, text=text):
                status, out = run({**CLEAN, path: text})
                self.assertEqual(status, 1)
                self.assertIn(fault, out)

    def test_outside_libraries_in_angle_brackets_are_left_alone(self):
        tree = {**CLEAN, 'toolbox/T.cpp': '#include <hwy/highway.h>\n#include FT_FREETYPE_H\n#include <ft2build.h>\n'}
        self.assertEqual(run(tree), (0, ''))

    def test_a_readme_without_the_orders_fails(self):
        status, out = run(CLEAN, readme='No order here.\n')
        self.assertEqual(status, 1)
        self.assertIn('states no layer order', out)
        for layer in ('framework', 'imagedata', 'operations'):
            self.assertIn(f'states no order of the folders of {layer}/', out)

    def test_the_orders_read_from_this_readme(self):
        # What the check reads from the tree's own README, pinned: a change
        # of the order is made here and there together.
        root = os.path.join(HERE, '..', '..')
        faults = []
        layers, inner = check.find_orders(root, faults)
        self.assertEqual(faults, [])
        self.assertEqual(layers, ['platform', 'toolbox', 'framework', 'appframe', 'pixels', 'jpeg', 'color', 'imagedata',
                                  'formats', 'imageviews', 'editing', 'painting', 'operations', 'tools', 'plugins',
                                  'guided', 'program'])
        self.assertEqual(inner, {
            'framework': ['objects', 'streams', 'commands', 'prefs', 'views', 'controls', 'dialogs', 'documents',
                          'application'],
            'imagedata': ['document', 'commands'],
            'operations': ['colortable', 'filters', 'adjustments', 'modes', 'selection'],
        })


if __name__ == '__main__':
    unittest.main()
