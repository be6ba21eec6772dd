// Methods by name on texts, lists, tuples, dicts and sets. Cases follow Python unless noted; the
// notes give the reason where the runtime differs, and why an argument Python reads is honoured or
// refused rather than ignored (a silently ignored argument would give a wrong answer).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pymethods/pymethods.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {
namespace {

// Short builders keep each table row on one line: s makes a text, i an int and list a list value.
PyValue s(const char* text) { return str_value(text); }
PyValue i(int64_t n) { return int_value(n); }
PyValue list(std::vector<PyValue> items) { return list_value(std::move(items)); }

// Folds a result into one string: the repr on success, or "error " followed by py_error_debug on
// failure. This lets successes and failures share a single expected column.
std::string shown(const PyResult& r) {
  if (!r) return "error " + py_error_debug(r.error());
  return value_repr(*r);
}

// One method call: the receiver, the method name, the positional arguments, and the text that
// shown() must produce.
struct Case {
  PyValue receiver;
  const char* name;
  std::vector<PyValue> args;
  const char* expected;
};

// The receiver's repr is taken before the call because list, dict and set methods change the
// receiver in place; the failure message then shows the value the call started from.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string before = value_repr(c.receiver);
    EXPECT_EQ(shown(call_method(c.receiver, c.name, c.args)), c.expected) << before << "." << c.name;
  }
}

// Offsets count characters, not bytes: in "äbä" (5 bytes), find of "ä" from 1 gives 2. An empty
// needle is found at 6, the length of "abcabc", but not from 7. count of "" in "abc" gives 4, one
// per boundary. None as start means 0, and True reads as 1.
TEST(TextMethods, FindIndexCount) {
  // clang-format off
  run({
      {s("abcabc"), "find", {s("c")}, "2"},
      {s("abcabc"), "find", {s("c"), i(3)}, "5"},
      {s("abcabc"), "find", {s("c"), i(-1)}, "5"},
      {s("abcabc"), "find", {s("c"), i(7)}, "-1"},
      {s("abcabc"), "find", {s(""), i(6)}, "6"},
      {s("abcabc"), "find", {s(""), i(7)}, "-1"},
      {s("abcabc"), "find", {s("c"), none_value()}, "2"},
      {s("abcabc"), "find", {s("c"), bool_value(true)}, "2"},
      {s("abcabc"), "index", {s("z")}, "error Value(\"substring not found\")"},
      {s("abcabc"), "find", {s("c"), float_value(2.0)}, "error Type(\"an integer is required\")"},
      {s("abc"), "find", {}, "error Type(\"missing argument\")"},
      {s("abc"), "find", {i(1)}, "error Type(\"a str is required\")"},
      {s("\u00e4b\u00e4"), "find", {s("\u00e4"), i(1)}, "2"},
      {s("h\u00e9llo"), "index", {s("l")}, "2"},
      {s("aaaa"), "count", {s("aa")}, "2"},
      {s("abc"), "count", {s("")}, "4"},
      {s("abc"), "count", {s(""), i(1)}, "3"},
      {s("abc"), "count", {s("a"), i(5)}, "0"},
      // The end argument is honoured as Python does: ignoring it would find past the end asked for.
      {s("abcabc"), "find", {s("c"), i(0), i(1)}, "-1"},
      {s("abcabc"), "find", {s("c"), i(0), i(-3)}, "2"},
      {s("abcabc"), "index", {s("c"), i(3), i(5)}, "error Value(\"substring not found\")"},
      {s("abcabc"), "count", {s("c"), i(0), i(4)}, "1"},
      {s("abc"), "count", {s(""), i(0), i(2)}, "3"},
      {s("abc"), "find", {s(""), i(2), i(1)}, "-1"},
      {s("\u00e9\u00e9x"), "find", {s("x"), none_value(), i(3)}, "2"},
      {s("abc"), "find", {s("c"), i(0), i(3), i(1)}, "error Type(\"find() takes at most 3 arguments (4 given)\")"},
  });
  // clang-format on
}

TEST(TextMethods, JoinSplitStripReplace) {
  // Joining a dict iterates its keys in insertion order, giving 'x,y'.
  PyValue keys = dict_value({{s("x"), i(1)}, {s("y"), i(2)}});
  // Texts too long to build are refused: seventeen shares of one MiB text are cheap to hold, their
  // join is not.
  const PyValue mebi = str_value(std::string(1 << 20, 'x'));
  // The limit is 16777216 = 2**24 characters. Seventeen shares of 1048576 make 17825792
  // characters. Inserting the MiB text at all 18 boundaries of the 17-letter text makes about 18
  // MiB.
  const char* too_long = "error Unsupported(\"a text of more than 16777216 characters\")";
  // clang-format off
  run({
      {s(""), "join", {list(std::vector<PyValue>(17, mebi))}, too_long},
      {s("abcdefghijklmnopq"), "replace", {s(""), mebi}, too_long},
      {s(","), "join", {list({s("a"), s("b")})}, "'a,b'"},
      {s("-"), "join", {s("abc")}, "'a-b-c'"},
      {s(""), "join", {list({})}, "''"},
      {s(","), "join", {list({s("a"), i(1)})}, "error Type(\"a str is required\")"},
      {s(","), "join", {}, "error Type(\"join\")"},
      {s(","), "join", {i(5)}, "error Type(\"object is not iterable\")"},
      {s(","), "join", {keys}, "'x,y'"},
      {s(" a  b "), "split", {}, "['a', 'b']"},
      {s(""), "split", {}, "[]"},
      {s("a\u3000b"), "split", {}, "['a', 'b']"},
      {s("a,,b"), "split", {s(",")}, "['a', '', 'b']"},
      {s(",a,"), "split", {s(",")}, "['', 'a', '']"},
      {s(""), "split", {s(",")}, "['']"},
      {s("ab"), "split", {s("")}, "['', 'a', 'b', '']"},  // cut at every boundary, both ends included (Python refuses)
      // maxsplit honoured as Python does: ignoring it would cut more pieces than asked for.
      {s("a,b"), "split", {s(","), i(0)}, "['a,b']"},
      {s("a,b,c"), "split", {s(","), i(1)}, "['a', 'b,c']"},
      {s("a,b,c"), "split", {s(","), i(-1)}, "['a', 'b', 'c']"},
      {s("a,b"), "split", {s(","), i(5)}, "['a', 'b']"},
      {s("ab"), "split", {s(""), i(1)}, "['', 'ab']"},
      {s("a,b"), "split", {s(","), s("1")}, "error Type(\"an integer is required\")"},
      // A separator given must be a text: white space splits only without arguments, so a None
      // that reached split by mistake is reported (Python reads None as white space).
      {s("a b"), "split", {none_value()}, "error Type(\"a str is required\")"},
      {s("a b"), "split", {none_value(), i(1)}, "error Type(\"a str is required\")"},
      {s("a b"), "split", {i(5)}, "error Type(\"a str is required\")"},
      {s("  x "), "strip", {}, "'x'"},
      {s("  x "), "lstrip", {}, "'x '"},
      {s("  x "), "rstrip", {}, "'  x'"},
      {s("xyhixy"), "strip", {s("yx")}, "'hi'"},
      {s("abcba"), "strip", {s("ab")}, "'c'"},
      {s("abc"), "strip", {s("")}, "'abc'"},
      {s("\u00e9a\u00e9"), "strip", {s("\u00e9")}, "'a'"},
      {s("\u2003x\u3000"), "strip", {}, "'x'"},
      {s("x"), "strip", {none_value()}, "error Type(\"a str is required\")"},  // only a text names characters
      {s("a.b.c"), "replace", {s("."), s("")}, "'abc'"},
      {s("aaa"), "replace", {s("aa"), s("b")}, "'ba'"},
      {s("ab"), "replace", {s(""), s("-")}, "'-a-b-'"},
      {s(""), "replace", {s(""), s("-")}, "'-'"},
      // count honoured as Python does: ignoring it would replace more than asked for.
      {s("aaa"), "replace", {s("a"), s("b"), i(1)}, "'baa'"},
      {s("aaa"), "replace", {s("a"), s("b"), i(0)}, "'aaa'"},
      {s("aaa"), "replace", {s("a"), s("b"), i(-1)}, "'bbb'"},
      {s("ab"), "replace", {s(""), s("-"), i(2)}, "'-a-b'"},
      {s("abc"), "replace", {s("b")}, "error Type(\"missing argument\")"},
      {s("abc"), "replace", {s("b"), s("c"), i(1), i(2)}, "error Type(\"replace() takes at most 3 arguments (4 given)\")"},
  });
  // clang-format on
}

// Case mapping is full Unicode and can change the length: ß becomes SS, the ligature ﬁ becomes FI,
// and İ lowers to i plus a combining dot.
TEST(TextMethods, CaseAndTitle) {
  // clang-format off
  run({
      {s("\u00df"), "upper", {}, "'SS'"},
      {s("\ufb01x"), "upper", {}, "'FIX'"},
      {s("\u039f\u0394\u039f\u03a3 \u039f\u0394\u039f\u03a3"), "lower", {}, "'\u03bf\u03b4\u03bf\u03c2 \u03bf\u03b4\u03bf\u03c2'"},
      {s("\u0130"), "lower", {}, "'i\u0307'"},
      {s("hello world"), "title", {}, "'Hello World'"},
      {s("HELLO"), "title", {}, "'Hello'"},
      {s(""), "title", {}, "''"},
      // Only spaces start a word (Python: 'Hello-World', "O'Neil Is Here").
      {s("hello-world"), "title", {}, "'Hello-world'"},
      {s("o'neil is HERE"), "title", {}, "\"O'neil Is Here\""},
      {s("2nd place"), "title", {}, "'2nd Place'"},
      {s("  a  b"), "title", {}, "'  A  B'"},
      {s("\u00dfa"), "title", {}, "'SSa'"},  // the first character upper-cased (CPython: 'Ssa')
      // The rest of a word is lowered in the word's context: a final capital sigma after one
      // letter becomes the final small sigma.
      {s("\u0391\u03a3 \u03a3\u0391"), "title", {}, "'\u0391\u03c2 \u03a3\u03b1'"},
      {s("\u0130\u0130"), "title", {}, "'\u0130i\u0307'"},
      {s("a"), "upper", {i(1)}, "error Type(\"upper() takes no arguments (1 given)\")"},
  });
  // clang-format on
}

// A fill text of more than one character pads with its first character, and an empty one pads with
// spaces. Three pad characters go two left and one right around "ab", but one left and two right
// around "abc". 1180591620717411303424 is 2**70, past 64 bits. zfill keeps a leading sign ahead of
// the zeros.
TEST(TextMethods, Padding) {
  // clang-format off
  run({
      {s("ab"), "ljust", {i(4), s("*")}, "'ab**'"},
      {s("ab"), "rjust", {i(4), s("*x")}, "'**ab'"},
      {s("ab"), "center", {i(4), s("")}, "' ab '"},
      {s("ab"), "center", {i(5)}, "'  ab '"},
      {s("abc"), "center", {i(6)}, "' abc  '"},
      {s("ab"), "center", {i(-3)}, "'ab'"},
      {s("\u00e9"), "center", {i(3), s("\u00b7")}, "'\u00b7\u00e9\u00b7'"},
      {s("ab"), "center", {}, "error Type(\"width\")"},
      {s("ab"), "center", {float_value(2.5)}, "error Type(\"an integer is required\")"},
      {s("ab"), "center", {int_from_big(mpz_class("1180591620717411303424"))},
       "error Unsupported(\"an integer beyond 64 bits\")"},
      // Widths too large to build fail rather than exhaust memory.
      {s("ab"), "center", {i(int64_t{1} << 62)}, "error Unsupported(\"a text of more than 16777216 characters\")"},
      {s("ab"), "ljust", {i(16777217)}, "error Unsupported(\"a text of more than 16777216 characters\")"},
      {s("5"), "zfill", {i(int64_t{1} << 40)}, "error Unsupported(\"a text of more than 16777216 characters\")"},
      {s("-42"), "zfill", {i(5)}, "'-0042'"},
      {s("+5"), "zfill", {i(4)}, "'+005'"},
      {s("7"), "zfill", {i(3)}, "'007'"},
      {s(""), "zfill", {i(2)}, "'00'"},
      {s("abc"), "zfill", {i(2)}, "'abc'"},
      {s("5"), "zfill", {}, "error Type(\"zfill\")"},
  });
  // clang-format on
}

// The empty text answers False to isdigit and isspace but True to isascii; Arabic-Indic digits
// answer False to isdigit.
TEST(TextMethods, Predicates) {
  run({
      {s("123"), "isdigit", {}, "True"},
      {s("\u0663\u0664"), "isdigit", {}, "False"},
      {s(""), "isdigit", {}, "False"},
      {s(""), "isascii", {}, "True"},
      {s("\u00e9"), "isascii", {}, "False"},
      {s("Ab"), "isalpha", {}, "True"},
      {s("\u00e9\u65e5"), "isalpha", {}, "True"},
      {s("A1"), "isalpha", {}, "False"},
      {s("ABC1"), "isupper", {}, "True"},
      {s("123"), "isupper", {}, "False"},
      {s("abc"), "islower", {}, "True"},
      {s("\u00c9T\u00c9"), "isupper", {}, "True"},
      // Ideographs count as alphabetic and neither case: both upper and lower (Python: neither).
      {s("\u65e5\u672c"), "isupper", {}, "True"},
      {s("\u65e5\u672c"), "islower", {}, "True"},
      {s(" \t\n"), "isspace", {}, "True"},
      {s("\u3000"), "isspace", {}, "True"},
      {s(""), "isspace", {}, "False"},
  });
}

// Unknown or unsupported names fail with Unsupported rather than with an attribute error; the
// message begins with "str." for texts and with "method ." for the other receivers shown.
TEST(MethodDispatch, UnknownNames) {
  run({
      {s("a"), "startswith", {s("a")}, "error Unsupported(\"str.startswith\")"},
      {i(5), "bit_length", {}, "error Unsupported(\"method .bit_length\")"},
      {none_value(), "x", {}, "error Unsupported(\"method .x\")"},
      {list({i(3), i(1)}), "sort", {}, "error Unsupported(\"method .sort\")"},
      {tuple_value({}), "append", {i(1)}, "error Unsupported(\"method .append\")"},
      {dict_value({}), "setdefault", {i(1)}, "error Unsupported(\"method .setdefault\")"},
  });
}

// Each step starts from its own list, calls one method, and checks both the shown result and the
// list's repr afterwards, so a failing call is also checked to leave the list unchanged.
TEST(ListMethods, ChangeInPlace) {
  struct Step {
    std::vector<PyValue> start;
    const char* name;
    std::vector<PyValue> args;
    const char* result;
    const char* after;
  };
  // Lists here also answer set-style names: add and update append only items not already present,
  // each once, and discard drops the first match. pop on an empty list fails with Index before its
  // argument is looked at.
  const Step steps[] = {
      {{i(1), i(2)}, "append", {i(3)}, "None", "[1, 2, 3]"},
      {{i(1), i(2), i(3)}, "insert", {i(-10), i(0)}, "None", "[0, 1, 2, 3]"},
      {{i(1), i(2), i(3)}, "insert", {i(10), i(9)}, "None", "[1, 2, 3, 9]"},
      {{i(1), i(2), i(3)}, "insert", {i(-1), i(9)}, "None", "[1, 2, 9, 3]"},
      {{i(1), i(2), i(3)}, "pop", {}, "3", "[1, 2]"},
      {{i(1), i(2), i(3)}, "pop", {i(-3)}, "1", "[2, 3]"},
      {{i(1), i(2), i(3)}, "pop", {i(3)}, "error Index", "[1, 2, 3]"},
      {{i(1), i(2), i(3)}, "pop", {i(-4)}, "error Index", "[1, 2, 3]"},
      {{}, "pop", {s("not read")}, "error Index", "[]"},
      {{i(1)}, "popleft", {}, "1", "[]"},
      {{}, "popleft", {}, "error Index", "[]"},
      {{i(1), i(2), i(1)}, "remove", {i(1)}, "None", "[2, 1]"},
      {{i(1), i(2)}, "remove", {i(3)}, "error Value(\"list.remove(x): x not in list\")", "[1, 2]"},
      {{i(1), i(2)}, "add", {i(2)}, "None", "[1, 2]"},
      {{i(1)}, "update", {list({i(2), i(2), i(1), i(3)})}, "None", "[1, 2, 3]"},
      {{i(1), i(2), i(1)}, "discard", {i(1)}, "None", "[2, 1]"},
      {{i(1), i(2), i(3)}, "reverse", {}, "None", "[3, 2, 1]"},
      {{i(1), i(2)}, "clear", {}, "None", "[]"},
      {{i(1)}, "extend", {i(5)}, "error Type(\"object is not iterable\")", "[1]"},
      {{i(1)}, "extend", {s("ab")}, "None", "[1, 'a', 'b']"},
      {{i(1), i(2)}, "append", {}, "error Type(\"append() missing an argument\")", "[1, 2]"},
      {{i(1)}, "insert", {i(1)}, "error Type(\"insert() missing an argument\")", "[1]"},
      {{i(1)}, "insert", {s("a"), i(1)}, "error Type(\"an integer is required\")", "[1]"},
      {{i(1)}, "append", {i(2), i(3)}, "error Type(\"append() takes exactly 1 argument (2 given)\")", "[1]"},
  };
  // A fresh list per step, because the calls mutate their receiver.
  for (const Step& st : steps) {
    PyValue l = list(st.start);
    EXPECT_EQ(shown(call_method(l, st.name, st.args)), st.result) << st.name;
    EXPECT_EQ(value_repr(l), st.after) << st.name;
  }
}

// Extending [1] by itself gives [1, 1] and stops. The alias shares the list, so it sees the
// change, while the copy taken before the append keeps [1, 1].
TEST(ListMethods, ExtendBySelfDoublesAndAliasesSeeChanges) {
  PyValue a = list({i(1)});
  PyValue alias = a;
  ASSERT_TRUE(call_method(a, "extend", std::vector<PyValue>{a}).has_value());
  EXPECT_EQ(value_repr(alias), "[1, 1]");
  PyResult copy = call_method(a, "copy", {});
  ASSERT_TRUE(copy.has_value());
  ASSERT_TRUE(call_method(a, "append", std::vector<PyValue>{i(2)}).has_value());
  EXPECT_EQ(value_repr(*copy), "[1, 1]");
}

// Equality crosses kinds, so 1, 1.0 and True all count as 1. The not-found message says "list"
// even for a tuple, and count accepts exactly one argument.
TEST(SequenceMethods, IndexAndCount) {
  PyValue tup = tuple_value({s("a"), s("b"), s("a")});
  // clang-format off
  run({
      {list({i(1), i(2)}), "index", {i(3)}, "error Value(\"3 is not in list\")"},
      {tuple_value({s("a")}), "index", {s("b")}, "error Value(\"'b' is not in list\")"},
      {list({i(1), float_value(1.0), bool_value(true)}), "count", {i(1)}, "3"},
      {list({i(1), i(2), i(3), i(2)}), "index", {i(2)}, "1"},
      // start and end honoured as Python does: ignoring them would search outside the range asked for.
      {list({i(1), i(2), i(3), i(2)}), "index", {i(2), i(2)}, "3"},
      {tup, "index", {s("a"), i(1)}, "2"},
      {tup, "index", {s("a"), i(-1)}, "2"},
      {tup, "index", {s("b"), i(0), i(1)}, "error Value(\"'b' is not in list\")"},
      {tup, "index", {s("a"), i(5)}, "error Value(\"'a' is not in list\")"},
      {tup, "count", {s("a"), i(1)}, "error Type(\"count() takes exactly 1 argument (2 given)\")"},
      {list({i(1)}), "count", {i(1), i(0), i(1)}, "error Type(\"count() takes exactly 1 argument (3 given)\")"},
      {tup, "count", {}, "error Type(\"count() missing an argument\")"},
  });
  // clang-format on
}

// get finds key 1 by 1.0, because equal numbers match as keys. keys, values and items return lists
// in insertion order.
TEST(DictMethods, Table) {
  PyValue one = dict_value({{i(1), s("a")}});
  // clang-format off
  run({
      {one, "get", {float_value(1.0)}, "'a'"},
      {one, "get", {i(2)}, "None"},
      {one, "get", {i(2), i(0)}, "0"},
      {one, "get", {}, "error Type(\"get() missing an argument\")"},
      {one, "get", {i(1), i(0), i(0)}, "error Type(\"get() takes at most 2 arguments (3 given)\")"},
      {dict_value({}), "pop", {s("k")}, "error Key(\"'k'\")"},
      {dict_value({}), "pop", {s("k"), none_value()}, "None"},
      {dict_value({{none_value(), i(5)}}), "pop", {none_value()}, "5"},
      {dict_value({{s("b"), i(1)}, {s("a"), i(2)}}), "keys", {}, "['b', 'a']"},
      {dict_value({{s("b"), i(1)}, {s("a"), i(2)}}), "values", {}, "[1, 2]"},
      {dict_value({{s("b"), i(1)}, {s("a"), i(2)}}), "items", {}, "[('b', 1), ('a', 2)]"},
      {one, "update", {list({tuple_value({s("b"), i(2)})})}, "error Unsupported(\"dict.update with a non-dict\")"},
  });
  // clang-format on
  PyValue d = dict_value({{s("a"), i(1)}});
  // Updating from another dict overwrites existing keys in place and appends new ones after them.
  ASSERT_TRUE(call_method(d, "update", std::vector<PyValue>{dict_value({{s("a"), i(2)}, {s("b"), i(3)}})})
                  .has_value());
  EXPECT_EQ(value_repr(d), "{'a': 2, 'b': 3}");
  // A dict updated from itself keeps its contents and order.
  ASSERT_TRUE(call_method(d, "update", std::vector<PyValue>{d}).has_value());  // d.update(d)
  EXPECT_EQ(value_repr(d), "{'a': 2, 'b': 3}");
  // items is taken before the pop, so it must still hold ('a', 2) afterwards.
  PyResult items = call_method(d, "items", {});
  ASSERT_TRUE(call_method(d, "pop", std::vector<PyValue>{s("a")}).has_value());
  EXPECT_EQ(value_repr(d), "{'b': 3}");
  EXPECT_EQ(value_repr(*items), "[('a', 2), ('b', 3)]");  // a snapshot, not a view
}

// A set's repr and pop follow insertion order: {3, 1} pops 3. When an argument is given, an
// unknown name still reports "not iterable", so arguments are checked before the name. A text
// argument is iterated by character, which is why {'1', '2'} is a superset of "12" and {1, 2} is
// not.
TEST(SetMethods, Table) {
  auto set31 = [] { return set_value({i(3), i(1)}); };
  // clang-format off
  run({
      {set31(), "pop", {}, "3"},
      {set31(), "union", {list({i(2), i(1)})}, "{3, 1, 2}"},
      {set31(), "intersection", {}, "{3, 1}"},
      {set31(), "difference", {list({i(1)}), list({i(3)})}, "set()"},
      {set31(), "symmetric_difference", {list({i(1), i(4), i(4)})}, "{3, 4}"},
      {set_value({}), "pop", {}, "error Key(\"'pop from an empty set'\")"},
      {set31(), "remove", {i(7)}, "error Key(\"7\")"},
      {set31(), "discard", {i(7)}, "None"},
      {set31(), "issuperset", {i(5)}, "error Type(\"object is not iterable\")"},
      {set31(), "frobnicate", {i(5)}, "error Type(\"object is not iterable\")"},
      {set31(), "frobnicate", {}, "error Unsupported(\"method set.frobnicate\")"},
      {set_value({}), "issubset", {list({})}, "True"},
      {set31(), "issubset", {}, "error Type(\"issubset() missing an argument\")"},
      {set_value({s("1"), s("2")}), "issuperset", {s("12")}, "True"},
      {set_value({i(1), i(2)}), "issuperset", {s("12")}, "False"},
      {set31(), "isdisjoint", {list({i(2)})}, "True"},
      {set31(), "issubset", {list({i(1)}), list({i(3)})}, "error Type(\"issubset() takes exactly 1 argument (2 given)\")"},
      {set31(), "copy", {list({})}, "error Type(\"copy() takes no arguments (1 given)\")"},
  });
  // clang-format on
  PyValue st = set31();
  ASSERT_TRUE(call_method(st, "add", std::vector<PyValue>{i(5)}).has_value());
  // Adding 1.0 to a set that holds 1 leaves it unchanged, because equal numbers are one member.
  ASSERT_TRUE(call_method(st, "add", std::vector<PyValue>{float_value(1.0)}).has_value());
  EXPECT_EQ(value_repr(st), "{3, 1, 5}");
  ASSERT_TRUE(call_method(st, "intersection_update", std::vector<PyValue>{list({i(5), i(3)})}).has_value());
  EXPECT_EQ(value_repr(st), "{3, 5}");
  // update takes several iterables at once; the text adds its characters 'a' and 'b'.
  ASSERT_TRUE(call_method(st, "update", std::vector<PyValue>{s("ab"), list({i(3)})}).has_value());
  EXPECT_EQ(value_repr(st), "{3, 5, 'a', 'b'}");
  ASSERT_TRUE(call_method(st, "difference_update", std::vector<PyValue>{s("a")}).has_value());
  EXPECT_EQ(value_repr(st), "{3, 5, 'b'}");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Wraps a named symbol as a PyValue, for passing to has, subs, eval, degree and diff.
PyValue symbol(const char* name) { return sym_to_value(sym_symbol(name)); }

// 1 + 2x in x, rational coefficients.
PyValue line_poly() {
  // coefficients start at the constant term: {1, 2} with generator x is 1 + 2x, so eval at 3 gives
  // 1 + 6 = 7 and diff gives {2}.
  Poly p;
  p.coefficients = {mpq_class(1), mpq_class(2)};
  p.generator = sym_symbol("x").node;
  return poly_to_value(std::move(p));
}

// has answers False for a text, and also False when given no argument; subs requires a variable as
// its first argument.
TEST(ExprMethods, ArgumentsAndDispatch) {
  PyValue x = symbol("x");
  PyValue e = sym_to_value(sym_node(SymKind::Add, {sym_number(1), sym_symbol("x")}));
  run({
      {e, "has", {x}, "True"},
      {e, "has", {symbol("y")}, "False"},
      {e, "has", {s("x")}, "False"},  // a text is skipped
      {e, "has", {}, "False"},
      {e, "subs", {}, "error Type(\".subs() missing an argument\")"},
      {e, "subs", {i(5)}, "error Type(\"subs() arguments\")"},
      {e, "subs", {i(2), i(3)}, "error Type(\"a variable is expected\")"},
      // Arguments that would change the answer if honoured (evalf's precision, a third subs
      // argument) are refused rather than silently ignored.
      {e, "subs", {s("x"), i(2), i(3)}, "error Type(\"subs() takes at most 2 arguments (3 given)\")"},
      {e, "evalf", {i(30)}, "error Type(\"evalf() takes no arguments (1 given)\")"},
      {e, "expand", {x}, "error Type(\"expand() takes no arguments (1 given)\")"},
      {e, "N", {}, "error Unsupported(\"expression method .N\")"},
      {e, "eval", {i(1)}, "error Unsupported(\"expression method .eval\")"},
  });
  // as_expr on an expression gives back a value with the same repr.
  EXPECT_EQ(shown(call_method(e, "as_expr", {})), value_repr(e));
}

TEST(PolyMethods, RationalCoefficients) {
  PyValue p = line_poly();
  // A Poly with no coefficients is the zero polynomial, whose degree is shown as -inf.
  Poly zero;
  zero.generator = sym_symbol("x").node;
  // 10**400 + x: a coefficient beyond the double range counts as NaN in the float evaluation.
  Poly huge;
  huge.generator = sym_symbol("x").node;
  mpz_class ten400;
  mpz_ui_pow_ui(ten400.get_mpz_t(), 10, 400);
  // In ascending order: 10**400 is the constant term and 1 the coefficient of x.
  huge.coefficients = {mpq_class(ten400), mpq_class(1)};
  // Evaluating at the fraction 1/2 gives the exact 2 (1 + 2 × 1/2), and at the float 0.5 gives
  // 2.0.
  run({
      {poly_to_value(huge), "eval", {float_value(0.5)}, "nan"},
      {p, "degree", {}, "1"},
      {poly_to_value(zero), "degree", {}, "-inf"},
      {p, "eval", {i(3)}, "7"},
      {p, "eval", {fraction_value(mpq_class(1, 2))}, "2"},
      {p, "eval", {float_value(0.5)}, "2.0"},
      {p, "eval", {s("a")}, "error Type(\"a number is required\")"},
      {p, "eval", {}, "error Type(\"eval() needs a point\")"},
      {p, "eval", {symbol("x"), i(3)}, "7"},  // sympy's eval(x, a) form
      {p, "eval", {symbol("y"), i(3)}, "error Type(\"eval() takes only the generator x\")"},
      {p, "degree", {symbol("x")}, "1"},
      {p, "diff", {symbol("y")}, "error Type(\"diff() takes only the generator x\")"},
      {p, "monic", {i(1)}, "error Type(\"monic() takes no arguments (1 given)\")"},
      {p, "roots", {}, "error Unsupported(\"polynomial method .roots\")"},
  });
  // Evaluating at an int gives an Expr, not an Int, even though its repr is "7".
  EXPECT_TRUE(call_method(p, "eval", std::vector<PyValue>{i(3)})->is(PyKind::Expr));
  // The derivative of 1 + 2x has the single coefficient 2.
  EXPECT_EQ(poly_of(*call_method(p, "diff", {})).coefficients, std::vector<mpq_class>{mpq_class(2)});
}

TEST(PolyMethods, SymbolicCoefficientsAnswerTwoNames) {
  Poly p;
  p.generator = sym_symbol("x").node;
  // symbolic_coefficients holds the two items a and 1 and no rational coefficients; with these,
  // degree answers 1 and as_expr succeeds, while monic and eval are refused.
  auto* node = new SymNode;
  node->items = {sym_symbol("a"), sym_number(1)};
  p.symbolic_coefficients = SymRef(node);
  PyValue v = poly_to_value(std::move(p));
  run({
      {v, "degree", {}, "1"},
      {v, "monic", {}, "error Unsupported(\"method .monic of a polynomial with irrational coefficients\")"},
      {v, "eval", {i(1)}, "error Unsupported(\"method .eval of a polynomial with irrational coefficients\")"},
  });
  // as_expr converts the polynomial to an Expr value even when its coefficients are symbolic.
  PyResult e = call_method(v, "as_expr", {});
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(e->is(PyKind::Expr));
}

}  // namespace
}  // namespace orvane
