// Number texts read back: Python's float() of a text, bare decimal literals and digit runs.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/runtime/numparse.hpp"

namespace orvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseFloatText, ReadsPythonFloatTexts) {
  // clang-format off
  const std::pair<const char*, double> cases[] = {
      {" 1_000.5 ", 1000.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1E-3", 0.001},
      {"+inf", kInf},
      {"-Infinity", -kInf},
      {"iNfInItY", kInf},
      {"0.1", 0.1},
      {"-0", -0.0},
      {"1e400", kInf},          // overflows to an infinity, as Python does
      {"-1e400", -kInf},
      {"2.4e-324", 0.0},        // underflows to zero
      {"5e-324", 5e-324},
      {"\u3000\t42\n", 42.0},  // Unicode White_Space around the number
      {"1_2_3e1_0", 123e10},
      {"1.5e+3", 1500.0},
  };
  // clang-format on
  for (auto [text, expected] : cases) {
    std::optional<double> got = parse_float_text(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, expected) << text;
    EXPECT_EQ(std::signbit(*got), std::signbit(expected)) << text;
  }
}

TEST(ParseFloatText, NanInAnyCase) {
  for (const char* text : {"NAN", "nan", "-nan", " +NaN "}) {
    std::optional<double> got = parse_float_text(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_TRUE(std::isnan(*got)) << text;
  }
}

TEST(ParseFloatText, RefusesWhatPythonRefuses) {
  for (const char* text : {"1__0", "_1",      "1_",   "1_.5",   "1._5", "--1", "+-1",   "e5",    "E5",
                           "0x10", ".",       "",     "   ",    "1e",   "1e+", "1.5.2", "1e5.5", "12abc",
                           "in f", "infinit", "nan1", "\u0663", "1 2",  "+",   "-.e1",  "1e_5"}) {
    EXPECT_FALSE(parse_float_text(text).has_value()) << text;
  }
}

TEST(ReadDecimalFloat, BareDecimalTexts) {
  // clang-format off
  const std::pair<const char*, double> cases[] = {
      {"12.5", 12.5},   {"+3", 3.0},      {"-.5e-3", -0.0005}, {"5.", 5.0},
      {"1.e5", 1e5},    {"00012", 12.0},  {"-0", -0.0},        {"0.1", 0.1},
      {"INF", kInf},    {"-Infinity", -kInf},
      {"1e400", kInf},  {"-1e400", -kInf},   // too large: an infinity of the text's sign
      {"1e-400", 0.0},  {"-1e-400", -0.0},   // too small: a zero of the text's sign
      {"4e-320", 4e-320},                    // a subnormal is still in range
      {"1.7976931348623159e308", kInf},      // rounds past the largest double
      {"2.4703282292062328e-324", 5e-324},   // just past half the least subnormal rounds up
  };
  // clang-format on
  for (auto [text, expected] : cases) {
    std::optional<double> got = read_decimal_float(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, expected) << text;
    EXPECT_EQ(std::signbit(*got), std::signbit(expected)) << text;
  }
  ASSERT_TRUE(read_decimal_float("-nan").has_value());
  EXPECT_TRUE(std::isnan(*read_decimal_float("-nan")));
}

TEST(ReadDecimalFloat, RefusesAnythingAround) {
  for (const char* text : {"", " 1", "1 ", "1_000", "1e", "1e+", ".", "-.", "1.5.2", "1e5.5", "0x10", "--1",
                           "+-1", "e5", "infinit", "nan1", "12abc", "1,5"}) {
    EXPECT_FALSE(read_decimal_float(text).has_value()) << text;
  }
}

TEST(ReadDecimalFloat, InRangeRefusesWhatRoundsToAnInfinityOrToZero) {
  for (const char* text : {"1e400", "-1e400", "1e-400", "1.7976931348623159e308", "2.4e-324"})
    EXPECT_FALSE(read_decimal_float_in_range(text).has_value()) << text;
  const std::pair<const char*, double> kept[] = {
      {"1.7976931348623157e308", 1.7976931348623157e308}, {"4e-320", 4e-320}, {"0e-999", 0.0}, {"2.5", 2.5}};
  for (auto [text, expected] : kept) EXPECT_EQ(read_decimal_float_in_range(text), expected) << text;
}

TEST(ReadDecimalFloat, DecidesRangeAsFloatOfATextDoes) {
  // The same literal past the range gives the same value through both readers.
  for (const char* text : {"1e400", "-1e400", "1e-400", "-1e-400", "0.00000001e-320", "123456e304"}) {
    std::optional<double> a = read_decimal_float(text);
    std::optional<double> b = parse_float_text(text);
    ASSERT_TRUE(a && b) << text;
    EXPECT_EQ(*a, *b) << text;
    EXPECT_EQ(std::signbit(*a), std::signbit(*b)) << text;
  }
}

// Short decimals are read on a road of their own (the digits as an integer, one exact power of
// ten); it must give from_chars's double, bit for bit, on either side of where it stops applying:
// 2^53 in the digits, 10^22 in the scale.
std::optional<double> from_chars_value(std::string_view text) {
  double v = 0;
  std::string_view body = text;
  const bool negative = !body.empty() && body.front() == '-';
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  return negative ? -v : v;
}

void expect_as_from_chars(const std::string& text) {
  std::optional<double> want = from_chars_value(text);
  ASSERT_TRUE(want) << text;
  for (std::optional<double> got : {read_decimal_float(text), parse_float_text(text)}) {
    ASSERT_TRUE(got) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(*want)) << text;
  }
}

TEST(ReadDecimalFloat, ShortDecimalsReadAsFromCharsReadsThem) {
  for (const char* text :
       {"0.23", "9.1", "-0.0", "0", "00.000", "1e22", "1e23", "1e-22", "1e-23", "9007199254740992",
        "9007199254740993", "900719925474099.3", "900719925474099.5", "0.9007199254740993", "4.5e-22",
        "123456789012345678", "0.00637383491469", "2.72616508531e-3", "1.e5", ".5E+3", "5.", "17e-0",
        "0.000000000000000000000000001", "3.0000000000000000000000001", "89255e-22", "7.3177701707893310e+15"})
    expect_as_from_chars(text);
  // Long runs of zeros before the digits, after the point or before it, brought back by the exponent.
  expect_as_from_chars("0." + std::string(1500, '0') + "25e1502");
  expect_as_from_chars(std::string(3000, '0') + "7.5");
  expect_as_from_chars("0." + std::string(300, '0') + "1e300");
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    // Up to 17 digits with the point anywhere, and an exponent around the fast road's edges.
    const int count = 1 + static_cast<int>(random() % 17);
    std::string text = random() % 2 ? "-" : "";
    const int point = static_cast<int>(random() % (count + 1));
    for (int d = 0; d < count; ++d) {
      if (d == point && d != 0) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    expect_as_from_chars(text);
  }
}

TEST(ParseFloatText, RefusesMalformedBodiesOfAllowedCharacters) {
  for (const char* text : {"1-2", "1+2", "1.2.3", "1e5e5", "1e5.", "1.e", "1e-", "1E+-2", "12e3-", "..5", "5..",
                           "1ee5", "1e+5+"})
    EXPECT_FALSE(parse_float_text(text).has_value()) << text;
}

TEST(ParseUint64Text, DigitRunsOnly) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"0", 0u},
      {"0042", 42u},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // one past the largest
      {"", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1a", std::nullopt},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(parse_uint64_text(text), expected) << text;
}

}  // namespace
}  // namespace orvane
