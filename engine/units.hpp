// Units and dimensions: reads a unit text such as "kg/(m^2*s)" into its dimension, its factor to
// SI and (for degrees Celsius only) its offset. Pure functions on texts; any thread may call them.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// An exact rational exponent, always in lowest terms with a positive denominator, so that equal
// exponents have equal fields.
struct Ratio {
  int64_t num = 0;
  int64_t den = 1;
  friend bool operator==(const Ratio&, const Ratio&) = default;
};

// Exponents of mass, length, time, current, temperature, amount, luminous intensity and angle.
// Angle is a dimension of its own: rad is not dimensionless.
struct Dimension {
  std::array<Ratio, 8> exp{};
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

enum class BaseDim : uint8_t { Mass, Length, Time, Current, Temperature, Amount, Luminous, Angle };

struct Unit {
  Dimension dimension;
  double scale = 1.0;   // SI value of one unit
  double offset = 0.0;  // added after scaling: 273.15 for degrees Celsius, else 0
};

// One row of the built-in unit table.
struct UnitEntry {
  std::array<int64_t, 8> exponents{};
  double scale = 1.0;
  bool prefixable = false;
};

// A unit text cut into tokens: "(", ")", "*", "/", "%", "1", a power ("^2", "^(1/2)") or a symbol.
// The tokens view the normalised text, which outlives them.
using UnitTokens = std::vector<std::string_view>;

// The entry point: the unit of a text, or one of the messages "empty or oversized unit",
// "not a unit: {}", "unknown unit: {}", "unbalanced parenthesis", "an offset unit cannot be
// combined with another unit", "an offset unit cannot be raised to a power".
[[nodiscard]] std::expected<Unit, std::string> parse_unit(std::string_view text);

// Factors joined by "*" and "/" from pos on; pos ends after the last factor read. `original` is the
// caller's unit text, quoted by "not a unit: {}".
[[nodiscard]] std::expected<Unit, std::string> parse_unit_expr(const UnitTokens& tokens, size_t& pos,
                                                               std::string_view original);
// One factor with its optional power.
[[nodiscard]] std::expected<Unit, std::string> parse_unit_factor(const UnitTokens& tokens, size_t& pos,
                                                                 std::string_view original);

// The built-in table, matched on the whole symbol (case-sensitive).
std::optional<UnitEntry> unit_lookup(std::string_view symbol);

// A rational exponent text ("2", "-3", "1/2", "0.5", ".25") in lowest terms with a positive
// denominator; nothing when it does not read as one.
std::optional<Ratio> parse_exponent(std::string_view text);

// Every exponent multiplied by p/q (q != 0); nothing when a product leaves 64 bits.
std::optional<Dimension> unit_pow(const Dimension& d, int64_t p, int64_t q);

// The replacement of one character (a Unicode scalar value) before tokenising: superscripts two
// and three become "^2" and "^3", the middle dot and dot operator "*", the minus sign "-".
std::string normalize_unit_char(char32_t c);

// The dimension with all eight exponents 0/1 is dimensionless.
inline bool is_dimensionless(const Dimension& d) { return d == Dimension{}; }

}  // namespace orvane
