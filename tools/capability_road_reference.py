#!/usr/bin/env python3
"""The CPython reference of a capability's round trip: its worked example answered by a plain
Python program (tools/cpython_roads/road.py, the body in tools/cpython_roads/<topic>.py).

usage: capability_road_reference.py KEY [ROUNDS]
       capability_road_reference.py --all [ROUNDS]
       capability_road_reference.py --check SOLVE_HARNESS

KEY prints one line, "seconds_per_request reply_bytes", the median of ROUNDS rounds (default 9);
each round repeats the request until it has run for at least 0.2 s of thread CPU time. --all
prints "KEY seconds_per_request reply_bytes" for every capability that has a road (default 3
rounds each). --check sends every road's request to SOLVE_HARNESS (the program's solve_json, one
request a line) and compares the replies, and each road's request with the pack's worked example,
so that the references stay honest: it prints each difference and exits 1 if there is one.
"""
import ast
import importlib
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cpython_roads.road import pack_procedure  # noqa: E402
from cpython_timing import median_seconds_per_call  # noqa: E402

TOPICS = ("air_pollution", "gas_transfer", "noise", "solid_waste", "wastewater", "water_quality",
          "water_treatment")


def all_roads():
    """Every road of every topic module, by key in the order of the topics. A missing module is an
    error: --check would otherwise pass without its roads."""
    roads = {}
    for topic in TOPICS:
        roads.update(importlib.import_module("cpython_roads." + topic).ROADS)
    return roads


def measure(road, rounds):
    reply = road.round_trip(road.request)  # warm up, and fail early
    seconds = median_seconds_per_call(lambda: road.round_trip(road.request), rounds)
    return seconds, len(reply.encode("utf-8"))


def worked_example(key):
    """The inputs of KEY's worked example in the pack, solve('key', a=1.5, b='2 m', c=[1.0])."""
    call = ast.parse(pack_procedure(key)["structured_example"], mode="eval").body
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def check(harness, roads):
    keys = list(roads)
    failed = 0
    for key in keys:
        asked = json.loads(roads[key].request)
        if asked["key"] != key or asked["inputs"] != worked_example(key):
            failed += 1
            print(f"{key}: the road's request is not the worked example")
    requests = "".join(roads[k].request + "\n" for k in keys)
    done = subprocess.run([harness], input=requests, capture_output=True, text=True, check=True)
    replies = done.stdout.splitlines()
    if len(replies) != len(keys):
        print(f"{len(keys)} requests, {len(replies)} replies", file=sys.stderr)
        return 1
    for key, program in zip(keys, replies):
        python = roads[key].round_trip(roads[key].request)
        if json.loads(python) != json.loads(program):
            failed += 1
            print(f"{key}:\n  program {program}\n  python  {python}")
    print(f"{len(keys)} roads, {failed} differing from the program")
    return 1 if failed else 0


def main() -> int:
    args = sys.argv[1:]
    if not args or len(args) > 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    roads = all_roads()
    if args[0] == "--check":
        if len(args) != 2:
            print("usage: capability_road_reference.py --check SOLVE_HARNESS", file=sys.stderr)
            return 2
        return check(args[1], roads)
    if args[0] == "--all":
        rounds = int(args[1]) if len(args) == 2 else 3
        for key, road in roads.items():
            seconds, size = measure(road, rounds)
            print(f"{key} {seconds:.9f} {size}", flush=True)
        return 0
    road = roads.get(args[0])
    if road is None:
        print(f"no road for {args[0]}", file=sys.stderr)
        return 2
    seconds, size = measure(road, int(args[1]) if len(args) == 2 else 9)
    print(f"{seconds:.9f} {size}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
