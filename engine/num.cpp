// Number text. std::to_chars gives correctly rounded digits (shortest, or to a precision); the
// layout rules here are Python's.
#include "engine/num.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvane {
namespace {

// Splits the scientific text "d.ddde[+-]xx" made by to_chars into digits and exponent.
DecimalDigits split_scientific(const char* begin, const char* end) {
  DecimalDigits out;
  const char* e = begin;
  while (e != end && *e != 'e') ++e;
  for (const char* p = begin; p != e; ++p)
    if (*p != '.') out.digits.push_back(*p);
  // to_chars does not terminate its text, so the exponent is read within [e + 1, end) only.
  if (e != end) {
    const char* p = e + 1;
    if (p != end && *p == '+') ++p;
    std::from_chars(p, end, out.exponent);
  }
  return out;
}

void strip_trailing_zeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string exponent_text(int e) {
  char buf[16];  // room for any int exponent, so the compiler sees no truncation
  std::snprintf(buf, sizeof buf, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return buf;
}

std::string mantissa_text(const std::string& digits) {
  if (digits.size() == 1) return digits;
  return digits.substr(0, 1) + "." + digits.substr(1);
}

}  // namespace

DecimalDigits shortest_digits(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  DecimalDigits d = split_scientific(buf, r.ptr);
  strip_trailing_zeros(d.digits);
  return d;
}

DecimalDigits rounded_digits(double x, unsigned n) {
  if (n < 1) n = 1;
  // Beyond 767 significant digits every double is exact; to_chars needs a bounded buffer.
  unsigned precision = n > 800 ? 800 : n;
  std::string buf(precision + 32, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                         std::chars_format::scientific, static_cast<int>(precision - 1));
  DecimalDigits d = split_scientific(buf.data(), r.ptr);
  if (d.digits.size() < n) d.digits.append(n - d.digits.size(), '0');
  return d;
}

std::string float_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  // Every value is written and laid out in stack buffers: the result is built once, and most
  // texts fit in the string's own storage. The engine writes every float of a reply through here.
  char sci[32];
  auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific);
  char digits[24];
  int k = 0;
  const char* p = sci;
  for (; p != r.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  int e = 0;
  if (p != r.ptr) {
    const char* q = p + 1;
    if (q != r.ptr && *q == '+') ++q;
    std::from_chars(q, r.ptr, e);
  }
  while (k > 1 && digits[k - 1] == '0') --k;
  char out[48];
  int n = 0;
  if (std::signbit(x)) out[n++] = '-';
  if (e < -4 || e > 15) {
    out[n++] = digits[0];
    if (k > 1) {
      out[n++] = '.';
      std::memcpy(out + n, digits + 1, static_cast<size_t>(k - 1));
      n += k - 1;
    }
    out[n++] = 'e';
    out[n++] = e < 0 ? '-' : '+';
    const int a = e < 0 ? -e : e;  // at most 324: two or three digits
    if (a >= 100) out[n++] = static_cast<char>('0' + a / 100);
    out[n++] = static_cast<char>('0' + a / 10 % 10);
    out[n++] = static_cast<char>('0' + a % 10);
  } else if (e < 0) {
    out[n++] = '0';
    out[n++] = '.';
    for (int i = 0; i < -e - 1; ++i) out[n++] = '0';
    std::memcpy(out + n, digits, static_cast<size_t>(k));
    n += k;
  } else if (k > e + 1) {
    std::memcpy(out + n, digits, static_cast<size_t>(e + 1));
    n += e + 1;
    out[n++] = '.';
    std::memcpy(out + n, digits + e + 1, static_cast<size_t>(k - e - 1));
    n += k - e - 1;
  } else {
    std::memcpy(out + n, digits, static_cast<size_t>(k));
    n += k;
    for (int i = 0; i < e + 1 - k; ++i) out[n++] = '0';
    out[n++] = '.';
    out[n++] = '0';
  }
  return std::string(out, static_cast<size_t>(n));
}

std::string complex_part_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  std::string t = float_repr(x);
  if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
  return t;
}

std::string format_sig(double x, unsigned n) {
  if (n == 0) n = 1;
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  DecimalDigits d = rounded_digits(x, n);
  const int e = d.exponent;
  std::string digits = d.digits;
  strip_trailing_zeros(digits);
  std::string out = std::signbit(x) ? "-" : "";
  if (e < -4 || e >= static_cast<int>(n)) {
    out += mantissa_text(digits) + exponent_text(e);
  } else if (e < 0) {
    out += "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
  } else {
    std::string whole = d.digits.substr(0, static_cast<size_t>(e + 1));
    std::string rest = d.digits.substr(static_cast<size_t>(e + 1));
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
    out += whole;
    if (!rest.empty()) out += "." + rest;
  }
  return out;
}

std::string debug_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 32 || c == 127) {
          out += "\\u{";
          if (c >= 16) out += kHex[c >> 4];
          out += kHex[c & 15];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string str_repr(std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  const char quote = (has_single && !has_double) ? '"' : '\'';
  std::string out(1, quote);
  out.reserve(text.size() + 2);
  for (unsigned char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c == static_cast<unsigned char>(quote)) {
          out += '\\';
          out += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
          // Written digit by digit: a long text of control characters costs no formatted call
          // per character.
          static constexpr char kHexDigits[] = "0123456789abcdef";
          out += "\\x";
          out += kHexDigits[c >> 4];
          out += kHexDigits[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += quote;
  return out;
}

}  // namespace orvane

namespace orvane {

std::expected<std::string, PyError> int_str_limited(mpz_srcptr n) {
  // 14285 bits is the first length at which a value can have more than 4300 digits, and 14288
  // the last at which one can still have 4300 or fewer; between them only the text decides.
  const size_t bits = mpz_sizeinbase(n, 2);
  auto refuse = [] {
    return std::unexpected(PyError::value(
        "Exceeds the limit (4300 digits) for integer string conversion; use "
        "sys.set_int_max_str_digits() to increase the limit"));
  };
  if (bits > 14288) return refuse();
  std::string text(mpz_sizeinbase(n, 10) + 2, '\0');
  mpz_get_str(text.data(), 10, n);
  text.resize(std::strlen(text.c_str()));
  if (bits >= 14285) {
    const size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    if (digits > INT_MAX_STR_DIGITS) return refuse();
  }
  return text;
}

double round_significant(double x, unsigned n) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, static_cast<int>(n));
  double back = x;
  if (ec == std::errc()) std::from_chars(buf, end, back);
  return back;
}

std::string shortest_fixed_text(double x) {
  // The longest is a subnormal: 2 + 323 zeros + 17 digits, well inside the buffer.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (ec != std::errc() || !std::isfinite(x)) return std::string();
  return std::string(buf, end);
}

}  // namespace orvane
