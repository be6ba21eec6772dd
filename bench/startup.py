#!/usr/bin/env python3
"""How long the program takes to start, each time beside a yardstick run interleaved with it:

- launch to first drawn frame under Xvfb (from starting the process to its window showing the dark
  theme's background), beside bench_empty_window, an empty GLFW window with an OpenGL 3.3 context
  cleared to the same colour. Goal: at most 1.15 times the yardstick.
- `--version` (process start and end), beside `bench_empty_window --version`, a program that links
  only GLFW and OpenGL. Goal: at most 1.5 times the yardstick.

Prints the medians, their ratio and the load average before and after.

Usage: bench/startup.py [BUILD_DIR] [FRAME_RUNS] [VERSION_RUNS]   (defaults: build 15 300)
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import xvfb  # noqa: E402

DARK_BACKGROUND = (0x12, 0x11, 0x17)
# Inside the window at its first size, where the program's central panel shows its background.
PROBE = (900, 500)


def first_frame_ms(server, x11, command):
    start = time.perf_counter()
    proc = subprocess.Popen(command, env=server.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    try:
        while time.perf_counter() - start < 30:
            if window is None:
                window = x11.window_named(xvfb.TITLE)
            elif x11.pixel(window, *PROBE) == DARK_BACKGROUND:
                return (time.perf_counter() - start) * 1000.0
            time.sleep(0.001)
        raise RuntimeError(f"{command[0]}: no first frame within 30 s")
    finally:
        if window is not None:
            x11.close_window(window)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def version_ms(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0


def interleaved(runs, measure_program, measure_yardstick):
    """Alternates which goes first, so that neither always finds the caches the other left."""
    program, yardstick = [], []
    for i in range(runs):
        if i % 2 == 0:
            program.append(measure_program())
            yardstick.append(measure_yardstick())
        else:
            yardstick.append(measure_yardstick())
            program.append(measure_program())
    return program, yardstick


def report(what, runs, program, yardstick, goal):
    p, y = statistics.median(program), statistics.median(yardstick)
    verdict = "met" if p <= goal * y else "not met"
    print(f"{what}: median of {runs}: {p:.2f} ms, yardstick {y:.2f} ms, {p / y:.2f}x "
          f"(goal: at most {goal}x, {verdict})")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    frame_runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    version_runs = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    program = os.path.join(build, "orvane-environmental-engineering")
    yardstick = os.path.join(build, "bench", "bench_empty_window")
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())

    with xvfb.Xvfb() as server:
        x11 = xvfb.X11(server.display)
        # One start of each first, unmeasured: the files are then in the page cache for both.
        first_frame_ms(server, x11, [program])
        first_frame_ms(server, x11, [yardstick, xvfb.TITLE])
        frames = interleaved(frame_runs, lambda: first_frame_ms(server, x11, [program]),
                             lambda: first_frame_ms(server, x11, [yardstick, xvfb.TITLE]))
        x11.disconnect()
    versions = interleaved(version_runs, lambda: version_ms([program, "--version"]),
                           lambda: version_ms([yardstick, "--version"]))

    report("launch to first frame", frame_runs, *frames, 1.15)
    report("--version", version_runs, *versions, 1.5)
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
