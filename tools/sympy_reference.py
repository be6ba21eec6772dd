#!/usr/bin/env python3
"""The SymPy side of bench/symbolic.cpp: the same 200 terms summed at once and printed, and added
one at a time, with SymPy's cache cleared before each call. Prints milliseconds per call.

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
