#!/usr/bin/env python3
"""tools/compile-logged and tools/build-warnings on a real compiler: a source that draws a warning
fails the check and keeps failing until it is recompiled clean, whatever builds came between; a
clean build and a failed compile's error alone pass it (an error already fails the build)."""
import os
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

    def tearDown(self):
        self.dir.cleanup()

    def compile(self, text):
        source = os.path.join(self.root, "f.cpp")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        return subprocess.run([os.path.join(TOOLS, "compile-logged"), COMPILER, "-Wall", "-c", source, "-o",
                               os.path.join(self.root, "obj", "f.o")], capture_output=True, text=True)

    def check(self):
        return subprocess.run([os.path.join(TOOLS, "build-warnings"), self.root], capture_output=True, text=True)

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


if __name__ == "__main__":
    sys.exit(unittest.main())
