// Number text: Python's layouts of floats, significant digits and quoted strings.
#include <cmath>
#include <limits>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "engine/num.hpp"

namespace orvane {
namespace {

// Like Python's repr: fixed notation up to 1e16, where exponents start with at least two digits;
// 0.0001 stays fixed while 0.00001 does not; a NaN prints without its sign.
TEST(FloatRepr, PythonLayout) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e-7, "1.5e-07"},
      {0.0001, "0.0001"},
      {0.00015, "0.00015"},
      {0.00001, "1e-05"},
      {-2.5, "-2.5"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1e100, "1e+100"},
      {123.25, "123.25"},
      {100.0, "100.0"},
      {1e12, "1000000000000.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (auto [x, text] : cases) EXPECT_EQ(float_repr(x), text) << text;
}

// A whole number loses ".0", though a negative zero keeps its sign.
TEST(ComplexPartText, DropsPointZero) {
  EXPECT_EQ(complex_part_text(3.0), "3");
  EXPECT_EQ(complex_part_text(-0.0), "-0");
  EXPECT_EQ(complex_part_text(2.5), "2.5");
  EXPECT_EQ(complex_part_text(1e16), "1e+16");
  EXPECT_EQ(complex_part_text(std::nan("")), "nan");
}

// n significant digits with trailing zeros removed, switching to an exponent once it reaches n; 0
// digits act as 1, and 2.675 gives 2.67 because its double lies just below 2.675.
TEST(FormatSig, SixDigitsAndEdges) {
  struct Case {
    double x;
    unsigned n;
    const char* text;
  };
  const Case cases[] = {
      {0.1, 6, "0.1"},           {123456789.0, 6, "1.23457e+08"}, {100000.0, 6, "100000"},
      {1000000.0, 6, "1e+06"},   {0.0001, 6, "0.0001"},           {0.00001, 6, "1e-05"},
      {2.0, 6, "2"},             {101325.0, 6, "101325"},         {0.000123456789, 6, "0.000123457"},
      {1.0 / 3.0, 6, "0.333333"}, {2.5e-5, 6, "2.5e-05"},         {999999.5, 6, "1e+06"},
      {-0.0, 6, "-0"},           {12.0, 1, "1e+01"},              {12.0, 0, "1e+01"},
      {0.125, 2, "0.12"},        {2.675, 3, "2.67"},              {1234.5, 12, "1234.5"},
      {-std::numeric_limits<double>::quiet_NaN(), 6, "nan"},
      {-std::numeric_limits<double>::infinity(), 6, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_sig(c.x, c.n), c.text) << c.text;
}

TEST(RoundSignificant, TheTextOfGFormatReadBack) {
  struct Case {
    double x;
    unsigned n;
    double want;
  };
  // Each want is the %g text with n digits read back as a double, so 0.1 + 0.2 gives exactly 0.3
  // at 12 digits.
  const Case cases[] = {
      {0.1 + 0.2, 12, 0.3},
      {123456789012345.0, 12, 123456789012000.0},
      {-2.5e-7 / 3.0, 12, -8.33333333333e-08},
      {5e-324, 12, 5e-324},  // the least subnormal has one digit
      {0.0, 12, 0.0},
      {1.0 / 3.0, 1, 0.3},
  };
  for (const Case& c : cases) EXPECT_EQ(round_significant(c.x, c.n), c.want) << c.x;
  EXPECT_TRUE(std::isinf(round_significant(HUGE_VAL, 12)));
  EXPECT_TRUE(std::isnan(round_significant(NAN, 12)));
}

// Fixed notation with no exponent, however long; NaN and infinities give an empty text.
TEST(ShortestFixedText, DigitsThatReadBack) {
  EXPECT_EQ(shortest_fixed_text(0.000125), "0.000125");
  EXPECT_EQ(shortest_fixed_text(3.0), "3");
  EXPECT_EQ(shortest_fixed_text(-0.0), "-0");
  EXPECT_EQ(shortest_fixed_text(1e21), "1000000000000000000000");
  // The expected text is 326 characters long.
  EXPECT_EQ(shortest_fixed_text(5e-324).size(), 2u + 323u + 1u);  // "0." then 323 zeros and 5
  EXPECT_EQ(shortest_fixed_text(NAN), "");
  EXPECT_EQ(shortest_fixed_text(-HUGE_VAL), "");
}

TEST(IntStrLimited, DigitLimit) {
  auto pow10 = [](unsigned long e) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 10, e);
    return n;
  };
  // A refusal is compared by its debug text.
  const std::string refusal =
      "Value(\"Exceeds the limit (4300 digits) for integer string conversion; use "
      "sys.set_int_max_str_digits() to increase the limit\")";
  struct Case {
    mpz_class n;
    std::string result;  // the digit count, or the refusal
  };
  const Case cases[] = {
      {pow10(4299), "4300 digits"},          // below 14285 bits: produced directly
      {pow10(4300) - 1, "4300 digits"},      // 14285 bits: produced and counted
      {pow10(4300), refusal},                // 4301 digits, 14285 bits
      {-(pow10(4300) - 1), "4300 digits"},   // the sign is not counted
      {mpz_class(1) << 14300, refusal},      // refused on its bit length alone
      {mpz_class(0), "1 digits"},
  };
  // The count subtracts a leading minus sign; a refusal is turned into its debug text.
  for (const Case& c : cases) {
    auto text = int_str_limited(c.n.get_mpz_t());
    std::string got = text ? std::to_string(text->size() - (text->front() == '-' ? 1 : 0)) + " digits"
                           : py_error_debug(text.error());
    EXPECT_EQ(got, c.result);
  }
  // A value below the 64-bit range keeps every digit.
  EXPECT_EQ(int_str_limited(mpz_class("-18446744073709551616").get_mpz_t()).value(), "-18446744073709551616");
}

// Double quotes are used only when the text has a single quote and no double quote; controls
// become \t, \n or \x escapes, and UTF-8 letters are left as they are.
TEST(StrRepr, QuotesAndEscapes) {
  EXPECT_EQ(str_repr("it's"), "\"it's\"");
  EXPECT_EQ(str_repr("it's \"x\""), "'it\\'s \"x\"'");
  EXPECT_EQ(str_repr("\t"), "'\\t'");
  EXPECT_EQ(str_repr("\x1b\x7f"), "'\\x1b\\x7f'");
  EXPECT_EQ(str_repr(std::string_view("\0\x01\x1f", 3)), "'\\x00\\x01\\x1f'");
  EXPECT_EQ(str_repr("caf\xc3\xa9"), "'caf\xc3\xa9'");
  EXPECT_EQ(str_repr("a\\b\n"), "'a\\\\b\\n'");
}

}  // namespace
}  // namespace orvane
