#!/usr/bin/env python3
"""Checks that no source file includes a header of a higher layer, and that no folder reaches a
header it must stay clear of.

usage: check_layers.py SOURCE_DIR

The layers, lowest first, each a library target of the build:
  runtime  engine/py* (files and folders), engine/sym/, engine/symparse/, engine/num*, engine/lib.*,
           engine/json.*, engine/try.hpp: the value runtime
  engine   the rest of engine/ (pack, units, coerce, expr, relation, explain, request_reader,
           engine, reply_writer, pyboundary, figures/, ask/): the capability engine
  model    environmental-engineering/
  desktop  desktop/
A file may include headers of its own layer and of the layers below it. Prints each upward include
as "file:line: includes header (layer)" and exits 1 when there is one.

Inside a layer some pieces stand below others without being libraries of their own: the symbolic
algebra (engine/sym/) is the runtime's lowest piece and includes nothing of the runtime's values
(engine/py*); the expression reader (engine/symparse/) builds on the algebra and the values; the
symbolic values (engine/pysym.hpp, engine/pysym/) build on the reader. FORBIDDEN lists such pairs:
no file under the folder may include a header under the prefix, directly or through the headers it
includes. Each one is printed as "file:line: includes header" or "file:line: includes header, which
reaches forbidden header".
"""
import os
import re
import sys

LAYERS = ["runtime", "engine", "model", "desktop"]
RUNTIME = re.compile(r"^engine/(py[a-z]*/|sym[a-z]*/|py(?!boundary)[a-z]*\.|num\.|numparse\.|numbase\.|lib\.|json\.|try\.)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# (folder, prefix): no file under the folder reaches a header whose path starts with the prefix.
FORBIDDEN = [
    ("engine/sym/", "engine/py"),
    ("engine/sym/", "engine/symparse/"),
    # The expression reader builds on the algebra and the runtime's values (its regular
    # expressions, its exact reading of floats); the module function S() builds on the reader.
    ("engine/symparse/", "engine/pysym"),
]


def layer_of(path):
    if path.startswith("engine/"):
        return "runtime" if RUNTIME.match(path) else "engine"
    if path.startswith("environmental-engineering/"):
        return "model"
    if path.startswith("desktop/"):
        return "desktop"
    return None


def source_files(root):
    """Every C++ source and header of the layers, as paths relative to root with "/"."""
    for top in ("engine", "environmental-engineering", "desktop"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".cpp", ".hpp", ".h")):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes_of(root, path):
    """(line number, included path) of each quoted include of the file."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                found.append((number, m.group(1)))
    return found


def upward_includes(root):
    found = []
    for path in source_files(root):
        own = LAYERS.index(layer_of(path))
        for number, header in includes_of(root, path):
            target = layer_of(header)
            if target and LAYERS.index(target) > own:
                found.append(f"{path}:{number}: includes {header} ({target})")
    return found


def forbidden_includes(root, forbidden=FORBIDDEN):
    graph = {path: [header for _, header in includes_of(root, path)] for path in source_files(root)}

    def reached(header, prefix):
        """The first header under prefix that header is or includes, transitively; else None."""
        seen, stack = set(), [header]
        while stack:
            h = stack.pop()
            if h in seen:
                continue
            seen.add(h)
            if h.startswith(prefix):
                return h
            stack.extend(reversed(graph.get(h, [])))
        return None

    found = []
    for folder, prefix in forbidden:
        for path in sorted(graph):
            if not path.startswith(folder):
                continue
            for number, header in includes_of(root, path):
                hit = reached(header, prefix)
                if hit == header:
                    found.append(f"{path}:{number}: includes {header}")
                elif hit:
                    found.append(f"{path}:{number}: includes {header}, which reaches {hit}")
    return found


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    found = upward_includes(argv[1]) + forbidden_includes(argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
