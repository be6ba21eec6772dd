// The power operator: exact integer and rational powers with their limits, the float power with
// Python's special cases, and the complex power.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/pympf.hpp"
#include "py_test_values.hpp"

namespace orvane {
namespace {
using namespace orvane::testing;

struct Case {
  PyValue a, b;
  std::string result;
};

void check(const std::vector<Case>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(show(power(c.a, c.b)), c.result)
        << "row " << i << ": " << value_repr(c.a) << " ** " << value_repr(c.b);
  }
}

const char* beyond = "Unsupported(\"an integer beyond 64 bits\")";

TEST(Power, Integers) {
  check({
      {I(2), I(62), "Int 4611686018427387904"},
      {I(2), I(63), "BigInt 9223372036854775808"},
      {I(2), I(64), "BigInt 18446744073709551616"},
      {I(-2), I(63), "Int -9223372036854775808"},
      {I(3), I(40), "BigInt 12157665459056928801"},  // overflows 64 bits midway
      {I(2), I(4194305), beyond},
      {I(2), I(int64_t{1} << 32), beyond},
      {I(1), I(int64_t{1} << 32), "Int 1"},
      {I(-1), I(4294967297), "Int -1"},
      {I(0), I(0), "Int 1"},
      {I(0), I(5), "Int 0"},
      {I(0), I(-1), "ZeroDivision"},
      {I(2), I(-2), "Float 0.25"},
      {B(true), B(false), "Int 1"},
      {Big("18446744073709551616"), I(2), "BigInt 340282366920938463463374607431768211456"},
      {Big("18446744073709551616"), I(0), "Int 1"},
      {Big("18446744073709551616"), I(-1), "Float 5.421010862427522e-20"},
      {I(2), Big("18446744073709551616"), beyond},
      {I(0), Big("18446744073709551616"), "Int 0"},
      {I(-1), Big("18446744073709551617"), "Int -1"},
      {I(2), Big("-18446744073709551616"), "Float 0.0"},
      {S("a"), I(2), "Type(\"unsupported operand for **\")"},
      {L({}), I(2), "Type(\"unsupported operand for **\")"},
  });
  // The size pre-check: (bits - 1) * e at the limit is computed, one past it refused.
  auto two = power(I(2), I(4194304));
  ASSERT_TRUE(two);
  EXPECT_EQ(mpz_sizeinbase(bigint_of(*two).get_mpz_t(), 2), 4194305u);
  auto three = power(I(3), I(4194304));
  ASSERT_TRUE(three);
  EXPECT_EQ(three->kind(), PyKind::BigInt);
}

TEST(Power, Fractions) {
  // clang-format off
  check({
      {Q(1, 2), I(3), "Fraction Fraction(1, 8)"},
      {Q(1, 2), I(-2), "Fraction Fraction(4, 1)"},
      {Q(-2, 3), I(3), "Fraction Fraction(-8, 27)"},
      {Q(1, 2), I(100000),
       "Fraction Fraction(1, " + mpz_class(mpz_class(1) << 100000).get_str() + ")"},
      {Q(1, 2), I(100001), "Unsupported(\"an exact power beyond 100000\")"},
      {Q(1, 2), I(-100001), "Unsupported(\"an exact power beyond 100000\")"},
      {Q(0, 1), I(-1), "ZeroDivision"},
      {I(2), Q(3, 1), "Int 8"},
      {I(2), Q(-1, 1), "Fraction Fraction(1, 2)"},
      {I(2), Q(1, 2), "Float 1.4142135623730951"},
      {Q(1, 4), F(0.5), "Float 0.5"},
      {F(4.0), Q(1, 2), "Float 2.0"},
      {Q(4, 1), Q(2, 1), "Fraction Fraction(16, 1)"},
      {I(2), fraction_value(mpq_class(mpz_class("18446744073709551616"))), beyond},
      {S("a"), Q(1, 1), "Type(\"unsupported operand for **\")"},
      {Q(1, 2), S("a"), "Type(\"a number is required\")"},  // through the float power
      // A BigInt exponent is not an integer exponent for a Fraction: the float power (CPython
      // keeps Fraction(0, 1)).
      {Q(0, 1), Big("18446744073709551617"), "Float 0.0"},
      // The exponent bound comes before the zero check (CPython: ZeroDivisionError).
      {Q(0, 1), I(-9223372036854775807), "Unsupported(\"an exact power beyond 100000\")"},
      // A rational power too large to hold is refused before it is built.
      {fraction_value(mpq_class(mpz_class(1) << 1000, 3)), I(100000), beyond},
  });
  // clang-format on
  // Rational powers have no integer size limit: a denominator of 6,400,001 bits is computed.
  auto small = power(fraction_value(mpq_class(mpz_class(1), mpz_class(1) << 64)), I(100000));
  ASSERT_TRUE(small);
  ASSERT_EQ(small->kind(), PyKind::Fraction);
  EXPECT_EQ(mpz_sizeinbase(fraction_of(*small).get_den_mpz_t(), 2), 6400001u);
  EXPECT_EQ(fraction_of(*small).get_num(), 1);
}

TEST(Power, Floats) {
  check({
      {F(-8.0), F(1.0 / 3.0), "Complex (1.0000000000000002+1.7320508075688772j)"},
      {F(-8.0), F(3.0), "Float -512.0"},
      {F(0.0), F(-1.0), "ZeroDivision"},
      {F(0.0), F(-inf), "Float inf"},
      {F(nan), F(0.0), "Float 1.0"},
      {F(1.0), F(nan), "Float 1.0"},
      {F(2.0), F(nan), "Float nan"},
      {F(nan), F(1.0), "Float nan"},
      {F(10.0), I(400), "Overflow"},
      {F(10.0), F(-400.0), "Float 0.0"},
      {F(inf), F(2.0), "Float inf"},
      // A negative infinite base with a fractional exponent follows C's pow, as CPython does: the
      // complex power would answer a complex number for a real infinity.
      {F(-inf), F(0.5), "Float inf"},
      {F(-inf), F(-0.5), "Float 0.0"},
      {F(-inf), F(3.0), "Float -inf"},
      {F(2.0), F(0.5), "Float 1.4142135623730951"},
      {I(2), F(0.5), "Float 1.4142135623730951"},
      {Big("18446744073709551616"), F(0.5), "Float 4294967296.0"},
  });
}

TEST(Power, Complex) {
  check({
      {C(1, 1), I(2), "Complex 2j"},
      {C(1, 1), I(-1), "Complex (0.5-0.5j)"},
      {C(0, 0), I(-1), "ZeroDivision"},
      {C(0, 0), I(0), "Complex (1+0j)"},
      {C(0, 0), F(0.5), "Complex 0j"},
      {C(0, 0), C(1, 1), "ZeroDivision"},
      {I(-1), C(0.5, 0), "Complex (6.123233995736766e-17+1j)"},
      {C(0, 1), C(0, 1), "Complex (0.20787957635076193+0j)"},
      {C(10, 0), I(400), "Overflow"},
      // A result that is NaN without being infinite, from finite operands, is an overflow too
      // (CPython answers (nan+nanj)).
      {C(-1.7228502098678545e+238, -7.147536400863126), I(81), "Overflow"},
      // Non-finite operands are not checked: the result stands.
      {C(1e308, 7.0), C(2, -inf), "Complex (nan+nanj)"},
      {C(1, 1), S("a"), "Type(\"unsupported operand for **\")"},
  });
}

TEST(Power, MpfOperands) {
  check({
      {mpf(-8.0), I(3), "Float -512.0"},
      {mpf(-8.0), F(0.5), "Unsupported(\"a complex power (mpc) of a negative mpf\")"},
      {mpf(0.0), I(-1), "ZeroDivision"},
      {mpf(0.0), I(0), "Float 1.0"},
      {mpf(0.0), F(0.5), "Float 0.0"},
      {mpf(0.0), F(-0.5), "ZeroDivision"},
      {mpf(2.0), F(0.5), "Float 1.4142135623730951"},
      {mpf(2.0), F(2e9), "Float inf"},  // whole, but not below 1e9: the general power
      {mpf(-2.0), F(2e9), "Unsupported(\"a complex power (mpc) of a negative mpf\")"},
      {I(2), mpf(10.0), "Float 1024.0"},
      {mpf(2.0), S("a"), "Type(\"unsupported operand type(s) for **\")"},
      // A positive zero base outside the whole exponents; a zero with a negative sign and
      // negative infinity count as negative bases.
      {mpf(0.0), F(-inf), "ZeroDivision"},
      {mpf(0.0), F(inf), "Float 0.0"},
      {mpf(0.0), F(nan), "Float 0.0"},
      {mpf(-0.0), F(0.5), "Unsupported(\"a complex power (mpc) of a negative mpf\")"},
      {mpf(-0.0), I(2), "Float 0.0"},
      {mpf(-inf), F(0.5), "Unsupported(\"a complex power (mpc) of a negative mpf\")"},
      {mpf(nan), F(0.5), "Float nan"},
      {mpf(-1.0), F(999999999.0), "Float -1.0"},
  });
}

TEST(Power, CountsNoWorkStep) {
  WorkLimit& w = thread_work_limit();
  const uint64_t before = w.work_steps;
  ASSERT_TRUE(power(F(2.0), F(3.0)));
  ASSERT_TRUE(power(I(2), I(3)));
  EXPECT_EQ(w.work_steps, before);
  // With the budget spent, a power still answers.
  const uint64_t limit = w.work_limit;
  w.work_limit = w.work_steps;
  w.work_limit_hit = false;
  EXPECT_EQ(show(power(Q(1, 2), I(2))), "Fraction Fraction(1, 4)");
  EXPECT_EQ(show(power(F(-8.0), F(0.5))), "Complex (1.7319121124709868e-16+2.8284271247461903j)");
  EXPECT_FALSE(w.work_limit_hit);
  w.work_limit = limit;
  w.work_limit_hit = false;
}

}  // namespace
}  // namespace orvane
