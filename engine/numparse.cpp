// Python's float() of a text, read with std::from_chars (correctly rounded) after the checks that
// Python makes and from_chars does not (underscores, a second sign, a lone exponent).
#include "engine/numparse.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/lib.hpp"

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
  long long position = first < point ? static_cast<long long>(point - first) - 1
                                     : -static_cast<long long>(first - point);
  return position + exponent > 0;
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
      if (i == 0 || i + 1 == s.size() || !is_digit(s[i - 1]) || !is_digit(s[i + 1]))
        return std::nullopt;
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

  double value = 0.0;
  const char* begin = body.data();
  const char* end = body.data() + body.size();
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  // A result out of range is still a float in Python: overflow gives an infinity, underflow zero.
  if (ec == std::errc::result_out_of_range && ptr == end)
    return sign * (overflows(body) ? std::numeric_limits<double>::infinity() : 0.0);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return sign * value;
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
