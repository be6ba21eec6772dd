// Unit texts: the table, prefixes, powers, offset units, the length limit and every message.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/units.hpp"

namespace orvane {
namespace {

// Exponents in the order mass, length, time, current, temperature, amount, cd, angle.
using Ex = std::array<int64_t, 8>;

// dim_of builds a Dimension from whole exponents in the Ex order, each as a Ratio over 1, so a row
// written with integers compares exactly against what parse_unit returns; e.g. {0, 3, -1, 0, 0, 0,
// 0, 0} gives length 3/1 and time -1/1.
Dimension dim_of(Ex e) {
  Dimension d;
  for (size_t k = 0; k < 8; ++k) d.exp[k] = Ratio{e[k], 1};
  return d;
}

// TableCase holds one unit text, its exponents and its factor to SI. It has no offset field
// because every table row is checked for an offset of zero.
struct TableCase {
  const char* text;
  Ex exponents;
  double scale;
};

// Every row of the table converts by its stated scale.
TEST(ParseUnit, EveryTableUnitConvertsByItsScale) {
  // Scales are compared with EXPECT_EQ, so each must be the exact double the table holds. For
  // example, rpm is 2π/60 = 0.10471975511965977 rad/s, with the angle slot set to 1.
  const TableCase cases[] = {
      {"%", {0, 0, 0, 0, 0, 0, 0, 0}, 0.01},
      {"A", {0, 0, 0, 1, 0, 0, 0, 0}, 1},
      {"C", {0, 0, 1, 1, 0, 0, 0, 0}, 1},
      {"F", {-1, -2, 4, 2, 0, 0, 0, 0}, 1},
      {"H", {1, 2, -2, -2, 0, 0, 0, 0}, 1},
      {"J", {1, 2, -2, 0, 0, 0, 0, 0}, 1},
      {"K", {0, 0, 0, 0, 1, 0, 0, 0}, 1},
      {"L", {0, 3, 0, 0, 0, 0, 0, 0}, 0.001},
      {"N", {1, 1, -2, 0, 0, 0, 0, 0}, 1},
      {"S", {-1, -2, 3, 2, 0, 0, 0, 0}, 1},
      {"T", {1, 0, -2, -1, 0, 0, 0, 0}, 1},
      {"V", {1, 2, -3, -1, 0, 0, 0, 0}, 1},
      {"W", {1, 2, -3, 0, 0, 0, 0, 0}, 1},
      {"g", {1, 0, 0, 0, 0, 0, 0, 0}, 0.001},
      {"h", {0, 0, 1, 0, 0, 0, 0, 0}, 3600},
      {"m", {0, 1, 0, 0, 0, 0, 0, 0}, 1},
      {"s", {0, 0, 1, 0, 0, 0, 0, 0}, 1},
      {"t", {1, 0, 0, 0, 0, 0, 0, 0}, 1000},
      {"kg", {1, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"cd", {0, 0, 0, 0, 0, 0, 1, 0}, 1},
      {"hr", {0, 0, 1, 0, 0, 0, 0, 0}, 3600},
      {"Pa", {1, -1, -2, 0, 0, 0, 0, 0}, 1},
      {"Hz", {0, 0, -1, 0, 0, 0, 0, 0}, 1},
      {"\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1},
      {"Wb", {1, 2, -2, -1, 0, 0, 0, 0}, 1},
      {"eV", {1, 2, -2, 0, 0, 0, 0, 0}, 1.602176634e-19},
      {"Wh", {1, 2, -2, 0, 0, 0, 0, 0}, 3600},
      {"Nm", {1, 2, -2, 0, 0, 0, 0, 0}, 1},
      {"ft", {0, 1, 0, 0, 0, 0, 0, 0}, 0.3048},
      {"mi", {0, 1, 0, 0, 0, 0, 0, 0}, 1609.344},
      {"yd", {0, 1, 0, 0, 0, 0, 0, 0}, 0.9144},
      {"hp", {1, 2, -3, 0, 0, 0, 0, 0}, 745.6998715822702},
      {"yr", {0, 0, 1, 0, 0, 0, 0, 0}, 31557600},
      {"VA", {1, 2, -3, 0, 0, 0, 0, 0}, 1},
      {"mol", {0, 0, 0, 0, 0, 1, 0, 0}, 1},
      {"rad", {0, 0, 0, 0, 0, 0, 0, 1}, 1},
      {"min", {0, 0, 1, 0, 0, 0, 0, 0}, 60},
      {"day", {0, 0, 1, 0, 0, 0, 0, 0}, 86400},
      {"atm", {1, -1, -2, 0, 0, 0, 0, 0}, 101325},
      {"bar", {1, -1, -2, 0, 0, 0, 0, 0}, 100000},
      {"ohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1},
      {"mph", {0, 1, -1, 0, 0, 0, 0, 0}, 0.44704},
      {"cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4.184},
      {"Cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184},
      {"rpm", {0, 0, -1, 0, 0, 0, 0, 1}, 0.10471975511965977},
      {"var", {1, 2, -3, 0, 0, 0, 0, 0}, 1},
      {"VAr", {1, 2, -3, 0, 0, 0, 0, 0}, 1},
      {"mho", {-1, -2, 3, 2, 0, 0, 0, 0}, 1},
      {"mmHg", {1, -1, -2, 0, 0, 0, 0, 0}, 133.322387415},
  };
  // Each row is read two ways: through parse_unit, which checks the dimension, scale and offset,
  // and through unit_lookup, whose raw entry must carry the same scale.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto u = parse_unit(c.text);
    ASSERT_TRUE(u.has_value()) << u.error();
    EXPECT_EQ(u->dimension, dim_of(c.exponents));
    EXPECT_EQ(u->scale, c.scale);
    EXPECT_EQ(u->offset, 0.0);
    // unit_lookup is asked with the bare text, so this also checks that every name here is a table
    // entry itself and not built from a prefix.
    auto entry = unit_lookup(c.text);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->scale, c.scale);
  }
}

// offset defaults to 0, so only the Celsius forms spell out 273.15.
struct ReadCase {
  const char* text;
  Ex exponents;
  double scale;
  double offset = 0;
};

TEST(ParseUnit, CompoundUnitsPrefixesAndSpecialSymbols) {
  // Prefix and base scales multiply. µg is 1e-6 × 1e-3 = 1e-9 whether micro is written as the
  // micro sign, Greek mu or u. cm^3 expects 1.0000000000000002e-06, the double that cubing the
  // centi factor gives, not 1e-6.
  const ReadCase cases[] = {
      {"m^3/day", {0, 3, -1, 0, 0, 0, 0, 0}, 1.0 / 86400},
      {"kg/(m^2*s)", {1, -2, -1, 0, 0, 0, 0, 0}, 1},
      {"\u00B5g/m^3", {1, -3, 0, 0, 0, 0, 0, 0}, 1e-9},  // micro sign
      {"\u03BCg/m^3", {1, -3, 0, 0, 0, 0, 0, 0}, 1e-9},  // Greek mu
      {"ug/m^3", {1, -3, 0, 0, 0, 0, 0, 0}, 1e-9},
      {"km/h", {0, 1, -1, 0, 0, 0, 0, 0}, 0.2777777777777778},
      {"m/s/s", {0, 1, -2, 0, 0, 0, 0, 0}, 1},
      {"m/s^2", {0, 1, -2, 0, 0, 0, 0, 0}, 1},
      {"m/s\u00B2", {0, 1, -2, 0, 0, 0, 0, 0}, 1},
      {"m*s**-2", {0, 1, -2, 0, 0, 0, 0, 0}, 1},
      {"m\u00B7*2", {0, 2, 0, 0, 0, 0, 0, 0}, 1},  // the dot becomes "*", then "**" a power
      {"kg*m/s^2", {1, 1, -2, 0, 0, 0, 0, 0}, 1},
      {"N\u00B7m", {1, 2, -2, 0, 0, 0, 0, 0}, 1},
      {"N\u22C5m", {1, 2, -2, 0, 0, 0, 0, 0}, 1},
      {"1/s", {0, 0, -1, 0, 0, 0, 0, 0}, 1},
      {"1", {0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"cm^3", {0, 3, 0, 0, 0, 0, 0, 0}, 1.0000000000000002e-06},
      {"s^-1", {0, 0, -1, 0, 0, 0, 0, 0}, 1},
      {"s^\u22121", {0, 0, -1, 0, 0, 0, 0, 0}, 1},
      {"mm", {0, 1, 0, 0, 0, 0, 0, 0}, 1e-3},
      {"um", {0, 1, 0, 0, 0, 0, 0, 0}, 1e-6},
      {"Mm", {0, 1, 0, 0, 0, 0, 0, 0}, 1e6},
      {"mg", {1, 0, 0, 0, 0, 0, 0, 0}, 1e-6},
      {"mL", {0, 3, 0, 0, 0, 0, 0, 0}, 1e-6},
      {"kWh", {1, 2, -2, 0, 0, 0, 0, 0}, 3.6e6},
      {"kcal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184},
      {"mbar", {1, -1, -2, 0, 0, 0, 0, 0}, 100},
      {"k\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1000},
      {"kohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1000},
      {"mK", {0, 0, 0, 0, 1, 0, 0, 0}, 1e-3},
      {"\u00B0", {0, 0, 0, 0, 0, 0, 0, 1}, 0.017453292519943295},
      {"deg", {0, 0, 0, 0, 0, 0, 0, 1}, 0.017453292519943295},
      {"rev", {0, 0, 0, 0, 0, 0, 0, 1}, 6.283185307179586},
      {"\u00B0C", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 273.15},
      {"degC", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 273.15},
      {"(\u00B0C)", {0, 0, 0, 0, 1, 0, 0, 0}, 1, 273.15},
      {"  m  ", {0, 1, 0, 0, 0, 0, 0, 0}, 1},
      {"( m / s )", {0, 1, -1, 0, 0, 0, 0, 0}, 1},
  };
  // Each text must parse, and all three parts are compared exactly, the offset included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto u = parse_unit(c.text);
    ASSERT_TRUE(u.has_value()) << u.error();
    EXPECT_EQ(u->dimension, dim_of(c.exponents));
    EXPECT_EQ(u->scale, c.scale);
    EXPECT_EQ(u->offset, c.offset);
  }
}

// Exponents are kept as Ratio, not double, so 0.5, 1/2 and 2/4 all reduce to the same 1/2 and
// compare equal to half.
TEST(ParseUnit, FractionalPowersAreExact) {
  Dimension half;
  half.exp[1] = Ratio{1, 2};
  // White space inside the brackets may be any White_Space character, as many as the length
  // limit allows (here 40 ideographic spaces, three bytes each).
  std::string wide_spaces = "m^(1/";
  // Forty spaces of three bytes each make 120 bytes, yet the whole text is 5 + 40 + 2 = 47
  // characters, under the 60-character limit. This shows the limit counts characters, not bytes.
  for (int i = 0; i < 40; ++i) wide_spaces += "\u3000";
  wide_spaces += "2)";
  // Each text is copied into a std::string. The pointer from wide_spaces stays valid because
  // wide_spaces outlives the loop.
  for (std::string text : {"m^0.5", "m^(1/2)", "m^( 2 / 4 )", "m^(\t1 /\u20032 )", wide_spaces.c_str()}) {
    SCOPED_TRACE(text);
    auto u = parse_unit(text);
    ASSERT_TRUE(u.has_value()) << u.error();
    EXPECT_EQ(u->dimension, half);
    EXPECT_EQ(u->scale, 1.0);
  }
  // A negative numerator with spaces around both parts still reads exactly, here as time to the
  // power -3/2.
  Dimension neg;
  neg.exp[2] = Ratio{-3, 2};
  auto u = parse_unit("s^( -3 / 2 )");
  ASSERT_TRUE(u.has_value()) << u.error();
  EXPECT_EQ(u->dimension, neg);
  // Two roads to one dimension compare equal.
  EXPECT_EQ(parse_unit("J/s")->dimension, parse_unit("W")->dimension);
}

// FailCase pairs a text with the exact error string parse_unit must return.
struct FailCase {
  const char* text;
  const char* message;
};

// An unknown name (furlongs, °F) gets "unknown unit", while a text that breaks the syntax (a bare
// number, a space between units, a stray sign) gets "not a unit". Prefixes are refused when the
// pair is not accepted, as with kh, mkg, dm and hPa. The two exponents of 2^63 - 1 must be refused
// rather than summed past the int64 range.
TEST(ParseUnit, Failures) {
  // clang-format off
  const FailCase cases[] = {
      {"\u00B0C/s", "an offset unit cannot be combined with another unit"},
      {"\u00B0C*m", "an offset unit cannot be combined with another unit"},
      {"1*\u00B0C", "an offset unit cannot be combined with another unit"},
      {"degC/s", "an offset unit cannot be combined with another unit"},
      {"\u00B0C^2", "an offset unit cannot be raised to a power"},
      {"(\u00B0C)^2", "an offset unit cannot be raised to a power"},
      {"\u00B0C/xyz", "unknown unit: xyz"},
      {"\u00B0F", "unknown unit: \u00B0F"},
      {"degF", "unknown unit: degF"},
      {"furlongs", "unknown unit: furlongs"},
      {"M", "unknown unit: M"},
      {"kh", "unknown unit: kh"},
      {"mkg", "unknown unit: mkg"},
      {"dm", "unknown unit: dm"},
      {"hPa", "unknown unit: hPa"},
      {"N m", "not a unit: N m"},
      {"m2", "not a unit: m2"},
      {"10/s", "not a unit: 10/s"},
      {"1m", "not a unit: 1m"},
      {"1.5", "not a unit: 1.5"},
      {"1_", "not a unit: 1_"},
      {"\u2126", "not a unit: \u2126"},  // the ohm sign is not the Greek omega
      {"m)", "not a unit: m)"},
      {"()", "not a unit: ()"},
      {"(m", "unbalanced parenthesis"},
      {"m^2^3", "not a unit: m^2^3"},
      {"m^+2", "not a unit: m^+2"},
      {"m^(1/-2)", "not a unit: m^(1/-2)"},
      {"m^", "not a unit: m^"},
      {"m^(1/0)", "not a unit: m^(1/0)"},
      {"m/", "not a unit: m/"},
      {"*m", "not a unit: *m"},
      {"m-s", "not a unit: m-s"},
      {"m\u22121", "not a unit: m\u22121"},
      {"", "empty or oversized unit"},
      {"   ", "empty or oversized unit"},
      {"m^(9223372036854775807)*m^(9223372036854775807)", "not a unit: m^(9223372036854775807)*m^(9223372036854775807)"},
      // The smallest 64-bit exponent has no negation: dividing by it must be refused, not
      // overflow (the sanitizer build traps the negation).
      {"1/s^-9223372036854775808", "not a unit: 1/s^-9223372036854775808"},
      {"m/s^-9223372036854775808", "not a unit: m/s^-9223372036854775808"},
      {"m*s^-9223372036854775808", "not a unit: m*s^-9223372036854775808"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The result is checked with ASSERT_FALSE first, because u.error() may only be read when no
    // value is held.
    auto u = parse_unit(c.text);
    ASSERT_FALSE(u.has_value());
    EXPECT_EQ(u.error(), c.message);
  }
}

// Twenty copies of m*m make exactly 60 characters, which is accepted. One more m gives the same
// message as an empty text.
TEST(ParseUnit, SixtyCharactersAreTheLimit) {
  std::string text60;
  for (int i = 0; i < 20; ++i) text60 += "m*m";  // 60 characters
  ASSERT_EQ(text60.size(), 60u);
  EXPECT_TRUE(parse_unit(text60).has_value());
  std::string text61 = text60 + "m";
  auto u = parse_unit(text61);
  ASSERT_FALSE(u.has_value());
  EXPECT_EQ(u.error(), "empty or oversized unit");
  // Counted in characters after normalising: m² is the three characters of m^2.
  std::string squares;
  // Each m² becomes m^2 before counting. The first term is 3 characters and each later *m² is 4,
  // so 3 + 14 × 4 = 59. Adding * makes 60, refused for another reason, while adding *m² makes 63,
  // refused for length.
  for (int i = 0; i < 15; ++i) squares += i ? "*m\u00B2" : "m\u00B2";  // 3 + 14*4 = 59
  EXPECT_TRUE(parse_unit(squares + "*").error() != "empty or oversized unit");
  EXPECT_EQ(parse_unit(squares + "*m\u00B2").error(), "empty or oversized unit");
  // White space around the text is trimmed before counting.
  EXPECT_TRUE(parse_unit("  " + text60 + "  ").has_value());
  // A text of millions of stars is normalised in one pass, then refused by its length.
  EXPECT_EQ(parse_unit(std::string(4'000'000, '*') + "\u00B5").error(), "empty or oversized unit");
}

// Both decimal and fraction forms reduce to lowest terms, with the sign on the numerator: "3/-6"
// becomes -1/2 and "-1.5" becomes -3/2. 2^63 does not fit in int64 and is refused, while -2^63
// fits as INT64_MIN. The nineteen-place decimal is also refused.
TEST(ParseExponent, Texts) {
  struct Case {
    const char* text;
    std::optional<Ratio> want;
  };
  // clang-format off
  const Case cases[] = {
      {"2", Ratio{2, 1}},       {"-3", Ratio{-3, 1}},     {"1/2", Ratio{1, 2}},
      {"2/4", Ratio{1, 2}},     {"3/-6", Ratio{-1, 2}},   {" 4 / 6 ", Ratio{2, 3}},
      {"0.5", Ratio{1, 2}},     {".25", Ratio{1, 4}},     {"-1.5", Ratio{-3, 2}},
      {"2.", Ratio{2, 1}},      {"0", Ratio{0, 1}},       {"0/5", Ratio{0, 1}},
      {"+2", Ratio{2, 1}},      {".", std::nullopt},      {"1/0", std::nullopt},
      {"x", std::nullopt},      {"", std::nullopt},       {"1/2/3", std::nullopt},
      {"0.1234567890123456789", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", Ratio{INT64_MIN, 1}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // std::optional<Ratio> compares both presence and value, so a refused text must give nullopt
    // and an accepted one must give the exact reduced Ratio.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_exponent(c.text), c.want);
  }
}

}  // namespace
}  // namespace orvane
