#!/usr/bin/env python3
"""Runs the program in a window of a private Xvfb server and looks at it from outside.

Used by the window tests, the start-up benchmark and by hand:

    tools/xvfb.py build/orvane-environmental-engineering shot.png [--size 760x520] [-- program args]

starts Xvfb, the program, waits until its window has drawn, optionally resizes it, writes a PNG
screenshot of the window, closes it as a window manager would (WM_DELETE_WINDOW) and prints the
program's exit status. Only Debian's xvfb and x11-utils are needed: the X protocol is spoken through
libX11 with ctypes, and screenshots are read from xwd's output.
"""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


class Xvfb:
    """A private Xvfb server; the display number is chosen by the server itself. It does not reset
    when its last client leaves: a reset refuses the connections of the next program for a moment."""

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.proc = None
        self.display = None

    def __enter__(self):
        if shutil.which("Xvfb") is None:
            raise RuntimeError("Xvfb is not installed (tools/install-deps installs xvfb)")
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Xvfb did not start")
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        if self.proc is not None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class X11:
    """The few Xlib calls the tests need."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.POINTER(XEvent)]
        self.lib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Asking for the pixels of a window that is not mapped yet is an X error; Xlib's default
        # handler would end this process, so errors are ignored (the call just returns nothing).
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._ignore_errors = handler_type(lambda display, event: 0)
        self.lib.XSetErrorHandler.argtypes = [handler_type]
        self.lib.XSetErrorHandler(self._ignore_errors)
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")

    def close_window(self, window):
        """Asks the window to close, as a window manager's close button does."""
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = self.lib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = self.lib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        self.lib.XFlush(self.dpy)

    def resize(self, window, width, height):
        self.lib.XResizeWindow(self.dpy, window, width, height)
        self.lib.XFlush(self.dpy)

    def window_named(self, name):
        """A child of the root window with this exact name, or None; one round trip per child."""
        lib = self.lib
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not lib.XQueryTree(self.dpy, lib.XDefaultRootWindow(self.dpy), ctypes.byref(root), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            title = ctypes.c_char_p()
            if lib.XFetchName(self.dpy, children[i], ctypes.byref(title)) and title.value is not None:
                if title.value.decode(errors="replace") == name:
                    found = children[i]
        if children:
            lib.XFree(children)
        return found

    def pixel(self, window, x, y):
        """(r, g, b) of one pixel of a window on a 24-bit screen, read with XGetImage."""
        lib = self.lib
        lib.XGetImage.restype = ctypes.c_void_p
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        image = lib.XGetImage(self.dpy, window, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        # XImage: four ints (width, height, xoffset, format), then the data pointer.
        data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p))[0]
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_uint32))[0]
        lib.XFree(ctypes.c_void_p(data))
        lib.XFree(ctypes.c_void_p(image))
        return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)

    def disconnect(self):
        """Must come before the server stops: Xlib ends the process when its server goes away."""
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None


def find_window(display, name, timeout=20.0, proc=None):
    """The id of the top-level window with this exact name, waiting for it to appear."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc is not None and proc.poll() is not None:
            raise RuntimeError(f"the program ended with status {proc.returncode} before its window showed")
        out = subprocess.run(["xwininfo", "-display", display, "-root", "-children"],
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            line = line.strip()
            if line.startswith("0x") and f'"{name}"' in line:
                return int(line.split()[0], 16)
        time.sleep(0.05)
    raise RuntimeError(f"no window named {name!r} appeared")


def xprop(display, window, *props):
    return subprocess.run(["xprop", "-display", display, "-id", hex(window), *props],
                          capture_output=True, text=True).stdout


def geometry(display, window):
    """(x, y, width, height) of a window."""
    out = subprocess.run(["xwininfo", "-display", display, "-id", hex(window)], capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            values[key.strip()] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


class XwdImage:
    """A 32-bit xwd dump: size and pixels read on demand."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = header[0], header[4], header[5]
        byte_order, bits_per_pixel, self.bytes_per_line = header[7], header[11], header[12]
        self.masks = header[14], header[15], header[16]
        if bits_per_pixel != 32:
            raise RuntimeError(f"xwd with {bits_per_pixel} bits per pixel is not read here")
        self.offset = header_size + header[19] * 12
        self.fmt = "<I" if byte_order == 0 else ">I"
        self.shifts = tuple((m & -m).bit_length() - 1 for m in self.masks)
        self.data = data

    def pixel(self, x, y):
        """(r, g, b) at a point of the image."""
        at = self.offset + y * self.bytes_per_line + x * 4
        (v,) = struct.unpack(self.fmt, self.data[at:at + 4])
        return tuple((v & m) >> s for m, s in zip(self.masks, self.shifts))

    def rows(self):
        fmt = self.fmt[0] + f"{self.width}I"
        out = []
        for y in range(self.height):
            at = self.offset + y * self.bytes_per_line
            values = struct.unpack(fmt, self.data[at:at + self.width * 4])
            out.append([tuple((v & m) >> s for m, s in zip(self.masks, self.shifts)) for v in values])
        return out


def capture(display, window=None):
    """The pixels of a window (or of the whole screen)."""
    args = ["xwd", "-display", display, "-silent"]
    args += ["-id", hex(window)] if window else ["-root"]
    return XwdImage(subprocess.run(args, capture_output=True, check=True).stdout)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


TITLE = "Orvane Environmental Engineering"


def main():
    args = sys.argv[1:]
    program_args = []
    if "--" in args:
        i = args.index("--")
        args, program_args = args[:i], args[i + 1:]
    size = None
    if "--size" in args:
        i = args.index("--size")
        size = tuple(int(v) for v in args[i + 1].split("x"))
        del args[i:i + 2]
    binary, out = args[0], args[1]
    with Xvfb() as server:
        proc = subprocess.Popen([binary, *program_args], env=server.env())
        try:
            window = find_window(server.display, TITLE, proc=proc)
            x11 = X11(server.display)
            if size:
                x11.resize(window, *size)
            time.sleep(1.0)
            image = capture(server.display, window)
            width, height = image.width, image.height
            write_png(out, width, height, image.rows())
            x11.close_window(window)
            x11.disconnect()
            status = proc.wait(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    print(f"{out}: {width}x{height}, exit status {status}")


if __name__ == "__main__":
    main()
