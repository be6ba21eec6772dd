// Fractions and arbitrary-precision floats: the exact decimal rational of a double, exact
// polynomial evaluation, reading values as mpf numbers and comparing them.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/num.hpp"
#include "engine/runtime/pyfrac.hpp"
#include "engine/runtime/pympf.hpp"
#include "py_test_values.hpp"

namespace orvane {
namespace {
using namespace orvane::testing;

TEST(ParseFraction, DecimalTextOfTheDouble) {
  struct Case {
    double x;
    std::string q;
  };
  const Case cases[] = {
      {0.1, "1/10"},
      {1e16, "10000000000000000"},
      {1.5e-07, "3/20000000"},
      {2.5, "5/2"},
      {-2.5, "-5/2"},
      {-0.0, "0"},
      {1e300, "1" + std::string(300, '0')},
      {5e-324, "1/2" + std::string(323, '0')},
      {123.25, "493/4"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_fraction(c.x)->get_str(), c.q) << c.x;
  EXPECT_FALSE(parse_fraction(inf));
  EXPECT_FALSE(parse_fraction(nan));
}

TEST(PolyEvalExact, Horner) {
  const std::vector<mpq_class> c = {1, 0, mpq_class(1, 2)};
  EXPECT_EQ(poly_eval_exact(c, 2), 3);
  EXPECT_EQ(poly_eval_exact({}, 5), 0);
  EXPECT_EQ(poly_eval_exact(c, mpq_class(1, 3)), mpq_class(19, 18));
}

TEST(FractionHandlers, OperandPairs) {
  EXPECT_TRUE(fraction_pair(Q(1, 2), B(true)));
  EXPECT_FALSE(fraction_pair(Q(1, 2), F(0.5)));
  EXPECT_FALSE(fraction_pair(I(1), I(2)));
  auto f = fraction_float_pair(F(0.25), Q(1, 2));
  ASSERT_TRUE(f);
  EXPECT_EQ(value_repr(f->first) + " " + value_repr(f->second), "0.25 0.5");
  EXPECT_FALSE(fraction_float_pair(Q(1, 2), I(1)));
  EXPECT_TRUE(fraction_value(mpq_class(4, 2)).kind() == PyKind::Fraction);
  EXPECT_EQ(exact_ratio(B(true)), mpq_class(1));
  EXPECT_FALSE(exact_ratio(F(0.5)));
}

TEST(Mpf, ReadingAndComparing) {
  // A BigInt of more than 64 significant bits is read rounded to 64 bits.
  PyValue big = Big("36893488147419103233");  // 2**65 + 1
  PyValue m = mpf_text("36893488147419103232");
  EXPECT_TRUE(value_eq(m, big));
  EXPECT_EQ(mpf_cmp(m, S("a")), std::nullopt);
  EXPECT_EQ(mpf_cmp(mpf_text("nan"), I(1)), std::nullopt);
  EXPECT_EQ(mpf_cmp(mpf_text("-0"), F(0.0)), Ordering::Equal);
  EXPECT_EQ(mpf_cmp(mpf_text("-inf"), Big("-18446744073709551616")), Ordering::Less);
  EXPECT_EQ(mpf_cmp(Q(1, 3), mpf_text("0.333")), Ordering::Greater);
  // An Mpf that differs from a double only below double precision prints as that double.
  EXPECT_EQ(value_repr(mpf_text("0.10000000000000000000000001", 200)), "mpf('0.1')");
  EXPECT_EQ(value_to_f64(mpf_text("1e400")).value(), inf);
  EXPECT_EQ(value_to_f64(mpf_text("1e-400")).value(), 0.0);
  EXPECT_FALSE(truthy(mpf_text("0")));
  EXPECT_TRUE(truthy(mpf_text("nan")));
  EXPECT_FALSE(value_to_mpf(C(1, 0)));
}

// An mpf far outside a double's range, or between subnormals, is rounded once, to nearest even.
TEST(Mpf, NearestDouble) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"1e400", "inf"},
      {"-1e400", "-inf"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"1.7976931348623158e308", "1.7976931348623157e+308"},  // below the rounding edge
      {"1.7976931348623159e308", "inf"},                     // past it
      {"2.4703282292062328e-324", "5e-324"},  // just above half the smallest subnormal
      {"2.4703282292062327e-324", "0.0"},     // just below it
  };
  // clang-format on
  for (auto [text, repr] : cases) EXPECT_EQ(float_repr(mpf_to_f64(mpf_parse(text, 200))), repr) << text;
  // Exact halves of the smallest subnormal go to the even neighbour.
  const std::pair<unsigned long, const char*> halves[] = {
      {1, "0.0"}, {3, "1e-323"}, {5, "1e-323"}, {7, "2e-323"}};
  for (auto [n, repr] : halves) {
    MpfNumber m;
    mpfr_set_ui_2exp(m.get(), n, -1075, MPFR_RNDN);  // n/2 times 2**-1074
    EXPECT_EQ(float_repr(mpf_to_f64(m)), repr) << n;
  }
}

}  // namespace
}  // namespace orvane
