// Number text. std::to_chars gives correctly rounded digits (shortest, or to a precision); the
// layout rules here are Python's.
#include "engine/runtime/num.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// Powers of ten up to 10^22, the largest exact in a double, and of five as integers.
constexpr double kTenPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxTenPow = 22;
constexpr auto kFivePow = [] {
  std::array<uint64_t, kMaxTenPow + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= kMaxTenPow; ++i) p[i] = p[i - 1] * 5;
  return p;
}();
constexpr uint64_t kTenPowInt[] = {1ULL,
                                   10ULL,
                                   100ULL,
                                   1000ULL,
                                   10000ULL,
                                   100000ULL,
                                   1000000ULL,
                                   10000000ULL,
                                   100000000ULL,
                                   1000000000ULL,
                                   10000000000ULL,
                                   100000000000ULL,
                                   1000000000000ULL,
                                   10000000000000ULL,
                                   100000000000000ULL,
                                   1000000000000000ULL,
                                   10000000000000000ULL,
                                   100000000000000000ULL};

using u128 = unsigned __int128;

// A finite x > 0 scaled by a power of ten to n significant digits, exactly: x * 10^k = q + r / den
// with 10^(n-1) <= q < 10^n and 0 <= r < den, in integers of 128 bits.
struct ScaledDecimal {
  u128 q = 0;
  u128 r = 0;
  u128 den = 1;
  int den_shift = -1;  // den is 2^den_shift, or -1 when it is not a power of two
  int k = 0;
  int s = 0;  // x = m * 2^(s - k)
  uint64_t m = 0;
  bool lopsided = false;  // x is a power of two: the neighbour below is twice as near
  // Half an ulp of x scaled as the distance to q is (times 10^k and 2 den): the reach of x's
  // rounding interval, the reals that read back as x. Set by find_interval.
  u128 half_ulp = 0;

  void find_interval() {
    // Half an ulp, 2^(e-1), times 10^k and 2 den is 5^max(k,0) * 2^max(s,0).
    half_ulp = k >= 0 ? u128{kFivePow[k]} : u128{1};
    if (s > 0) half_ulp <<= s;
  }

  // The nearest n-digit integer, ties to even (10^n after rounding up from 10^n - 1).
  uint64_t rounded() const { return rounded(rounds_up()); }
  uint64_t rounded(bool up) const { return static_cast<uint64_t>(q) + (up ? 1 : 0); }
  bool rounds_up() const { return 2 * r > den || (2 * r == den && (q & 1)); }
  // Whether rounded() / 10^k lies in x's rounding interval: within half an ulp on either side (a
  // quarter below a power of two), the ends included when the significand is even.
  bool reads_back(bool up) const {
    const u128 twice_distance = up ? 2 * (den - r) : 2 * r;
    const u128 reach = !up && r != 0 && lopsided ? 2 * twice_distance : twice_distance;
    return (m & 1) == 0 ? reach <= half_ulp : reach < half_ulp;
  }
  // One more digit: x * 10^(k+1) = 10 q + 10 r / den.
  void next_digit() {
    u128 t = 10 * r;
    u128 digit;
    if (den_shift >= 0) {
      digit = t >> den_shift;
      t &= den - 1;
    } else {
      digit = 0;
      while (t >= den) {
        t -= den;
        ++digit;
      }
    }
    q = 10 * q + digit;
    r = t;
    half_ulp *= 10;
    ++k;
  }
};

// x scaled to n significant digits (1 <= n <= 17); false when x lies outside the range this covers
// (|k| > 22: below about 1e-8 for 15 digits, or above about 1e22), and the caller takes the
// general road.
[[gnu::always_inline]] inline bool scale_decimal(double x, int n, ScaledDecimal& v) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>(bits >> 52) & 0x7ff;
  if (biased == 0 || biased == 0x7ff) return false;  // subnormal (far below the range) or not finite
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = biased - 1075;  // x = m * 2^e exactly, 2^52 <= m < 2^53
  // floor(log10(2^(e + 52))), the decade of x or the one below it; corrected below.
  const int decade = ((e + 52) * 78913) >> 18;
  int k = n - 1 - decade;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (k > kMaxTenPow || k < -kMaxTenPow) return false;
    // x * 10^k = m * 5^k * 2^(e + k), or m * 2^(e + k) / 5^-k
    const int s = e + k;
    if (k >= 0) {
      const u128 num = static_cast<u128>(m) * kFivePow[k];
      if (s >= 0) {
        if (s > 20) return false;  // far above n digits
        v.q = num << s;
        v.r = 0;
        v.den = 1;
        v.den_shift = 0;
      } else {
        if (-s > 120) return false;  // far below n digits
        v.den_shift = -s;
        if (-s < 64) {
          // The common case, in 64-bit parts: q < 10^18 whatever the attempt, and r < 2^63.
          const int sh = -s;
          const auto lo = static_cast<uint64_t>(num);
          const auto hi = static_cast<uint64_t>(num >> 64);
          v.q = (hi << (64 - sh)) | (lo >> sh);
          v.r = lo & ((uint64_t{1} << sh) - 1);
          v.den = uint64_t{1} << sh;
        } else {
          v.q = num >> -s;
          v.r = num & ((u128{1} << -s) - 1);
          v.den = u128{1} << -s;
        }
      }
    } else {
      u128 num = m;
      v.den = kFivePow[-k];
      if (s >= 0) {
        if (s > 60) return false;
        num <<= s;
      } else {
        if (-s > 60) return false;
        v.den <<= -s;
      }
      v.q = num / v.den;
      v.r = num % v.den;
      v.den_shift = -1;
    }
    if (v.q < kTenPowInt[n - 1]) {
      ++k;
      continue;
    }
    if (v.q >= kTenPowInt[n]) {
      --k;
      continue;
    }
    v.k = k;
    v.s = s;
    v.m = m;
    v.lopsided = m == (uint64_t{1} << 52) && biased > 1;
    return true;
  }
  return false;
}

// The n significant digits (1 <= n <= 17) of a finite x > 0, correctly rounded from its exact
// binary value with ties to even, as an integer N and a power k: the rounded value is N / 10^k
// (N may come out as 10^n after rounding up). False outside scale_decimal's range.
bool exact_decimal(double x, int n, uint64_t& N, int& k) {
  ScaledDecimal v;
  if (!scale_decimal(x, n, v)) return false;
  N = v.rounded();
  k = v.k;
  return true;
}

// N / 10^k as the nearest double: one correctly rounded division or product of exact operands,
// which is what reading the decimal text back gives.
double decimal_value(uint64_t N, int k) {
  return k >= 0 ? static_cast<double>(N) / kTenPow[k] : static_cast<double>(N) * kTenPow[-k];
}

// Values this thread lately made from their decimal digits, with those digits: every output of a
// computation is rounded to 12 digits and then written, and most inputs are read from short
// decimals and written back as they are; writing them would otherwise find the same digits again.
// A value made as the nearest double to N / 10^k, N of at most 15 digits, is the only decimal of 15
// digits or fewer that reads back as it (such decimals lie further apart than neighbouring
// doubles), so its shortest text is N without its trailing zeros. Kept in slots chosen by the
// value's bits: a later value in the same slot replaces an earlier one.
struct KnownDigits {
  double value = 0;  // > 0; 0 in a slot never filled
  uint64_t N = 0;
  int k = 0;
  int count = 0;  // 10^(count-1) <= N <= 10^count (10^count after rounding up)
};
constexpr size_t kKnownSlots = 64;
thread_local std::array<KnownDigits, kKnownSlots> known_digits{};

size_t known_slot(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 58);
}

void keep_digits(double value, uint64_t N, int k, int count) { known_digits[known_slot(value)] = {value, N, k, count}; }

// The digits value was made from, when they are kept.
const KnownDigits* known_digits_of(double value) {
  const KnownDigits& kept = known_digits[known_slot(value)];
  return kept.value == value ? &kept : nullptr;
}

// The shortest digits that read back as |x| in x's own type (a double's or a float's).
template <typename Float>
DecimalDigits shortest_digits_of(Float x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  DecimalDigits d = split_scientific(buf, r.ptr);
  strip_trailing_zeros(d.digits);
  return d;
}

}  // namespace

DecimalDigits shortest_digits(double x) { return shortest_digits_of(x); }

DecimalDigits rounded_digits(double x, unsigned n) {
  if (n < 1) n = 1;
  // Beyond 767 significant digits every double is exact; to_chars needs a bounded buffer.
  unsigned precision = n > 800 ? 800 : n;
  std::string buf(precision + 32, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x), std::chars_format::scientific,
                         static_cast<int>(precision - 1));
  DecimalDigits d = split_scientific(buf.data(), r.ptr);
  if (d.digits.size() < n) d.digits.append(n - d.digits.size(), '0');
  return d;
}

namespace {

// The eight decimal digits of v < 10^8, leading zeros included, as the ASCII bytes of a word in
// memory order. All eight at once: the word holds v's two halves of
// four digits in 32-bit lanes, each lane is split into two of two digits in 16-bit lanes, then
// each of those into two single digits in bytes. The multiply-and-shift quotients are exact for
// the sizes of their lanes (below 10^4 for / 100, below 100 for / 10).
[[gnu::always_inline]] inline uint64_t eight_digits(uint32_t v) {
  const uint64_t merged = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  const uint64_t hundreds_high = ((merged * 10486) >> 20) & ((uint64_t{0x7F} << 32) | 0x7F);
  const uint64_t pairs = ((merged - 100 * hundreds_high) << 16) | hundreds_high;
  uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  tens |= (pairs - 10 * tens) << 8;
  const uint64_t ascii = tens | 0x3030303030303030ULL;
  if constexpr (std::endian::native == std::endian::big) return std::byteswap(ascii);
  return ascii;
}

// The significant digits of a float's text: k digits at digits[0, k), the first of decimal
// exponent e, followed in the buffer by '0's.
struct ReprDigits {
  const char* digits;
  int k;
  int e;
};

// The correctly rounded decimal of the fewest digits (15, 16 or 17) that reads back as a, as
// N x 10^-power with count digits; back is false when none of these roads settles it.
struct ShortRounding {
  bool back = false;
  uint64_t N = 0;
  int power = 0;
  int count = 0;
};

// The shortest text is the correctly rounded one of the fewest digits that reads back. No other
// decimal of 15 digits or fewer can read back when the 15-digit rounding does not (they lie
// further apart than x's neighbours), so that one, without its trailing zeros, is the text when
// it reads back. At 16 digits, the nearest one that reads back is the text; when the nearest
// does not, none does unless x's interval is lopsided (at a power of two), and then the general
// road decides. With no 16 digits, the 17-digit rounding reads back. Most outputs are rounded to
// 12 digits and take the first road, unless the digits they were made from are still known.
[[gnu::always_inline]] inline ShortRounding shortest_rounding(double a) {
  ShortRounding r;
  if (const KnownDigits* kept = known_digits_of(a)) {
    r.back = true;
    r.N = kept->N;
    r.power = kept->k;
    r.count = kept->count;
    return r;
  }
  ScaledDecimal v;
  if (!scale_decimal(a, 15, v)) return r;
  v.find_interval();
  r.count = 15;
  bool up = v.rounds_up();
  r.back = v.reads_back(up);
  if (!r.back) {
    v.next_digit();
    r.count = 16;
    up = v.rounds_up();
    r.back = v.reads_back(up);
    if (!r.back && !v.lopsided) {
      v.next_digit();
      r.count = 17;
      up = v.rounds_up();
      r.back = v.reads_back(up);
    }
  }
  r.N = v.rounded(up);
  r.power = v.k;
  return r;
}

// The digits of a rounding that reads back, written into buf without their trailing zeros.
[[gnu::always_inline]] inline ReprDigits rounded_digits_in(char* buf, ShortRounding r) {
  if (r.N == kTenPowInt[r.count]) {  // rounded up to the next power of ten
    r.N /= 10;
    --r.power;
  }
  const int e = r.count - 1 - r.power;
  // N < 10^17 as one digit and two words of eight, written at buf[0, 17); its count digits are
  // the last ones.
  const uint64_t high = r.N / 100000000;
  const uint64_t low_word = eight_digits(static_cast<uint32_t>(r.N % 100000000));
  const uint64_t middle_word = eight_digits(static_cast<uint32_t>(high % 100000000));
  buf[0] = static_cast<char>('0' + high / 100000000);
  std::memcpy(buf + 1, &middle_word, 8);
  std::memcpy(buf + 9, &low_word, 8);
  // Trailing zeros: the '0' bytes at the end of the last word (its high bytes in memory order),
  // then of the one before. N > 0 has at most count - 1 of them.
  constexpr uint64_t kZeros = 0x3030303030303030ULL;
  auto last_zeros = [](uint64_t word) {  // word != 0, a byte of it 0 for each '0' digit
    return (std::endian::native == std::endian::little ? std::countl_zero(word) : std::countr_zero(word)) / 8;
  };
  int k = r.count;
  if (const uint64_t rest = low_word ^ kZeros; rest != 0) {
    k -= last_zeros(rest);
  } else {
    k -= 8 + last_zeros(middle_word ^ kZeros);  // not all '0': N has a non-zero digit
  }
  return ReprDigits{buf + (17 - r.count), k, e};
}

// The general road: the shortest digits as to_chars finds them, written into buf without their
// trailing zeros.
ReprDigits scientific_digits_in(char* buf, double a) {
  int k = 0, e = 0;
  char sci[32];
  auto r = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific);
  const char* p = sci;
  for (; p != r.ptr && *p != 'e'; ++p)
    if (*p != '.') buf[k++] = *p;
  if (p != r.ptr) {
    const char* q = p + 1;
    if (q != r.ptr && *q == '+') ++q;
    std::from_chars(q, r.ptr, e);
  }
  while (k > 1 && buf[k - 1] == '0') --k;
  return ReprDigits{buf, k, e};
}

// The text of the digits after the sign: exponent form below 1e-4 and from 1e16 on, else
// positional with at least one digit after the point. Each part is laid out with copies of a
// fixed size: out has room for kFloatReprMax chars, and what lands past the end returned is left
// there unread.
[[gnu::always_inline]] inline char* lay_out_digits(char* out, ReprDigits d) {
  const char* digits = d.digits;
  const int k = d.k, e = d.e;
  int n = 0;
  if (e < -4 || e > 15) {
    out[n++] = digits[0];
    if (k > 1) {
      out[n++] = '.';
      std::memcpy(out + n, digits + 1, 16);
      n += k - 1;
    }
    out[n++] = 'e';
    out[n++] = e < 0 ? '-' : '+';
    const int a = e < 0 ? -e : e;  // at most 324: two or three digits
    if (a >= 100) out[n++] = static_cast<char>('0' + a / 100);
    out[n++] = static_cast<char>('0' + a / 10 % 10);
    out[n++] = static_cast<char>('0' + a % 10);
  } else if (e < 0) {
    std::memcpy(out + n, "0.000", 5);
    n += 1 - e;
    std::memcpy(out + n, digits, 24);
    n += k;
  } else if (k > e + 1) {
    std::memcpy(out + n, digits, 16);
    out[n + e + 1] = '.';
    std::memcpy(out + n + e + 2, digits + e + 1, 16);
    n += k + 1;
  } else {
    // A whole number: its digits, the '0's after them, then ".0".
    std::memcpy(out + n, digits, 16);
    n += e + 1;
    out[n++] = '.';
    out[n++] = '0';
  }
  return out + n;
}

}  // namespace

char* float_repr_to(char* out, double x) {
  auto put = [out](std::string_view t) {
    std::memcpy(out, t.data(), t.size());
    return out + t.size();
  };
  if (std::isnan(x)) return put("nan");
  if (std::isinf(x)) return put(x > 0 ? "inf" : "-inf");
  if (x == 0) return put(std::signbit(x) ? "-0.0" : "0.0");
  // The digits are written and laid out in stack buffers, straight into the caller's: the engine
  // writes every float of a reply through here. The digits are followed by '0's, room enough for
  // every copy of the layout to move a fixed block of them.
  char buf[48];
  std::memset(buf, '0', sizeof buf);
  const double a = std::fabs(x);
  const ShortRounding r = shortest_rounding(a);
  const ReprDigits d = r.back ? rounded_digits_in(buf, r) : scientific_digits_in(buf, a);
  if (std::signbit(x)) *out++ = '-';
  return lay_out_digits(out, d);
}

std::string float_repr(double x) {
  char buf[kFloatReprMax];
  return std::string(buf, float_repr_to(buf, x));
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

[[nodiscard]] std::expected<std::string, PyError> int_str_limited(mpz_srcptr n) {
  // 14285 bits is the first length at which a value can have more than 4300 digits, and 14288
  // the last at which one can still have 4300 or fewer; between them only the text decides.
  const size_t bits = mpz_sizeinbase(n, 2);
  auto refuse = [] {
    return std::unexpected(
        PyError::value("Exceeds the limit (4300 digits) for integer string conversion; use "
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

void note_decimal_digits(double value, uint64_t N, int k) {
  if (!(value > 0) || N == 0 || N >= kTenPowInt[15] || k > kMaxTenPow || k < -kMaxTenPow) return;
  int count = 1;
  while (N >= kTenPowInt[count]) ++count;
  keep_digits(value, N, k, count);
}

double round_significant(double x, unsigned n) {
  // Most roundings (every output of a computation is rounded to 12 digits) are done exactly on
  // integers; the text road below gives the same double and covers the rest.
  if (n >= 1 && n <= 15 && std::isfinite(x) && x != 0) {
    uint64_t N = 0;
    int k = 0;
    if (exact_decimal(std::fabs(x), static_cast<int>(n), N, k)) {
      const double v = decimal_value(N, k);
      keep_digits(v, N, k, static_cast<int>(n));
      return x < 0 ? -v : v;
    }
  }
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

namespace {

// x with `decimals` digits after the point in `format`, or Python's words for NaN and infinity;
// `room` is what the text needs besides its decimals.
std::string precision_text(double x, std::chars_format format, unsigned decimals, size_t room) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  std::string buf(static_cast<size_t>(decimals) + room, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, format, static_cast<int>(decimals));
  buf.resize(static_cast<size_t>(r.ptr - buf.data()));
  return buf;
}

}  // namespace

std::string format_fixed(double x, unsigned decimals) {
  // 309 integer digits at the most, a sign and a point: the rest is the decimals.
  return precision_text(x, std::chars_format::fixed, decimals, 330);
}

std::string format_exponent(double x, unsigned decimals) {
  // to_chars writes "d.ddde+XX" with at least two exponent digits, as Python does.
  return precision_text(x, std::chars_format::scientific, decimals, 40);
}

DecimalDigits shortest_digits_f32(float x) { return shortest_digits_of(x); }

std::string positional_text(const DecimalDigits& d, bool negative) {
  std::string out = negative ? "-" : "";
  const int k = static_cast<int>(d.digits.size());
  const int point = d.exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0." + std::string(static_cast<size_t>(-point), '0') + d.digits;
  } else if (k > point) {
    out += d.digits.substr(0, static_cast<size_t>(point)) + "." + d.digits.substr(static_cast<size_t>(point));
  } else {
    out += d.digits + std::string(static_cast<size_t>(point - k), '0');
  }
  return out;
}

std::string positional_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0.0) return "0";
  return positional_text(shortest_digits(x), std::signbit(x));
}

}  // namespace orvane
