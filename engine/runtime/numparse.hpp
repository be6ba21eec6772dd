// Reading number text typed by people, procedures and files: every decimal text the program reads
// goes through here, so that "1_000.5" and " inf " mean the same thing everywhere and a value past
// the double range is decided in one place (an infinity when too large, a zero when too small).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// Python's float(text), restricted to ASCII digits: surrounding White_Space is ignored, one sign,
// "inf"/"infinity"/"nan" in any case, single underscores between digits. Nothing when the text is
// not a number.
std::optional<double> parse_float_text(std::string_view text);

// A decimal floating-point text with nothing around it: an optional sign, then inf, infinity or
// nan in any letter case, or ASCII digits with at most one point and at least one digit and an
// optional exponent. The nearest double; past the double range an infinity (too large) or a zero
// (too small) of the text's sign.
std::optional<double> read_decimal_float(std::string_view text);
// The same texts as read_decimal_float, but a value past the double range is refused too: a text
// that would round to an infinity, or to zero from non-zero digits, gives nothing.
std::optional<double> read_decimal_float_in_range(std::string_view text);

// digits * 10^scale as the nearest double when that takes one exact operation: digits below 2^53
// and |scale| <= 22, so that digits and 10^scale are both exact doubles and the one product or
// quotient, rounded once, is the correctly rounded value (what reading the text would give).
// Nothing otherwise.
inline std::optional<double> exact_decimal_value(uint64_t digits, int scale) {
  constexpr double kTenPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (digits > (uint64_t{1} << 53) || scale > 22 || scale < -22) return std::nullopt;
  const double m = static_cast<double>(digits);
  return scale >= 0 ? m * kTenPow[scale] : m / kTenPow[-scale];
}

// An unsigned decimal integer of ASCII digits alone (no sign, no spaces, no separators) that fits
// 64 bits; nothing otherwise. The signed form is read_int64_text (engine/runtime/lib.hpp).
std::optional<uint64_t> parse_uint64_text(std::string_view digits);

}  // namespace orvane
