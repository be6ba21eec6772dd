#!/usr/bin/env python3
"""Merges the model pack sources into the one pack text that the program embeds.

usage: merge_pack.py OUTPUT MODEL_JSON [TOPIC_JSON ...]

MODEL_JSON holds the top-level members; each topic file holds members to add (lists are extended,
objects updated). The result is one line of ASCII JSON: object keys in alphabetical order at every
level, items separated by ", " and keys by ": ", procedures sorted by key and the forms in the order
of the procedures' questions. Number texts are copied
exactly as written (no float round trip), and the output is written only when it changed, so that an
unchanged pack does not relink the program.
"""
import json
import sys


class Number(str):
    """A JSON number kept as its source text."""


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f, parse_float=Number, parse_int=Number, parse_constant=Number,
                         object_pairs_hook=pairs)


def pairs(items):
    out = {}
    for key, value in items:
        if key in out:
            raise ValueError(f"duplicate key {key!r}")
        out[key] = value
    return out


def dump(value, out, compact=False):
    """Appends VALUE's JSON text to OUT. The pack's form (the default) is ASCII with keys sorted and
    ", " and ": " between items; COMPACT keeps the keys' own order, writes UTF-8 as it is and puts
    nothing beside the separators, as the descriptor wants."""
    item_separator, key_separator = (",", ":") if compact else (", ", ": ")
    if isinstance(value, Number):
        out.append(str(value))
    elif isinstance(value, dict):
        out.append("{")
        for i, key in enumerate(value if compact else sorted(value)):
            if i:
                out.append(item_separator)
            out.append(json.dumps(key, ensure_ascii=not compact))
            out.append(key_separator)
            dump(value[key], out, compact)
        out.append("}")
    elif isinstance(value, list):
        out.append("[")
        for i, item in enumerate(value):
            if i:
                out.append(item_separator)
            dump(item, out, compact)
        out.append("]")
    else:
        out.append(json.dumps(value, ensure_ascii=not compact))


def write_if_changed(output, text):
    """Writes TEXT to OUTPUT unless it already holds it, so that what is built from it is not rebuilt."""
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


def forms_in_question_order(procedures, forms):
    """The forms follow the procedures' questions, procedure by procedure in key order: each topic
    file lists its own forms in that order, but the topics' procedures interleave once sorted."""
    by_question = {}
    for form in forms:
        by_question.setdefault(form.get("q"), []).append(form)
    ordered = []
    for proc in procedures:
        for q in proc.get("questions", []):
            waiting = by_question.get(q)
            if waiting:
                ordered.append(waiting.pop(0))
    # A form that no question names keeps its place after the others.
    placed = {id(f) for f in ordered}
    ordered.extend(f for f in forms if id(f) not in placed)
    return ordered


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    output, model, topics = argv[1], argv[2], argv[3:]
    pack = load(model)
    for path in sorted(topics):
        try:
            part = load(path)
        except ValueError as e:
            sys.exit(f"{path}: {e}")
        for key, value in part.items():
            if key not in pack:
                sys.exit(f"{path}: unknown top-level member {key!r}")
            if isinstance(pack[key], list) and isinstance(value, list):
                pack[key].extend(value)
            elif isinstance(pack[key], dict) and isinstance(value, dict):
                # Two topics may share an entry (a phrase, a kind) only when they agree on it.
                for name, entry in value.items():
                    if name in pack[key] and pack[key][name] != entry:
                        sys.exit(f"{path}: {key} entry {name!r} differs from an earlier file's")
                    pack[key][name] = entry
            else:
                sys.exit(f"{path}: member {key!r} must be a list or an object like the model's")
    if isinstance(pack.get("procedures"), list):
        keys = [p.get("key") for p in pack["procedures"]]
        if len(set(keys)) != len(keys):
            sys.exit("duplicate procedure keys in the pack sources")
        pack["procedures"].sort(key=lambda p: p["key"])
        if isinstance(pack.get("forms"), list):
            pack["forms"] = forms_in_question_order(pack["procedures"], pack["forms"])
    out = []
    dump(pack, out)
    text = "".join(out)
    write_if_changed(output, text)


if __name__ == "__main__":
    main(sys.argv)
