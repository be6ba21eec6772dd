"""The road every capability's CPython reference shares: one request answered the way a plain
Python program would answer it.

A round trip: json.loads of the request, each number input read as a number and a unit and
converted to SI through the unit table, each list input read as a list of floats, the body run
twice from the same inputs and the two runs compared (the verify wrapper), the outputs rounded to
12 significant digits and the reply written by json (one encoder for every reply).

A topic module defines ROADS = {key: Road(request=..., units={...}, body=func)}:
- request: the worked example's request text;
- units: each number input's symbol to its SI unit ("" for a pure number); an input given as a
  text "NUMBER UNIT" is converted through UNITS and must land on that SI unit;
- body: called with the inputs as keyword arguments (numbers in SI, lists of floats, texts and
  integers as given); gives a dict of the outputs in the capability's order, or raises
  ValueError with the message for a bad input.
The reply's fixed texts (name, equation, assumptions, the primary output and the units of the
outputs) are the pack's, read once when the road is first used, as the program reads its pack
once.
"""
import json
import math
import os

PACK_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "environmental-engineering",
                        "data", "pack")

# The unit table: a unit text to its factor to SI and the SI unit it lands on.
UNITS = {
    "": (1.0, ""),
    # length, area, volume
    "m": (1.0, "m"), "km": (1000.0, "m"), "cm": (0.01, "m"), "mm": (1e-3, "m"), "um": (1e-6, "m"),
    "m^2": (1.0, "m^2"), "km^2": (1e6, "m^2"), "ha": (1e4, "m^2"),
    "m^3": (1.0, "m^3"), "L": (1e-3, "m^3"),
    # time and rates
    "s": (1.0, "s"), "min": (60.0, "s"), "h": (3600.0, "s"), "day": (86400.0, "s"),
    "year": (31557600.0, "s"),
    "1/s": (1.0, "1/s"), "1/h": (1.0 / 3600.0, "1/s"), "1/day": (1.0 / 86400.0, "1/s"),
    "m/s": (1.0, "m/s"), "m/h": (1.0 / 3600.0, "m/s"), "m/day": (1.0 / 86400.0, "m/s"),
    "km/h": (1000.0 / 3600.0, "m/s"),
    "m^3/s": (1.0, "m^3/s"), "m^3/h": (1.0 / 3600.0, "m^3/s"), "m^3/day": (1.0 / 86400.0, "m^3/s"),
    "L/s": (1e-3, "m^3/s"),
    "kg/s": (1.0, "kg/s"), "g/s": (1e-3, "kg/s"), "kg/day": (1.0 / 86400.0, "kg/s"),
    "t/day": (1000.0 / 86400.0, "kg/s"),
    "kg/(m^2*s)": (1.0, "kg/(m^2*s)"), "ug/(m^2*s)": (1e-9, "kg/(m^2*s)"),
    # mass, density, concentration
    "kg": (1.0, "kg"), "g": (1e-3, "kg"), "mg": (1e-6, "kg"), "t": (1000.0, "kg"),
    "kg/m^3": (1.0, "kg/m^3"), "g/m^3": (1e-3, "kg/m^3"), "mg/L": (1e-3, "kg/m^3"),
    "g/L": (1.0, "kg/m^3"), "ug/L": (1e-6, "kg/m^3"), "ug/m^3": (1e-9, "kg/m^3"),
    "mg/m^3": (1e-6, "kg/m^3"),
    "kg/mol": (1.0, "kg/mol"), "g/mol": (1e-3, "kg/mol"),
    "m^3/kg": (1.0, "m^3/kg"), "L/g": (1.0, "m^3/kg"),
    "kg*s/m^3": (1.0, "kg*s/m^3"), "mg*min/L": (0.06, "kg*s/m^3"),
    # pressure, viscosity, power, temperature
    "Pa": (1.0, "Pa"), "kPa": (1000.0, "Pa"), "atm": (101325.0, "Pa"), "bar": (1e5, "Pa"),
    "Pa*s": (1.0, "Pa*s"), "mPa*s": (1e-3, "Pa*s"),
    "W": (1.0, "W"), "kW": (1000.0, "W"),
    "K": (1.0, "K"), "K/m": (1.0, "K/m"),
    "Pa*m^3/mol": (1.0, "Pa*m^3/mol"), "atm*m^3/mol": (101325.0, "Pa*m^3/mol"),
    "mol/(m^3*Pa)": (1.0, "mol/(m^3*Pa)"),
}

CHECK_LIMIT = 1e-9

# The reply writer, made once as a program would make it.
REPLY_ENCODER = json.JSONEncoder(ensure_ascii=False, separators=(",", ":"))


# The checks the bodies share, with the program's messages.
def check_positive(names, values):
    for v in values:
        if not (math.isfinite(v) and 0 < v):
            raise ValueError(names + " must be a positive number")


def check_nonnegative(names, values):
    for v in values:
        if not (math.isfinite(v) and 0 <= v):
            raise ValueError(names + " must be zero or positive")


def check_finite(values):
    for v in values:
        if not math.isfinite(v):
            raise ValueError("every input must be a finite number")


def check_fraction(name, value, open_low, open_high):
    check_finite((value,))
    low = 0 < value if open_low else 0 <= value
    high = low and (value < 1 if open_high else value <= 1)
    if not (low and high):
        raise ValueError(name + " must be a fraction between 0 and 1")


def to_si(value, si_unit):
    """An input as the request gives it (a number, or a text "NUMBER UNIT") in SI."""
    if not isinstance(value, str):
        return float(value)
    number, _, unit = value.strip().partition(" ")
    factor, base = UNITS[unit.strip()]
    if base != si_unit:
        raise ValueError(f"the unit {unit} is not a unit of {si_unit or 'a pure number'}")
    return float(number) * factor


def bisect(f, a, b, n):
    """A root of f between a and b (either order), halving at most n times."""
    fa = f(a)
    fb = f(b)
    if fa == 0:
        return a
    if fb == 0:
        return b
    if (0 < fa) == (0 < fb):
        raise ValueError("no root in the interval")
    for _ in range(n):
        m = 0.5 * (a + b)
        if m == a or m == b:
            break
        fm = f(m)
        if fm == 0:
            return m
        if (0 < fm) == (0 < fa):
            a = m
            fa = fm
        else:
            b = m
    return 0.5 * (a + b)


def linear_fit(x, y):
    """(slope, intercept, r2) of the least-squares line y = slope x + intercept."""
    n = len(x)
    mx = math.fsum(x) / n
    my = math.fsum(y) / n
    sxx = math.fsum([(xi - mx) ** 2 for xi in x])
    syy = math.fsum([(yi - my) ** 2 for yi in y])
    sxy = math.fsum([(xi - mx) * (yi - my) for xi, yi in zip(x, y)])
    if not (0 < sxx and 0 < syy):
        raise ValueError("the data must vary")
    slope = sxy / sxx
    intercept = my - slope * mx
    r2 = (sxy * sxy) / (sxx * syy)
    return slope, intercept, r2


def residual(a, b):
    """The relative difference of two outputs of the verify wrapper's two runs."""
    if isinstance(a, str) or isinstance(b, str):
        return 0.0 if a == b else math.inf
    d = abs(a - b)
    if d == 0:
        return 0.0
    if abs(a) < 1e-15 and abs(b) < 1e-15:
        return 0.0
    return d / max(abs(a), abs(b))


def round12(x):
    """An output as the reply carries it: floats to 12 significant digits (a zero as 0.0), the
    rest as it is."""
    if isinstance(x, float):
        return float(f"{x:.12g}") if x != 0.0 else 0.0
    return x


_PACK = None


def pack_procedure(key):
    """The pack's description of KEY (read from the topic files once)."""
    global _PACK
    if _PACK is None:
        _PACK = {}
        for name in sorted(os.listdir(PACK_DIR)):
            if name.startswith("topic-") and name.endswith(".json"):
                with open(os.path.join(PACK_DIR, name), encoding="utf-8") as f:
                    for p in json.load(f)["procedures"]:
                        _PACK[p["key"]] = p
        with open(os.path.join(PACK_DIR, "model.json"), encoding="utf-8") as f:
            _PACK[""] = json.load(f)["kinds"]
    return _PACK[key]


class Road:
    def __init__(self, request, units, body):
        self.request = request
        self.units = units
        self.body = body
        self._texts = None

    def texts(self):
        """The reply's fixed parts, the pack's own: the primary output, its unit, the units of the
        outputs, and the fields after the values (target, phrase, assumptions, name, equation)."""
        if self._texts is None:
            p = pack_procedure(json.loads(self.request)["key"])
            kinds = pack_procedure("")
            out_units = {o["symbol"]: kinds[o["kind"]]["unit"] if o["kind"] in kinds else "" for o in p["outputs"]}
            tail = {"target": p["primary"]}
            for field, text in (("phrase", p["outputs"][0]["meaning"] if p["outputs"] else ""),
                                ("assumptions", p["assumptions"]), ("name", p["name"]), ("equation", p["method"])):
                if text:
                    tail[field] = text
            self._texts = (p["primary"], out_units.get(p["primary"], ""), out_units, tail)
        return self._texts

    def round_trip(self, text):
        """One request answered: the reply's text."""
        primary, primary_unit, out_units, tail = self.texts()
        request = json.loads(text)
        units = self.units
        si = []
        args = {}
        for symbol, value in request["inputs"].items():
            if symbol in units:
                v = to_si(value, units[symbol])
                si.append([symbol, v])
            elif isinstance(value, list):
                v = [float(x) for x in value]
            else:
                v = value
            args[symbol] = v
        try:
            first = self.body(**args)
            second = self.body(**args)
        except ValueError as e:
            reply = {"outcome": "INVALID_INPUT", "message": str(e), "value": None, "unit": primary_unit,
                     "solved_for": primary}
            return REPLY_ENCODER.encode(reply)
        for k, v in first.items():
            if not (residual(v, second[k]) <= CHECK_LIMIT):
                raise ValueError("the check failed")
        value = first.get(primary)
        reply = {"outcome": "SOLVED", "message": "",
                 "value": round12(value) if isinstance(value, float) else None, "unit": primary_unit,
                 "solved_for": primary}
        if si:
            reply["si"] = si
        reply["values"] = [[k, round12(v), out_units.get(k, "")] for k, v in first.items()]
        reply.update(tail)
        return REPLY_ENCODER.encode(reply)
