#!/usr/bin/env python3
"""Cases for tools/check_layers.py, each a tiny source tree: which includes it refuses and which it
lets pass. LayerIncludes runs the checker on the real tree; these show that it would notice."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layers  # noqa: E402


# As the build passes them.
LAYERS = check_layers.read_layers(["runtime=engine/runtime", "engine=engine", "model=environmental-engineering",
                                   "desktop=desktop"])


def run(files):
    """The checker's findings on a tree of {path: [included paths]}."""
    with tempfile.TemporaryDirectory() as root:
        for path, headers in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write("// a file\n#pragma once\n")
                for h in headers:
                    f.write(f'#include "{h}"\n')
        includes = check_layers.read_includes(root, LAYERS)
        return check_layers.upward_includes(includes, LAYERS) + check_layers.forbidden_includes(includes)


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            # The algebra including the runtime's value header, directly.
            ("sym includes py.hpp",
             {"engine/runtime/sym/sym.hpp": ["engine/runtime/py/py.hpp"], "engine/runtime/py/py.hpp": []},
             ["engine/runtime/sym/sym.hpp:3: includes engine/runtime/py/py.hpp"]),
            # ...or through a header of its own that includes the symbolic values.
            ("sym reaches pysym.hpp through its own header",
             {"engine/runtime/sym/arith.cpp": ["engine/runtime/sym/sym.hpp"], "engine/runtime/sym/sym.hpp": ["engine/runtime/pysym/pysym.hpp"],
              "engine/runtime/pysym/pysym.hpp": ["engine/runtime/py/py.hpp"], "engine/runtime/py/py.hpp": []},
             ["engine/runtime/sym/arith.cpp:3: includes engine/runtime/sym/sym.hpp, which reaches engine/runtime/pysym/pysym.hpp",
              "engine/runtime/sym/sym.hpp:3: includes engine/runtime/pysym/pysym.hpp"]),
            # A runtime header that is not py* by name but includes one is refused as well.
            ("sym reaches py/ through a number header",
             {"engine/runtime/sym/text.cpp": ["engine/runtime/num.hpp"], "engine/runtime/num.hpp": ["engine/runtime/py/error.hpp"],
              "engine/runtime/py/error.hpp": []},
             ["engine/runtime/sym/text.cpp:3: includes engine/runtime/num.hpp, which reaches engine/runtime/py/error.hpp"]),
            # The neutral number header and the algebra's own headers are fine, and the runtime's
            # values may build on the algebra.
            ("values build on the algebra",
             {"engine/runtime/sym/power.cpp": ["engine/runtime/numbase.hpp", "engine/runtime/sym/sym.hpp"],
              "engine/runtime/sym/sym.hpp": ["engine/runtime/sym/symexpr.hpp"], "engine/runtime/sym/symexpr.hpp": [],
              "engine/runtime/numbase.hpp": [], "engine/runtime/pysym/pysym.hpp": ["engine/runtime/py/py.hpp", "engine/runtime/sym/symexpr.hpp"],
              "engine/runtime/py/py.hpp": ["engine/runtime/numbase.hpp"]},
             []),
            # The expression reader stands below the symbolic values that call it, and above the
            # algebra, which never reads text.
            ("symparse reaches the symbolic values",
             {"engine/runtime/symparse/convert.cpp": ["engine/runtime/pysym/pysym.hpp"], "engine/runtime/pysym/pysym.hpp": []},
             ["engine/runtime/symparse/convert.cpp:3: includes engine/runtime/pysym/pysym.hpp"]),
            ("sym includes the reader",
             {"engine/runtime/sym/text.cpp": ["engine/runtime/symparse/symparse.hpp"],
              "engine/runtime/symparse/symparse.hpp": ["engine/runtime/sym/symexpr.hpp"], "engine/runtime/sym/symexpr.hpp": []},
             ["engine/runtime/sym/text.cpp:3: includes engine/runtime/symparse/symparse.hpp"]),
            ("the reader on the algebra and the runtime's regular expressions",
             {"engine/runtime/symparse/reader.cpp": ["engine/runtime/pyre.hpp", "engine/runtime/symparse/symparse.hpp"],
              "engine/runtime/symparse/symparse.hpp": ["engine/runtime/sym/symexpr.hpp"], "engine/runtime/sym/symexpr.hpp": [],
              "engine/runtime/pyre.hpp": ["engine/runtime/py/py.hpp"], "engine/runtime/py/py.hpp": [],
              "engine/runtime/pysym/functions.cpp": ["engine/runtime/symparse/symparse.hpp"]},
             []),
            # Headers that include each other end the walk instead of looping.
            ("an include cycle",
             {"engine/runtime/sym/a.hpp": ["engine/runtime/sym/b.hpp"], "engine/runtime/sym/b.hpp": ["engine/runtime/sym/a.hpp"]},
             []),
            # The layer rule: the runtime never includes the capability engine.
            ("runtime includes the engine",
             {"engine/runtime/sym/text.cpp": ["engine/pack.hpp"], "engine/pack.hpp": []},
             ["engine/runtime/sym/text.cpp:3: includes engine/pack.hpp (engine)"]),
            # A file's layer is its folder's, the deepest listed: engine/ holds the runtime's
            # folder, and a name that only begins like a folder is not in it.
            ("the engine on the runtime, the model on the engine",
             {"engine/pack.cpp": ["engine/runtime/py/py.hpp"], "engine/runtime/py/py.hpp": [],
              "environmental-engineering/src/lib.cpp": ["engine/pack.hpp", "engine/runtime/json.hpp"],
              "engine/pack.hpp": [], "engine/runtime/json.hpp": []},
             []),
            ("folders above the runtime",
             {"engine/runtime/json.cpp": ["engine/runtime_notes.hpp"], "engine/runtime_notes.hpp": [],
              "environmental-engineering/src/lib.cpp": ["desktop/src/data.hpp"], "desktop/src/data.hpp": []},
             ["engine/runtime/json.cpp:3: includes engine/runtime_notes.hpp (engine)",
              "environmental-engineering/src/lib.cpp:3: includes desktop/src/data.hpp (desktop)"]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(run(files), expected)


if __name__ == "__main__":
    unittest.main()
