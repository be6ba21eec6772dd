#!/usr/bin/env python3
"""Checks that no source file includes a header of a higher layer, and that no folder reaches a
header it must stay clear of.

usage: check_layers.py SOURCE_DIR LAYER=FOLDER...

The layers are given lowest first, each with its folder, as the build lists them (ORVANE_LAYERS in
CMakeLists.txt, which passes them here): runtime=engine/runtime engine=engine
model=environmental-engineering desktop=desktop. A file belongs to the layer of the deepest listed
folder that holds it, and may include headers of its own layer and of the layers below it. Prints
each upward include as "file:line: includes header (layer)" and exits 1 when there is one.

Inside a layer some pieces stand below others without being libraries of their own: the symbolic
algebra (engine/runtime/sym/) is the runtime's lowest piece and includes nothing of the runtime's
values (engine/runtime/py*); the expression reader (engine/runtime/symparse/) builds on the algebra
and the values; the symbolic values (engine/runtime/pysym/) build on the reader. FORBIDDEN lists
such pairs: no file under the folder may include a header under the prefix, directly or through the
headers it includes. Each one is printed as "file:line: includes header" or "file:line: includes
header, which reaches forbidden header".
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# (folder, prefix): no file under the folder reaches a header whose path starts with the prefix.
FORBIDDEN = [
    ("engine/runtime/sym/", "engine/runtime/py"),
    ("engine/runtime/sym/", "engine/runtime/symparse/"),
    # The expression reader builds on the algebra and the runtime's values (its regular
    # expressions, its exact reading of floats); the module function S() builds on the reader.
    ("engine/runtime/symparse/", "engine/runtime/pysym"),
]


def read_layers(pairs):
    """[(name, folder)] lowest first, from NAME=FOLDER arguments."""
    layers = []
    for pair in pairs:
        name, sep, folder = pair.partition("=")
        if not sep or not name or not folder.strip("/"):
            sys.exit(f"check_layers.py: a layer is NAME=FOLDER, not {pair!r}")
        layers.append((name, folder.strip("/")))
    return layers


def layer_of(path, layers):
    """Index in layers of the one whose folder is the deepest to hold path, or None."""
    best = None
    for index, (_, folder) in enumerate(layers):
        if path.startswith(folder + "/") and (best is None or len(folder) > len(layers[best][1])):
            best = index
    return best


def source_files(root, layers):
    """Every C++ source and header of the layers, as paths relative to root with "/"."""
    for top in sorted({folder.split("/")[0] for _, folder in layers}):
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


def read_includes(root, layers):
    """{path: includes_of(path)} for every source file of the layers, each file read once."""
    return {path: includes_of(root, path) for path in source_files(root, layers)}


def upward_includes(includes, layers):
    found = []
    for path, lines in includes.items():
        own = layer_of(path, layers)
        for number, header in lines:
            target = layer_of(header, layers)
            if target is not None and own is not None and target > own:
                found.append(f"{path}:{number}: includes {header} ({layers[target][0]})")
    return found


def forbidden_includes(includes, forbidden=FORBIDDEN):
    graph = {path: [header for _, header in lines] for path, lines in includes.items()}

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
            for number, header in includes[path]:
                hit = reached(header, prefix)
                if hit == header:
                    found.append(f"{path}:{number}: includes {header}")
                elif hit:
                    found.append(f"{path}:{number}: includes {header}, which reaches {hit}")
    return found


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    layers = read_layers(argv[2:])
    includes = read_includes(argv[1], layers)
    found = upward_includes(includes, layers) + forbidden_includes(includes)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
