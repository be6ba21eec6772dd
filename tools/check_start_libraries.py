#!/usr/bin/env python3
"""Checks what the dynamic loader has to do for the program before main.

usage: check_start_libraries.py PROGRAM

The program starts with the window libraries and the C library only: everything else it calls is
linked in from static archives. Two faults undo that quietly, and both are refused here:
  - a shared library among the program's own needs (DT_NEEDED) that is not in ALLOWED: a new
    dependency, or an archive that went missing so that the shared library was taken instead;
  - a symbol of the C++ runtime, ICU, GMP, MPFR or PCRE2 that the program defines and exports:
    the libraries of the figure renderer module, loaded later, would then bind to the program's
    private copies instead of their own.
Prints each finding on a line of its own and exits 1 when there is one.
"""
import re
import subprocess
import sys

# The libraries a window program needs in any case: GLFW, OpenGL, and the C library and its loader.
ALLOWED = {"libglfw.so.3", "libGL.so.1", "libm.so.6", "libc.so.6", "ld-linux-x86-64.so.2"}

# Names of the libraries linked in privately, as they show in an exported symbol.
PRIVATE = [
    ("the C++ runtime", re.compile(r"^(_ZN?St|_ZNS|_ZTV|_ZTI|_ZTS|__cxa_|__gxx_|_Unwind_)")),
    ("ICU", re.compile(r"^(u_|ucol_|ubrk_|unorm2?_|ucase_|uprv_|icu_|_ZN6icu_)|_7[0-9]$")),
    ("GMP", re.compile(r"^__gmp")),
    ("MPFR", re.compile(r"^mpfr_")),
    ("PCRE2", re.compile(r"^pcre2_")),
]


def needed(program):
    out = subprocess.run(["readelf", "-dW", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def exported(program):
    """The names of the symbols the program defines in its dynamic symbol table."""
    out = subprocess.run(["readelf", "--dyn-syms", "-W", program], capture_output=True, text=True,
                         check=True).stdout
    names = []
    for line in out.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].endswith(":") and fields[6] != "UND":
            names.append(fields[7].split("@")[0])
    return names


def findings(needs, exports):
    out = [f"needs {lib} at start" for lib in needs if lib not in ALLOWED]
    for name in exports:
        for library, pattern in PRIVATE:
            if pattern.search(name):
                out.append(f"exports {name} ({library})")
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    found = findings(needed(sys.argv[1]), exported(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
