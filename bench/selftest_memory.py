#!/usr/bin/env python3
"""Peak memory (maximum resident set) and wall time of `--selftest`, from the kernel's accounting
of the finished child. Usage: bench/selftest_memory.py build/orvane-environmental-engineering
"""
import os
import resource
import subprocess
import sys
import time

program = os.path.abspath(sys.argv[1])
start = time.perf_counter()
done = subprocess.run([program, "--selftest"], capture_output=True, text=True)
seconds = time.perf_counter() - start
peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(done.stdout.strip().splitlines()[-1])
print(f"--selftest: peak resident memory {peak_kib / 1024:.1f} MiB, {seconds:.2f} s, exit status {done.returncode}")
