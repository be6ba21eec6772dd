#!/usr/bin/env python3
"""Start to first frame under Xvfb: from starting the program to its window showing the theme's
background. Goal: under 200 ms. Prints each run and the median.

Usage: bench/startup.py build/orvane-environmental-engineering [runs]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import xvfb  # noqa: E402

DARK_BACKGROUND = (0x12, 0x11, 0x17)


def one_start(server, x11, program):
    start = time.perf_counter()
    proc = subprocess.Popen([program], env=server.env())
    window = None
    try:
        while time.perf_counter() - start < 30:
            if window is None:
                window = x11.window_named(xvfb.TITLE)
            elif x11.pixel(window, 900, 500) == DARK_BACKGROUND:
                return (time.perf_counter() - start) * 1000.0
            time.sleep(0.001)
        raise RuntimeError("no first frame within 30 s")
    finally:
        if window is not None:
            x11.close_window(window)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    with xvfb.Xvfb() as server:
        x11 = xvfb.X11(server.display)
        times = [one_start(server, x11, program) for _ in range(runs)]
        x11.disconnect()
    for t in times:
        print(f"start to first frame: {t:.1f} ms")
    print(f"median of {runs}: {statistics.median(times):.1f} ms (goal: under 200 ms)")


if __name__ == "__main__":
    main()
