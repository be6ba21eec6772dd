// repr and str of every kind (patterns and matches print through their own boxes).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/json.hpp"
#include "engine/pyboundary.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "tests/engine/runtime/py_test_values.hpp"

namespace orvane {
namespace {
using namespace orvane::testing;

struct FakeFunction final : PyBox {};

PyValue big_power(unsigned long base, unsigned long e) {
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), base, e);
  return int_from_big(n);
}

TEST(ValueRepr, EveryKind) {
  struct Case {
    PyValue v;
    const char* repr;
  };
  const Case cases[] = {
      {None(), "None"},
      {B(true), "True"},
      {B(false), "False"},
      {I(-5), "-5"},
      {I(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Big("18446744073709551616"), "18446744073709551616"},
      {F(1e16), "1e+16"},
      {F(1e15), "1000000000000000.0"},
      {F(-0.0), "-0.0"},
      {F(nan), "nan"},
      {C(0.0, 1.0), "1j"},
      {C(-0.0, 1.0), "(-0+1j)"},
      {C(1, 2), "(1+2j)"},
      {C(1, -2), "(1-2j)"},
      {C(0, -2), "-2j"},
      {C(0, -0.0), "-0j"},
      {C(1, nan), "(1+nanj)"},
      {C(nan, 1), "(nan+1j)"},
      {C(1.5, 0), "(1.5+0j)"},
      {C(inf, -inf), "(inf-infj)"},
      {C(1e16, 1e-5), "(1e+16+1e-05j)"},
      {Q(3, 1), "Fraction(3, 1)"},
      {Q(-1, 3), "Fraction(-1, 3)"},
      {S("it's"), "\"it's\""},
      {S("a\tb"), "'a\\tb'"},
      {L({}), "[]"},
      {L({I(1), S("a"), F(0.5)}), "[1, 'a', 0.5]"},
      {T({I(1)}), "(1,)"},
      {T({}), "()"},
      {T({I(1), I(2)}), "(1, 2)"},
      {St({}), "set()"},
      {St({I(2), I(1)}), "{2, 1}"},
      {D({}), "{}"},
      {D({{S("a"), I(1)}, {I(2), L({None()})}}), "{'a': 1, 2: [None]}"},
      {PyValue::adopt(PyKind::Function, new FakeFunction), "<function>"},
      {mpf_text("inf"), "mpf('inf')"},
      {mpf_text("nan"), "mpf('nan')"},
      {mpf_text("0.1"), "mpf('0.1')"},  // 64-bit 0.1 rounds to the double 0.1
  };
  for (const Case& c : cases) EXPECT_EQ(value_repr(c.v), c.repr);
}

// Expressions and polynomials print through the symbolic algebra's printer; the runtime owns only
// the frame around a polynomial.
TEST(ValueRepr, SymbolicValues) {
  const PyValue x = sym_to_value(sym_symbol("x"));
  EXPECT_EQ(value_repr(x), "x");
  EXPECT_EQ(value_str(x), "x");
  Poly p;
  p.coefficients = {mpq_class(1), mpq_class(0), mpq_class(1)};
  p.generator = sym_symbol("t").node;
  const PyValue poly = poly_to_value(std::move(p));
  const std::string text = value_repr(poly);
  EXPECT_EQ(text.rfind("Poly(", 0), 0u) << text;
  EXPECT_NE(text.find("t**2"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 17), ", t, domain='QQ')") << text;
  EXPECT_EQ(value_str(poly), text);
}

TEST(ValueStr, DiffersFromReprOnlyForTextAndFractions) {
  struct Case {
    PyValue v;
    const char* str;
  };
  const Case cases[] = {
      {S("it's"), "it's"},
      {Q(3, 1), "3"},
      {Q(1, 3), "1/3"},
      {Q(-7, 2), "-7/2"},
      {L({S("a")}), "['a']"},  // texts inside containers keep their quotes
      {L({Q(1, 2)}), "[Fraction(1, 2)]"},
      {F(0.1), "0.1"},
      {None(), "None"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_str(c.v), c.str);
}

TEST(ValueRepr, IntegersPastTheDigitLimit) {
  // 2**20000 has 6021 digits: the repr describes it instead of failing.
  EXPECT_EQ(value_repr(big_power(2, 20000)), "<int of 20001 bits>");
  EXPECT_EQ(value_repr(unary_neg(big_power(2, 20000)).value()), "<int of 20001 bits>");
  const std::string digits = value_repr(big_power(10, 4299));
  EXPECT_EQ(digits.size(), 4300u);
  EXPECT_EQ(digits.substr(0, 3), "100");
  // A Fraction is printed in full whatever the size of its parts.
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), 10, 5000);
  EXPECT_EQ(value_str(fraction_value(mpq_class(n))).size(), 5001u);
}

// A container that holds itself prints as Python prints it; printing each item in full would
// recurse forever.
TEST(ValueRepr, SelfContainingContainers) {
  PyValue a = L({I(1)});
  list_of(a).items.push_back(a);
  EXPECT_EQ(value_repr(a), "[1, [...]]");
  PyValue d = D({});
  dict_of(d).entries.emplace_back(S("k"), d);
  EXPECT_EQ(value_repr(d), "{'k': {...}}");
  PyValue t = T({a});
  EXPECT_EQ(value_repr(t), "([1, [...]],)");
  // The same list twice, side by side, is not a cycle.
  PyValue inner = L({I(2)});
  EXPECT_EQ(value_repr(L({inner, inner})), "[[2], [2]]");
  list_of(a).items.clear();  // break the cycle so the test does not leak
  dict_of(d).entries.clear();
}

// The other walkers of a container that holds itself keep their own contracts: JSON export writes
// null for the inner reference, and a set holding itself prints as a finite text.
TEST(ValueRepr, SelfContainingContainersElsewhere) {
  PyValue a = L({I(1)});
  list_of(a).items.push_back(a);
  EXPECT_EQ(json::write(value_to_json(a)), "[1,null]");
  PyValue d = D({{S("n"), I(2)}});
  dict_of(d).entries.emplace_back(S("self"), d);
  EXPECT_EQ(json::write(value_to_json(d)), "{\"n\":2,\"self\":null}");
  PyValue s = St({I(1)});
  set_of(s).items.push_back(s);
  EXPECT_EQ(value_repr(s), "{1, set(...)}");
  EXPECT_EQ(value_str(s), "{1, set(...)}");
  list_of(a).items.clear();
  dict_of(d).entries.clear();
  set_of(s).items.clear();
}

}  // namespace
}  // namespace orvane
