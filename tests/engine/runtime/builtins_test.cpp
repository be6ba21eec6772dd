// Builtins and subscripts, with Python's rules and messages; the work-step counts of sum and
// min/max are those of the counted operators they go through.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pybuiltins.hpp"

namespace orvane {
namespace {

// Non-finite inputs check how float, complex and sum cases carry infinity and NaN through.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

PyValue s(const char* text) { return str_value(text); }
PyValue i(int64_t n) { return int_value(n); }
PyValue f(double x) { return float_value(x); }
PyValue list(std::vector<PyValue> items) { return list_value(std::move(items)); }

// Renders a success as its repr and a failure as "error " plus the error's debug form, so one
// expected string covers both.
std::string shown(const PyResult& r) {
  if (!r) return "error " + py_error_debug(r.error());
  return value_repr(*r);
}

// The work steps an operation counts.
template <class Fn>
uint64_t steps_of(Fn&& fn) {
  // Reads the thread's work-step counter before and after fn and returns the difference, so only
  // the steps fn counted are measured. This holds only if nothing else on this thread adds steps
  // meanwhile.
  const uint64_t before = thread_work_limit().work_steps;
  fn();
  return thread_work_limit().work_steps - before;
}

// 10**20 is exactly representable as a double (5**20 fits in 53 bits). So int(1e20) must match the
// GMP value digit for digit.
TEST(BuiltinInt, Table) {
  mpz_class ten20;
  mpz_ui_pow_ui(ten20.get_mpz_t(), 10, 20);
  // The limit counts 4300 digits: digits4300 converts, and digits4301 fails.
  const std::string digits4300(4300, '7');
  const std::string digits4301(4301, '7');
  // The error for this string reports 4301 digits, so underscores are left out of the digit count.
  const std::string underscored = "1_" + std::string(4299, '2') + "_3";  // 4301 digits with 2 "_"
  // Whitespace is stripped, including U+3000 and newlines. An underscore is allowed only singly
  // between digits. Floats and fractions truncate toward zero: -2.9 gives -2 and -7/2 gives -3.
  // NaN is a Value error and infinity an Overflow.
  const std::pair<PyValue, std::string> cases[] = {
      {s(" -1_000 "), "-1000"},
      {s("+0"), "0"},
      {s("\u3000 42\n"), "42"},
      {s("99999999999999999999"), "99999999999999999999"},
      {str_value(digits4300), digits4300},
      {s("1__0"), "error Value(\"invalid literal for int() with base 10: '1__0'\")"},
      {s("_1"), "error Value(\"invalid literal for int() with base 10: '_1'\")"},
      {s("1_"), "error Value(\"invalid literal for int() with base 10: '1_'\")"},
      {s(""), "error Value(\"invalid literal for int() with base 10: ''\")"},
      {s(" 1.5 "), "error Value(\"invalid literal for int() with base 10: ' 1.5 '\")"},
      // ASCII digits only (CPython reads the Arabic-Indic digit as 3).
      {s("\u0663"), "error Value(\"invalid literal for int() with base 10: '\u0663'\")"},
      {str_value(digits4301),
       "error Value(\"Exceeds the limit (4300 digits) for integer string conversion: value has 4301 "
       "digits; use sys.set_int_max_str_digits() to increase the limit\")"},
      {str_value(underscored),
       "error Value(\"Exceeds the limit (4300 digits) for integer string conversion: value has 4301 "
       "digits; use sys.set_int_max_str_digits() to increase the limit\")"},
      {f(-2.9), "-2"},
      {f(1e20), ten20.get_str()},
      {f(-9.2e18), "-9200000000000000000"},
      {f(kNan), "error Value(\"cannot convert float NaN to integer\")"},
      {f(kInf), "error Overflow"},
      {fraction_value(mpq_class(-7, 2)), "-3"},
      {bool_value(true), "1"},
      {none_value(), "error Type(\"unsupported operand for int\")"},
  };
  // Each failure message is cut to 40 characters of the input's repr, so the 4300-digit cases do
  // not flood the output.
  for (const auto& [x, expected] : cases)
    EXPECT_EQ(shown(builtin_int(x)), expected) << value_repr(x).substr(0, 40);
  // The result kind tracks the range: 1e20 is beyond int64 and gives a BigInt, while INT64_MAX
  // still fits an Int.
  EXPECT_TRUE(builtin_int(f(1e20))->is(PyKind::BigInt));
  EXPECT_TRUE(builtin_int(s("9223372036854775807"))->is(PyKind::Int));
}

TEST(BuiltinFloatAbsLen, Table) {
  // 2**1024 is just above the largest finite double, so float() of it overflows rather than giving
  // infinity.
  mpz_class two1024;
  mpz_ui_pow_ui(two1024.get_mpz_t(), 2, 1024);
  // "x'y" holds a single quote, so its repr in the message switches to double quotes. abs of a
  // complex is its magnitude: 3,4 gives 5.0, and an infinite part wins over NaN. 1.5e308 in both
  // parts gives about 2.1e308 and overflows. len counts characters, not bytes, so "héllo" is 5.
  const std::pair<PyResult, std::string> cases[] = {
      {builtin_float(s(" 1_000.5 ")), "1000.5"},
      {builtin_float(s("-Infinity")), "-inf"},
      {builtin_float(s("1e")), "error Value(\"could not convert string to float: '1e'\")"},
      {builtin_float(s("x'y")), "error Value(\"could not convert string to float: \\\"x'y\\\"\")"},
      {builtin_float(i(3)), "3.0"},
      {builtin_float(int_from_big(two1024)), "error Overflow"},
      {builtin_float(list({})), "error Type(\"a number is required\")"},
      {builtin_abs(i(-9223372036854775807 - 1)), "9223372036854775808"},
      {builtin_abs(f(-0.0)), "0.0"},
      {builtin_abs(complex_value(3, 4)), "5.0"},
      {builtin_abs(complex_value(kInf, kNan)), "inf"},
      {builtin_abs(complex_value(kNan, 1)), "nan"},
      {builtin_abs(complex_value(1.5e308, 1.5e308)), "error Overflow"},
      {builtin_abs(fraction_value(mpq_class(-1, 3))), "Fraction(1, 3)"},
      {builtin_abs(bool_value(true)), "1"},
      {builtin_abs(s("x")), "error Type(\"unsupported operand for abs\")"},
      {builtin_len(s("h\u00e9llo")), "5"},
      {builtin_len(dict_value({{i(1), i(1)}, {i(2), i(2)}, {i(3), i(3)}})), "3"},
      {builtin_len(i(5)), "error Type(\"object has no len()\")"},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(shown(r), expected);
  // abs(INT64_MIN) is 2**63, one past INT64_MAX, so the result must be promoted to a BigInt.
  EXPECT_TRUE(builtin_abs(i(-9223372036854775807 - 1))->is(PyKind::BigInt));
}

// The empty start is a list and the string start is "", both passed by pointer. With no start the
// sum begins at 0, which is why an empty list gives "0".
TEST(BuiltinSum, ExactThenCompensated) {
  std::vector<PyValue> tenths(10, f(0.1));
  const PyValue empty_list = list({});
  const PyValue empty_text = s("");
  const PyValue yes = bool_value(true);
  // 1e100 + 1.0 - 1e100 gives 1.0 because the compensation keeps the 1.0 that a plain float sum
  // would lose. Once a float joins, the rest is a float sum: 1 + 0.5 + 2 gives 3.5.
  const std::pair<PyResult, std::string> cases[] = {
      {builtin_sum(list({})), "0"},
      {builtin_sum(list({i(1), i(2), i(3)})), "6"},
      // Neumaier's compensated sum: exactly 1.0 (CPython 3.11 gives 0.9999999999999999).
      {builtin_sum(list(tenths)), "1.0"},
      {builtin_sum(list({f(1e100), f(1.0), f(-1e100)})), "1.0"},
      {builtin_sum(list({i(1), f(2.5)})), "3.5"},
      {builtin_sum(list({int_from_big(mpz_class("100000000000000000000")), i(1)})), "100000000000000000001"},
      {builtin_sum(list({f(kInf), f(1.0)})), "inf"},
      {builtin_sum(list({list({i(1)}), list({i(2)})}), &empty_list), "[1, 2]"},
      {builtin_sum(list({s("a"), s("b")}), &empty_text), "'ab'"},
      // Only an Int or BigInt accumulator keeps the sum exact: after a Bool start the numbers
      // are summed as floats (CPython gives the Int 4).
      {builtin_sum(list({i(1), i(2)}), &yes), "4.0"},
      {builtin_sum(list({bool_value(true), i(2)})), "3"},
      {builtin_sum(list({i(1), f(0.5), i(2)})), "3.5"},
      {builtin_sum(list({i(1), s("a")})), "error Type(\"unsupported operand for +\")"},
      {builtin_sum(i(5)), "error Type(\"object is not iterable\")"},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(shown(r), expected);
  // An integer sum counts one step per item, three here, because each + goes through the counted
  // operator. The float path counts none.
  EXPECT_EQ(steps_of([] { (void)builtin_sum(list({i(1), i(2), i(3)})); }), 3u);
  EXPECT_EQ(steps_of([] { (void)builtin_sum(list({f(1.0), f(2.0), f(3.0)})); }), 0u);
}

TEST(BuiltinMinMax, Table) {
  const std::pair<PyResult, std::string> cases[] = {
      {min_max(std::vector<PyValue>{list({})}, true), "error Value(\"min() arg is an empty sequence\")"},
      {min_max(std::vector<PyValue>{i(1), f(1.0)}, true), "1"},
      {min_max(std::vector<PyValue>{f(1.0), i(1)}, false), "1.0"},
      {min_max(std::vector<PyValue>{list({i(3), i(1), i(2)})}, false), "1"},
      {min_max(std::vector<PyValue>{list({i(1), s("a")})}, true), "error Type(\"'<' not supported\")"},
      {min_max(std::vector<PyValue>{s("abc")}, true), "'c'"},
      // Every argument is a candidate, not only the first two.
      {min_max(std::vector<PyValue>{i(1), i(5), i(10)}, true), "10"},
      {min_max(std::vector<PyValue>{i(4), i(5), i(-2), i(3)}, false), "-2"},
      {min_max(std::vector<PyValue>{f(2.0), i(7), i(7)}, true), "7"},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(shown(r), expected);
  // Three items need two comparisons, so min over [3, 1, 2] counts two steps.
  EXPECT_EQ(steps_of([] { (void)min_max(std::vector<PyValue>{list({i(3), i(1), i(2)})}, false); }), 2u);
}

TEST(BuiltinSequences, ZipEnumerateSet) {
  // zip stops at the shorter input. It still refuses a non-iterable second argument when the first
  // is empty, so both are checked before pairing. set keeps the first of equal values 1, 1.0 and
  // True. A dict gives its keys.
  const std::pair<PyResult, std::string> cases[] = {
      {builtin_zip(list({i(1), i(2), i(3)}), s("ab")), "[(1, 'a'), (2, 'b')]"},
      {builtin_zip(list({}), i(5)), "error Type(\"object is not iterable\")"},
      {builtin_enumerate(s("ab")), "[(0, 'a'), (1, 'b')]"},
      {builtin_set(list({i(1), f(1.0), bool_value(true), i(2)})), "{1, 2}"},
      {builtin_set(dict_value({{s("k"), i(1)}})), "{'k'}"},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(shown(r), expected);
  std::vector<PyValue> a = {i(1), i(2)};
  std::vector<PyValue> b = {f(2.0), i(1), i(3)};
  // is_subset compares by value across kinds, so 2.0 matches 2. The empty sequence is a subset of
  // anything.
  EXPECT_TRUE(is_subset(a, b));
  EXPECT_FALSE(is_subset(b, a));
  EXPECT_TRUE(is_subset({}, a));
}

// A list iterator reads the live list by position, so an item appended after the first step is
// still reached. After exhaustion it keeps returning nothing.
TEST(BuiltinIter, ListCursorSeesAppendsSnapshotsDoNot) {
  PyValue l = list({i(1), i(2)});
  auto it = builtin_iter(l);
  ASSERT_TRUE(it.has_value());
  std::vector<std::string> seen;
  while (auto item = iter_next(*it)) {
    seen.push_back(value_repr(*item));
    if (seen.size() == 1) list_of(l).items.push_back(i(3));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_FALSE(iter_next(*it).has_value());

  // A dict iterator copies its keys when created, so the entry added afterwards is never seen.
  PyValue d = dict_value({{s("a"), i(1)}});
  auto snap = builtin_iter(d);
  ASSERT_TRUE(snap.has_value());
  dict_of(d).entries.emplace_back(s("b"), i(2));
  std::vector<std::string> keys;
  while (auto k = iter_next(*snap)) keys.push_back(value_repr(*k));
  EXPECT_EQ(keys, (std::vector<std::string>{"'a'"}));
  EXPECT_EQ(builtin_iter(i(3)).error(), PyError::type("object is not iterable"));
}

TEST(Subscripts, GetItem) {
  // Indexes count characters, so index 1 of "héllo" is 'é'. True acts as index 1. Out-of-range
  // indexes fail at both ends rather than wrapping twice. A float index is refused, but a float
  // dict key finds the equal int key. An index beyond 64 bits is Unsupported.
  const std::pair<PyResult, std::string> cases[] = {
      {get_item(s("abc"), i(-1)), "'c'"},
      {get_item(s("h\u00e9llo"), i(1)), "'\u00e9'"},
      {get_item(list({i(1), i(2)}), i(2)), "error Index"},
      {get_item(list({i(1), i(2)}), i(-3)), "error Index"},
      {get_item(tuple_value({i(1), i(2)}), bool_value(true)), "2"},
      {get_item(list({i(1)}), f(1.0)), "error Type(\"an integer is required\")"},
      {get_item(list({i(1)}), int_from_big(mpz_class("100000000000000000000"))),
       "error Unsupported(\"an integer beyond 64 bits\")"},
      {get_item(dict_value({}), s("k")), "error Key(\"'k'\")"},
      {get_item(dict_value({{i(1), s("one")}}), f(1.0)), "'one'"},
      {get_item(i(5), i(0)), "error Type(\"object is not subscriptable\")"},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(shown(r), expected);
}

TEST(Subscripts, SetItem) {
  PyValue l = list({i(1), i(2)});
  // Index -1 replaces the last item.
  ASSERT_TRUE(set_item(l, i(-1), s("x")).has_value());
  EXPECT_EQ(value_repr(l), "[1, 'x']");
  // Assigning one past the end fails and does not append.
  EXPECT_EQ(set_item(l, i(2), i(0)).error(), PyError::index());
  PyValue d = dict_value({{s("a"), i(1)}, {s("b"), i(2)}});
  // Assigning an existing key updates it in place, while a new key goes at the end, which keeps
  // insertion order in the repr.
  ASSERT_TRUE(set_item(d, s("a"), i(9)).has_value());
  ASSERT_TRUE(set_item(d, s("c"), i(3)).has_value());
  EXPECT_EQ(value_repr(d), "{'a': 9, 'b': 2, 'c': 3}");
  EXPECT_EQ(set_item(tuple_value({i(1), i(2)}), i(0), i(5)).error(),
            PyError::type("object does not support item assignment"));
  EXPECT_EQ(set_item(s("ab"), i(0), i(5)).error(), PyError::type("object does not support item assignment"));
}

TEST(Subscripts, Slices) {
  // Bounds are clamped rather than checked, so INT64_MIN..INT64_MAX covers the whole string
  // without overflow, and start after stop is empty. A set is sliced in its own order and gives a
  // list.
  const std::pair<PyResult, std::string> cases[] = {
      {get_slice(s("hello"), 1, 3), "'el'"},
      {get_slice(s("h\u00e9llo"), 1, -1), "'\u00e9ll'"},
      {get_slice(list({i(1), i(2), i(3)}), -2, 10), "[2, 3]"},
      {get_slice(tuple_value({i(1), i(2), i(3)}), 2, 1), "()"},
      {get_slice(set_value({i(1), i(2)}), 0, 1), "[1]"},
      {get_slice(s("abc"), INT64_MIN, INT64_MAX), "'abc'"},
      {get_slice(i(5), 0, 1), "error Type(\"object is not iterable\")"},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(shown(r), expected);
}

TEST(Functions, CallValue) {
  // The wrapped callable gets the arguments as a span and adds the first to itself, so 21 gives
  // 42.
  PyValue twice =
      function_value([](std::span<const PyValue> args) -> PyResult { return binary_add(args[0], args[0]); });
  EXPECT_EQ(shown(call_value(twice, i(21))), "42");
  EXPECT_EQ(call_value(i(5), i(1)).error(), PyError::type("object is not callable"));
  EXPECT_EQ(value_repr(twice), "<function>");
  // A function value built from nullptr is refused like any non-callable.
  EXPECT_EQ(call_value(function_value(nullptr), i(1)).error(), PyError::type("object is not callable"));
}

}  // namespace
}  // namespace orvane
