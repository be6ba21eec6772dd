// format(value, specifier): Python's format-specifier mini-language for the runtime's numbers. The procedure
// framework formats with "" (the value's str) and ".12g" (12 significant digits); every other specifier
// follows the same rules for integers, floats, complex numbers and fractions.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/py/py.hpp"

namespace orvane {

// Widths above this make a specifier invalid.
inline constexpr uint64_t FORMAT_WIDTH_LIMIT = 1048576;

// [[fill]align][sign][z][#][0][width][grouping][.precision][type]
struct FormatSpec {
  std::optional<uint64_t> precision;
  std::string type;  // empty or one character
  uint64_t width = 0;
  std::string fill = " ";  // one character (UTF-8)
  char sign = '-';         // '+', '-' or ' '
  char align = 0;          // '<', '>', '=', '^', or 0 when absent
  char grouping = 0;       // ',', '_', or 0 when absent
  bool alternate = false;  // '#'
  bool zero = false;       // '0' before the width
};

// The parsed specifier, or nothing when it breaks the grammar (a width above FORMAT_WIDTH_LIMIT too).
std::optional<FormatSpec> parse_format_spec(std::string_view format_spec);

// format(value, specifier) as a Str. A specifier that does not parse fails with Value "Invalid format
// specifier"; a non-empty specifier for a value that is not a number fails with Unsupported
// "format spec {} for this value".
[[nodiscard]] PyResult format_value(const PyValue& value, std::string_view format_spec);

// The pieces, for callers that hold plain numbers.
// An integer under a specifier: the text; nothing when the specifier asks for no integer presentation (the
// caller formats the number as a float); or a Value failure.
[[nodiscard]] std::expected<std::optional<std::string>, PyError> format_int(const mpz_class& n,
                                                                            std::string_view format_spec);
// A double under a specifier; never fails (an unreadable specifier falls back to readable parts or repr).
std::string format_float(double x, std::string_view format_spec);
// A fraction under ".{digits}f" exactly, ties to even; nothing for any other specifier.
std::optional<std::string> format_fraction_fixed(const mpq_class& q, std::string_view format_spec);
// sign + prefix + body padded to the specifier's width by its fill and alignment.
std::string pad_field(const FormatSpec& format_spec, std::string_view sign, std::string_view prefix,
                      std::string_view body, char default_align);
// format_fixed with the leading digits grouped by "," when `comma` is set.
std::string fixed_text(uint64_t precision, bool comma, double x);
// "," between groups of three digits in the leading run of digits (after an optional "-").
std::string group_thousands(std::string_view text);

}  // namespace orvane
