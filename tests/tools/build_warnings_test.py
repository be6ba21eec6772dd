#!/usr/bin/env python3
"""tools/compile-logged and tools/build-warnings on a real compiler: a source that draws a warning
fails the check and keeps failing until it is recompiled clean, whatever builds came between; a
clean build and a failed compile's error alone pass it (an error already fails the build). Only the
objects the build is still configured to compile count, and a folder the check cannot read fails
it."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
COMPILER = os.environ.get("CXX", "c++")

WARNS = "int f(int a) { int unused; return a; }\n"
CLEAN = "int f(int a) { return a; }\n"
BROKEN = "int f(int a) { return a }\n"


class BuildWarnings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        os.makedirs(os.path.join(self.root, "obj"))
        self.configure(["f"])

    def configure(self, names):
        """Writes the folder's compile_commands.json as CMake would, for objects obj/{name}.o."""
        entries = [{"directory": self.root, "file": os.path.join(self.root, n + ".cpp"),
                    "command": f"{COMPILER} -Wall -o obj/{n}.o -c {n}.cpp"} for n in names]
        with open(os.path.join(self.root, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump(entries, f)

    def tearDown(self):
        self.dir.cleanup()

    def compile(self, text, name="f"):
        source = os.path.join(self.root, name + ".cpp")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        return subprocess.run([os.path.join(TOOLS, "compile-logged"), COMPILER, "-Wall", "-c", source, "-o",
                               os.path.join(self.root, "obj", name + ".o")], capture_output=True, text=True)

    def check(self, folder=None):
        return subprocess.run([os.path.join(TOOLS, "build-warnings"), folder or self.root], capture_output=True,
                              text=True)

    def test_a_warning_fails_until_mended(self):
        compiled = self.compile(WARNS)
        self.assertEqual(compiled.returncode, 0)
        self.assertIn("warning:", compiled.stderr)  # still shown as the build runs
        for _ in range(2):  # a second look, with nothing rebuilt, still finds it
            found = self.check()
            self.assertEqual(found.returncode, 1)
            self.assertIn("unused", found.stderr)
        self.assertEqual(self.compile(CLEAN).returncode, 0)
        self.assertEqual(self.check().returncode, 0)
        self.assertEqual(os.listdir(os.path.join(self.root, "obj")), ["f.o"])

    def test_clean_and_broken_builds_pass(self):
        self.assertEqual(self.compile(CLEAN).returncode, 0)
        self.assertEqual(self.check().returncode, 0)
        broken = self.compile(BROKEN)
        self.assertNotEqual(broken.returncode, 0)
        self.assertIn("error:", broken.stderr)
        self.assertEqual(self.check().returncode, 0)

    def test_only_objects_still_configured_count(self):
        # g.cpp warned, then was deleted (or renamed, or its target switched off): its object and
        # messages stay on disk, but the configuration no longer compiles it.
        self.configure(["f", "g"])
        self.assertEqual(self.compile(CLEAN, "f").returncode, 0)
        self.assertEqual(self.compile(WARNS, "g").returncode, 0)
        self.assertEqual(self.check().returncode, 1)
        self.configure(["f"])
        self.assertTrue(os.path.exists(os.path.join(self.root, "obj", "g.o.diagnostics")))
        self.assertEqual(self.check().returncode, 0, self.check().stderr)
        # ...while a warning of an object still configured fails as before.
        self.assertEqual(self.compile(WARNS, "f").returncode, 0)
        found = self.check()
        self.assertEqual(found.returncode, 1)
        self.assertIn("f.cpp", found.stderr)
        self.assertNotIn("g.cpp", found.stderr)

    def test_a_folder_it_cannot_read_fails(self):
        cases = [  # (what the folder is, what the refusal says)
            ("missing", "no build folder at"),
            ("unconfigured", "holds no compile_commands.json"),
            ("malformed", "cannot read"),
            ("not a list", "not a list of compile commands"),
        ]
        for what, says in cases:
            with self.subTest(what):
                folder = os.path.join(self.root, what.replace(" ", "_"))
                if what != "missing":
                    os.makedirs(folder)
                if what == "malformed":
                    with open(os.path.join(folder, "compile_commands.json"), "w", encoding="utf-8") as f:
                        f.write("[{")
                if what == "not a list":
                    with open(os.path.join(folder, "compile_commands.json"), "w", encoding="utf-8") as f:
                        f.write("{}")
                found = self.check(folder)
                self.assertEqual(found.returncode, 2)
                self.assertIn(says, found.stderr)


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ninja"), "needs cmake and ninja")
class BuildWarningsOfACMakeBuild(unittest.TestCase):
    """The gate over a real CMake build that globs its sources, as this project's build does: a source
    that warned and was then deleted no longer fails it once the build has run again."""

    LISTS = """cmake_minimum_required(VERSION 3.20)
project(gate CXX)
set(CMAKE_CXX_COMPILER_LAUNCHER {launcher})
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
file(GLOB sources CONFIGURE_DEPENDS ${{CMAKE_SOURCE_DIR}}/*.cpp)
add_library(gate STATIC ${{sources}})
target_compile_options(gate PRIVATE -Wall)
"""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.dir.name, "src")
        self.build = os.path.join(self.dir.name, "build")
        os.makedirs(self.source)
        with open(os.path.join(self.source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(self.LISTS.format(launcher=os.path.join(TOOLS, "compile-logged")))
        self.write("f.cpp", CLEAN)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.source, name), "w", encoding="utf-8") as f:
            f.write(text)

    def build_and_check(self):
        env = dict(os.environ, CXX=COMPILER)
        built = subprocess.run(["cmake", "-S", self.source, "-B", self.build, "-G", "Ninja"], env=env,
                               capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stderr)
        built = subprocess.run(["cmake", "--build", self.build], capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        return subprocess.run([os.path.join(TOOLS, "build-warnings"), self.build], capture_output=True,
                              text=True).returncode

    def test_a_deleted_source_no_longer_warns(self):
        self.assertEqual(self.build_and_check(), 0)
        self.write("g.cpp", WARNS)
        self.assertEqual(self.build_and_check(), 1)
        os.remove(os.path.join(self.source, "g.cpp"))
        self.assertEqual(self.build_and_check(), 0)


if __name__ == "__main__":
    sys.exit(unittest.main())
