// Number text: Python's layouts of floats, significant digits and quoted strings.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/num.hpp"

namespace orvane {
namespace {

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
  const Case cases[] = {
      {0.1, 6, "0.1"},           {123456789.0, 6, "1.23457e+08"}, {100000.0, 6, "100000"},
      {1000000.0, 6, "1e+06"},   {0.0001, 6, "0.0001"},           {0.00001, 6, "1e-05"},
      {2.0, 6, "2"},             {101325.0, 6, "101325"},         {0.000123456789, 6, "0.000123457"},
      {1.0 / 3.0, 6, "0.333333"}, {2.5e-5, 6, "2.5e-05"},         {999999.5, 6, "1e+06"},
      {-0.0, 6, "-0"},           {12.0, 1, "1e+01"},              {12.0, 0, "1e+01"},
      {0.125, 2, "0.12"},        {2.675, 3, "2.67"},              {1234.5, 12, "1234.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_sig(c.x, c.n), c.text) << c.text;
}

TEST(StrRepr, QuotesAndEscapes) {
  EXPECT_EQ(str_repr("it's"), "\"it's\"");
  EXPECT_EQ(str_repr("it's \"x\""), "'it\\'s \"x\"'");
  EXPECT_EQ(str_repr("\t"), "'\\t'");
  EXPECT_EQ(str_repr("\x1b\x7f"), "'\\x1b\\x7f'");
  EXPECT_EQ(str_repr("caf\xc3\xa9"), "'caf\xc3\xa9'");
  EXPECT_EQ(str_repr("a\\b\n"), "'a\\\\b\\n'");
}

}  // namespace
}  // namespace orvane
