#!/usr/bin/env python3
"""Cases for tools/check_layers.py, each a tiny source tree: which includes it refuses and which it
lets pass. LayerIncludes runs the checker on the real tree; these show that it would notice."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layers  # noqa: E402


def run(files):
    """The checker's findings on a tree of {path: [included paths]}."""
    with tempfile.TemporaryDirectory() as root:
        for path, headers in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write("// a file\n#pragma once\n")
                for h in headers:
                    f.write(f'#include "{h}"\n')
        return check_layers.upward_includes(root) + check_layers.forbidden_includes(root)


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            # The algebra including the runtime's value header, directly.
            ("sym includes py.hpp",
             {"engine/sym/sym.hpp": ["engine/py.hpp"], "engine/py.hpp": []},
             ["engine/sym/sym.hpp:3: includes engine/py.hpp"]),
            # ...or through a header of its own that includes the symbolic values.
            ("sym reaches pysym.hpp through its own header",
             {"engine/sym/arith.cpp": ["engine/sym/sym.hpp"], "engine/sym/sym.hpp": ["engine/pysym.hpp"],
              "engine/pysym.hpp": ["engine/py.hpp"], "engine/py.hpp": []},
             ["engine/sym/arith.cpp:3: includes engine/sym/sym.hpp, which reaches engine/pysym.hpp",
              "engine/sym/sym.hpp:3: includes engine/pysym.hpp"]),
            # A runtime header that is not py* by name but includes one is refused as well.
            ("sym reaches py/ through a number header",
             {"engine/sym/text.cpp": ["engine/num.hpp"], "engine/num.hpp": ["engine/py/error.hpp"],
              "engine/py/error.hpp": []},
             ["engine/sym/text.cpp:3: includes engine/num.hpp, which reaches engine/py/error.hpp"]),
            # The neutral number header and the algebra's own headers are fine, and the runtime's
            # values may build on the algebra.
            ("values build on the algebra",
             {"engine/sym/power.cpp": ["engine/numbase.hpp", "engine/sym/sym.hpp"],
              "engine/sym/sym.hpp": ["engine/sym/symexpr.hpp"], "engine/sym/symexpr.hpp": [],
              "engine/numbase.hpp": [], "engine/pysym.hpp": ["engine/py.hpp", "engine/sym/symexpr.hpp"],
              "engine/py.hpp": ["engine/numbase.hpp"]},
             []),
            # The expression reader stands below the symbolic values that call it, and above the
            # algebra, which never reads text.
            ("symparse reaches the symbolic values",
             {"engine/symparse/convert.cpp": ["engine/pysym.hpp"], "engine/pysym.hpp": []},
             ["engine/symparse/convert.cpp:3: includes engine/pysym.hpp"]),
            ("sym includes the reader",
             {"engine/sym/text.cpp": ["engine/symparse/symparse.hpp"],
              "engine/symparse/symparse.hpp": ["engine/sym/symexpr.hpp"], "engine/sym/symexpr.hpp": []},
             ["engine/sym/text.cpp:3: includes engine/symparse/symparse.hpp"]),
            ("the reader on the algebra and the runtime's regular expressions",
             {"engine/symparse/reader.cpp": ["engine/pyre.hpp", "engine/symparse/symparse.hpp"],
              "engine/symparse/symparse.hpp": ["engine/sym/symexpr.hpp"], "engine/sym/symexpr.hpp": [],
              "engine/pyre.hpp": ["engine/py.hpp"], "engine/py.hpp": [],
              "engine/pysym/functions.cpp": ["engine/symparse/symparse.hpp"]},
             []),
            # Headers that include each other end the walk instead of looping.
            ("an include cycle",
             {"engine/sym/a.hpp": ["engine/sym/b.hpp"], "engine/sym/b.hpp": ["engine/sym/a.hpp"]},
             []),
            # The layer rule: the runtime never includes the capability engine.
            ("runtime includes the engine",
             {"engine/sym/text.cpp": ["engine/pack.hpp"], "engine/pack.hpp": []},
             ["engine/sym/text.cpp:3: includes engine/pack.hpp (engine)"]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(run(files), expected)


if __name__ == "__main__":
    unittest.main()
