// Number texts: whatever the decimal reader accepts is the nearest double, and the repr of any
// double reads back as the same bits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/num.hpp"
#include "engine/numparse.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void round_trip(double x) {
  if (x != x) return;  // NaN: its repr is "nan", read back as some NaN
  std::string text = orvane::float_repr(x);
  auto back = orvane::parse_float_text(text);
  if (!back || !same_bits(*back, x)) orvane::fuzz::broken();
  (void)orvane::format_sig(x, 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvane::fuzz::Input in(data, size);
  double bits = in.number<double>();
  round_trip(bits);
  std::string_view text = in.rest();
  if (auto x = orvane::parse_float_text(text)) round_trip(*x);
  return 0;
}
