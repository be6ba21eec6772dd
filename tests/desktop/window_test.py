#!/usr/bin/env python3
"""The program's window under a private Xvfb: names, sizes, icon, theme colours on screen, closing,
and that a window run and a self-test run write no file and open no network connection.

Usage: window_test.py PROGRAM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
TITLE = "Orvane Environmental Engineering"
APP_ID = "orvane-environmental-engineering"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def hex_rgb(value):
    return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))


# In a sanitizer build the leak check runs at exit; the GL driver, loaded and unloaded at run time,
# leaves allocations it cannot attribute, which are not the program's.
WINDOW_ENV = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))}


def run_window(server, args, inspect, wrap=()):
    proc = subprocess.Popen([*wrap, PROGRAM, *args], env=server.env(WINDOW_ENV), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        try:
            window = xvfb.find_window(server.display, TITLE, proc=proc)
        except RuntimeError as e:
            raise RuntimeError(f"{e}: {proc.stderr.read().decode()}") from None
        # Frames come on input or wake-ups only: give the first ones time to land.
        time.sleep(1.0)
        inspect(window)
        x11 = xvfb.X11(server.display)
        x11.close_window(window)
        x11.disconnect()
        status = proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return status, proc.stdout.read().decode(), proc.stderr.read().decode()


# The theme's colours where the window shows them: the central panel (its background) and the top
# panel (the faint panel fill).
THEMES = [
    ([], "#121117", "#17161d"),
    (["--theme", "light"], "#f5f4f8", "#eeecf3"),
    (["--theme", "dark"], "#121117", "#17161d"),
    (["--theme", "Light"], "#121117", "#17161d"),
    (["--theme"], "#121117", "#17161d"),
]


def window_cases(server):
    for args, central, top in THEMES:
        label = " ".join(args) or "(no arguments)"

        def inspect(window):
            props = xvfb.xprop(server.display, window, "WM_NAME", "_NET_WM_NAME", "WM_CLASS", "WM_NORMAL_HINTS")
            icon = xvfb.xprop(server.display, window, "-notype", "-f", "_NET_WM_ICON", "32c", " $0 $1",
                              "_NET_WM_ICON")
            check(f'WM_NAME(STRING) = "{TITLE}"' in props or f'WM_NAME(UTF8_STRING) = "{TITLE}"' in props,
                  f"{label}: title")
            check(f'_NET_WM_NAME(UTF8_STRING) = "{TITLE}"' in props, f"{label}: _NET_WM_NAME")
            check(f'WM_CLASS(STRING) = "{APP_ID}", "{APP_ID}"' in props, f"{label}: WM_CLASS instance and class")
            check("program specified minimum size: 760 by 520" in props, f"{label}: minimum size hint")
            check(icon.strip() == "_NET_WM_ICON 256 256", f"{label}: 256 x 256 icon ({icon.strip()})")
            _, _, width, height = xvfb.geometry(server.display, window)
            check((width, height) == (1320, 860), f"{label}: inner size {width} x {height}")
            # A loaded machine may take a while to draw the first frame; the window is black until then.
            deadline = time.monotonic() + 20
            while True:
                image = xvfb.capture(server.display, window)
                if image.pixel(900, 500) != (0, 0, 0) or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            # Home at 1320 x 860: below the right-hand topic card, and between Ask and the theme switch.
            got_central = image.pixel(900, 500)
            got_top = image.pixel(1130, 18)
            check(got_central == hex_rgb(central), f"{label}: central panel {got_central} is {central}")
            check(got_top == hex_rgb(top), f"{label}: top panel {got_top} is {top}")

        status, out, err = run_window(server, args, inspect)
        check(status == 0, f"{label}: closing the window exits with status 0 (got {status}; {err.strip()})")
        check(out == "", f"{label}: nothing on standard output")


# Files opened for writing and connections made, from an strace log. The GL driver's shader cache
# and device nodes are the driver's business. Any connection but to the X server and to glibc's
# local name-service cache fails the test, and so does every internet socket.
def writes_and_connections(log):
    writes, connects = [], []
    for line in log.splitlines():
        m = re.search(r'(open|openat|creat)\((?:[^,]*, )?"([^"]*)"(?:, ([A-Z_|]+))?', line)
        if m:
            path, flags = m.group(2), m.group(3) or ""
            writing = m.group(1) == "creat" or any(f in flags for f in ("O_WRONLY", "O_RDWR", "O_CREAT"))
            if writing and "= -1" not in line and not path.startswith("/dev/") and "shader_cache" not in path \
                    and "mesa_shader" not in path:
                writes.append(line.strip())
        if "connect(" in line and "= -1 ENOENT" not in line:
            # The X server's socket shows the window; glibc's name-service cache (asked for the
            # user's home folder) is a local lookup, whether or not it answers.
            if "AF_UNIX" in line and (".X11-unix" in line or "/nscd/socket" in line):
                continue
            if "AF_UNIX" in line or "AF_INET" in line or "AF_INET6" in line or "AF_NETLINK" in line:
                connects.append(line.strip())
    return writes, connects


def strace_cases(server):
    if shutil.which("strace") is None:
        check(False, "strace is installed (tools/install-deps installs it)")
        return
    with tempfile.TemporaryDirectory() as tmp:
        log_path = os.path.join(tmp, "window.log")
        wrap = ["strace", "-f", "-qq", "-e", "trace=open,openat,creat,connect", "-o", log_path]
        status, _, _ = run_window(server, [], lambda window: None, wrap)
        with open(log_path) as f:
            writes, connects = writes_and_connections(f.read())
        check(status == 0, "window under strace exits with status 0")
        check(not writes, "window run opens no file for writing: " + "; ".join(writes[:5]))
        check(not connects, "window run makes no connection but to the X server: " + "; ".join(connects[:5]))

        log_path = os.path.join(tmp, "selftest.log")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat,creat,connect", "-o", log_path, PROGRAM,
                        "--selftest"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        with open(log_path) as f:
            writes, connects = writes_and_connections(f.read())
        check(not writes, "self-test opens no file for writing: " + "; ".join(writes[:5]))
        check(not connects, "self-test makes no connection: " + "; ".join(connects[:5]))


def main():
    with xvfb.Xvfb() as server:
        window_cases(server)
        strace_cases(server)
    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
