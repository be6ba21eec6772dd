// round_significant and float_repr take an integer road for most doubles; each must give exactly
// what the text road gives: the correctly rounded digits read back, and the shortest digits that
// read back. Compared here on random doubles of every size, on short decimals, at the powers of
// ten, and on exact ties, where the rounding goes to the even digit.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/runtime/num.hpp"

namespace orvane {
namespace {

double text_round(double x, unsigned n) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, static_cast<int>(n));
  double back = x;
  std::from_chars(buf, end, back);
  return back;
}

// float_repr's digits without trailing zeros and the decimal exponent of the first one.
std::string repr_digits(double x) {
  std::string t = float_repr(std::fabs(x));
  const size_t epos = t.find('e');
  int e = epos == std::string::npos ? 0 : std::stoi(t.substr(epos + 1));
  std::string mantissa = t.substr(0, epos);
  const size_t dot = mantissa.find('.');
  std::string whole = mantissa.substr(0, dot);
  std::string all = whole + (dot == std::string::npos ? "" : mantissa.substr(dot + 1));
  int exponent = e + static_cast<int>(whole.size()) - 1;
  const size_t first = all.find_first_not_of('0');
  exponent -= static_cast<int>(first);
  all = all.substr(first);
  while (all.size() > 1 && all.back() == '0') all.pop_back();
  return all + "e" + std::to_string(exponent);
}

std::string shortest(double x) {
  DecimalDigits d = shortest_digits(x);
  return d.digits + "e" + std::to_string(d.exponent);
}

uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

void expect_both_roads_agree(double x) {
  for (unsigned n = 1; n <= 17; ++n)
    ASSERT_EQ(bits_of(round_significant(x, n)), bits_of(text_round(x, n))) << x << " to " << n << " digits";
  if (std::isfinite(x) && x != 0) {
    ASSERT_EQ(repr_digits(x), shortest(x)) << x;
  }
}

TEST(NumberRounding, IntegerRoadAgreesWithTheTextRoad) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> decade(-12, 26);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::pow(10.0, decade(random));
    expect_both_roads_agree(x);
    expect_both_roads_agree(-x);
    expect_both_roads_agree(text_round(x, 1 + static_cast<unsigned>(random() % 15)));
    const uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    expect_both_roads_agree(any);
  }
  for (int p = -30; p <= 30; ++p) {
    const double x = std::pow(10.0, p);
    expect_both_roads_agree(x);
    expect_both_roads_agree(std::nextafter(x, 0.0));
    expect_both_roads_agree(std::nextafter(x, 1e300));
  }
  for (double x :
       {0.0, -0.0, 5e-324, 1e-310, 1.7976931348623157e308, 0.1, 0.3, 2.5, 1e16, 123456789012345680.0})
    expect_both_roads_agree(x);
}

// Shortest texts of 16 and 17 digits take the integer road too. At a power of two the interval of
// the reals that read back is lopsided (the neighbour below is nearer), so the nearest 16-digit
// decimal can fail where another one reads back; around those and around the decimal sizes where
// 16 digits get denser than doubles the roads are compared one by one.
TEST(NumberRounding, SixteenAndSeventeenDigitTextsAgreeWithTheTextRoad) {
  for (int p = -100; p <= 100; ++p) {
    const double two = std::ldexp(1.0, p);
    for (double x : {two, std::nextafter(two, 0.0), std::nextafter(two, 1e300), two * 3, two * 5, two / 3})
      expect_both_roads_agree(x);
  }
  for (double x : {2.662037037037037e-06, 5.324074074074074e-06, 0.30000000000000004, 1.0000000000000002,
                   9007199254740993.0, 1.2345678901234567e-5, 8.999999999999999e15, 9.999999999999999e-9,
                   4.35679e-7 / 86400, 0.23 / 86400, 1.0 / 3})
    expect_both_roads_agree(x);
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> decade(-9, 23);
  for (int i = 0; i < 20000; ++i) {
    // A short decimal divided by a unit factor: the SI values of typed quantities.
    const double x = text_round(std::pow(10.0, decade(random)), 1 + static_cast<unsigned>(random() % 6));
    for (double factor : {86400.0, 3600.0, 1000.0, 3.0, 7.0, 0.3048, 6894.757})
      expect_both_roads_agree(x / factor);
  }
}

// float_repr of each value on a thread of its own, which has made none of them from digits: the
// texts found without help, to compare with those written from known digits.
std::vector<std::string> texts_found_afresh(const std::vector<double>& values) {
  std::vector<std::string> texts;
  std::thread([&] {
    for (double v : values) texts.push_back(float_repr(v));
  }).join();
  return texts;
}

// A value just rounded is written from the digits it was rounded to: those must be its shortest
// text, also where the rounding carried into the next power of ten and at every digit count.
TEST(NumberRounding, TextsOfRoundedValuesAreTheShortest) {
  std::mt19937_64 random(41);
  std::uniform_real_distribution<double> decade(-10, 24);
  std::vector<double> values;
  std::vector<std::string> texts;
  auto round_and_write = [&](double x, unsigned n) {
    values.push_back(round_significant(x, n));
    texts.push_back(float_repr(values.back()));
  };
  for (int i = 0; i < 20000; ++i) {
    const double x = std::pow(10.0, decade(random)) * (random() % 2 ? 1 : -1);
    for (unsigned n : {1u, 6u, 12u, 15u, 1 + static_cast<unsigned>(random() % 15)}) round_and_write(x, n);
  }
  for (double x : {999999999999.7, 9.9999999999996e-7, 0.099999999999999, 1e16 - 2, 123456.7890123})
    for (unsigned n = 1; n <= 15; ++n) round_and_write(x, n);
  const std::vector<std::string> afresh = texts_found_afresh(values);
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(texts[i], afresh[i]);
}

// A value read from a short decimal is written from the digits it was read from, trailing zeros
// and all; at most 15 of them are taken, and past that the value's own shortest text is found.
TEST(NumberRounding, TextsOfDecimalsJustReadAreTheShortest) {
  std::mt19937_64 random(43);
  std::vector<std::pair<uint64_t, int>> decimals = {{864000, 0}, {5, 3}, {999999999999999, 15}, {100, -20},
                                                    {1000000000000000, 0}, {123456789012345, 22}, {7, -22}};
  for (int i = 0; i < 20000; ++i) {
    const unsigned digits = 1 + static_cast<unsigned>(random() % 17);
    uint64_t N = random() % 100000000000000000ULL;
    while (N >= 10 && std::to_string(N).size() > digits) N /= 10;
    if (N != 0) decimals.emplace_back(N, static_cast<int>(random() % 45) - 22);
  }
  std::vector<double> values;
  std::vector<std::string> texts;
  for (auto [N, k] : decimals) {
    values.push_back(std::strtod((std::to_string(N) + "e" + std::to_string(-k)).c_str(), nullptr));
    note_decimal_digits(values.back(), N, k);
    texts.push_back(float_repr(values.back()));
  }
  const std::vector<std::string> afresh = texts_found_afresh(values);
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(texts[i], afresh[i]) << decimals[i].first << "e" << -decimals[i].second;
}

TEST(NumberRounding, ExactTiesGoToTheEvenDigit) {
  for (int64_t v = 1; v < 4000; ++v) {
    expect_both_roads_agree(static_cast<double>(v) + 0.5);
    expect_both_roads_agree(123456789012.0 + static_cast<double>(v) + 0.5);
    expect_both_roads_agree(999999999999.5 - static_cast<double>(v));
    expect_both_roads_agree(1e15 - static_cast<double>(v) + 0.5);
    expect_both_roads_agree(static_cast<double>(v) / 1024.0);
  }
  EXPECT_EQ(round_significant(123456789012.5, 12), 123456789012.0);
  EXPECT_EQ(round_significant(123456789013.5, 12), 123456789014.0);
  EXPECT_EQ(round_significant(-0.125, 2), -0.12);
}

}  // namespace
}  // namespace orvane
