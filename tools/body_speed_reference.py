#!/usr/bin/env python3
"""The CPython references of the body language's benchmarks, timed on the same machine in the same run.

usage: body_speed_reference.py rate_fit [ROUNDS]
       body_speed_reference.py float_step [ROUNDS]

rate_fit: one run of the BOD rate fit (the checks, the grid of 401 rates, the scan of the
stationarity function, the bisection, L0 and the residual sum) on the worked example's data, written
as the model's body and helpers are, with floats and math.exp.
float_step: one step of the loop `c = a*b + c` over a million steps.

Prints one line, "seconds_per_run check", the median of ROUNDS rounds (default 5); each round repeats
the work until it has run for at least 0.2 s, on the thread's CPU time, as Google Benchmark's CPU
figure is. The check is a result the benchmark compares with its own, so that both sides are known
to do the same work.
"""
import math
import sys

from cpython_roads.road import bisect
from cpython_timing import median_seconds_per_call


def best_l0(k, t, y):
    num = 0.0
    den = 0.0
    for ti, yi in zip(t, y):
        e = math.exp(-k * ti)
        f = 1.0 - e
        num = num + yi * f
        den = den + f * f
    return num / den


def stationarity(k, t, y):
    L0 = best_l0(k, t, y)
    g = 0.0
    for ti, yi in zip(t, y):
        f = 1.0 - math.exp(-k * ti)
        r = yi - L0 * f
        rt = r * ti
        g = g + rt * math.exp(-k * ti)
    return g


def rate_fit(t, y):
    if not (len(t) == len(y) and 3 <= len(t)):
        raise ValueError("give at least three times and as many BOD values")
    for ti in t:
        if not (math.isfinite(ti) and 0 < ti):
            raise ValueError("every time must be positive (days)")
    for yi in y:
        if not (math.isfinite(yi) and 0 < yi):
            raise ValueError("every BOD value must be positive (mg/L)")
    if len(set(t)) != len(t):
        raise ValueError("the times must be distinct")
    N = 400
    rates = [0.001 * 20000.0 ** (i / N) for i in range(401)]
    g = [stationarity(k, t, y) for k in rates]
    brackets = [i for i in range(len(g) - 1) if (0 < g[i]) != (0 < g[i + 1])]
    if len(brackets) != 1:
        raise ValueError("the data do not determine one first-order rate constant")
    i = brackets[0]
    k = bisect(lambda k: stationarity(k, t, y), rates[i], rates[i + 1], 500)
    L0 = best_l0(k, t, y)
    rss = 0.0
    for tj, yj in zip(t, y):
        fj = 1.0 - math.exp(-k * tj)
        residual = yj - L0 * fj
        rss = rss + residual ** 2
    return {"k": k / 86400.0, "k_per_day": k, "L0": L0 * 0.001, "L0_mgL": L0, "rss": rss}


T = [1.0, 2.0, 3.0, 5.0, 7.0, 10.0]
Y = [41.0, 74.0, 98.0, 132.0, 152.0, 168.0]
STEPS = 1000000


def run_rate_fit():
    return rate_fit(T, Y)["k_per_day"]


def run_float_step():
    a = 1.0000001
    b = 0.9999999
    c = 0.0
    for _ in range(STEPS):
        c = a * b + c
    return c


def main() -> int:
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in ("rate_fit", "float_step"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    work = run_rate_fit if sys.argv[1] == "rate_fit" else run_float_step
    per_run = 1 if sys.argv[1] == "rate_fit" else STEPS
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    check = work()
    seconds = median_seconds_per_call(work, rounds) / per_run
    print(f"{seconds:.12f} {check!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
