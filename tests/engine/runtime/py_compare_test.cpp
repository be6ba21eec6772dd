// Equality, ordering, membership and numeric conversion.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "py_test_values.hpp"

namespace orvane {
namespace {
using namespace orvane::testing;

PyValue sqrt2() { return sym_to_value(sym_node(SymKind::Pow, {sym_number(2), sym_number(mpq_class(1, 2))})); }
PyValue symbol_x() { return sym_to_value(sym_symbol("x")); }

TEST(ValueEq, AcrossKinds) {
  struct Case {
    PyValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {I(1), F(1.0), true},
      {B(true), I(1), true},
      {I(2), Q(2, 1), true},
      {F(0.5), Q(1, 2), true},
      {I(0), F(-0.0), true},
      {I(0), Q(0, 1), true},
      // This runtime compares an Int with a Float through the Int's double (CPython compares
      // exactly and answers False here).
      {I(9007199254740993), F(9007199254740992.0), true},
      // A BigInt is compared exactly.
      {pow2(64), F(18446744073709551616.0), true},
      {Big("18446744073709551617"), F(18446744073709551616.0), false},
      {F(nan), F(nan), false},
      {L({F(nan)}), L({F(nan)}), false},  // no identity shortcut
      {L({I(1), I(2)}), T({I(1), I(2)}), false},
      {L({I(1), I(2)}), L({I(1), F(2.0)}), true},
      {D({{S("a"), I(1)}, {S("b"), I(2)}}), D({{S("b"), I(2)}, {S("a"), I(1)}}), true},
      {D({{S("a"), I(1)}}), D({{S("a"), I(2)}}), false},
      {St({I(1), I(2)}), St({I(2), I(1)}), true},
      {St({I(1), I(2)}), St({I(1), I(3)}), false},
      {C(1, 0), I(1), true},
      {C(1, 0), Q(1, 1), true},
      {C(0, nan), C(0, nan), false},
      {S("a"), S("a"), true},
      {S("a"), S("A"), false},
      {None(), None(), true},
      {None(), I(0), false},
      {B(true), F(1.0), true},
      {Big("18446744073709551616"), S("18446744073709551616"), false},
      {Q(1, 3), F(1.0 / 3.0), false},  // exact: the double is not 1/3
      {sqrt2(), sqrt2(), true},
      {sym_to_value(sym_constant(SymKind::NaN)), sym_to_value(sym_constant(SymKind::NaN)), true},
      {sym_to_value(sym_number(2)), I(2), true},
      {sym_to_value(sym_number(mpq_class(1, 2))), F(0.5), true},
      {symbol_x(), S("x"), false},
      {mpf(2.0), I(2), true},
      {I(2), mpf(2.0), true},
      {mpf(2.0), S("2"), false},
  };
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(value_eq(c.a, c.b), c.equal)
        << "row " << row << ": " << value_repr(c.a) << " == " << value_repr(c.b);
    ++row;
  }
}

TEST(ValueEq, FunctionsNeverEqual) {
  struct FakeFunction final : PyBox {};
  PyValue f = PyValue::adopt(PyKind::Function, new FakeFunction);
  EXPECT_FALSE(value_eq(f, f));
}

TEST(Ordering, LessThanAndLessEqual) {
  struct Case {
    PyValue a, b;
    std::string lt, le;
  };
  const std::string type_lt = "Type(\"'<' not supported\")";
  // clang-format off
  const Case cases[] = {
      {I(1), F(2.5), "True", "True"},
      {F(nan), I(1), "False", "False"},
      {I(1), F(nan), "False", "False"},
      {Q(1, 2), F(nan), "Unsupported(\"nan\")", "Unsupported(\"nan\")"},
      {I(1), S("a"), type_lt, type_lt},
      {pow2(70), S("a"), "Type(\"unsupported operand for <\")",
       "Type(\"unsupported operand for <\")"},
      {Q(1, 2), S("a"), "Type(\"unsupported operand for <\")",
       "Type(\"unsupported operand for <\")"},
      {S("abc"), S("abd"), "True", "True"},
      {S("ab"), S("abc"), "True", "True"},
      {S("b"), S("abc"), "False", "False"},
      {L({I(1), I(2)}), L({I(1), I(3)}), "True", "True"},
      {T({I(1), I(2)}), T({I(1), I(2), I(0)}), "True", "True"},
      {L({I(1), I(2)}), L({I(1), I(2)}), "False", "True"},
      {L({I(1), S("a")}), L({I(1), I(2)}), type_lt, type_lt},
      {L({I(1)}), T({I(1)}), type_lt, type_lt},
      {None(), None(), type_lt, type_lt},
      {C(1, 0), C(2, 0), type_lt, type_lt},
      {St({I(1)}), St({I(1), I(2)}), "True", "True"},
      {St({I(1)}), St({I(1)}), "False", "True"},
      {St({I(1), I(3)}), St({I(1), I(2)}), "False", "False"},
      {St({I(1)}), L({I(1)}), "Type(\"unsupported operand for <\")",
       "Type(\"unsupported operand for <=\")"},
      {pow2(64), F(inf), "True", "True"},
      {F(-inf), pow2(64), "True", "True"},
      {pow2(64), F(18446744073709551616.0), "False", "True"},
      {Q(1, 3), F(1.0 / 3.0), "False", "False"},  // exact: 1/3 is above its double
      {B(false), B(true), "True", "True"},
      {I(-3), B(false), "True", "True"},
      {I(9007199254740993), F(9007199254740992.0), "False", "True"},  // through doubles
      // An Mpf orders exactly under <, and through doubles with numbers under <=.
      {mpf(1.0), S("a"), "False", "Unsupported(\"nan or not a number\")"},
      {mpf(1.0), I(2), "True", "True"},
      {sqrt2(), F(1.5), "True", "True"},
      {symbol_x(), F(1.5), "Type(\"Cannot convert expression to float\")",
       "Type(\"Cannot convert expression to float\")"},
  };
  // clang-format on
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(show(less_than(c.a, c.b)), c.lt) << "row " << row;
    EXPECT_EQ(show(less_equal(c.a, c.b)), c.le) << "row " << row;
    ++row;
  }
}

TEST(Ordering, ValueCmpErrors) {
  EXPECT_EQ(value_cmp(F(nan), F(1.0)).error(), PyError::unsupported("nan"));
  EXPECT_EQ(value_cmp(mpf(nan), I(1)).error(), PyError::unsupported("nan or not a number"));
  EXPECT_EQ(value_cmp(I(3), F(2.0)).value(), Ordering::Greater);
  EXPECT_EQ(value_cmp(Big("-18446744073709551616"), I(0)).value(), Ordering::Less);
}

// Containers that hold themselves would recurse forever when compared: equality answers false and
// ordering fails instead.
TEST(Ordering, SelfContainingContainers) {
  PyValue a = L({});
  list_of(a).items.push_back(a);
  EXPECT_FALSE(value_eq(a, a));
  auto r = less_than(a, a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PyErrorKind::Unsupported);
  const PyError too_deep = PyError::unsupported("maximum recursion depth exceeded in comparison");
  EXPECT_EQ(r.error(), too_deep);
  EXPECT_EQ(less_equal(a, a).error(), too_deep);
  EXPECT_EQ(value_cmp(a, a).error(), too_deep);
  PyValue d = D({});
  dict_of(d).entries.emplace_back(I(1), d);
  EXPECT_FALSE(value_eq(d, d));
  EXPECT_EQ(show(contains(L({I(2), d}), d)), "False");
  list_of(a).items.clear();
  dict_of(d).entries.clear();
}

// A container that holds itself at two places could try every pairing of the two at every level of
// the depth bound, which never ends: the first path past the bound decides the whole comparison.
TEST(Ordering, ContainersHoldingThemselvesTwiceEndPromptly) {
  // Two sets, each holding itself and the other.
  PyValue s = St({});
  PyValue t = St({});
  set_of(s).items = {s, t};
  set_of(t).items = {t, s};
  EXPECT_FALSE(value_eq(s, t));
  EXPECT_FALSE(value_eq(s, s));
  EXPECT_EQ(show(less_equal(s, t)), "False");
  // A dict keyed by itself twice (no two keys compare equal, so both entries stay).
  PyValue d = D({});
  dict_of(d).entries = {{d, I(1)}, {d, I(2)}};
  EXPECT_FALSE(value_eq(d, d));
  // Lists of such lists: ordering fails rather than hanging.
  PyValue a = L({});
  PyValue b = L({});
  list_of(a).items = {a, b};
  list_of(b).items = {b, a};
  EXPECT_EQ(show(less_than(a, b)), "Unsupported(\"maximum recursion depth exceeded in comparison\")");
  // The bound is per comparison: the next one on the thread starts afresh.
  EXPECT_TRUE(value_eq(L({I(1)}), L({I(1)})));
  EXPECT_EQ(show(less_than(L({I(1)}), L({I(2)}))), "True");
  set_of(s).items.clear();
  set_of(t).items.clear();
  dict_of(d).entries.clear();
  list_of(a).items.clear();
  list_of(b).items.clear();
}

TEST(Contains, Membership) {
  struct Case {
    PyValue container, item;
    std::string result;
  };
  const Case cases[] = {
      {S("abc"), S("b"), "True"},        {S("abc"), S(""), "True"},
      {S("abc"), S("ac"), "False"},      {S("abc"), I(1), "Type(\"a str is required\")"},
      {D({{I(2), I(0)}}), I(2), "True"}, {D({{I(2), I(0)}}), I(0), "False"},
      {L({I(1), I(2)}), F(2.0), "True"}, {T({S("a")}), S("a"), "True"},
      {St({I(1)}), B(true), "True"},     {I(5), I(1), "Type(\"object is not iterable\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(contains(c.container, c.item)), c.result);
}

TEST(Conversion, ValueToF64) {
  auto frac = [](const mpz_class& n, const mpz_class& d) { return fraction_value(mpq_class(n, d)); };
  mpz_class p1075, p1076;
  mpz_ui_pow_ui(p1075.get_mpz_t(), 2, 1075);
  mpz_ui_pow_ui(p1076.get_mpz_t(), 2, 1076);
  struct Case {
    PyValue v;
    std::string result;  // float_repr, or the error
  };
  // clang-format off
  const Case cases[] = {
      {B(true), "1.0"},
      {Q(1, 3), "0.3333333333333333"},
      {I(9007199254740993), "9007199254740992.0"},  // ties to even
      {Big("9007199254740995"), "9007199254740996.0"},
      {Big("36028797018963971"), "3.602879701896397e+16"},  // below the tie: down
      {pow2(1024), "Overflow"},
      // Halfway between the largest double and 2**1024 rounds to even, which is out of range.
      {int_from_big(bigint_of(pow2(1024)) - bigint_of(pow2(970))), "Overflow"},
      {frac(3, p1076), "5e-324"},  // subnormal, rounded once
      {frac(1, p1075), "0.0"},     // exactly half the smallest subnormal: ties to even
      {frac(3, p1075), "1e-323"},
      {C(0, 1), "Type(\"a number is required\")"},
      {S("1"), "Type(\"a number is required\")"},
      {sqrt2(), "1.4142135623730951"},
      {symbol_x(), "Type(\"Cannot convert expression to float\")"},
      {mpf(0.25), "0.25"},
      // A quotient beyond the double range is an infinity, not an error (CPython's
      // float(Fraction) raises OverflowError).
      {frac(p1075, 3), "inf"},
      {frac(-p1075, 3), "-inf"},
      // Expressions: sums in stored order, a half power of a negative base and log(0) have no
      // number; an integer power keeps its value, an infinity included, while any other
      // infinite result has none.
      {sym_to_value(sym_node(SymKind::Add, {sym_number(1), sym_constant(SymKind::Pi)})),
       "4.141592653589793"},
      {sym_to_value(sym_node(SymKind::Pow, {sym_number(-2), sym_number(mpq_class(1, 2))})),
       "Type(\"Cannot convert expression to float\")"},
      {sym_to_value(sym_node(SymKind::Pow, {sym_number(10), sym_number(400)})), "inf"},
      {sym_to_value(sym_node(SymKind::Pow, {sym_number(0), sym_number(-1)})),
       "Type(\"Cannot convert expression to float\")"},
      {sym_to_value(sym_func_node(SymFunc::Exp, sym_number(1000))),
       "Type(\"Cannot convert expression to float\")"},
      {sym_to_value(sym_func_node(SymFunc::Log, sym_number(0))),
       "Type(\"Cannot convert expression to float\")"},
      {sym_to_value(sym_func_node(SymFunc::Asin, sym_number(2))),
       "Type(\"Cannot convert expression to float\")"},
      {sym_to_value(sym_constant(SymKind::ComplexInfinity)),
       "Type(\"Cannot convert expression to float\")"},
  };
  // clang-format on
  int row = 0;
  for (const Case& c : cases) {
    auto d = value_to_f64(c.v);
    EXPECT_EQ(d ? float_repr(*d) : py_error_debug(d.error()), c.result) << "row " << row;
    ++row;
  }
}

TEST(Conversion, ExactForms) {
  auto q = float_to_ratio(0.1).value();
  EXPECT_EQ(q.get_str(), "3602879701896397/36028797018963968");
  EXPECT_EQ(float_to_ratio(nan).error(), PyError::value("cannot convert NaN to integer ratio"));
  EXPECT_EQ(float_to_ratio(-inf).error(), PyError::overflow());
  EXPECT_EQ(exact_ratio(B(true))->get_str(), "1");
  EXPECT_FALSE(exact_ratio(F(1.0)));
  EXPECT_FALSE(value_to_ratio(F(inf)));
  EXPECT_EQ(value_to_ratio(F(0.5))->number(), mpq_class(1, 2));
  EXPECT_EQ(value_to_complex(I(2)), std::make_pair(2.0, 0.0));
  EXPECT_FALSE(value_to_complex(S("2")));
}

TEST(Conversion, IterableItems) {
  auto chars = iterable_items(S("a\xc3\xb1"
                                "b"))
                   .value();  // "añb"
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(str_of(chars[1]), "\xc3\xb1");
  // A stray lead byte is one character, as len() and indexing count it.
  const char* stray =
      "\xc3"
      "A";
  EXPECT_EQ(iterable_items(S(stray)).value().size(), 2u);
  EXPECT_EQ(utf8_char_count(stray), 2u);
  auto keys = iterable_items(D({{S("k"), I(1)}, {I(2), I(3)}})).value();
  EXPECT_EQ(value_repr(list_value(keys)), "['k', 2]");
  EXPECT_EQ(iterable_items(I(1)).error(), PyError::type("object is not iterable"));
}

}  // namespace
}  // namespace orvane
