// Number texts: whatever the decimal reader accepts is the nearest double (what from_chars gives
// for a plain literal), and the repr of any double is its shortest text, reading back as the same bits.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The digits of a finite non-zero repr, without sign, point, leading or trailing zeros, and the
// decimal exponent of the first.
orvane::DecimalDigits repr_digits(std::string_view t) {
  orvane::DecimalDigits d;
  if (!t.empty() && t[0] == '-') t.remove_prefix(1);
  const size_t e = t.find('e');
  if (e != std::string_view::npos) d.exponent = std::stoi(std::string(t.substr(e + 1)));
  std::string_view mantissa = t.substr(0, e);
  const size_t point = mantissa.find('.');
  d.exponent += static_cast<int>(point == std::string_view::npos ? mantissa.size() : point) - 1;
  for (char c : mantissa)
    if (c != '.') d.digits.push_back(c);
  const size_t first = d.digits.find_first_not_of('0');
  d.exponent -= static_cast<int>(first);
  d.digits.erase(0, first);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

void round_trip(double x) {
  if (x != x) return;  // NaN: its repr is "nan", read back as some NaN
  std::string text = orvane::float_repr(x);
  auto back = orvane::parse_float_text(text);
  if (!back || !same_bits(*back, x)) orvane::fuzz::broken();
  // Not only a text that reads back: the shortest one, the nearest of that length.
  if (x != 0 && x - x == 0) {
    const orvane::DecimalDigits want = orvane::shortest_digits(x);
    const orvane::DecimalDigits got = repr_digits(text);
    if (got.digits != want.digits || got.exponent != want.exponent) orvane::fuzz::broken();
  }
  (void)orvane::format_sig(x, 12);
}

// A plain decimal literal (digits, one point, an exponent) reads as from_chars reads it.
void same_as_from_chars(std::string_view text, double got) {
  std::string_view body = text;
  const bool negative = !body.empty() && body[0] == '-';
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  for (char c : body)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return;
  double want = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), want);
  if (ec != std::errc() || ptr != body.data() + body.size()) return;
  if (!same_bits(got, negative ? -want : want)) orvane::fuzz::broken();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvane::fuzz::Input in(data, size);
  double bits = in.number<double>();
  round_trip(bits);
  std::string_view text = in.rest();
  if (auto x = orvane::parse_float_text(text)) {
    same_as_from_chars(text, *x);
    round_trip(*x);
  }
  return 0;
}
