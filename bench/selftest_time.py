#!/usr/bin/env python3
"""Wall time of `--selftest` beside the same program with the allocator told to keep the memory it
frees (no trimming, nothing handed out by mmap): the part of the run spent faulting in memory that
the allocator gave back to the system. Runs alternate between the two settings (and between the
programs, when several are given, e.g. before and after a change), so that a change in the
machine's load falls on all of them; prints the medians, the ratios and the load average.
Goal: at most 1.1x the run with the allocator setting.

Usage: bench/selftest_time.py PROGRAM [PROGRAM ...] [--rounds N]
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
        sys.exit(f"{program} --selftest failed (exit status {done.returncode}):\n{done.stdout[-2000:]}")
    return seconds


def main():
    args = sys.argv[1:]
    rounds = 9
    if "--rounds" in args:
        at = args.index("--rounds")
        rounds = int(args[at + 1])
        del args[at:at + 2]
    if not args:
        sys.exit(__doc__)
    programs = [os.path.abspath(p) for p in args]
    plain_env = {k: v for k, v in os.environ.items() if k != "GLIBC_TUNABLES"}
    kept_env = dict(plain_env, GLIBC_TUNABLES=KEEP_MEMORY)
    runs = [(p, name, env) for p in programs for name, env in (("plain", plain_env), ("kept", kept_env))]
    times = {(p, name): [] for p, name, _ in runs}
    load_before = os.getloadavg()
    for i in range(rounds):
        # Each round turns the order, so that no run always follows the same other one.
        shift = i % len(runs)
        for p, name, env in runs[shift:] + runs[:shift]:
            times[(p, name)].append(one_run(p, env))
    load_after = os.getloadavg()
    for p in programs:
        plain = statistics.median(times[(p, "plain")])
        kept = statistics.median(times[(p, "kept")])
        print(f"{p}: --selftest median of {rounds}: {plain:.3f} s; with the allocator keeping memory: "
              f"{kept:.3f} s; ratio {plain / kept:.2f}x (goal: at most 1.1x)")
    print("load average before: {:.2f} {:.2f} {:.2f}; after: {:.2f} {:.2f} {:.2f}".format(*load_before, *load_after))


if __name__ == "__main__":
    main()
