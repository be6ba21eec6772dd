// Python's float() of a text, as the number reader and the float() builtin read it.
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "engine/numparse.hpp"

namespace orvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseFloatText, ReadsPythonFloatTexts) {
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
  for (const char* text : {"1__0", "_1", "1_", "1_.5", "1._5", "--1", "+-1", "e5", "E5", "0x10", ".",
                           "", "   ", "1e", "1e+", "1.5.2", "1e5.5", "12abc", "in f", "infinit",
                           "nan1", "\u0663", "1 2", "+", "-.e1", "1e_5"}) {
    EXPECT_FALSE(parse_float_text(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orvane
