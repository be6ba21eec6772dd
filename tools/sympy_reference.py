#!/usr/bin/env python3
"""The SymPy side of bench/symbolic.cpp: the same 200 terms summed at once and printed, and added
one at a time; the four long texts read with implicit multiplication; (x + y + z)**20 expanded; the
third derivative; the numeric value. SymPy's cache is cleared before each call. Prints
milliseconds per call.

usage: python3 tools/sympy_reference.py   (needs python3-sympy)
"""
import time

import sympy
from sympy.core.cache import clear_cache

x, y, z = sympy.symbols("x y z")
terms = [sympy.Rational(k + 1, k + 2) * x ** (k % 7) * y ** ((k // 7) % 6) * z ** (k // 42)
         for k in range(200)]


def per_call(fn, rounds=20):
    best = float("inf")
    for _ in range(rounds):
        clear_cache()
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def add_one_by_one():
    s = sympy.Integer(0)
    for t in terms:
        s = s + t
    return s


total = sympy.Add(*terms)
print(f"sympy {sympy.__version__}")
print(f"sum of 200 terms: {per_call(lambda: sympy.Add(*terms)):.3f} ms")
print(f"str of the sum: {per_call(lambda: str(total)):.3f} ms")
print(f"adding one by one: {per_call(add_one_by_one, 5):.3f} ms")

from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application,
                                        parse_expr, standard_transformations)

TEXTS = [
    "3.141592653590x^2 + 2.71828182845905xy - 1.4142135623731y^2 + 0.57721566490153sin(x) - 1.61803398874989cos(y) + 2.30258509299405exp(0.5x) - 0.69314718055995log(x + 1) + 1.73205080756888sqrt(x^2 + 1) + 0.3183098861838(x + 2)(y - 3) - 4.669201609103tan(x) + 0.2z",
    "0.1234567890123456(x+1)(x+2) + 9.876543210987654x^3y - 5.555555555555556sin(2x)cos(3y) + 7.777777777777778(2x + 3y - z)^2 + 3.333333333333333exp(-x^2/2) - 1.111111111111111log(1 + y^2) + 4.44444444444444atan(x/(1 + z)) - 2.22222222222222z^3",
    "1.00000000000001x + 2.00000000000002y + 3.00000000000003z + 4.00000000000004t + 5.00000000000005xy + 6.00000000000006yz + 7.00000000000007zt + 8.0000000000008tx + 9.0000000000009sin(xy) + 1.23456789012346cos(zt) + 6.54321098765432exp(x - t) + 0.5(x + y)(z + t)",
    "2.5000000000001x^4 - 3.7500000000002x^3y + 1.1250000000003x^2y^2 + 0.015625y^4 + 12.3456789012345sinh(x)cosh(y) - 0.000123456789012tanh(z) + 98.7654321098765sqrt(1 + x^2 + y^2) - 43.210987654321log(2 + sin(t)) + 0.99999999999999(1 - x)(1 - y)",
]
transformations = standard_transformations + (implicit_multiplication_application, convert_xor)
names = {"x": x, "y": y, "z": z, "t": sympy.Symbol("t"), "e": sympy.E}


def read_four():
    for text in TEXTS:
        parse_expr(text, local_dict=names, transformations=transformations)


print(f"reading the four texts: {per_call(read_four, 5):.3f} ms")
print(f"expand((x + y + z)**20): {per_call(lambda: sympy.expand((x + y + z) ** 20), 5):.3f} ms")
f = sympy.sin(x ** 2) * sympy.exp(x) / (x ** 2 + 1)
print(f"third derivative: {per_call(lambda: sympy.diff(f, x, 3), 5):.3f} ms")
g = sympy.sqrt(2) + sympy.pi * sympy.sin(sympy.Rational(3, 7)) + sympy.log(5) + sympy.exp(sympy.Rational(-1, 3)) * sympy.atan(2)
print(f"N of the sum: {per_call(lambda: sympy.N(g), 50):.4f} ms")
