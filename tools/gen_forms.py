#!/usr/bin/env python3
"""Derives a topic's sample questions and documented question forms from its templates.

usage: gen_forms.py TOPIC_JSON [--check] [--invalid QUESTION ...] [--no-check QUESTION SYMBOL ...]

A topic file holds {"procedures": [...], "forms": [...]}. For each procedure, sorted by key, the
questions are its two templates, then the first template without its first clause, then the first
template followed by ", zz = 1", then any extra questions already listed after those four. Every
question becomes one form, in that order: a template or an extra question is SOLVED with the
capability key, the inputs it states and one check per number it states; the question without its
first clause is NEEDS_INPUT, the one with ", zz = 1" UNRECOGNIZED_FORMAT. An extra question whose
stated values lie outside the capability's domain is INVALID_INPUT: name it with --invalid, once;
the outcome is then kept by later runs. An extra question that names a value by another word than
its input's symbol ("class = D" for cls) cannot be derived: write its form by hand once, and later
runs keep it.

Questions are written "Words of the capability: sym = value, sym = value, ...". A stated value is
read by the declared type of its input:
  - number: "12 mg/L" gives the text "12 mg/L" with the unit word d written day ("5 d" gives
    "5 day", "0.23 d^-1" gives "0.23 day^-1"); a bare number gives a JSON float (2 gives 2.0);
    a percentage gives the fraction (65% gives 0.65);
  - number of kind "number" (a plain number, which the engine reads without a unit): the number
    alone as a JSON float, the words after it being the reader's ("V30 = 300 mL/L" gives 300.0);
    a percentage still gives its fraction;
  - integer: the text of the number ("6"); vector: the list text ("[2, 4, 6]");
  - choice: the declared choice that equals the word up to letter case; text: the word.
A check is the question with one number replaced, in the order the numbers stand after the
capability's words: each entry of a list on its own and the 1 of a unit such as 1/d, but not an
exponent (the 3 of m^3, the -1 of d^-1) nor a digit inside a word (L0, C6H12O6). A whole number n
becomes n + 1; a number with d decimals becomes x * 1.37 + 0.1 written with d + 1 decimals; a
number in exponent notation changes its mantissa by these rules and keeps its exponent (1.8e-05
gives 2.57e-05). A form keeps at most its first 12 checks (MAX_CHECKS), in question order.

A stated value that the capability's documentation leaves without a check is named once with
--no-check QUESTION SYMBOL: no check of that question changes SYMBOL. Later runs keep it, since the
question's form then has no check that changes SYMBOL.

A first template that states one value only leaves the capability's words and ": " as its
NEEDS_INPUT question ("Add sound levels: ").

The file is written back with two-space indentation and sorted keys; --check only reports whether
it would change (exit status 1 when it would).
"""
import json
import re
import sys
from decimal import Decimal

NEEDS_INPUT = "NEEDS_INPUT"
SOLVED = "SOLVED"
UNRECOGNIZED = "UNRECOGNIZED_FORMAT"
INVALID = "INVALID_INPUT"
# The most checks a form carries: the first ones, in question order.
MAX_CHECKS = 12

# A number as the question reader's tokenizer sees one: digits with an optional fraction and
# exponent, a sign only where it cannot be an operator. Digits glued to a letter, "_" or "." belong
# to a word (L0, k20, C6H12O6) and are no number.
NUMBER = re.compile(r"(?<![A-Za-z0-9_.])(?:(?<=[\s(\[{,=:;<>])[-+])?\d+(?:\.\d+)?(?:[eE][-+]?\d+(?![A-Za-z]))?")


class FormError(Exception):
    pass


def split_question(q):
    """Returns (words, clauses) of a question "words: a = 1, b = [1, 2]"."""
    words, sep, rest = q.partition(": ")
    if not sep:
        raise FormError(f"no ': ' after the capability's words in {q!r}")
    clauses, depth, start = [], 0, 0
    for i, ch in enumerate(rest):
        if ch in "[(":
            depth += 1
        elif ch in "])":
            depth -= 1
        elif ch == "," and depth == 0 and rest[i + 1:i + 2] == " ":
            clauses.append(rest[start:i])
            start = i + 2
    clauses.append(rest[start:])
    return words, clauses


def json_float(text):
    # Always a float, so that the JSON text of 2 is 2.0.
    return float(text)


def unit_text(unit):
    return re.sub(r"(?<![A-Za-z])d(?![A-Za-z])", "day", unit)


def stated_value(decl, value, q):
    kind = decl.get("type", "number")
    if kind == "vector":
        return value
    if kind == "integer":
        return value
    if kind == "choice":
        for choice in decl.get("choices", []):
            if choice.lower() == value.lower():
                return choice
        raise FormError(f"{decl['symbol']}: {value!r} is not a choice, in {q!r}")
    if kind == "text":
        return value
    m = re.fullmatch(r"([-+]?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)\s*(.*)", value)
    if not m:
        raise FormError(f"{decl['symbol']}: no number in {value!r}, in {q!r}")
    number, unit = m.group(1), m.group(2).strip()
    if unit == "%":
        return float(Decimal(number) / 100)
    if decl.get("kind") == "number":
        return json_float(number)
    if unit:
        return f"{number} {unit_text(unit)}"
    return json_float(number)


def stated_inputs(proc, q):
    decls = {i["symbol"]: i for i in proc["inputs"]}
    folded = {s.lower(): s for s in decls}
    _, clauses = split_question(q)
    inputs = {}
    for clause in clauses:
        symbol, sep, value = clause.partition(" = ")
        if not sep:
            raise FormError(f"clause {clause!r} is not 'symbol = value', in {q!r}")
        symbol = symbol.strip()
        if symbol not in decls:
            if symbol.lower() not in folded:
                raise FormError(f"{symbol!r} is no input of {proc['key']}, in {q!r}")
            symbol = folded[symbol.lower()]
        if symbol in inputs:
            raise FormError(f"{symbol} stated twice in {q!r}")
        inputs[symbol] = stated_value(decls[symbol], value.strip(), q)
    return dict(sorted(inputs.items()))


def changed_number(text):
    mantissa, e, exponent = text.partition("e") if "e" in text else text.partition("E")
    if e:
        return changed_number(mantissa) + e + exponent
    if re.fullmatch(r"[-+]?\d+", text):
        return str(int(text) + 1)
    m = re.fullmatch(r"[-+]?\d+\.(\d+)", text)
    if not m:
        raise FormError(f"no check rule for the number {text!r}")
    decimals = len(m.group(1)) + 1
    return "%.*f" % (decimals, float(text) * 1.37 + 0.1)


def check_positions(q):
    words, _ = split_question(q)
    offset = len(words) + 2
    spans = []
    for m in NUMBER.finditer(q, offset):
        before = q[:m.start()]
        if before.endswith("^") or re.search(r"\^[-+]$", before):
            continue  # an exponent, not a stated number
        spans.append((m.start(), m.end()))
    return spans


def changed_symbol(stated, check):
    """The input whose value a check changes."""
    return next((s for s, v in check["inputs"].items() if stated.get(s) != v), None)


def checks_of(proc, q, unchecked=frozenset()):
    stated = stated_inputs(proc, q)
    checks = []
    for start, end in check_positions(q):
        variant = q[:start] + changed_number(q[start:end]) + q[end:]
        check = {"inputs": stated_inputs(proc, variant), "q": variant}
        if changed_symbol(stated, check) not in unchecked:
            checks.append(check)
    return checks[:MAX_CHECKS]


def kept_unchecked(proc, q, old_form):
    """The inputs that q states with a number and that the form written before for q checks not."""
    if not old_form or old_form.get("outcome") != SOLVED or "checks" not in old_form:
        return set()
    stated = stated_inputs(proc, q)
    every = {changed_symbol(stated, c) for c in checks_of(proc, q)}
    kept = {changed_symbol(stated, c) for c in old_form["checks"]}
    return every - kept


def derived_questions(proc):
    templates = proc.get("templates", [])
    if len(templates) != 2:
        raise FormError(f"{proc['key']}: needs exactly two templates")
    first = templates[0]
    words, clauses = split_question(first)
    return [templates[0], templates[1], f"{words}: " + ", ".join(clauses[1:]), first + ", zz = 1"]


def build(topic, invalid, no_check=()):
    old_forms = {f["q"]: f for f in topic.get("forms", [])}
    named = {}
    for q, symbol in no_check:
        named.setdefault(q, set()).add(symbol)
    old_outcomes = {q: f.get("outcome") for q, f in old_forms.items()}
    forms = []
    procedures = sorted(topic["procedures"], key=lambda p: p["key"])
    for proc in procedures:
        derived = derived_questions(proc)
        listed = proc.get("questions", [])
        # A list this tool wrote holds its four derived questions first; after an edit of the
        # templates they are stale and must not pass for extra questions.
        if len(listed) >= 4 and listed[3].endswith(", zz = 1"):
            listed = listed[4:]
        extras = [q for q in listed if q not in derived]
        proc["questions"] = derived + extras
        for i, q in enumerate(proc["questions"]):
            if i == 2:
                forms.append({"outcome": NEEDS_INPUT, "q": q})
            elif i == 3:
                forms.append({"outcome": UNRECOGNIZED, "q": q})
            elif i >= 4 and (q in invalid or old_outcomes.get(q) == INVALID):
                stated_inputs(proc, q)  # still a well-formed question
                forms.append({"outcome": INVALID, "q": q})
            else:
                try:
                    unchecked = named.pop(q, set()) | kept_unchecked(proc, q, old_forms.get(q))
                    stated = stated_inputs(proc, q)
                    unknown = sorted(s for s in unchecked if s not in stated)
                    if unknown:
                        raise FormError(f"--no-check: {q!r} states no {unknown[0]}")
                    forms.append({"checks": checks_of(proc, q, unchecked), "inputs": stated,
                                  "key": proc["key"], "outcome": SOLVED, "q": q})
                except FormError as e:
                    # An extra question worded beyond these rules (a value named by another word
                    # than its symbol) keeps the form written for it by hand.
                    kept = old_forms.get(q)
                    if i < 4 or not kept or kept.get("outcome") != SOLVED:
                        raise
                    print(f"kept the hand-written form of {q!r} ({e})", file=sys.stderr)
                    forms.append(kept)
    unknown = [q for q in invalid if not any(f["q"] == q for f in forms)]
    if unknown:
        raise FormError(f"--invalid names no extra question: {unknown[0]!r}")
    if named:
        raise FormError(f"--no-check names no solved question: {next(iter(named))!r}")
    out = dict(topic)
    out["procedures"] = procedures
    out["forms"] = forms
    return out


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    path, check, invalid, no_check = args[0], False, [], []
    rest = args[1:]
    while rest:
        arg = rest.pop(0)
        if arg == "--check":
            check = True
        elif arg == "--invalid" and rest:
            invalid.append(rest.pop(0))
        elif arg == "--no-check" and len(rest) >= 2:
            no_check.append((rest.pop(0), rest.pop(0)))
        else:
            sys.exit(__doc__)
    with open(path, encoding="utf-8") as f:
        before = f.read()
    try:
        topic = build(json.loads(before), invalid, no_check)
    except FormError as e:
        sys.exit(f"{path}: {e}")
    after = json.dumps(topic, indent=2, sort_keys=True, ensure_ascii=False) + "\n"
    if check:
        if after != before:
            sys.exit(f"{path}: forms are not up to date; run tools/gen_forms.py {path}")
        return
    if after != before:
        with open(path, "w", encoding="utf-8") as f:
            f.write(after)


if __name__ == "__main__":
    main(sys.argv)
