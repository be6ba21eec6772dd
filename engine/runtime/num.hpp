// Number text: the one place that decides how a number is written. Python's repr of a float, the
// parts of a complex repr, N significant digits, and the quoted text of a string.
#pragma once
#include <gmp.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "engine/runtime/numbase.hpp"
#include "engine/runtime/py/error.hpp"

namespace orvane {

// Python's repr of a float: the shortest text that reads back exactly ("0.1", "1e+16",
// "1000000000000000.0", "nan", "-inf").
std::string float_repr(double x);
// float_repr written at out, which has room for kFloatReprMax chars; returns the end. The text
// is at most 24 chars; the room past it is scratch that may be written over.
inline constexpr size_t kFloatReprMax = 40;
char* float_repr_to(char* out, double x);

// One part of a complex number's repr: float_repr without a trailing ".0" ("1", "-0", "2.5").
std::string complex_part_text(double x);

// Python's format(x, f".{n}g"); a precision of 0 is taken as 1.
std::string format_sig(double x, unsigned n);
// The double nearest x rounded to n significant digits (1 to 17): the text of format(x, f".{n}g")
// read back, both conversions correctly rounded. Non-finite x comes back unchanged.
double round_significant(double x, unsigned n);
// Tells float_repr that `value` (> 0) was just made as the nearest double to N / 10^k, as a reader
// of a short decimal makes it: when N has at most 15 digits, they are its shortest text, and
// writing the value takes them instead of finding them again. Kept per thread.
void note_decimal_digits(double value, uint64_t N, int k);
// A finite x in fixed notation with the shortest digits that read back exactly ("0.000125", "3",
// "1e-300" written out in full); empty for a non-finite x. A large x is written with all the digits
// of its exact value (1e23 -> "99999999999999991611392"); positional_text pads with zeros instead.
std::string shortest_fixed_text(double x);
// Python's format(x, f".{n}f"): exactly n decimals, correctly rounded (half to even on the exact
// binary value); "nan", "inf", "-inf".
std::string format_fixed(double x, unsigned decimals);
// Python's format(x, f".{n}e"): one digit, n decimals and an exponent of at least two digits
// ("1.50e+03"), correctly rounded; "nan", "inf", "-inf".
std::string format_exponent(double x, unsigned decimals);

// The decimal text of an arbitrary-precision integer under Python's limit of 4300 digits: past it,
// Value "Exceeds the limit (4300 digits) for integer string conversion; use
// sys.set_int_max_str_digits() to increase the limit". The refusal is decided on the bit length
// alone except for the four bit lengths where it does not decide, so a huge integer is never
// converted just to be refused.
inline constexpr size_t INT_MAX_STR_DIGITS = 4300;
[[nodiscard]] std::expected<std::string, PyError> int_str_limited(mpz_srcptr n);

// Python's repr of a str.
std::string str_repr(std::string_view text);
// A text in double quotes for diagnostic lines: '"', '\\', tab, CR, LF and NUL escaped as in C,
// other control characters as \u{hex}; everything else, UTF-8 included, as it is.
std::string debug_quoted(std::string_view text);

// The shortest round-trip digits of a finite, non-zero |x| and its decimal exponent, so that
// d1.d2...dk x 10^exponent reads back as |x|. Digits carry no trailing zeros.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};
DecimalDigits shortest_digits(double x);
// |x| rounded to n significant digits (n >= 1), rounding as Python's format does (correctly, half
// to even on the exact binary value). Exactly n digits.
DecimalDigits rounded_digits(double x, unsigned n);
// The shortest digits that read back as |x| when read as a float (not a double); zero gives "0".
DecimalDigits shortest_digits_f32(float x);

// Digits laid out without an exponent, zeros added as the exponent asks: 125e-6 -> "0.000125",
// 125e1 -> "12.5", 12e3 -> "12000"; "-" in front when negative.
std::string positional_text(const DecimalDigits& d, bool negative);
// A double as plain positional decimal text with the fewest digits that read back to it:
// 2 -> "2", 0.5 -> "0.5", 1e-7 -> "0.0000001", 1e23 -> "100000000000000000000000", never an
// exponent; "0" for either zero; "nan", "inf", "-inf".
std::string positional_text(double x);

}  // namespace orvane
