#!/usr/bin/env python3
"""The program's window under a private Xvfb: names, sizes, icon, theme colours on screen, closing
(also at once, while the start-up work still runs), and that a window run and a self-test run write
no file and open no network connection. A sanitizer's report on a run's standard error fails the
test whatever the exit status (a report from a worker thread can lose the race with the exit).

No verdict depends on how fast the machine is: every wait is for a thing to happen, bounded only by
a limit far beyond what any machine takes, so that a program that never gets there still ends.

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

# Longer than any machine takes to show the window, draw it or end after closing it; reached only
# by a program that never does.
PATIENCE = 120

SANITIZER_REPORT = re.compile(r"(ERROR|WARNING): \w*Sanitizer|^SUMMARY: \w*Sanitizer|: runtime error: ", re.M)


def sanitizer_report(err):
    """The first line of a sanitizer's report in a run's standard error, or None."""
    m = SANITIZER_REPORT.search(err)
    return None if m is None else err[err.rfind("\n", 0, m.start()) + 1:].partition("\n")[0]


def check_clean_exit(label, status, err):
    check(status == 0, f"{label}: closing the window exits with status 0 (got {status}; {err.strip()[:2000]})")
    report = sanitizer_report(err)
    check(report is None, f"{label}: no sanitizer report ({report})")


def awaited(probe, done):
    """probe() again until done(result) holds, however long a loaded machine takes; after PATIENCE
    seconds the last result is given back all the same, for the checks to judge."""
    deadline = time.monotonic() + PATIENCE
    while True:
        result = probe()
        if done(result) or time.monotonic() > deadline:
            return result
        time.sleep(0.1)


def pixels(server, window, *points):
    """The colours of a window at some points, or None while it cannot be read (not yet mapped)."""
    try:
        image = xvfb.capture(server.display, window)
    except subprocess.CalledProcessError:
        return None
    return tuple(image.pixel(x, y) for x, y in points)


def await_first_frame(server, window):
    awaited(lambda: pixels(server, window, (900, 500)), lambda got: got is not None and got != ((0, 0, 0),))


def run_window(server, args, inspect, wrap=()):
    proc = subprocess.Popen([*wrap, PROGRAM, *args], env=server.env(WINDOW_ENV), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        try:
            window = xvfb.find_window(server.display, TITLE, timeout=PATIENCE, proc=proc)
        except RuntimeError as e:
            raise RuntimeError(f"{e}: {proc.stderr.read().decode()}") from None
        inspect(window)
        x11 = xvfb.X11(server.display)
        x11.close_window(window)
        x11.disconnect()
        status = proc.wait(timeout=PATIENCE)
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
            # The window is named when it is created; its hints and icon are set just after, and it
            # is black until its first frame, which may still be settling: all are awaited.
            def properties():
                return (xvfb.xprop(server.display, window, "WM_NAME", "_NET_WM_NAME", "WM_CLASS", "WM_NORMAL_HINTS"),
                        xvfb.xprop(server.display, window, "-notype", "-f", "_NET_WM_ICON", "32c", " $0 $1",
                                   "_NET_WM_ICON").strip())

            props, icon = awaited(properties, lambda got: "minimum size" in got[0] and "256" in got[1])
            check(f'WM_NAME(STRING) = "{TITLE}"' in props or f'WM_NAME(UTF8_STRING) = "{TITLE}"' in props,
                  f"{label}: title")
            check(f'_NET_WM_NAME(UTF8_STRING) = "{TITLE}"' in props, f"{label}: _NET_WM_NAME")
            check(f'WM_CLASS(STRING) = "{APP_ID}", "{APP_ID}"' in props, f"{label}: WM_CLASS instance and class")
            check("program specified minimum size: 760 by 520" in props, f"{label}: minimum size hint")
            check(icon == "_NET_WM_ICON 256 256", f"{label}: 256 x 256 icon ({icon})")
            _, _, width, height = xvfb.geometry(server.display, window)
            check((width, height) == (1320, 860), f"{label}: inner size {width} x {height}")
            # Home at 1320 x 860: below the right-hand topic card, and between Ask and the theme switch.
            want = (hex_rgb(central), hex_rgb(top))
            got = awaited(lambda: pixels(server, window, (900, 500), (1130, 18)), lambda got: got == want)
            check(got is not None and got[0] == want[0], f"{label}: central panel {got and got[0]} is {central}")
            check(got is not None and got[1] == want[1], f"{label}: top panel {got and got[1]} is {top}")

        status, out, err = run_window(server, args, inspect)
        check_clean_exit(label, status, err)
        check(out == "", f"{label}: nothing on standard output")


# Closed as soon as its window shows, the program ends while the start-up work (the warm-up thread
# that builds the model and the search structures) is still running: the exit must not pull that
# work's data from under it. Twenty times, as it goes wrong only when the close wins the race.
def early_close_cases(server):
    for i in range(20):
        status, out, err = run_window(server, [], lambda window: None)
        check_clean_exit(f"closed at once, run {i + 1}", status, err)


UNFINISHED = " <unfinished ...>"
RESUMED = re.compile(r"<\.\.\. \w+ resumed>")


def whole_calls(log):
    """The calls of an `strace -f` log, one a line. While one thread is inside a call another may
    print, and strace then splits the call into "PID call(args <unfinished ...>" and a later
    "PID <... call resumed>rest"; the two halves are joined again, so that a call's arguments and
    its result are read together however the threads were scheduled."""
    pending = {}
    for line in log.splitlines():
        pid, _, rest = line.partition(" ")
        if rest.endswith(UNFINISHED):
            pending[pid] = line[:-len(UNFINISHED)]
            continue
        m = RESUMED.match(rest.lstrip())
        if m and pid in pending:
            line = pending.pop(pid) + rest.lstrip()[m.end():]
        yield line
    # A call the process ended in never resumes; its arguments are still what it asked for.
    yield from pending.values()


# Files opened for writing and connections made, from an strace log. The GL driver's shader cache
# and device nodes are the driver's business. Any connection but to the X server and to glibc's
# local name-service cache fails the test, and so does every internet socket.
def writes_and_connections(log):
    writes, connects = [], []
    for line in whole_calls(log):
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
        status, _, _ = run_window(server, [], lambda window: await_first_frame(server, window), wrap)
        with open(log_path) as f:
            writes, connects = writes_and_connections(f.read())
        check(status == 0, "window under strace exits with status 0")
        check(not writes, "window run opens no file for writing: " + "; ".join(writes[:5]))
        check(not connects, "window run makes no connection but to the X server: " + "; ".join(connects[:5]))

        log_path = os.path.join(tmp, "selftest.log")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        run = subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat,creat,connect", "-o", log_path,
                              PROGRAM, "--selftest"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             timeout=20 * PATIENCE)
        with open(log_path) as f:
            writes, connects = writes_and_connections(f.read())
        check(not writes, "self-test opens no file for writing: " + "; ".join(writes[:5]))
        check(not connects, "self-test makes no connection: " + "; ".join(connects[:5]))
        report = sanitizer_report(run.stderr.decode(errors="replace"))
        check(report is None, f"self-test: no sanitizer report ({report})")


# The readers above on small logs, one case a row: what a run's output is taken to say.
def reader_cases():
    split_failed_create = ('7 openat(AT_FDCWD, "/root/.cache/a", O_WRONLY|O_CREAT|O_CLOEXEC, 0666 <unfinished ...>\n'
                           '8 openat(AT_FDCWD, "/usr/lib/libGL.so.1", O_RDONLY|O_CLOEXEC) = 5\n'
                           '7 <... openat resumed>) = -1 EACCES (Permission denied)\n')
    split_create = ('7 openat(AT_FDCWD, "/tmp/a", O_WRONLY|O_CREAT, 0666 <unfinished ...>\n'
                    '8 openat(AT_FDCWD, "/usr/lib/libGL.so.1", O_RDONLY|O_CLOEXEC) = 5\n'
                    '7 <... openat resumed>) = 6\n')
    split_nscd = ('7 connect(5, {sa_family=AF_UNIX, sun_path="/var/run/nscd/socket"}, 110 <unfinished ...>\n'
                  '8 openat(AT_FDCWD, "/etc/passwd", O_RDONLY|O_CLOEXEC) = 6\n'
                  '7 <... connect resumed>) = 0\n')
    split_inet = ('7 connect(5, {sa_family=AF_INET, sin_port=htons(53)}, 16 <unfinished ...>\n'
                  '8 openat(AT_FDCWD, "/etc/hosts", O_RDONLY|O_CLOEXEC) = 6\n'
                  '7 <... connect resumed>) = -1 ENETUNREACH (Network is unreachable)\n')
    cases = [
        (split_failed_create, 0, 0),
        (split_create, 1, 0),
        (split_nscd, 0, 0),
        (split_inet, 0, 1),
        ('7 connect(3, {sa_family=AF_UNIX, sun_path="/tmp/.X11-unix/X5"}, 110) = 0\n', 0, 0),
        ('7 connect(3, {sa_family=AF_INET6, sin6_port=htons(443)}, 28) = 0\n', 0, 1),
        ('7 openat(AT_FDCWD, "/tmp/b", O_RDWR <unfinished ...>\n', 1, 0),  # the process ended in the call
    ]
    for log, writes, connects in cases:
        got = writes_and_connections(log)
        check((len(got[0]), len(got[1])) == (writes, connects),
              f"log read as {len(got[0])} writes, {len(got[1])} connections: {log!r}")
    reports = [
        ("==12==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020", True),
        ("text\nengine/units.cpp:283:5: runtime error: load of null pointer\n", True),
        ("SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior a.cpp:1:1\n", True),
        ("==3==ERROR: LeakSanitizer: detected memory leaks\n", True),
        ("Orvane could not open its window: X11: The DISPLAY environment variable is missing\n", False),
        ("", False),
    ]
    for err, reported in reports:
        check((sanitizer_report(err) is not None) == reported, f"sanitizer report read in {err!r}")


def main():
    reader_cases()
    with xvfb.Xvfb() as server:
        window_cases(server)
        early_close_cases(server)
        strace_cases(server)
    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
