// Format specifications. Cases follow Python's format() except where noted: the runtime writes a
// float under a specifier without a type with 12 significant digits, "E", "F" and "G" as their
// lower-case forms, and ignores "#", "_" and "z" for floats.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pyfmt.hpp"

namespace orvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Returns the formatted str's text, or "error " plus the error's debug form if format_value fails.
std::string formatted(const PyValue& v, std::string_view format_spec) {
  PyResult r = format_value(v, format_spec);
  if (!r) return "error " + py_error_debug(r.error());
  return str_of(*r);
}

// big builds a BigInt from decimal digits, and fraction builds the Fraction n/d.
PyValue big(const char* digits) { return int_from_big(mpz_class(digits)); }
PyValue fraction(long n, long d) { return fraction_value(mpq_class(n, d)); }

struct Case {
  PyValue value;
  const char* format_spec;
  const char* text;
};

// An empty specifier gives the same text as str(). A Fraction with denominator 1 prints as its
// integer, and a complex keeps its parentheses.
TEST(FormatValue, EmptySpecIsStr) {
  // clang-format off
  const Case cases[] = {
      {bool_value(true), "", "True"},
      {int_value(5), "", "5"},
      {float_value(2.5), "", "2.5"},
      {complex_value(1, 2), "", "(1+2j)"},
      {fraction(3, 1), "", "3"},
      {str_value("abc"), "", "abc"},
      {none_value(), "", "None"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(formatted(c.value, c.format_spec), c.text) << c.format_spec;
}

TEST(FormatValue, Integers) {
  // "08" implies '=' alignment, so zeros go between the sign and the digits: -42 gives -0000042.
  // 255 already fills 8 binary digits and gets no padding. Centring 42 in 7 puts the odd fill cell
  // on the right. "_" with a hex type groups by four: 0xabcdef gives ab_cdef. A float type on an
  // int converts it, as ".2f" and "e" show.
  const Case cases[] = {
      {bool_value(true), "d", "1"},
      {int_value(255), "x", "ff"},
      {int_value(255), "X", "FF"},
      {int_value(255), "#x", "0xff"},
      {int_value(255), "#o", "0o377"},
      {int_value(255), "#b", "0b11111111"},
      {int_value(5), "08b", "00000101"},
      {int_value(255), "08b", "11111111"},
      {int_value(-42), "+d", "-42"},
      {int_value(42), "+d", "+42"},
      {int_value(42), " d", " 42"},
      {int_value(-42), "08d", "-0000042"},
      {int_value(42), "*^7", "**42***"},
      {int_value(42), "<5", "42   "},
      {int_value(7), "=+5", "+   7"},
      {int_value(1234567), ",", "1,234,567"},
      {int_value(1234567), "_", "1_234_567"},
      {int_value(11259375), "_x", "ab_cdef"},
      // Zero fill goes in front of the grouped digits, ungrouped (CPython: "0,001,234,567").
      {int_value(1234567), "012,", "0001,234,567"},
      {int_value(65), "c", "A"},
      {int_value(233), "^3c", " \u00e9 "},
      {int_value(5), ".2f", "5.00"},
      {int_value(-9223372036854775807 - 1), "", "-9223372036854775808"},
      {big("123456789012345678901234567890"), ",", "123,456,789,012,345,678,901,234,567,890"},
      {big("123456789012345678901234567890"), "x", "18ee90ff6c373e0ee4e3f0ad2"},
      {big("18446744073709551616"), "e", "1.844674e+19"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.value, c.format_spec), c.text) << c.format_spec;
}

TEST(FormatValue, IntegerFailures) {
  struct Fail {
    PyValue value;
    const char* format_spec;
    PyError error;
  };
  // 10**4300 has 4301 digits, one over the limit, with or without "d". 2**1024 fits no double, so
  // a float type overflows.
  mpz_class huge;
  mpz_ui_pow_ui(huge.get_mpz_t(), 10, 4300);
  mpz_class beyond_floats;
  mpz_ui_pow_ui(beyond_floats.get_mpz_t(), 2, 1024);
  const Fail cases[] = {
      {int_value(255), ",x", PyError::value("Cannot specify ',' with 'x'.")},
      {int_value(5), ".2", PyError::value("Precision not allowed in integer format specifier")},
      {int_value(-1), "c", PyError::value("%c arg not in range(0x110000)")},
      {int_value(55296), "c", PyError::value("%c arg not in range(0x110000)")},
      {int_from_big(huge), "",
       PyError::value("Exceeds the limit (4300 digits) for integer string conversion; use "
                      "sys.set_int_max_str_digits() to increase the limit")},
      {int_from_big(huge), "d",
       PyError::value("Exceeds the limit (4300 digits) for integer string conversion; use "
                      "sys.set_int_max_str_digits() to increase the limit")},
      {int_from_big(beyond_floats), "f", PyError::overflow()},
  };
  // The ASSERT stops a row that unexpectedly succeeds before r.error() is read.
  for (const Fail& c : cases) {
    PyResult r = format_value(c.value, c.format_spec);
    ASSERT_FALSE(r.has_value()) << c.format_spec;
    EXPECT_EQ(r.error(), c.error) << c.format_spec;
  }
}

// A BigInt under a float type is converted correctly rounded: rounding from its leading 64 bits
// could be one unit in the last place off. 2**64 + 2**11 + 1 lies just above the midpoint
// between two doubles, so it rounds up; its leading 64 bits alone sit on the midpoint and would
// round to even, down.
TEST(FormatValue, BigIntFloatTypeIsCorrectlyRounded) {
  // Doubles between 2**64 and 2**65 are 4096 apart, so the midpoint is at +2048. 2049 lies above
  // it and must round up to 2**64 + 4096.
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), 2, 64);
  n += 2049;
  EXPECT_EQ(formatted(int_from_big(n), ".17g"), "1.8446744073709556e+19");
  // ".0f" writes the rounded double exactly: 18446744073709551616 + 4096 = 18446744073709555712.
  EXPECT_EQ(formatted(int_from_big(n), ".0f"), "18446744073709555712");
}

TEST(FormatValue, Floats) {
  // Under ".12g", 0.1+0.2 shows 0.3 because the error lies past the 12th digit. 1e16 switches to
  // exponent form because its exponent reaches the precision. 1e-05 switches because its exponent
  // is below -4. A precision with no type counts significant digits: ".3" gives 1.23e+03. "%"
  // multiplies by 100 and uses fixed notation.
  const Case cases[] = {
      {float_value(0.1 + 0.2), ".12g", "0.3"},
      {float_value(1e16), ".12g", "1e+16"},
      {float_value(123456789012.0), ".12g", "123456789012"},
      {float_value(1234567890123.0), ".12g", "1.23456789012e+12"},
      {float_value(0.0001), ".12g", "0.0001"},
      {float_value(0.00001), ".12g", "1e-05"},
      {float_value(-0.0), ".12g", "-0"},
      {float_value(kInf), ".12g", "inf"},
      {float_value(-kInf), ".12g", "-inf"},
      {float_value(kNan), ".12g", "nan"},
      {float_value(1234.5678), ".3", "1.23e+03"},
      {float_value(100000.0), "e", "1.000000e+05"},
      {float_value(100000.0), "E", "1.000000e+05"},  // upper-case types write lower-case text (Python: E+05)
      {float_value(12345.678), ".2e", "1.23e+04"},
      {float_value(12345.678), ".0e", "1e+04"},
      {float_value(-0.0), "e", "-0.000000e+00"},
      {float_value(0.5), "%", "50.000000%"},
      {float_value(0.125), ".1%", "12.5%"},
      {float_value(1234.5), ",.1f", "1,234.5"},
      {float_value(1.5), "+.1f", "+1.5"},
      {float_value(1.5), "10.2f", "      1.50"},
      {float_value(-1.5), "010.2f", "-000001.50"},
      {float_value(2.5), "^9.1f", "   2.5   "},
      {float_value(2.5), "x<6", "2.5xxx"},
      {float_value(3.14159), "\u00e9>8.2f", "\u00e9\u00e9\u00e9\u00e93.14"},
      {float_value(-0.0), ".2f", "-0.00"},
      {float_value(2.675), ".2f", "2.67"},  // the exact binary value is below the midpoint
      {float_value(1e300), ",.0f",
       "1,000,000,000,000,000,052,504,760,255,204,420,248,704,468,581,108,159,154,915,854,115,511,"
       "802,457,988,908,195,786,371,375,080,447,864,043,704,443,832,883,878,176,942,523,235,360,430,"
       "575,644,792,184,786,706,982,848,387,200,926,575,803,737,830,233,794,788,090,059,368,953,234,"
       "970,799,945,081,119,038,967,640,880,074,652,742,780,142,494,579,258,788,820,056,842,838,115,"
       "669,472,196,386,865,459,400,540,160"},
      {float_value(123456789.0), ",g", "1.23457e+08"},
      {float_value(0.000123), "g", "0.000123"},
      {float_value(1.0 / 3.0), "+", "+0.333333333333"},  // no type: 12 digits (Python: repr digits)
      {float_value(1.5), " ", " 1.5"},
      {float_value(-1.5), " .1f", "-1.5"},
      {float_value(2.5), "n", "2.5"},
      {float_value(kInf), "f", "inf"},
      {float_value(kInf), "10f", "       inf"},
      {float_value(kNan), "+e", "+nan"},
      {float_value(kNan), "%", "nan%"},
      {int_value(-7), " 5", "   -7"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.value, c.format_spec), c.text) << c.format_spec;
}

// A Complex under a specifier is laid out as CPython does, not with the whole specifier applied to
// each part: one sign rule for the real part, a forced sign on the imaginary part, one field.
TEST(FormatValue, ComplexAsCPython) {
  // With a type the parentheses go. Without a type they stay if the real part is nonzero and go if
  // it is zero: "(1+2j)" against "2j". "+" signs only the real part, the imaginary part is always
  // signed, and width and fill apply to the whole text.
  const Case cases[] = {
      {complex_value(1, 2), "+.1f", "+1.0+2.0j"},
      {complex_value(1, 2), "10.1f", "  1.0+2.0j"},
      {complex_value(1, 2), ".1f", "1.0+2.0j"},
      {complex_value(-1.5, 0), "10.1f", " -1.5+0.0j"},
      {complex_value(1, 2), ".3", "(1+2j)"},
      {complex_value(0, 1234567), ".3", "1.23e+06j"},
      {complex_value(1, 2), "10", "    (1+2j)"},
      {complex_value(0, 2), "10", "        2j"},
      {complex_value(1, 2), "+", "(+1+2j)"},
      {complex_value(0, 2), "+", "+2j"},
      {complex_value(1, 2), "^12.2f", " 1.00+2.00j "},
      {complex_value(1, 2), "e", "1.000000e+00+2.000000e+00j"},
      {complex_value(1, -2), "g", "1-2j"},
      {complex_value(0, 1234567), ",.2f", "0.00+1,234,567.00j"},
      {complex_value(1, 2), "n", "1+2j"},
      {complex_value(1234.5, -6789.25), ",", "(1,234.5-6,789.25j)"},  // grouping without a type too
      {complex_value(1, 2), "x<8", "(1+2j)xx"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.value, c.format_spec), c.text) << c.format_spec;
  struct Fail {
    const char* format_spec;
    const char* message;
  };
  // Zero padding is refused whether it comes from "0" before the width or from "0" as an explicit
  // fill.
  const Fail fails[] = {
      {"%", "Unknown format code '%' for object of type 'complex'"},
      {"=10", "'=' alignment flag is not allowed in complex format specifier"},
      {"010", "Zero padding is not allowed in complex format specifier"},
      {"0<10", "Zero padding is not allowed in complex format specifier"},
      {"<010", "Zero padding is not allowed in complex format specifier"},
      {"r", "Unknown format code 'r' for object of type 'complex'"},
      {"010%", "Unknown format code '%' for object of type 'complex'"},
      {"x", "Unknown format code 'x' for object of type 'complex'"},
  };
  // Every failing specifier is applied to 1+2j and must give a Value error with that exact
  // message.
  for (const Fail& f : fails) {
    PyResult r = format_value(complex_value(1, 2), f.format_spec);
    ASSERT_FALSE(r.has_value()) << f.format_spec;
    EXPECT_EQ(r.error(), PyError::value(f.message)) << f.format_spec;
  }
}

TEST(FormatValue, Fractions) {
  // clang-format off
  const Case cases[] = {
      {fraction(1, 3), ".5f", "0.33333"},
      {fraction(5, 2), ".0f", "2"},   // ties to even
      {fraction(7, 2), ".0f", "4"},
      {fraction(1, 8), ".2f", "0.12"},
      {fraction(-1, 1000), ".2f", "-0.00"},
      {fraction(1, 8), ".2e", "1.25e-01"},  // not the fixed form: formatted as the float 0.125
      {fraction(1, 3), "10.3f", "     0.333"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(formatted(c.value, c.format_spec), c.text) << c.format_spec;
  EXPECT_EQ(format_fraction_fixed(mpq_class(-5, 2), ".+1f"), "-2.5");
  EXPECT_EQ(format_fraction_fixed(mpq_class(1, 3), ".17f"), "0.33333333333333333");
  // format_fraction_fixed returns nullopt when it does not take the specifier, as with a width
  // ("10.3f") or a precision number this long. ".17f" is still accepted.
  EXPECT_EQ(format_fraction_fixed(mpq_class(1, 3), ".12345678901234567f"), std::nullopt);  // 17 digits
  EXPECT_EQ(format_fraction_fixed(mpq_class(1, 3), "10.3f"), std::nullopt);
}

// A specifier that breaks the grammar fails, rather than writing a text that looks like an answer
// (such as "5.0" for format(5, "abc") or "2.5" for a width beyond 1048576).
TEST(FormatValue, InvalidSpecFails) {
  // Each text breaks the grammar: junk after the type, a width over 1048576, a '.' with no digits,
  // a number too long to read, or a doubled type.
  const std::pair<PyValue, const char*> cases[] = {
      {int_value(5), "abc"},
      {float_value(2.5), "2000000"},
      {float_value(2.5), "1048577"},
      {float_value(2.5), ".f"},
      {float_value(2.5), "99999999999999999999999"},
      {fraction(1, 3), "ff"},
      {complex_value(1, 2), "10.2ff"},
      {bool_value(true), ".x"},
  };
  for (const auto& [value, format_spec] : cases) {
    PyResult r = format_value(value, format_spec);
    ASSERT_FALSE(r.has_value()) << format_spec;
    EXPECT_EQ(r.error(), PyError::value("Invalid format specifier")) << format_spec;
  }
  // The width cap is inclusive: 1048576 is accepted, and 2.5 is padded out to exactly that many
  // characters.
  EXPECT_EQ(formatted(float_value(2.5), "1048576").size(), 1048576u);
}

TEST(FormatValue, PrecisionsTooLargeToBuildFail) {
  // The precision caps differ by type. 65536 is refused for f and e, 65537 for g and for no type,
  // and 70000 for %.
  for (const char* format_spec : {".65536f", ".65536e", ".70000%", ".65537g", ".65537"}) {
    PyResult r = format_value(float_value(1.5), format_spec);
    ASSERT_FALSE(r.has_value()) << format_spec;
    EXPECT_EQ(r.error(), PyError::value("precision too big")) << format_spec;
  }
  // 65535 is still accepted: "0." plus 65535 digits is 65537 characters.
  EXPECT_EQ(formatted(float_value(0.5), ".65535f").size(), 65537u);
  // A fraction with a huge precision is refused with the same message, and format_fraction_fixed
  // alone returns nullopt.
  PyResult fraction_digits = format_value(fraction(1, 3), ".9999999999999999f");
  ASSERT_FALSE(fraction_digits.has_value());
  EXPECT_EQ(fraction_digits.error(), PyError::value("precision too big"));
  EXPECT_EQ(format_fraction_fixed(mpq_class(1, 3), ".9999999999999999f"), std::nullopt);
}

// Non-numbers take only the empty specifier. Any other gives Unsupported with the specifier in its
// message.
TEST(FormatValue, OnlyNumbersTakeASpec) {
  for (const PyValue& v : {str_value("abc"), none_value(), list_value({}), tuple_value({})}) {
    PyResult r = format_value(v, ">5");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), PyError::unsupported("format spec >5 for this value"));
  }
}

TEST(ParseFormatSpec, Fields) {
  // Every field is set at once: fill, align, sign, '#', '0', width, grouping, precision and type.
  auto s = parse_format_spec("*<+#010,.3f");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->fill, "*");
  EXPECT_EQ(s->align, '<');
  EXPECT_EQ(s->sign, '+');
  EXPECT_TRUE(s->alternate);
  EXPECT_TRUE(s->zero);
  EXPECT_EQ(s->width, 10u);
  EXPECT_EQ(s->grouping, ',');
  EXPECT_EQ(s->precision, 3u);
  EXPECT_EQ(s->type, "f");
  // A leading '0' on the width sets fill "0" and align '=' when no alignment is given.
  auto z = parse_format_spec("08");
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->fill, "0");
  EXPECT_EQ(z->align, '=');
  // An alignment with no fill leaves the fill at a space.
  auto only_align = parse_format_spec("^");
  ASSERT_TRUE(only_align.has_value());
  EXPECT_EQ(only_align->align, '^');
  EXPECT_EQ(only_align->fill, " ");
  // The parser accepts 'z' even though float formatting ignores it.
  EXPECT_TRUE(parse_format_spec("z.2f").has_value());
  // These fail in turn for a width over the cap, two dots, a doubled type, a '.' with no digits,
  // and a second precision.
  for (const char* bad : {"1048577", "..2", ".2ff", "5.", "5.2.1"})
    EXPECT_FALSE(parse_format_spec(bad)) << bad;
}

// The float reading of a specifier text that does not parse (format_float never fails).
TEST(FormatFloat, UnparsedSpecReadsWhatItCan) {
  // None of these texts parse, yet format_float still returns text. A too-wide width, "abc" and
  // ".2fx" give the plain form.
  EXPECT_EQ(format_float(2.5, "2000000"), "2.5");
  EXPECT_EQ(format_float(5.0, "abc"), "5.0");
  EXPECT_EQ(format_float(0.5, ".2fx"), "0.5");
  // Here the '+' is still applied, but the ',' grouping is not.
  EXPECT_EQ(format_float(1234.5, "+,.1ff"), "+1234.5");
}

}  // namespace
}  // namespace orvane
