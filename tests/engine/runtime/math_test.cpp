// The math module: Python's domain and overflow rules, exact integer results, the logarithm of
// integers beyond the double range, and gamma/lgamma by Python's own Lanczos algorithm (checked to
// the last bit against CPython 3.11 on this machine).
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pymath.hpp"

namespace orvane {
namespace {

// Positive infinity, used both as an argument (exp, sin, ceil, gamma) and as an expected result
// (gamma of +inf, lgamma of -inf).
constexpr double kInf = std::numeric_limits<double>::infinity();
// Quiet NaN; == never holds for NaN, so every NaN result below is checked with std::isnan rather
// than EXPECT_EQ.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Builds an integer value from a decimal digit string through mpz_class, so arguments beyond 64
// bits and beyond the double range can be written as literals.
PyValue big(const char* digits) { return int_from_big(mpz_class(digits)); }
// Exact rational n/d, used below so that floor, ceil and trunc of -7/2 can be told apart (-4, -3,
// -3).
PyValue fraction(long n, long d) { return fraction_value(mpq_class(n, d)); }

// EXPECT_EQ on doubles demands identical bits, not closeness, so each row pins both functions
// exactly; rows sit on either side of the boundaries named in their notes, so a change to either
// branch of the algorithm fails a row.
TEST(MathGamma, MatchesPythonBitForBit) {
  struct Case {
    double x, gamma, lgamma;
  };
  // clang-format off
  const Case cases[] = {
      {0.5, 1.7724538509055159, 0.5723649429247004},
      {1.5, 0.886226925452758, -0.12078223763524543},
      {-0.5, -3.544907701811032, 1.265512123484645},
      {-2.5, -0.9453087204829417, -0.05624371649767457},
      {3.7, 4.170651783796603, 1.4280723266653883},
      {10.1, 454760.7514415857, 13.027526738633238},
      {23.5, 5.361303587544413e+21, 50.03349410501915},
      {24.0, 2.585201673888497e+22, 51.60667556776438},   // past the factorial table
      {100.3, 3.711481867182676e+156, 360.51470572905816},
      {139.9, 5.868674318263198e+238, 549.7848809007576},  // below the split power
      {140.1, 1.575632858549489e+239, 550.7724942321005},  // above it
      {170.5, 5.56209241456e+305, 704.0044277342047},
      {-140.5, -1.967049730091158e-242, -556.5490576832698},
      {-170.3, -1.1449279983878118e-307, -706.7582817976473},
      {1e-21, 1.0000000000000001e+21, 48.35428695287496},  // tiny: 1/x and -log|x|
      {-1e-21, -1.0000000000000001e+21, 48.35428695287496},
      {4.999, 23.963883035055535, 3.1765478233491224},  // either side of the Horner/1/x split
      {5.0001, 24.003614981187308, 3.178204443221396},
      {-199.9, 0.0, -860.3828417143654},
  };
  // clang-format on
  for (const Case& c : cases) {
    // ASSERT rather than EXPECT so that a fault result is never dereferenced on the next line; the
    // streamed x names the failing row.
    MathResult g = math_gamma(c.x);
    ASSERT_TRUE(g.has_value()) << c.x;
    EXPECT_EQ(*g, c.gamma) << c.x;
    MathResult l = math_lgamma(c.x);
    ASSERT_TRUE(l.has_value()) << c.x;
    EXPECT_EQ(*l, c.lgamma) << c.x;
  }
}

// MathResult holds either a double or a MathFault: poles and -inf give Domain, while results too
// large for a double give Overflow.
TEST(MathGamma, EdgesAndFaults) {
  EXPECT_EQ(*math_gamma(5.0), 24.0);
  EXPECT_EQ(*math_gamma(23.0), 1.1240007277776077e21);
  EXPECT_TRUE(std::isnan(*math_gamma(kNan)));
  EXPECT_EQ(*math_gamma(kInf), kInf);
  // Both signs of zero are poles, as are negative integers such as -2.
  for (double x : {0.0, -0.0, -2.0, -kInf}) EXPECT_EQ(math_gamma(x).error(), MathFault::Domain) << x;
  EXPECT_EQ(math_gamma(171.7).error(), MathFault::Overflow);
  // 1/1e-320 is about 1e320, above the double maximum of about 1.8e308, so the tiny-argument path
  // overflows.
  EXPECT_EQ(math_gamma(1e-320).error(), MathFault::Overflow);  // 1/x is infinite
  // Gamma of -200.5 is too small for a double and comes back as zero rather than as a fault; the
  // sign is kept, and it is negative because -200.5 lies between -201 and -200.
  MathResult tiny = math_gamma(-200.5);
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(*tiny, 0.0);
  EXPECT_TRUE(std::signbit(*tiny));
  // Gamma is exactly 1 at 1 and at 2, so lgamma must give exactly zero at both.
  EXPECT_EQ(*math_lgamma(1.0), 0.0);
  EXPECT_EQ(*math_lgamma(2.0), 0.0);
  EXPECT_EQ(*math_lgamma(-kInf), kInf);
  // lgamma shares gamma's poles, but -inf gives +inf where gamma gives a Domain fault.
  for (double x : {0.0, -1.0, -3.0}) EXPECT_EQ(math_lgamma(x).error(), MathFault::Domain) << x;
}

// math_call takes a function name and one argument, and turns an int, a big int or a float into a
// Float result; the big row is 10**400 (a 1 and 400 zeros), whose natural log is 400 × 2.302585… =
// 921.034….
TEST(MathCall, FloatResults) {
  struct Case {
    const char* name;
    PyValue x;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"sqrt", float_value(-0.0), -0.0},
      {"log10", int_value(1000), 3.0},
      {"log2", int_value(8), 3.0},
      {"log", big("10000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "000000000000000000000000000000000000000000000000000000000000000000000000000000000"),
       921.0340371976182},
      {"exp", float_value(-1000.0), 0.0},
      {"exp", float_value(kInf), kInf},
      {"degrees", float_value(3.141592653589793), 180.0},
      {"radians", int_value(180), 3.141592653589793},
      {"gamma", int_value(5), 24.0},
      {"gamma", float_value(0.5), 1.7724538509055159},
      {"fabs", int_value(-3), 3.0},
      {"lgamma", float_value(-kInf), kInf},
      {"expm1", float_value(1e-10), 1.00000000005e-10},
      {"atanh", float_value(0.5), 0.5493061443340548},
  };
  // clang-format on
  for (const Case& c : cases) {
    PyResult r = math_call(c.name, c.x);
    ASSERT_TRUE(r.has_value()) << c.name << " " << py_error_debug(r.error());
    ASSERT_TRUE(r->is(PyKind::Float)) << c.name;
    EXPECT_EQ(r->float_payload(), c.expected) << c.name;
    // EXPECT_EQ counts 0.0 and -0.0 as equal, so the sign is compared on its own; this is what
    // pins sqrt(-0.0) to -0.0 and exp(-1000) to +0.0.
    EXPECT_EQ(std::signbit(r->float_payload()), std::signbit(c.expected)) << c.name;
  }
}

// 10**400 lies past the double range, yet log10 gives exactly 400.0 and log2 of 2**2000 + 1 gives
// 2000.0; the log functions accept such integers, while sqrt and isfinite report overflow.
TEST(MathCall, LogOfHugeIntegers) {
  mpz_class ten400;
  mpz_ui_pow_ui(ten400.get_mpz_t(), 10, 400);
  EXPECT_EQ(math_call("log10", int_from_big(ten400))->float_payload(), 400.0);
  mpz_class two2000;
  mpz_ui_pow_ui(two2000.get_mpz_t(), 2, 2000);
  EXPECT_EQ(math_call("log2", int_from_big(two2000 + 1))->float_payload(), 2000.0);
  EXPECT_EQ(math_call("log", int_from_big(-ten400)).error(), PyError::value("math domain error"));
  EXPECT_EQ(math_call("sqrt", int_from_big(ten400)).error(), PyError::overflow());
  EXPECT_EQ(math_call("isfinite", int_from_big(ten400)).error(), PyError::overflow());
}

// A math domain fault surfaces as a ValueError carrying Python's text "math domain error";
// overflow, type and unsupported faults have their own PyError builders.
TEST(MathCall, Failures) {
  const PyError domain = PyError::value("math domain error");
  struct Case {
    const char* name;
    PyValue x;
    PyError error;
  };
  const Case cases[] = {
      {"sqrt", int_value(-1), domain},
      {"log", int_value(0), domain},
      {"log", float_value(-1.5), domain},
      {"log1p", int_value(-1), domain},
      {"exp", int_value(1000), PyError::overflow()},
      {"cosh", int_value(1000), PyError::overflow()},
      {"sinh", float_value(-1000.0), PyError::overflow()},
      {"sin", float_value(kInf), domain},
      {"asin", float_value(1.0000001), domain},
      {"atanh", int_value(1), domain},
      {"acosh", float_value(0.5), domain},
      {"gamma", int_value(0), domain},
      {"gamma", int_value(-2), domain},
      {"gamma", float_value(-kInf), domain},
      {"gamma", float_value(171.7), PyError::overflow()},
      {"lgamma", int_value(0), domain},
      {"floor", float_value(kNan), PyError::value("cannot convert float NaN to integer")},
      {"ceil", float_value(kInf), PyError::overflow()},
      {"isnan", str_value("x"), PyError::type("a number is required")},
      {"cbrt", int_value(8), PyError::unsupported("math.cbrt")},
      // The argument is converted before the name is looked at.
      {"nosuch", str_value("x"), PyError::type("a number is required")},
  };
  // ASSERT_FALSE keeps r.error() from being read on a success.
  for (const Case& c : cases) {
    PyResult r = math_call(c.name, c.x);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name << " " << py_error_debug(r.error());
  }
}

// A NaN argument is not reported as a domain error by any of these functions; each one returns
// NaN.
TEST(MathCall, NanPassesThroughTheDomainChecks) {
  for (const char* name : {"sqrt", "log", "acos", "atanh", "acosh", "log1p", "gamma", "lgamma"}) {
    PyResult r = math_call(name, float_value(kNan));
    ASSERT_TRUE(r.has_value()) << name;
    EXPECT_TRUE(std::isnan(r->float_payload())) << name;
  }
}

// floor, ceil and trunc give exact Ints of any size; 4611686018427387905 is 2**62 + 1, so a pass
// through a double would lose the final 1.
TEST(MathCall, ExactIntegerParts) {
  mpz_class ten30;
  mpz_ui_pow_ui(ten30.get_mpz_t(), 10, 30);
  struct Case {
    const char* name;
    PyValue x;
    PyValue expected;
  };
  // The expected value for 1e300 is the exact integer that the double 1e300 holds, not the decimal
  // 10**300.
  const Case cases[] = {
      {"floor", float_value(2.7), int_value(2)},
      {"ceil", float_value(-2.5), int_value(-2)},
      {"trunc", float_value(-2.5), int_value(-2)},
      {"floor", fraction(-7, 2), int_value(-4)},
      {"ceil", fraction(-7, 2), int_value(-3)},
      {"trunc", fraction(-7, 2), int_value(-3)},
      {"floor", int_from_big(ten30), int_from_big(ten30)},
      {"floor", bool_value(true), int_value(1)},
      {"ceil", int_value(4611686018427387905), int_value(4611686018427387905)},  // beyond 2**53, exact
      {"floor", float_value(1e300), int_from_big(mpz_class(1e300))},
  };
  for (const Case& c : cases) {
    PyResult r = math_call(c.name, c.x);
    ASSERT_TRUE(r.has_value()) << c.name;
    // The kind is compared as well as the repr, so a result whose text matches but whose kind
    // differs still fails.
    EXPECT_EQ(r->kind(), c.expected.kind()) << c.name;
    EXPECT_EQ(value_repr(*r), value_repr(c.expected)) << c.name;
  }
  // The is* predicates answer a Bool, read through bool_payload.
  EXPECT_TRUE(math_call("isinf", float_value(-kInf))->bool_payload());
  EXPECT_FALSE(math_call("isfinite", float_value(kNan))->bool_payload());
  EXPECT_TRUE(math_call("isnan", float_value(kNan))->bool_payload());
}

}  // namespace
}  // namespace orvane
