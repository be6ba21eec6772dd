#!/usr/bin/env python3
"""Merges the model descriptor sources into the one descriptor text that the program embeds.

usage: merge_descriptor.py OUTPUT INDEX_JSON MODEL_JSON [TOPIC_JSON ...]

Sources (environmental-engineering/data/):

- index.json: the family index, a JSON array with this model's one entry (id, display, field,
  summary, version, topics); each topic is {"name", "caps"} with one [key, title, "procedure"]
  triple per capability, in display order. It is embedded as written.
- descriptor/model.json: the descriptor's own members: {"id", "dist", "display", "field",
  "summary", "version", "explain"}.
- descriptor/topic-<slug>.json, one per topic: {"topic": "<topic name as in the index>",
  "caps": {"<capability key>": CapData, ...}}. A CapData record has its keys in the order name,
  kind, purpose, eq, conditions, outputs, question, math, cond_math, example (cond_math left out
  when no condition has a formula):
    name        the capability's title, the same text as its index title and its pack name
    kind        "procedure"
    purpose     one or two sentences on what the capability gives
    eq          the formula as [text, style] runs: style 0 normal, 1 superscript, 2 subscript
    conditions  1 to 3 texts: the pack procedure's assumptions, in order, and the bounds its body
                refuses that they leave unsaid ("-5 degC <= T <= 60 degC"), folded into one
                text where a fourth would be needed ("Ts > Ta, Q >= 0")
    outputs     [{"symbol", "meaning", "unit"}] in the pack's output order; unit is the SI unit
                text of the output's kind, "" for a plain number
    question    the pack procedure's first template
    math        the formula as a math tree whose root is a "g" row
    cond_math   one math tree or null per condition, as long as conditions
    example     {"<input symbol>": ["<SI value as the shortest text of the double>", ""]} in
                the pack's input order; an optional input may be left out

The output is one line of UTF-8 JSON: {"id", "dist", "display", "field", "summary", "version",
"topics", "caps", "explain"}, where topics is [{"name", "caps": [keys]}] taken from the index and
caps holds the records in index order. Number texts are kept exactly as written. The build stops
when a record's key is not in the index, stands under another topic, or comes twice. The output is
written only when it changed, so that an unchanged descriptor does not relink the program.
"""
import sys

from merge_pack import dump, load, write_if_changed


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    output, index_path, model_path, topic_paths = argv[1], argv[2], argv[3], argv[4:]
    try:
        index = load(index_path)
        model = load(model_path)
    except ValueError as e:
        sys.exit(f"descriptor sources: {e}")
    entry = next((m for m in index if m.get("id") == model.get("id")), None)
    if entry is None:
        sys.exit(f"{index_path}: no entry for the model {model.get('id')!r}")
    topic_of = {}
    for topic in entry["topics"]:
        for key, _title, _kind in topic["caps"]:
            topic_of[key] = topic["name"]
    records = {}
    for path in sorted(topic_paths):
        try:
            part = load(path)
        except ValueError as e:
            sys.exit(f"{path}: {e}")
        name = part.get("topic")
        for key, record in part.get("caps", {}).items():
            if key not in topic_of:
                sys.exit(f"{path}: {key} is not in the family index")
            if topic_of[key] != name:
                sys.exit(f"{path}: {key} stands under {topic_of[key]!r} in the index, not {name!r}")
            if key in records:
                sys.exit(f"{path}: {key} is given twice")
            records[key] = record
    caps = {}
    for topic in entry["topics"]:
        for key, _title, _kind in topic["caps"]:
            if key in records:
                caps[key] = records[key]
    descriptor = {}
    for member in ("id", "dist", "display", "field", "summary", "version"):
        if member in model:
            descriptor[member] = model[member]
    descriptor["topics"] = [{"name": t["name"], "caps": [c[0] for c in t["caps"]]}
                            for t in entry["topics"]]
    descriptor["caps"] = caps
    descriptor["explain"] = model.get("explain", {})
    out = []
    dump(descriptor, out, compact=True)
    text = "".join(out)
    write_if_changed(output, text)


if __name__ == "__main__":
    main(sys.argv)
