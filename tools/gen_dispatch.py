#!/usr/bin/env python3
"""Writes the model's dispatch table from the merged model pack.

usage: gen_dispatch.py MERGED_PACK OUTPUT_CPP

The table is the code-side twin of the pack's procedure list, so it is made from that list when the
program is built: one row per procedure in key order with its input symbols in pack order (optional
ones marked), the selection of a row by key (on the key's length first, then by comparing it with
the keys of that length: no hash table, nothing allocated), and the body tables of the topics the
pack has ("water quality / lakes" -> kWaterQualityBodies, defined by the topic's own file). The
output is written only when it changed, so that an unchanged pack does not rebuild the model.
"""
import json
import re
import sys

NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
TOPIC = re.compile(r"^[a-z]+( [a-z]+)*$")


def fail(message):
    sys.exit(f"gen_dispatch: {message}")


def topic_table(topic):
    name = topic.split(" / ")[0].strip()
    if not TOPIC.match(name):
        fail(f"topic {topic!r} does not name a body table")
    return "k" + "".join(word.capitalize() for word in name.split()) + "Bodies"


def generate(pack):
    procedures = pack.get("procedures", [])
    keys = [p.get("key", "") for p in procedures]
    if keys != sorted(keys) or len(set(keys)) != len(keys):
        fail("the pack's procedures are not sorted by distinct keys")
    slots, rows, tables = [], [], []
    for p in procedures:
        key = p["key"]
        if not NAME.match(key):
            fail(f"key {key!r} is not a plain name")
        first = len(slots)
        for item in p.get("inputs", []):
            symbol = item.get("symbol", "")
            if not NAME.match(symbol):
                fail(f"{key}: input symbol {symbol!r} is not a plain name")
            optional = "true" if item.get("required", True) is False else "false"
            slots.append(f'{{"{symbol}", {optional}}}')
        rows.append((key, first, len(slots) - first))
        table = topic_table(p.get("topic", ""))
        if table not in tables:
            tables.append(table)
    tables.sort()

    out = [
        "// Generated from the merged model pack by tools/gen_dispatch.py when the program is built; not",
        "// edited by hand. A body is added by one line in its topic's kEntries table and its pack entry.",
        '#include "environmental-engineering/src/lib.hpp"',
        '#include "environmental-engineering/src/procedures/topics.hpp"',
        "",
        "namespace orvane::model {",
        "namespace {",
        "",
        "// The input slots of every row, row after row.",
        "constexpr InputSlot kSlots[] = {",
    ]
    out += [f"    {s}," for s in slots] or ["    {},"]
    most = max((count for _, _, count in rows), default=0)
    out += ["};", f"static_assert({most} <= kMaxInputs, \"a capability declares more inputs than a body takes\");",
            "", "// One row per capability, in key order: its key and its slots in kSlots.",
            "constexpr DispatchRow kRows[] = {"]
    for key, first, count in rows:
        out.append(f'    {{"{key}", std::span<const InputSlot>(kSlots + {first}, {count})}},')
    if not rows:
        out.append('    {"", {}},')
    out += ["};", "", "// The body tables of the topics the pack has.", "const BodyTable kTables[] = {"]
    out += [f"    {t}," for t in tables] or ["    BodyTable(),"]
    out += ["};", "", "}  // namespace", ""]
    out += [f"std::span<const DispatchRow> dispatch_rows() {{ return std::span(kRows, {len(rows)}); }}", ""]
    out += [f"std::span<const BodyTable> topic_body_tables() {{ return std::span(kTables, {len(tables)}); }}", ""]
    out += ["int dispatch_row_index(std::string_view key) {", "  switch (key.size()) {"]
    by_length = {}
    for index, (key, _, _) in enumerate(rows):
        by_length.setdefault(len(key), []).append((key, index))
    for length in sorted(by_length):
        out.append(f"    case {length}:")
        for key, index in by_length[length]:
            out.append(f'      if (key == "{key}") return {index};')
        out.append("      return -1;")
    out += ["    default:", "      return -1;", "  }", "}", "", "}  // namespace orvane::model", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        pack = json.load(f)
    text = generate(pack)
    try:
        with open(argv[2], encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
