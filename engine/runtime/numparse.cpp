// Number text read back: each reader checks its own grammar (Python's float(), a bare decimal
// literal), then one routine turns the literal into a double with std::from_chars, which rounds
// correctly, and decides what a literal past the double range means.
#include "engine/runtime/numparse.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/runtime/lib.hpp"

namespace orvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_lower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (ascii_lower(s[i]) != lower[i]) return false;
  return true;
}

// For a literal that from_chars found out of range: true when it is too large (not too small).
// The decimal exponent of its leading non-zero digit decides.
bool overflows(std::string_view literal) {
  size_t e = literal.find_first_of("eE");
  std::string_view mantissa = literal.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view x = literal.substr(e + 1);
    bool neg = !x.empty() && x.front() == '-';
    if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
    for (char c : x) {
      if (exponent < 1000000000) exponent = exponent * 10 + (c - '0');
    }
    if (neg) exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  long long position =
      first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
  return position + exponent > 0;
}

enum class Range { Kept, Refused };

// The value of an unsigned literal of digits, at most one point and an optional exponent, when its
// significant digits make an integer M of at most 2^53 and the literal is M times 10^p with
// |p| <= 22: then M and 10^p are both exact doubles, and the one product or quotient, rounded once,
// is the correctly rounded value of the text, as from_chars would give it. Most texts people and
// the program write (short decimals such as "0.23" or "9.1", twelve-digit results) take this road;
// anything else gives nothing and is read by from_chars.
std::optional<double> short_literal_value(const char* p, const char* end) {
  constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  const char* const begin = p;
  uint64_t digits = 0;  // the significant digits read so far, kept below 2^53
  const char* point = nullptr;
  for (; p != end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (digits >= kExactLimit / 10) return std::nullopt;  // digits * 10 + 9 could pass 2^53
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
    } else if (c == '.' && !point) {
      point = p;
    } else {
      break;
    }
  }
  if (p - begin == (point ? 1 : 0)) return std::nullopt;  // no digit
  // The power of ten of the last digit read; a run of fraction digits that long is far out of reach.
  const ptrdiff_t fraction = point ? p - point - 1 : 0;
  if (fraction > 1000) return std::nullopt;
  int scale = -static_cast<int>(fraction);
  if (p != end) {  // only an exponent may follow: [eE][+-]?[0-9]+
    if (*p != 'e' && *p != 'E') return std::nullopt;
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return std::nullopt;
    int exponent = 0;
    for (; p != end; ++p) {
      if (*p < '0' || *p > '9' || exponent > 1000) return std::nullopt;
      exponent = exponent * 10 + (*p - '0');
    }
    scale += negative ? -exponent : exponent;
  }
  return exact_decimal_value(digits, scale);
}

// The value of a literal whose grammar the caller has checked: an optional sign, digits with at
// most one point, an optional exponent. Past the double range: an infinity or a zero of the
// literal's sign, or nothing when `range` refuses it. Nothing when from_chars does not read it whole.
std::optional<double> literal_value(std::string_view literal, Range range) {
  const bool negative = !literal.empty() && literal.front() == '-';
  std::string_view unsigned_part = literal;
  if (!unsigned_part.empty() && (unsigned_part.front() == '+' || unsigned_part.front() == '-'))
    unsigned_part.remove_prefix(1);
  const char* begin = unsigned_part.data();
  const char* end = begin + unsigned_part.size();
  if (auto value = short_literal_value(begin, end)) return negative ? -*value : *value;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    if (range == Range::Refused) return std::nullopt;
    value = overflows(unsigned_part) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// read_decimal_float's grammar and words, with what a value past the range becomes.
std::optional<double> decimal_float(std::string_view text, Range range) {
  size_t n = text.size();
  size_t i = 0;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < n && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) {
    std::string_view word = text.substr(i);
    bool negative = text[0] == '-';
    if (equals_ascii_lower(word, "inf") || equals_ascii_lower(word, "infinity"))
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equals_ascii_lower(word, "nan")) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
  }
  // The short road checks the whole grammar itself; what it declines is checked and read below.
  if (auto value = short_literal_value(text.data() + i, text.data() + n)) return text[0] == '-' ? -*value : *value;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t start = i;
    while (i < n && is_digit(text[i])) ++i;
    if (i == start) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  return literal_value(text, range);
}

}  // namespace

std::optional<double> parse_float_text(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ascii_lower(s, "inf") || equals_ascii_lower(s, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_ascii_lower(s, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

  // An underscore is only a digit separator: it must stand between two ASCII digits.
  std::string body;
  body.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      if (i == 0 || i + 1 == s.size() || !is_digit(s[i - 1]) || !is_digit(s[i + 1])) return std::nullopt;
      continue;
    }
    body.push_back(c);
  }
  bool any_digit = false;
  for (char c : body) {
    if (is_digit(c)) {
      any_digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  const char first = body.front();
  if (first == 'e' || first == 'E' || first == '+' || first == '-') return std::nullopt;
  // A result out of range is still a float in Python: overflow gives an infinity, underflow zero.
  std::optional<double> value = literal_value(body, Range::Kept);
  if (!value) return std::nullopt;
  return sign * *value;
}

std::optional<double> read_decimal_float(std::string_view text) { return decimal_float(text, Range::Kept); }

std::optional<double> read_decimal_float_in_range(std::string_view text) {
  return decimal_float(text, Range::Refused);
}

std::optional<uint64_t> parse_uint64_text(std::string_view digits) {
  // from_chars takes neither sign for an unsigned type, so digits alone get through.
  uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace orvane
