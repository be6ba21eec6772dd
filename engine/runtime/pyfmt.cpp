// Format specifications. Integers are written digit by digit in their base; floats go through the
// shared number text (float_repr, format_sig, format_fixed, format_exponent), so that ".12g" here
// and the engine's 6-digit texts come from one routine; the numbers of a specifier are read by
// numparse.
#include "engine/runtime/pyfmt.hpp"

#include <algorithm>
#include <cmath>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Precisions beyond these bounds are refused by format_value; format_float, which never fails,
// writes repr for them instead of building megabytes of digits.
constexpr uint64_t kFixedPrecisionLimit = 65535;
// Significant-digit types ('g', 'G' or none) allow one more digit than the fixed and exponent
// types; precision_too_big uses the same split.
constexpr uint64_t kSignificantPrecisionLimit = 65536;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The alignment characters are left, right, padding after the sign, and centred.
bool is_align(char c) { return c == '<' || c == '>' || c == '=' || c == '^'; }

// With comma set, group_thousands adds commas to the leading run of digits of format_sig's text.
std::string significant_text(double x, uint64_t precision, bool comma) {
  std::string t = format_sig(x, static_cast<unsigned>(precision));
  return comma ? group_thousands(t) : t;
}

// Python's repr with the digits grouped by thousands would be odd; repr is used as it is.
std::string read_spec_text(double x, std::string_view r) {
  // Reads a lenient subset: an optional '+', an optional ',', an optional ".digits" precision (a
  // '+' after the dot is accepted), then the type, which is the first '%' or ASCII letter.
  bool plus = false;
  bool comma = false;
  size_t i = 0;
  if (i < r.size() && r[i] == '+') {
    plus = true;
    ++i;
  }
  if (i < r.size() && r[i] == ',') {
    comma = true;
    ++i;
  }
  size_t type_at = i;
  while (type_at < r.size() && !(r[type_at] == '%' || is_ascii_letter(r[type_at]))) ++type_at;
  std::string_view precision_part = r.substr(i, type_at - i);
  std::optional<uint64_t> precision;
  // A precision needs a leading dot and only digits. A part like "10.3" does not start with the
  // dot, so the type's default precision applies.
  if (precision_part.size() >= 2 && precision_part[0] == '.') {
    std::string_view digits = precision_part.substr(1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), is_ascii_digit))
      precision = parse_uint64_text(digits);
  }
  std::string text;
  const char type = type_at < r.size() ? r[type_at] : '\0';
  // Any character after the type makes the whole specifier unreadable, and repr is written.
  if (type != '\0' && type_at + 1 < r.size()) {
    text = float_repr(x);
  } else {
    switch (type) {
      case '\0': {
        const uint64_t p = precision.value_or(12);
        // With no type, 12 significant digits are the default.
        text = p > kSignificantPrecisionLimit ? float_repr(x) : significant_text(x, p, comma);
        break;
      }
      case 'g':
      case 'G': {
        const uint64_t p = precision.value_or(6);
        text = p > kSignificantPrecisionLimit ? float_repr(x) : significant_text(x, p, comma);
        break;
      }
      case 'f':
      case 'F':
      case '%': {
        const uint64_t p = precision.value_or(6);
        if (p > kFixedPrecisionLimit) {
          text = float_repr(x);
        } else if (type == '%') {
          // '%' scales by 100 before fixed formatting: 0.125 with ".1%" formats 12.5 and appends
          // "%", giving "12.5%".
          text = fixed_text(p, comma, 100 * x) + "%";
        } else {
          text = fixed_text(p, comma, x);
        }
        break;
      }
      case 'e':
      case 'E': {
        const uint64_t p = precision.value_or(6);
        text = p > kFixedPrecisionLimit ? float_repr(x) : format_exponent(x, static_cast<unsigned>(p));
        break;
      }
      // Any other type letter, such as 'n' or 'x', falls back to repr.
      default: text = float_repr(x);
    }
  }
  // Example: "+,.2f" on 1234.5 formats "1,234.50", and the '+' rule gives "+1,234.50"; text that
  // already starts with '-' is left as is.
  if (plus && (text.empty() || text[0] != '-')) text = "+" + text;
  return text;
}

// The specifier reduced to what the float reading uses: sign "+", grouping ",", precision and type.
std::string reduced_spec(const FormatSpec& s) {
  // Fill, alignment, width, '#', the zero flag and '_' grouping are dropped, so a spec parsed from
  // "*>12,.3f" becomes ",.3f"; width and alignment are applied afterwards by pad_field.
  std::string r;
  if (s.sign == '+') r += '+';
  if (s.grouping == ',') r += ',';
  if (s.precision) r += "." + std::to_string(*s.precision);
  r += s.type;
  return r;
}

bool precision_too_big(const FormatSpec& s) {
  if (!s.precision) return false;
  // 'n' and every other type fall under the fixed limit.
  const bool significant = s.type.empty() || s.type == "g" || s.type == "G";
  return *s.precision > (significant ? kSignificantPrecisionLimit : kFixedPrecisionLimit);
}

std::string digits_in_base(const mpz_class& magnitude, int base, bool upper) {
  // get_str writes lowercase letters, and 'X' turns a–f into uppercase.
  std::string d = magnitude.get_str(base);
  if (upper)
    for (char& c : d)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return d;
}

// Example: group_digits("1234567", ',', 3) gives "1,234,567". The callers pass a group of 3 or 4.
std::string group_digits(std::string_view digits, char separator, size_t group) {
  std::string out;
  out.reserve(digits.size() + digits.size() / group);
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes before each digit, except the first, whose count of remaining digits
    // including itself is a multiple of group.
    if (i > 0 && (n - i) % group == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string part_with_sign(std::string text, std::string& sign) {
  // A leading '-' replaces whatever sign the caller chose and is cut from the text; any other text
  // leaves sign unchanged.
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    return text.substr(1);
  }
  return text;
}

[[nodiscard]] PyResult format_complex(double re, double im, const FormatSpec& format_spec) {
  // The type is judged first, as written; "r" is only the internal name of the repr-like layout.
  const bool known_type =
      format_spec.type.empty() ||
      (format_spec.type.size() == 1 && std::string_view("eEfFgGn").contains(format_spec.type[0]));
  // Only no type or one of e, E, f, F, g, G, n is accepted; '%' and 'r' written by the user are
  // refused here.
  if (!known_type)
    return std::unexpected(
        PyError::value("Unknown format code '" + format_spec.type + "' for object of type 'complex'"));
  // A "0" fill is refused, whether written before an alignment or implied by the zero flag (which
  // an explicit alignment without a fill of its own does not cancel).
  if (format_spec.fill == "0" || (format_spec.zero && format_spec.fill == " "))
    return std::unexpected(PyError::value("Zero padding is not allowed in complex format specifier"));
  // A zero flag already set align '=' with fill "0", and that case fails at the zero-padding check
  // first.
  if (format_spec.align == '=')
    return std::unexpected(PyError::value("'=' alignment flag is not allowed in complex format specifier"));
  char type = format_spec.type.empty() ? 'r' : format_spec.type[0];
  bool skip_re = false;
  bool parens = false;
  uint64_t default_precision = 6;
  if (format_spec.type.empty()) {
    // No type: like str(), the real part left out when it is +0 and parentheses otherwise.
    default_precision = 0;
    // signbit tells -0.0 apart, so a real part of -0.0 is kept and parenthesised.
    if (re == 0.0 && !std::signbit(re)) {
      skip_re = true;
    } else {
      parens = true;
    }
  }
  // 'n' formats like 'g'.
  if (type == 'n') type = 'g';
  uint64_t precision = default_precision;
  if (format_spec.precision) {
    precision = *format_spec.precision;
    // A precision with no type turns the repr layout into 'g' with that precision; the str-like
    // choice of parentheses made above still holds.
    if (type == 'r') type = 'g';
  }
  // The check comes before any digits are built.
  if (precision_too_big(format_spec)) return std::unexpected(PyError::value("precision too big"));
  const bool comma = format_spec.grouping == ',';
  auto part = [&](double x) -> std::string {
    switch (type) {
      // 'r' writes each part with complex_part_text, grouped when ',' is given; 'g', 'G' and 'n'
      // take the default branch.
      case 'r': return comma ? group_thousands(complex_part_text(x)) : complex_part_text(x);
      case 'e':
      case 'E': return format_exponent(x, static_cast<unsigned>(precision));
      case 'f':
      case 'F': return fixed_text(precision, comma, x);
      default: return significant_text(x, precision, comma);
    }
  };
  auto sign_of_spec = [&]() -> std::string {
    return format_spec.sign == '+' ? "+" : format_spec.sign == ' ' ? " " : "";
  };
  std::string body = parens ? "(" : "";
  if (!skip_re) {
    // The spec's sign goes on the real part, but a negative part's own '-' replaces it.
    std::string re_sign = sign_of_spec();
    std::string digits = part_with_sign(part(re), re_sign);
    body += re_sign + digits;
  }
  // The imaginary part is joined with "+" unless it is negative. When it stands alone it takes the
  // spec's sign instead.
  std::string im_sign = skip_re ? sign_of_spec() : "+";
  std::string im_digits = part_with_sign(part(im), im_sign);
  body += im_sign + im_digits + "j";
  if (parens) body += ")";
  // Width and fill apply to the whole text, parentheses included, right-aligned by default.
  return str_value(pad_field(format_spec, "", "", body, '>'));
}

std::string format_float_parsed(double x, const std::optional<FormatSpec>& parsed,
                                std::string_view format_spec);

// An oversized precision is refused with a ValueError here, whereas format_float_parsed alone
// would fall back to repr.
[[nodiscard]] PyResult float_formatted(double x, const FormatSpec& format_spec, std::string_view text) {
  if (precision_too_big(format_spec)) return std::unexpected(PyError::value("precision too big"));
  return str_value(format_float_parsed(x, format_spec, text));
}

}  // namespace

// Reads [[fill]align][sign][z][#][0][width][grouping][.precision][type] in that order. It gives
// nullopt for a width over FORMAT_WIDTH_LIMIT, a dot with no digits, an unreadable number, or a
// type longer than one character.
std::optional<FormatSpec> parse_format_spec(std::string_view s) {
  FormatSpec format_spec;
  size_t i = 0;
  // Fill and align: the fill may be any character, so look past its UTF-8 bytes.
  const size_t first = s.empty() ? 0 : utf8_char_length_at(s, 0);
  if (s.size() > first && is_align(s[first])) {
    format_spec.fill = std::string(s.substr(0, first));
    format_spec.align = s[first];
    i = first + 1;
  } else if (!s.empty() && is_align(s[0])) {
    format_spec.align = s[0];
    i = 1;
  }
  if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) format_spec.sign = s[i++];
  // 'z' is accepted and then ignored.
  if (i < s.size() && s[i] == 'z') ++i;
  if (i < s.size() && s[i] == '#') {
    format_spec.alternate = true;
    ++i;
  }
  if (i < s.size() && s[i] == '0') {
    format_spec.zero = true;
    ++i;
  }
  size_t w = i;
  while (w < s.size() && is_ascii_digit(s[w])) ++w;
  if (w > i) {
    auto width = parse_uint64_text(s.substr(i, w - i));
    if (!width || *width > FORMAT_WIDTH_LIMIT) return std::nullopt;
    format_spec.width = *width;
    i = w;
  }
  if (i < s.size() && (s[i] == ',' || s[i] == '_')) format_spec.grouping = s[i++];
  if (i < s.size() && s[i] == '.') {
    size_t p = i + 1;
    while (p < s.size() && is_ascii_digit(s[p])) ++p;
    // A '.' must be followed by at least one digit.
    if (p == i + 1) return std::nullopt;
    auto precision = parse_uint64_text(s.substr(i + 1, p - i - 1));
    if (!precision) return std::nullopt;
    format_spec.precision = *precision;
    i = p;
  }
  std::string_view rest = s.substr(i);
  // The type may be one UTF-8 character of any byte length; anything longer rejects the spec.
  if (!rest.empty() && utf8_char_length_at(rest, 0) != rest.size()) return std::nullopt;
  format_spec.type = std::string(rest);
  // A zero flag with no explicit alignment becomes a "0" fill with '=', so zeros go between the
  // sign and the digits. An explicit alignment leaves the fill untouched.
  if (format_spec.zero && format_spec.align == 0) {
    format_spec.fill = "0";
    format_spec.align = '=';
  }
  return format_spec;
}

std::string pad_field(const FormatSpec& format_spec, std::string_view sign, std::string_view prefix,
                      std::string_view body, char default_align) {
  // Width is measured in characters, so multi-byte signs, prefixes and bodies count once each.
  const uint64_t n = utf8_char_count(sign) + utf8_char_count(prefix) + utf8_char_count(body);
  std::string joined = std::string(sign) + std::string(prefix);
  // Width is only a minimum: a body that already fills it is not padded.
  if (n >= format_spec.width) return joined + std::string(body);
  const uint64_t d = format_spec.width - n;
  switch (format_spec.align ? format_spec.align : default_align) {
    case '<': return joined + std::string(body) + repeat_text(format_spec.fill, d);
    case '=': return joined + repeat_text(format_spec.fill, d) + std::string(body);
    // The left side gets the smaller half: with d = 3, one fill goes left and two go right.
    case '^':
      return repeat_text(format_spec.fill, d / 2) + joined + std::string(body) +
             repeat_text(format_spec.fill, d - d / 2);
    // '>' and the default place the padding before the sign.
    default: return repeat_text(format_spec.fill, d) + joined + std::string(body);
  }
}

// Only the run of digits after an optional '-' is grouped: "-1234567.891" gives "-1,234,567.891",
// and any fraction or exponent is left unchanged.
std::string group_thousands(std::string_view text) {
  size_t i = 0;
  std::string out;
  if (!text.empty() && text[0] == '-') {
    out += '-';
    i = 1;
  }
  size_t end = i;
  while (end < text.size() && is_ascii_digit(text[end])) ++end;
  out += group_digits(text.substr(i, end - i), ',', 3);
  out.append(text.substr(end));
  return out;
}

std::string fixed_text(uint64_t precision, bool comma, double x) {
  std::string t = format_fixed(x, static_cast<unsigned>(precision));
  return comma ? group_thousands(t) : t;
}

namespace {

// format_float with the specifier already parsed.
std::string format_float_parsed(double x, const std::optional<FormatSpec>& parsed,
                                std::string_view format_spec) {
  // An empty specifier means repr.
  if (format_spec.empty()) return float_repr(x);
  // A specifier that parse_format_spec rejects is still read leniently by read_spec_text instead
  // of failing.
  if (!parsed) return read_spec_text(x, format_spec);
  // The procedures' ".12g": significant digits and nothing else to lay out.
  if (parsed->width == 0 && parsed->align == 0 && parsed->sign == '-' && parsed->grouping == 0 &&
      (parsed->type == "g" || parsed->type == "G")) {
    const uint64_t p = parsed->precision.value_or(6);
    if (p <= kSignificantPrecisionLimit) return format_sig(x, static_cast<unsigned>(p));
  }
  const std::string r = reduced_spec(*parsed);
  const std::string t = r.empty() ? float_repr(x) : read_spec_text(x, r);
  // With no width, no alignment and no space sign, the reduced text is already the result.
  if (parsed->width == 0 && parsed->align == 0 && parsed->sign != ' ') return t;
  std::string sign;
  std::string_view body = t;
  // The sign is split off so that '=' padding can sit between it and the digits. For example
  // "07.2f" on -1.5 splits "-" from "1.50" and pads to "-001.50".
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    sign = t.substr(0, 1);
    body.remove_prefix(1);
  } else if (parsed->sign == ' ') {
    sign = " ";
  }
  return pad_field(*parsed, sign, "", body, '>');
}

}  // namespace

std::string format_float(double x, std::string_view format_spec) {
  // The specifier is parsed once here, and the raw text is passed along for the lenient fallback.
  return format_float_parsed(x, format_spec.empty() ? std::nullopt : parse_format_spec(format_spec),
                             format_spec);
}

[[nodiscard]] std::expected<std::optional<std::string>, PyError> format_int(const mpz_class& n,
                                                                            std::string_view text) {
  // An empty optional, which is not an error, tells the caller the spec is not an integer one, so
  // types like 'f' or 'e' are formatted as floats.
  auto parsed = parse_format_spec(text);
  if (!parsed || parsed->type.size() > 1) return std::optional<std::string>();
  const FormatSpec& format_spec = *parsed;
  const char type = format_spec.type.empty() ? 'd' : format_spec.type[0];
  int base = 10;
  switch (type) {
    case 'b': base = 2; break;
    case 'o': base = 8; break;
    case 'x':
    case 'X': base = 16; break;
    case 'd':
    case 'n': base = 10; break;
    case 'c': {
      // 'c' writes the code point as one character. Negative values, values past the bound quoted
      // in the message and the surrogate range fail.
      if (n < 0 || n > 1114111 || (n >= 55296 && n <= 57343))
        return std::unexpected(PyError::value("%c arg not in range(0x110000)"));
      const uint32_t cp = static_cast<uint32_t>(n.get_ui());
      std::string ch;
      utf8_append(ch, cp);
      // A character is left-aligned by default, like a string.
      return std::optional<std::string>(pad_field(format_spec, "", "", ch, '<'));
    }
    default: return std::optional<std::string>();
  }
  // This check and the ',' check run only for integer types; a float type already left through the
  // empty optional.
  if (format_spec.precision)
    return std::unexpected(PyError::value("Precision not allowed in integer format specifier"));
  if (format_spec.grouping == ',' && base != 10)
    return std::unexpected(PyError::value(std::string("Cannot specify ',' with '") + type + "'."));
  const mpz_class magnitude = abs(n);
  std::string digits;
  if (base == 10) {
    // Decimal digits go through int_str_limited, which refuses integers too long to convert, as
    // str() does.
    TRY_ASSIGN(auto decimal, int_str_limited(magnitude.get_mpz_t()));
    digits = std::move(decimal);
  } else {
    digits = digits_in_base(magnitude, base, type == 'X');
  }
  // '_' groups non-decimal digits by four and decimal digits by three: 1048575 with "_x" gives
  // "f_ffff".
  if (format_spec.grouping) digits = group_digits(digits, format_spec.grouping, base == 10 ? 3 : 4);
  std::string sign;
  // A negative value always shows '-'; the '+' and ' ' signs apply only to non-negative values.
  if (n < 0) {
    sign = "-";
  } else if (format_spec.sign == '+') {
    sign = "+";
  } else if (format_spec.sign == ' ') {
    sign = " ";
  }
  std::string prefix;
  // '#' adds "0" plus the type letter, such as "0x" or "0X". The prefix sits between the sign and
  // the digits, and '=' padding goes after it.
  if (format_spec.alternate && base != 10) prefix = std::string("0") + type;
  return std::optional<std::string>(pad_field(format_spec, sign, prefix, digits, '>'));
}

std::optional<std::string> format_fraction_fixed(const mpq_class& q, std::string_view format_spec) {
  // Only ".Nf" specs are taken, with an optional '+' after the dot and at most 16 digits, which
  // always fit 64 bits, so the dereference below cannot fail. Anything else returns nullopt for
  // the float path.
  if (format_spec.size() < 3 || format_spec.front() != '.' || format_spec.back() != 'f') return std::nullopt;
  std::string_view digits = format_spec.substr(1, format_spec.size() - 2);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 16 || !std::all_of(digits.begin(), digits.end(), is_ascii_digit))
    return std::nullopt;
  const uint64_t places = *parse_uint64_text(digits);
  // 10**places must stay buildable; beyond the bound the float formatting takes over.
  if (places > kFixedPrecisionLimit) return std::nullopt;
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
  const mpq_class y = q * scale;
  mpz_class floor_y;
  mpz_fdiv_q(floor_y.get_mpz_t(), y.get_num_mpz_t(), y.get_den_mpz_t());
  const mpq_class remainder = y - mpq_class(floor_y);
  const int half = cmp(remainder, mpq_class(1, 2));
  mpz_class rounded = floor_y;
  // Rounding is exact, with halves going to even: 5/8 with ".2f" gives y = 62.5, and the even
  // floor 62 is kept.
  if (half > 0 || (half == 0 && mpz_odd_p(floor_y.get_mpz_t()))) rounded += 1;
  std::string text = mpz_class(abs(rounded)).get_str();
  // Zeros are padded in so at least one digit precedes the point: "62" becomes "062", then "0.62".
  if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
  if (places > 0) text.insert(text.size() - places, ".");
  // A negative value that rounds to zero keeps its sign: -1/1000 with ".2f" gives "-0.00".
  if (rounded < 0 || (rounded == 0 && q < 0)) text.insert(0, "-");
  return text;
}

[[nodiscard]] PyResult format_value(const PyValue& value, std::string_view format_spec) {
  const PyKind kind = value.kind();
  // Mpf and Expr are not in this list, so they fail with any non-empty specifier.
  const bool number = kind == PyKind::Bool || kind == PyKind::Int || kind == PyKind::BigInt ||
                      kind == PyKind::Float || kind == PyKind::Complex || kind == PyKind::Fraction;
  // An empty specifier formats like str(), and a Str is returned unchanged.
  if (format_spec.empty()) {
    if (kind == PyKind::Str) return value;
    if (kind == PyKind::BigInt) {
      // Python's str of an integer past 4300 digits is refused, not abbreviated.
      TRY_ASSIGN(auto digits, int_str_limited(bigint_of(value).get_mpz_t()));
      return str_value(std::move(digits));
    }
    return str_value(value_str(value));
  }
  if (!number)
    return std::unexpected(
        PyError::unsupported("format spec " + std::string(format_spec) + " for this value"));
  auto parsed = parse_format_spec(format_spec);
  // A specifier that does not parse is refused here, unlike in format_float.
  if (!parsed) return std::unexpected(PyError::value("Invalid format specifier"));

  switch (kind) {
    case PyKind::Bool:
    case PyKind::Int: {
      const int64_t n = kind == PyKind::Bool ? (value.bool_payload() ? 1 : 0) : value.int_payload();
      // Integer types are tried first; for any other type the value is formatted as a converted
      // double.
      TRY_ASSIGN(auto text, format_int(mpz_class(static_cast<long>(n)), format_spec));
      if (text) return str_value(std::move(*text));
      return float_formatted(static_cast<double>(n), *parsed, format_spec);
    }
    case PyKind::BigInt: {
      TRY_ASSIGN(auto text, format_int(bigint_of(value), format_spec));
      if (text) return str_value(std::move(*text));
      // Correctly rounded, as every other conversion of an integer to a float.
      TRY_ASSIGN(auto x, value_to_f64(value));
      return float_formatted(x, *parsed, format_spec);
    }
    case PyKind::Float: return float_formatted(value.float_payload(), *parsed, format_spec);
    case PyKind::Complex: return format_complex(value.real(), value.imag(), *parsed);
    case PyKind::Fraction: {
      // The precision is checked before the exact path, since format_fraction_fixed bounds only
      // the fixed precision.
      if (precision_too_big(*parsed)) return std::unexpected(PyError::value("precision too big"));
      if (auto text = format_fraction_fixed(fraction_of(value), format_spec))
        return str_value(std::move(*text));
      // Specs other than ".Nf" format the fraction after ratio_to_f64 rounds it to a double.
      return float_formatted(ratio_to_f64(fraction_of(value)), *parsed, format_spec);
    }
    default: break;
  }
  return std::unexpected(PyError::unsupported("format spec " + std::string(format_spec) + " for this value"));
}

}  // namespace orvane
