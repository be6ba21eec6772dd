#!/usr/bin/env python3
"""Checks that no source file includes a header of a higher layer.

usage: check_layers.py SOURCE_DIR

The layers, lowest first, each a library target of the build:
  runtime  engine/py* (files and folders), engine/sym/, engine/symparse/, engine/num*, engine/lib.*,
           engine/json.*, engine/try.hpp: the value
           runtime
  engine   the rest of engine/ (pack, units, coerce, expr, relation, explain, request_reader,
           engine, reply_writer, pyboundary, figures/, ask/): the capability engine
  model    environmental-engineering/
  desktop  desktop/
A file may include headers of its own layer and of the layers below it. Prints each upward include
as "file:line: includes header (layer)" and exits 1 when there is one.
"""
import os
import re
import sys

LAYERS = ["runtime", "engine", "model", "desktop"]
RUNTIME = re.compile(r"^engine/(py[a-z]*/|sym[a-z]*/|py(?!boundary)[a-z]*\.|num\.|numparse\.|numlimit\.|lib\.|json\.|try\.)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    if path.startswith("engine/"):
        return "runtime" if RUNTIME.match(path) else "engine"
    if path.startswith("environmental-engineering/"):
        return "model"
    if path.startswith("desktop/"):
        return "desktop"
    return None


def upward_includes(root):
    found = []
    for top in ("engine", "environmental-engineering", "desktop"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".hpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                own = LAYERS.index(layer_of(path))
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = layer_of(m.group(1))
                        if target and LAYERS.index(target) > own:
                            found.append(f"{path}:{number}: includes {m.group(1)} ({target})")
    return found


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    found = upward_includes(argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
