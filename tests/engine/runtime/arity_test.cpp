// The one arity check of the calls made by name. Every row of ArityMessages shows a message that
// changed when the methods became rows with their arities: `was` is what the call answered before,
// `now` what it answers. Too many arguments are refused before any argument is read, and a method
// that needs exactly N arguments says so.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/py/args.hpp"
#include "engine/runtime/pymethods/pymethods.hpp"
#include "engine/runtime/pyre.hpp"

namespace orvane {
namespace {

// These builders keep the rows short: s wraps a C string as a str value and i wraps a 64-bit
// integer as an int value.
PyValue s(const char* text) { return str_value(text); }
PyValue i(int64_t n) { return int_value(n); }

// Turns a call's result into one string, so a success and a failure compare in one EXPECT_EQ. A
// failure becomes "error " plus the error's debug form, such as error Type("..."). A success
// becomes the value's repr.
std::string shown(const PyResult& r) {
  if (!r) return "error " + py_error_debug(r.error());
  return value_repr(*r);
}

// Calls arity_error directly, with no method behind it, for each shape of Arity: no arguments,
// exactly N, a range, a custom text for too few, and an unbounded upper count.
TEST(ArityCheck, MessageForms) {
  // The rows show how an Arity's fields are read. The first two are the least and most accepted
  // counts. Equal bounds say "exactly N", 0 and 0 says "takes no arguments", and unequal bounds
  // say "at most N", with "argument" singular only for 1. The optional third field is the too-few
  // text, with "{}" replaced by the name: "{}()" becomes "f()".
  const struct {
    Arity arity;
    size_t given;
    const char* expected;  // empty: accepted
  } cases[] = {
      {{0, 0}, 0, ""},
      {{0, 0}, 1, "Type(\"f() takes no arguments (1 given)\")"},
      {{1, 1, kMissingAnArgument}, 2, "Type(\"f() takes exactly 1 argument (2 given)\")"},
      {{2, 2, kMissingAnArgument}, 3, "Type(\"f() takes exactly 2 arguments (3 given)\")"},
      {{0, 1}, 2, "Type(\"f() takes at most 1 argument (2 given)\")"},
      {{1, 3, kMissingAnArgument}, 4, "Type(\"f() takes at most 3 arguments (4 given)\")"},
      {{1, 3, kMissingAnArgument}, 0, "Type(\"f() missing an argument\")"},
      {{1, 2, "{}()"}, 0, "Type(\"f()\")"},
      {{1, 1, "missing argument"}, 0, "Type(\"missing argument\")"},
      {{0, kAnyCount}, 200, ""},
  };
  // The last row gives 200 arguments against a kAnyCount upper bound, so that bound accepts any
  // count.
  for (const auto& c : cases) {
    const auto e = arity_error("f", c.arity, c.given);
    // An accepted count gives no error and maps to the empty string, which is why "" means
    // accepted. All rows share the name "f", so the given count is streamed to tell a failing row
    // apart.
    EXPECT_EQ(e ? py_error_debug(*e) : std::string(), c.expected) << c.given;
  }
}

// One call by name: receiver, method name and arguments, plus two expected error debug forms. was
// is the message before the change and now is the current one. MissingArgumentsKeepTheirOrder
// leaves was empty and never reads it.
struct Row {
  PyValue receiver;
  const char* name;
  std::vector<PyValue> args;
  const char* was;
  const char* now;
};

// compile_pattern's result is dereferenced with no check, so the test relies on the pattern "a"
// compiling.
TEST(ArityCheck, ArityMessages) {
  const PyValue pattern = *compile_pattern("a");
  // clang-format off
  const Row rows[] = {
      // Methods that need exactly one argument say "exactly" where they said "at most".
      {s(","), "join", {s("ab"), s("c")}, "Type(\"join() takes at most 1 argument (2 given)\")",
       "Type(\"join() takes exactly 1 argument (2 given)\")"},
      {s("5"), "zfill", {i(3), i(1)}, "Type(\"zfill() takes at most 1 argument (2 given)\")",
       "Type(\"zfill() takes exactly 1 argument (2 given)\")"},
      {list_value({}), "append", {i(1), i(2)}, "Type(\"append() takes at most 1 argument (2 given)\")",
       "Type(\"append() takes exactly 1 argument (2 given)\")"},
      {list_value({}), "extend", {s("a"), s("b")}, "Type(\"extend() takes at most 1 argument (2 given)\")",
       "Type(\"extend() takes exactly 1 argument (2 given)\")"},
      {list_value({i(1)}), "remove", {i(1), i(2)}, "Type(\"remove() takes at most 1 argument (2 given)\")",
       "Type(\"remove() takes exactly 1 argument (2 given)\")"},
      {list_value({}), "add", {i(1), i(2)}, "Type(\"add() takes at most 1 argument (2 given)\")",
       "Type(\"add() takes exactly 1 argument (2 given)\")"},
      {list_value({}), "discard", {i(1), i(2)}, "Type(\"discard() takes at most 1 argument (2 given)\")",
       "Type(\"discard() takes exactly 1 argument (2 given)\")"},
      {list_value({}), "update", {s("a"), s("b")}, "Type(\"update() takes at most 1 argument (2 given)\")",
       "Type(\"update() takes exactly 1 argument (2 given)\")"},
      {list_value({}), "count", {i(1), i(0)}, "Type(\"count() takes at most 1 argument (2 given)\")",
       "Type(\"count() takes exactly 1 argument (2 given)\")"},
      {tuple_value({}), "count", {i(1), i(0)}, "Type(\"count() takes at most 1 argument (2 given)\")",
       "Type(\"count() takes exactly 1 argument (2 given)\")"},
      {dict_value({}), "update", {dict_value({}), i(1)}, "Type(\"update() takes at most 1 argument (2 given)\")",
       "Type(\"update() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "add", {i(1), i(2)}, "Type(\"add() takes at most 1 argument (2 given)\")",
       "Type(\"add() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "remove", {i(1), i(2)}, "Type(\"remove() takes at most 1 argument (2 given)\")",
       "Type(\"remove() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "discard", {i(1), i(2)}, "Type(\"discard() takes at most 1 argument (2 given)\")",
       "Type(\"discard() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "symmetric_difference", {s("a"), s("b")},
       "Type(\"symmetric_difference() takes at most 1 argument (2 given)\")",
       "Type(\"symmetric_difference() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "issubset", {s("a"), s("b")}, "Type(\"issubset() takes at most 1 argument (2 given)\")",
       "Type(\"issubset() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "issuperset", {s("a"), s("b")}, "Type(\"issuperset() takes at most 1 argument (2 given)\")",
       "Type(\"issuperset() takes exactly 1 argument (2 given)\")"},
      {set_value({}), "isdisjoint", {s("a"), s("b")}, "Type(\"isdisjoint() takes at most 1 argument (2 given)\")",
       "Type(\"isdisjoint() takes exactly 1 argument (2 given)\")"},
      // Too many arguments are refused before the first one is checked.
      {list_value({}), "insert", {s("a"), i(1), i(2)}, "Type(\"an integer is required\")",
       "Type(\"insert() takes at most 2 arguments (3 given)\")"},
      {pattern, "search", {i(5), i(0), i(1)}, "Type(\"a str is required\")",
       "Type(\"search() takes at most 2 arguments (3 given)\")"},
      {pattern, "match", {i(5), i(0), i(1)}, "Type(\"a str is required\")",
       "Type(\"match() takes at most 2 arguments (3 given)\")"},
      {pattern, "findall", {i(5), i(0), i(1)}, "Type(\"a str is required\")",
       "Type(\"findall() takes at most 2 arguments (3 given)\")"},
      {pattern, "split", {i(5), i(0), i(1)}, "Type(\"a str is required\")",
       "Type(\"split() takes at most 2 arguments (3 given)\")"},
      {pattern, "sub", {s("x"), i(5), i(0), i(1)}, "Type(\"a str is required\")",
       "Type(\"sub() takes at most 3 arguments (4 given)\")"},
  };
  // clang-format on
  for (const Row& r : rows) {
    // Every row must fail now, and shown prefixes a failure with "error ", so the expected text
    // gets the same prefix.
    const std::string got = shown(call_method(r.receiver, r.name, r.args));
    EXPECT_EQ(got, std::string("error ") + r.now) << r.name;
    // Fails any row whose current message still equals the old one. Each row must show a message
    // that really changed.
    EXPECT_NE(got, std::string("error ") + r.was) << r.name;
  }
  // The re module's escape takes exactly its text.
  EXPECT_EQ(shown(re_call("escape", std::vector<PyValue>{s("a"), s("b")})),
            "error Type(\"escape() takes exactly 1 argument (2 given)\")");  // was "at most 1 argument"
}

// The messages for too few arguments stay each family's own, and the first argument's fault still
// comes before a later argument is found missing.
TEST(ArityCheck, MissingArgumentsKeepTheirOrder) {
  // In the insert and pattern rows the first argument already has the wrong type, but one argument
  // is missing rather than extra. The first argument's type error is reported before the
  // missing-count error.
  const PyValue pattern = *compile_pattern("a");
  // Pairs show the order of checks. insert with only s("a") reports the bad index type, while
  // insert with only i(0) reports the missing argument. replace behaves the same way with i(5) and
  // s("b"). str methods keep their own bare texts ("join", "width", "missing argument"). dict and
  // set methods use "name() missing an argument", and pattern methods use "name()".
  const Row rows[] = {
      {list_value({}), "insert", {s("a")}, "", "Type(\"an integer is required\")"},
      {list_value({}), "insert", {i(0)}, "", "Type(\"insert() missing an argument\")"},
      {s("abc"), "replace", {i(5)}, "", "Type(\"a str is required\")"},
      {s("abc"), "replace", {s("b")}, "", "Type(\"missing argument\")"},
      {s("abc"), "find", {}, "", "Type(\"missing argument\")"},
      {s("abc"), "join", {}, "", "Type(\"join\")"},
      {s("abc"), "center", {}, "", "Type(\"width\")"},
      {s("abc"), "zfill", {}, "", "Type(\"zfill\")"},
      {dict_value({}), "get", {}, "", "Type(\"get() missing an argument\")"},
      {set_value({}), "issubset", {}, "", "Type(\"issubset() missing an argument\")"},
      {pattern, "sub", {s("x")}, "", "Type(\"sub()\")"},
      {pattern, "split", {}, "", "Type(\"split()\")"},
  };
  // Only now is checked, and every call must fail with exactly that message.
  for (const Row& r : rows)
    EXPECT_EQ(shown(call_method(r.receiver, r.name, r.args)), std::string("error ") + r.now) << r.name;
}

}  // namespace
}  // namespace orvane
