#!/usr/bin/env python3
"""Wall time of `--selftest` beside the same program with the allocator told to keep the memory it
frees (no trimming, nothing handed out by mmap): the part of the run spent faulting in memory that
the allocator gave back to the system. Runs alternate between the two, so that a change in the
machine's load falls on both; prints each pair, the medians, their ratio and the load average.
Goal: at most 1.1x the run with the allocator setting.

Usage: bench/selftest_time.py build/orvane-environmental-engineering [pairs]
"""
import os
import statistics
import subprocess
import sys
import time

KEEP_MEMORY = "glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456"


def one_run(program, env):
    start = time.perf_counter()
    done = subprocess.run([program, "--selftest"], env=env, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"--selftest failed (exit status {done.returncode}):\n{done.stdout[-2000:]}")
    return seconds


def main():
    program = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    plain_env = {k: v for k, v in os.environ.items() if k != "GLIBC_TUNABLES"}
    kept_env = dict(plain_env, GLIBC_TUNABLES=KEEP_MEMORY)
    plain, kept = [], []
    load_before = os.getloadavg()
    for i in range(pairs):
        # Alternate which of the two goes first, so neither always follows the other.
        order = [(plain, plain_env), (kept, kept_env)]
        if i % 2:
            order.reverse()
        for times, env in order:
            times.append(one_run(program, env))
        print(f"pair {i + 1}: {plain[-1]:.3f} s, with the allocator keeping memory {kept[-1]:.3f} s")
    load_after = os.getloadavg()
    p, k = statistics.median(plain), statistics.median(kept)
    print(f"--selftest median of {pairs}: {p:.3f} s; with the allocator keeping memory: {k:.3f} s; "
          f"ratio {p / k:.2f}x (goal: at most 1.1x)")
    print("load average before: {:.2f} {:.2f} {:.2f}; after: {:.2f} {:.2f} {:.2f}".format(*load_before, *load_after))


if __name__ == "__main__":
    main()
