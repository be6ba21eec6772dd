#!/usr/bin/env python3
"""The reference for the Streeter-Phelps round-trip benchmark: the same road in CPython.

usage: streeter_phelps_reference.py [ROUNDS]

One round trip: json.loads of the request, each input's text read as a number and a unit and
converted to SI through a unit table, the deficit body run twice (the second run from the same
inputs, its outputs compared with the first's), the outputs rounded to 12 significant digits and
the reply written with json.dumps. Prints one line, "seconds_per_round_trip reply_bytes", the
median of ROUNDS rounds (default 9); each round repeats the round trip until it has run for at
least 0.2 s. The clock is the thread's CPU time, as Google Benchmark's CPU time is.
"""
import json
import math
import sys

from cpython_roads.road import residual
from cpython_timing import median_seconds_per_call

REQUEST = ('{"key": "enveng_streeter_phelps_deficit", "inputs": {"kd": "0.23 1/day", '
           '"ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L", "t": "2 day", "DOsat": "9.1 mg/L"}}')

# The unit table: a unit text to its factor to SI and its SI unit.
UNITS = {
    "1/s": (1.0, "1/s"), "1/h": (1.0 / 3600.0, "1/s"), "1/day": (1.0 / 86400.0, "1/s"),
    "s": (1.0, "s"), "min": (60.0, "s"), "h": (3600.0, "s"), "day": (86400.0, "s"),
    "kg/m^3": (1.0, "kg/m^3"), "g/m^3": (1e-3, "kg/m^3"), "mg/L": (1e-3, "kg/m^3"),
    "ug/L": (1e-6, "kg/m^3"),
}
SYMBOLS = ("kd", "ka", "L0", "D0", "t", "DOsat")
NAME = "Streeter-Phelps oxygen deficit and dissolved oxygen at a travel time"
EQUATION = ("D = kd L0/(ka - kd) (e^(-kd t) - e^(-ka t)) + D0 e^(-ka t); "
            "for ka = kd, D = (kd L0 t + D0) e^(-kd t)")
ASSUMPTIONS = ["first-order deoxygenation and reaeration", "plug flow", "deficit stays below saturation"]


def to_si(text):
    number, _, unit = text.partition(" ")
    factor, si_unit = UNITS[unit]
    return float(number) * factor, si_unit


def deficit(kd, ka, L0, D0, t, DOsat):
    for name, v in (("kd", kd), ("ka", ka), ("L0", L0), ("D0", D0), ("DOsat", DOsat)):
        if not (v > 0):
            raise ValueError(name + " must be a positive number")
    if not (t >= 0):
        raise ValueError("the travel time t must not be negative")
    if abs(kd - ka) <= 1e-12 * max(abs(kd), abs(ka)):
        D = (kd * L0 * t + D0) * math.exp(-kd * t)
    else:
        gap = abs(ka - kd)
        scale = (kd * L0) / gap
        sag = scale * (math.exp(-min(kd, ka) * t) * -math.expm1(-gap * t))
        D = sag + D0 * math.exp(-ka * t)
    if not (D <= DOsat):
        raise ValueError("the computed deficit exceeds saturation")
    return {"D": D, "DO": DOsat - D, "D_mgL": D * 1000.0, "DO_mgL": (DOsat - D) * 1000.0}


def round12(x):
    return float(f"{x:.12g}")


def round_trip(text):
    request = json.loads(text)
    inputs = request["inputs"]
    si = [(s, to_si(inputs[s])[0]) for s in SYMBOLS]
    args = [v for _, v in si]
    first = deficit(*args)
    second = deficit(*args)
    r = max([residual(first[k], second[k]) for k in first] + [0.0])
    if not (r <= 1e-9):
        raise ValueError("the check failed")
    units = {"D": "kg/m^3", "DO": "kg/m^3", "D_mgL": "", "DO_mgL": ""}
    reply = {
        "outcome": "SOLVED", "message": "", "value": round12(first["DO"]), "unit": "kg/m^3",
        "solved_for": "DO", "si": [[s, v] for s, v in si],
        "values": [[k, round12(v), units[k]] for k, v in first.items()],
        "target": "DO", "phrase": "dissolved oxygen at t", "assumptions": ASSUMPTIONS,
        "name": NAME, "equation": EQUATION,
    }
    return json.dumps(reply, ensure_ascii=False, separators=(",", ":"))


def main() -> int:
    if len(sys.argv) > 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    rounds = int(sys.argv[1]) if len(sys.argv) == 2 else 9
    reply = round_trip(REQUEST)  # warm up, and fail early
    seconds = median_seconds_per_call(lambda: round_trip(REQUEST), rounds)
    print(f"{seconds:.9f} {len(reply.encode('utf-8'))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
