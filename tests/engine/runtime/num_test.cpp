// Number text: Python's layouts of floats, significant digits, fixed and exponent forms, positional
// digits and quoted strings.
#include <cmath>
#include <limits>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "engine/runtime/num.hpp"

namespace orvane {
namespace {

// Each expected text is the shortest decimal that reads back, laid out the way Python's repr lays
// it out. Fixed form keeps a trailing ".0", as 1e15 becomes "1000000000000000.0". Exponent form
// takes over from 1e16 upward and from 1e-05 downward (0.0001 stays fixed), with at least two
// exponent digits and an explicit sign. A negative NaN is written as plain "nan", so the sign bit
// of NaN is dropped while -0.0 keeps its sign.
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
  // Each row streams its expected text, so a failure names the row that broke.
  for (auto [x, text] : cases) EXPECT_EQ(float_repr(x), text) << text;
}

// Integral parts lose their ".0" ("3", and "-0" with the sign kept). Texts already in exponent
// form and "nan" come out as float_repr would write them.
TEST(ComplexPartText, DropsPointZero) {
  EXPECT_EQ(complex_part_text(3.0), "3");
  EXPECT_EQ(complex_part_text(-0.0), "-0");
  EXPECT_EQ(complex_part_text(2.5), "2.5");
  EXPECT_EQ(complex_part_text(1e16), "1e+16");
  EXPECT_EQ(complex_part_text(std::nan("")), "nan");
}

TEST(FormatSig, SixDigitsAndEdges) {
  struct Case {
    double x;
    unsigned n;
    const char* text;
  };
  // clang-format off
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
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(format_sig(c.x, c.n), c.text) << c.text;
}

// The wanted value is the double that the n-digit %g text reads back to. So 0.1+0.2 at 12 digits
// becomes exactly 0.3, while 5e-324 stays itself because it has only one digit.
TEST(RoundSignificant, TheTextOfGFormatReadBack) {
  struct Case {
    double x;
    unsigned n;
    double want;
  };
  const Case cases[] = {
      {0.1 + 0.2, 12, 0.3},
      {123456789012345.0, 12, 123456789012000.0},
      {-2.5e-7 / 3.0, 12, -8.33333333333e-08},
      {5e-324, 12, 5e-324},  // the least subnormal has one digit
      {0.0, 12, 0.0},
      {1.0 / 3.0, 1, 0.3},
  };
  for (const Case& c : cases) EXPECT_EQ(round_significant(c.x, c.n), c.want) << c.x;
  // Infinity and NaN are checked by kind, since NaN never compares equal to anything.
  EXPECT_TRUE(std::isinf(round_significant(HUGE_VAL, 12)));
  EXPECT_TRUE(std::isnan(round_significant(NAN, 12)));
}

// The shortest digits that read back, written without an exponent and without a trailing ".0".
// Non-finite input yields an empty string rather than "inf" or "nan".
TEST(ShortestFixedText, DigitsThatReadBack) {
  EXPECT_EQ(shortest_fixed_text(0.000125), "0.000125");
  EXPECT_EQ(shortest_fixed_text(3.0), "3");
  EXPECT_EQ(shortest_fixed_text(-0.0), "-0");
  EXPECT_EQ(shortest_fixed_text(1e21), "1000000000000000000000");
  // The least subnormal's one shortest digit sits at 10^-324, so the text is "0.", then 323 zeros,
  // then the 5.
  EXPECT_EQ(shortest_fixed_text(5e-324).size(), 2u + 323u + 1u);  // "0." then 323 zeros and 5
  EXPECT_EQ(shortest_fixed_text(NAN), "");
  EXPECT_EQ(shortest_fixed_text(-HUGE_VAL), "");
}

// Unlike shortest_fixed_text, these rows round the exact binary value to a fixed count of
// decimals, as %.nf does. So 1e22 is padded in full and 5e-324 at 0 decimals gives "0".
TEST(FormatFixed, DecimalsCorrectlyRounded) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    unsigned decimals;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {3.14159, 2, "3.14"},
      {0.125, 2, "0.12"},    // an exact half rounds to the even digit
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},    // 2.675 is stored a little below the half
      {-0.004, 2, "-0.00"},  // a negative value that rounds to zero keeps its sign
      {1234567.891, 0, "1234568"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {1e22, 1, "10000000000000000000000.0"},
      {1e-7, 3, "0.000"},
      {5e-324, 0, "0"},
      {-kInf, 3, "-inf"},
      {kInf, 0, "inf"},
      {-std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(format_fixed(c.x, c.decimals), c.text) << c.text;
  // The largest double written out in full: 309 integer digits and the decimals.
  EXPECT_EQ(format_fixed(1.7976931348623157e308, 5).size(), 309u + 1u + 5u);
}

TEST(FormatExponent, OneDigitDecimalsAndExponent) {
  struct Case {
    double x;
    unsigned decimals;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {1500.0, 2, "1.50e+03"},  {0.000123, 0, "1e-04"},   {-2.5, 3, "-2.500e+00"},
      {1e100, 1, "1.0e+100"},   {5e-324, 2, "4.94e-324"}, {0.0, 2, "0.00e+00"},
      {125.0, 1, "1.2e+02"},    // an exact half rounds to the even digit
      {std::numeric_limits<double>::infinity(), 2, "inf"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(format_exponent(c.x, c.decimals), c.text) << c.text;
}

// No exponent is written at any size, and trailing ".0" is dropped. Negative zero loses its sign
// here ("0"), whereas the digits-and-sign overload below keeps it.
TEST(PositionalText, ShortestDigitsWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {2.0, "2"},
      {0.5, "0.5"},
      {1e-7, "0.0000001"},
      {-1234.5, "-1234.5"},
      {1e23, "100000000000000000000000"},  // the shortest digits padded, not the exact value
      {0.0, "0"},
      {-0.0, "0"},
      {120.0, "120"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (auto [x, text] : cases) EXPECT_EQ(positional_text(x), text) << text;
}

// shortest_digits_f32 finds the digits that read back as a float, not as the double the float
// widens to. The sign is passed separately, so -0.0f writes "-0". The value 1e-45f, the least
// float subnormal, needs 45 decimals.
TEST(PositionalText, FloatDigits) {
  // A float's own shortest digits: 0.1f is 0.100000001490116... as a double.
  // clang-format off
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},
      {3.57f, "3.57"},
      {1e20f, "100000000000000000000"},
      {1.5e-7f, "0.00000015"},
      {-0.0f, "-0"},
      {1e-45f, "0.000000000000000000000000000000000000000000001"},
  };
  // clang-format on
  for (auto [x, text] : cases)
    EXPECT_EQ(positional_text(shortest_digits_f32(x), std::signbit(x)), text) << text;
}

TEST(IntStrLimited, DigitLimit) {
  // Builds 10^e exactly with GMP, since these powers are far past any machine integer.
  auto pow10 = [](unsigned long e) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 10, e);
    return n;
  };
  const std::string refusal =
      "Value(\"Exceeds the limit (4300 digits) for integer string conversion; use "
      "sys.set_int_max_str_digits() to increase the limit\")";
  struct Case {
    mpz_class n;
    std::string result;  // the digit count, or the refusal
  };
  // clang-format off
  const Case cases[] = {
      {pow10(4299), "4300 digits"},          // below 14285 bits: produced directly
      {pow10(4300) - 1, "4300 digits"},      // 14285 bits: produced and counted
      {pow10(4300), refusal},                // 4301 digits, 14285 bits
      {-(pow10(4300) - 1), "4300 digits"},   // the sign is not counted
      {mpz_class(1) << 14300, refusal},      // refused on its bit length alone
      {mpz_class(0), "1 digits"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A success is turned into its digit count, with a leading '-' left out. A refusal is turned
    // into its debug text, so both outcomes compare as one string.
    auto text = int_str_limited(c.n.get_mpz_t());
    std::string got = text ? std::to_string(text->size() - (text->front() == '-' ? 1 : 0)) + " digits"
                           : py_error_debug(text.error());
    EXPECT_EQ(got, c.result);
  }
  // The exact digits are checked too, on a negative value one beyond 64 bits (minus 2^64).
  EXPECT_EQ(int_str_limited(mpz_class("-18446744073709551616").get_mpz_t()).value(), "-18446744073709551616");
}

TEST(StrRepr, QuotesAndEscapes) {
  EXPECT_EQ(str_repr("it's"), "\"it's\"");
  EXPECT_EQ(str_repr("it's \"x\""), "'it\\'s \"x\"'");
  EXPECT_EQ(str_repr("\t"), "'\\t'");
  EXPECT_EQ(str_repr("\x1b\x7f"), "'\\x1b\\x7f'");
  // The explicit length keeps the leading NUL byte; a plain literal would end there and give an
  // empty string.
  EXPECT_EQ(str_repr(std::string_view("\0\x01\x1f", 3)), "'\\x00\\x01\\x1f'");
  EXPECT_EQ(str_repr("caf\xc3\xa9"), "'caf\xc3\xa9'");
  EXPECT_EQ(str_repr("a\\b\n"), "'a\\\\b\\n'");
}

}  // namespace
}  // namespace orvane
