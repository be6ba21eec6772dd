#!/usr/bin/env python3
"""The reference for the JSON reading benchmark: CPython's json.loads on the same bytes.

usage: json_loads_reference.py FILE [ROUNDS]

Reads FILE once, then times json.loads on its text ROUNDS times (default 9) and prints one line,
"seconds_per_read bytes", the median of the rounds; each round repeats the read until it has run
for at least 0.2 s, so that the clock's grain does not matter. The clock is the thread's CPU time,
as Google Benchmark's MB/s of the reader is, so that other work on a shared machine does not
weigh on one side only.
"""
import json
import sys

from cpython_timing import median_seconds_per_call


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        text = f.read().decode("utf-8")
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 9
    json.loads(text)  # warm up, and fail early on a bad file
    seconds = median_seconds_per_call(lambda: json.loads(text), rounds)
    print(f"{seconds:.9f} {len(text.encode('utf-8'))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
