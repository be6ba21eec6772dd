// Units and dimensions. The unit table and the prefixes are data; the reader walks them. Exponents
// stay exact rationals so that the same dimension reached by two roads (J/s and W, m^(2/4) and
// m^0.5) compares equal field by field.
#include "engine/units.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <numeric>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// One row of the unit table. The exponents are whole numbers for the eight base dimensions in the
// order noted, the scale converts to SI, and prefixable says whether a one-character prefix from
// kPrefixes may stand before the symbol.
struct TableRow {
  std::string_view symbol;
  std::array<int64_t, 8> exponents;  // mass, length, time, current, temperature, amount, cd, angle
  double scale;
  bool prefixable;
};

// The scales are the shortest texts of the doubles stored.
constexpr TableRow kUnitTable[] = {
    {"%", {0, 0, 0, 0, 0, 0, 0, 0}, 0.01, false},
    {"A", {0, 0, 0, 1, 0, 0, 0, 0}, 1, true},
    {"C", {0, 0, 1, 1, 0, 0, 0, 0}, 1, true},
    {"F", {-1, -2, 4, 2, 0, 0, 0, 0}, 1, true},
    {"H", {1, 2, -2, -2, 0, 0, 0, 0}, 1, true},
    {"J", {1, 2, -2, 0, 0, 0, 0, 0}, 1, true},
    {"K", {0, 0, 0, 0, 1, 0, 0, 0}, 1, true},
    {"L", {0, 3, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"N", {1, 1, -2, 0, 0, 0, 0, 0}, 1, true},
    {"S", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, true},
    {"T", {1, 0, -2, -1, 0, 0, 0, 0}, 1, true},
    {"V", {1, 2, -3, -1, 0, 0, 0, 0}, 1, true},
    {"W", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"g", {1, 0, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"h", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, false},
    {"m", {0, 1, 0, 0, 0, 0, 0, 0}, 1, true},
    {"s", {0, 0, 1, 0, 0, 0, 0, 0}, 1, true},
    {"t", {1, 0, 0, 0, 0, 0, 0, 0}, 1000, false},
    {"kg", {1, 0, 0, 0, 0, 0, 0, 0}, 1, false},
    {"cd", {0, 0, 0, 0, 0, 0, 1, 0}, 1, false},
    {"hr", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, false},
    {"Pa", {1, -1, -2, 0, 0, 0, 0, 0}, 1, true},
    {"Hz", {0, 0, -1, 0, 0, 0, 0, 0}, 1, true},
    {"\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1, true},
    {"Wb", {1, 2, -2, -1, 0, 0, 0, 0}, 1, true},
    {"eV", {1, 2, -2, 0, 0, 0, 0, 0}, 1.602176634e-19, true},
    {"Wh", {1, 2, -2, 0, 0, 0, 0, 0}, 3600, true},
    {"Nm", {1, 2, -2, 0, 0, 0, 0, 0}, 1, false},
    {"ft", {0, 1, 0, 0, 0, 0, 0, 0}, 0.3048, false},
    {"mi", {0, 1, 0, 0, 0, 0, 0, 0}, 1609.344, false},
    {"yd", {0, 1, 0, 0, 0, 0, 0, 0}, 0.9144, false},
    {"hp", {1, 2, -3, 0, 0, 0, 0, 0}, 745.6998715822702, false},
    {"yr", {0, 0, 1, 0, 0, 0, 0, 0}, 31557600, false},
    {"VA", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"mol", {0, 0, 0, 0, 0, 1, 0, 0}, 1, true},
    {"rad", {0, 0, 0, 0, 0, 0, 0, 1}, 1, true},
    {"min", {0, 0, 1, 0, 0, 0, 0, 0}, 60, false},
    {"day", {0, 0, 1, 0, 0, 0, 0, 0}, 86400, false},
    {"atm", {1, -1, -2, 0, 0, 0, 0, 0}, 101325, false},
    {"bar", {1, -1, -2, 0, 0, 0, 0, 0}, 100000, true},
    {"ohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1, true},
    {"mph", {0, 1, -1, 0, 0, 0, 0, 0}, 0.44704, false},
    {"cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4.184, true},
    {"Cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184, false},
    {"rpm", {0, 0, -1, 0, 0, 0, 0, 1}, 0.10471975511965977, false},
    {"var", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"VAr", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"mho", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, false},
    {"mmHg", {1, -1, -2, 0, 0, 0, 0, 0}, 133.322387415, false},
};

// Symbols with one base dimension to the power one, a scale and an additive offset (°C and degC
// add 273.15). They match only as whole tokens and never take a prefix.
struct SpecialSymbol {
  std::string_view symbol;
  BaseDim dim;
  double scale;
  double offset;
};

// clang-format off
constexpr SpecialSymbol kSpecialSymbols[] = {
    {"\u00B0", BaseDim::Angle, 0.017453292519943295, 0},
    {"deg", BaseDim::Angle, 0.017453292519943295, 0},
    {"rev", BaseDim::Angle, 6.283185307179586, 0},
    {"\u00B0C", BaseDim::Temperature, 1, 273.15},
    {"degC", BaseDim::Temperature, 1, 273.15},
};
// clang-format on

struct Prefix {
  // Compared with the first decoded code point of a token, so two-byte prefixes such as µ and μ
  // match as single characters.
  char32_t ch;
  double factor;
};

// clang-format off
constexpr Prefix kPrefixes[] = {
    {U'G', 1e9},  {U'M', 1e6},       {U'k', 1e3},       {U'c', 1e-2},  {U'm', 1e-3},
    {U'u', 1e-6}, {U'\u00B5', 1e-6}, {U'\u03BC', 1e-6}, {U'n', 1e-9},  {U'p', 1e-12},
    {U'f', 1e-15},
};
// clang-format on

constexpr size_t kMaxUnitChars = 60;

// The message always quotes the whole text as the caller gave it, not the normalised text or the
// failing token.
std::unexpected<std::string> not_a_unit(std::string_view original) {
  return std::unexpected("not a unit: " + std::string(original));
}

// Digits are not symbol characters, so "m2" splits into "m" and "2", and the "2" is refused by
// tokenize.
bool is_symbol_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == 0x00B0 || c == 0x00B5 || c == 0x03A9 ||
         c == 0x03BC;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a power token starting at t[i] == '^'; returns its end, or 0 when the "^" does not continue
// as a power. White space inside "^( ... )" may be any White_Space character.
size_t scan_power(std::string_view t, size_t i) {
  // j starts past the '^'. Every check is on single bytes except the white space, which is
  // decoded.
  size_t n = t.size();
  size_t j = i + 1;
  auto digits = [&](size_t& k) {
    size_t start = k;
    while (k < n && is_ascii_digit(t[k])) ++k;
    return k > start;
  };
  // Decodes a whole code point at a time, so multi-byte White_Space characters are skipped as well
  // as ASCII ones.
  auto spaces = [&](size_t& k) {
    while (k < n) {
      char32_t c;
      size_t len = utf8_next(t, k, c);
      if (!is_white_space(c)) break;
      k += len;
    }
  };
  // Bracketed form: an optional minus, digits, then optionally "/" and more digits, with white
  // space allowed around each part. For example, "^( -1 / 2 )" ends just past the ')'.
  if (j < n && t[j] == '(') {
    ++j;
    spaces(j);
    if (j < n && t[j] == '-') ++j;
    if (!digits(j)) return 0;
    spaces(j);
    if (j < n && t[j] == '/') {
      ++j;
      spaces(j);
      if (!digits(j)) return 0;
      spaces(j);
    }
    if (j < n && t[j] == ')') return j + 1;
    return 0;
  }
  // Bare form: an optional minus and digits, then a fraction only when a digit follows the point.
  // "^2." stops before the '.', which tokenize then refuses.
  if (j < n && t[j] == '-') ++j;
  if (!digits(j)) return 0;
  if (j + 1 < n && t[j] == '.' && is_ascii_digit(t[j + 1])) {
    ++j;
    digits(j);
  }
  return j;
}

// Fills tokens (emptied first) or gives the message.
std::optional<std::string> tokenize(std::string_view t, std::string_view original, UnitTokens& tokens) {
  // Tokens are views into t and are cleared first because the caller reuses one list. A plus sign
  // or a lone minus is not accepted here.
  tokens.clear();
  size_t n = t.size();
  size_t i = 0;
  while (i < n) {
    char32_t c;
    size_t len = utf8_next(t, i, c);
    if (is_white_space(c)) {
      i += len;
    } else if (c == U'(' || c == U')' || c == U'*' || c == U'/' || c == U'%') {
      tokens.push_back(t.substr(i, 1));
      ++i;
    } else if (c == U'1') {
      if (i + 1 < n) {
        char32_t next;
        utf8_next(t, i + 1, next);
        if (is_alphabetic(next) || is_numeric_char(next) || next == U'.' || next == U'_')
          return not_a_unit(original).error();
      }
      tokens.push_back(t.substr(i, 1));
      ++i;
    } else if (c == U'^') {
      size_t end = scan_power(t, i);
      if (end == 0) return not_a_unit(original).error();
      tokens.push_back(t.substr(i, end - i));
      i = end;
    } else if (is_symbol_char(c)) {
      size_t end = i;
      while (end < n) {
        char32_t d;
        size_t dlen = utf8_next(t, end, d);
        if (!is_symbol_char(d)) break;
        end += dlen;
      }
      tokens.push_back(t.substr(i, end - i));
      i = end;
    } else {
      return not_a_unit(original).error();
    }
  }
  return std::nullopt;
}

// Exact rational arithmetic on exponents; nothing when a product leaves 64 bits.
std::optional<Ratio> make_ratio(__int128 num, __int128 den) {
  constexpr __int128 lo = INT64_MIN;
  constexpr __int128 hi = INT64_MAX;
  if (den == 1) {
    if (num < lo || num > hi) return std::nullopt;
    return Ratio{static_cast<int64_t>(num), 1};
  }
  if (den == 0) return std::nullopt;
  if (den < 0) num = -num, den = -den;
  __int128 a = num < 0 ? -num : num;
  __int128 b = den;
  while (b != 0) {
    __int128 r = a % b;
    a = b;
    b = r;
  }
  if (a >= 2) num /= a, den /= a;
  if (num < lo || num > hi || den > hi) return std::nullopt;
  return Ratio{static_cast<int64_t>(num), static_cast<int64_t>(den)};
}

// Adds b's exponents to a's, or subtracts them when dividing, field by field. Two integers use an
// overflow-checked add. Otherwise the exponents are cross-multiplied in 128 bits: 1/2 + 1/3 = (1·3
// + 2·1)/(2·3) = 5/6.
std::optional<Dimension> combine(const Dimension& a, const Dimension& b, bool divide) {
  Dimension out;
  for (size_t k = 0; k < 8; ++k) {
    if (a.exp[k].den == 1 && b.exp[k].den == 1) {
      // INT64_MIN has no negation: it is refused before a division would negate it.
      if (b.exp[k].num == INT64_MIN) return std::nullopt;
      int64_t sum;
      if (__builtin_add_overflow(a.exp[k].num, divide ? -b.exp[k].num : b.exp[k].num, &sum))
        return std::nullopt;
      out.exp[k] = Ratio{sum, 1};
      continue;
    }
    __int128 ad = static_cast<__int128>(a.exp[k].num) * b.exp[k].den;
    __int128 bc = static_cast<__int128>(a.exp[k].den) * b.exp[k].num;
    auto r = make_ratio(divide ? ad - bc : ad + bc, static_cast<__int128>(a.exp[k].den) * b.exp[k].den);
    if (!r) return std::nullopt;
    out.exp[k] = *r;
  }
  return out;
}

// The scale is passed separately so that a prefix factor can be folded in. The offset keeps its
// default.
Unit unit_of_entry(const UnitEntry& e, double scale) {
  Unit u;
  for (size_t k = 0; k < 8; ++k) u.dimension.exp[k] = Ratio{e.exponents[k], 1};
  u.scale = scale;
  return u;
}

}  // namespace

// Maps superscript two and three to "^2" and "^3", the middle dot and the dot operator to "*", and
// the minus sign to "-". Every other character is re-encoded unchanged, so "m²" reads as "m^2".
std::string normalize_unit_char(char32_t c) {
  switch (c) {
    case 0x00B2: return "^2";
    case 0x00B3: return "^3";
    case 0x00B7:
    case 0x22C5: return "*";
    case 0x2212: return "-";
    default: {
      std::string out;
      utf8_append(out, c);
      return out;
    }
  }
}

// Exact, case-sensitive match, so "cal" (4.184) and "Cal" (4184) are different rows. The index is
// built once, on first use, and stores row numbers as uint8_t.
std::optional<UnitEntry> unit_lookup(std::string_view symbol) {
  if (symbol.empty()) return std::nullopt;
  // The rows by their first byte, so that a lookup compares only the few that can match.
  static const std::array<std::vector<uint8_t>, 256> by_first_byte = [] {
    std::array<std::vector<uint8_t>, 256> index;
    for (size_t k = 0; k < std::size(kUnitTable); ++k)
      index[static_cast<unsigned char>(kUnitTable[k].symbol[0])].push_back(static_cast<uint8_t>(k));
    return index;
  }();
  for (uint8_t k : by_first_byte[static_cast<unsigned char>(symbol[0])]) {
    const TableRow& row = kUnitTable[k];
    if (row.symbol == symbol) return UnitEntry{row.exponents, row.scale, row.prefixable};
  }
  return std::nullopt;
}

// Accepts "p/q", a decimal or an integer. For a decimal, the digits are joined and scaled by a
// power of ten: "-0.25" gives 025/100, negated to -25/100 and reduced to -1/4. Signs are dropped
// from the whole part and only a leading '-' is put back.
std::optional<Ratio> parse_exponent(std::string_view raw) {
  std::string_view text = trim_white_space(raw);
  if (size_t slash = text.find('/'); slash != std::string_view::npos) {
    auto num = read_int64_text(trim_white_space(text.substr(0, slash)));
    auto den = read_int64_text(trim_white_space(text.substr(slash + 1)));
    if (!num || !den || *den == 0) return std::nullopt;
    return make_ratio(*num, *den);
  }
  if (size_t point = text.find('.'); point != std::string_view::npos) {
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = text.substr(point + 1);
    while (!whole.empty() && (whole[0] == '+' || whole[0] == '-')) whole.remove_prefix(1);
    // At most 18 fraction digits keeps the denominator at or below 10^18, within int64.
    if (fraction.size() > 18) return std::nullopt;
    std::string digits = std::string(whole) + std::string(fraction);
    auto num = read_int64_text(digits);
    if (!num) return std::nullopt;
    int64_t den = 1;
    for (size_t k = 0; k < fraction.size(); ++k) den *= 10;
    __int128 n = *num;
    if (!text.empty() && text[0] == '-') n = -n;
    return make_ratio(n, den);
  }
  auto n = read_int64_text(text);
  if (!n) return std::nullopt;
  return Ratio{*n, 1};
}

// Multiplies each exponent by p/q and reduces it. For example, the length exponent 3 of L raised
// to 1/2 becomes 3/2. Integer cases use an overflow-checked multiply; any result that leaves int64
// gives nothing.
std::optional<Dimension> unit_pow(const Dimension& d, int64_t p, int64_t q) {
  Dimension out;
  for (size_t k = 0; k < 8; ++k) {
    if (d.exp[k].num == 0) continue;  // 0/1 stays 0/1
    int64_t product;
    if (q == 1 && d.exp[k].den == 1 && !__builtin_mul_overflow(d.exp[k].num, p, &product)) {
      out.exp[k] = Ratio{product, 1};
      continue;
    }
    auto r = make_ratio(static_cast<__int128>(d.exp[k].num) * p, static_cast<__int128>(d.exp[k].den) * q);
    if (!r) return std::nullopt;
    out.exp[k] = *r;
  }
  return out;
}

// Reads one factor and advances pos past it. The factor is "1", a bracketed expression, a table
// symbol, a special symbol, or a prefix followed by a prefixable table symbol, tried in that
// order, and then an optional power token.
[[nodiscard]] std::expected<Unit, std::string> parse_unit_factor(const UnitTokens& tokens, size_t& pos,
                                                                 std::string_view original) {
  if (pos >= tokens.size()) return not_a_unit(original);
  std::string_view token = tokens[pos++];
  Unit unit;
  if (token == "1") {
    // dimensionless, scale 1
  } else if (token == "(") {
    TRY_ASSIGN(auto inner, parse_unit_expr(tokens, pos, original));
    if (pos >= tokens.size() || tokens[pos] != ")") return std::unexpected("unbalanced parenthesis");
    ++pos;
    unit = inner;  // keeps its offset: (°C) is °C
  } else if (token[0] == ')' || token[0] == '*' || token[0] == '/' || token[0] == '^') {
    return not_a_unit(original);
  } else if (auto entry = unit_lookup(token)) {
    unit = unit_of_entry(*entry, entry->scale);
  } else {
    bool found = false;
    for (const SpecialSymbol& s : kSpecialSymbols) {
      if (s.symbol == token) {
        unit.dimension.exp[static_cast<size_t>(s.dim)] = Ratio{1, 1};
        unit.scale = s.scale;
        unit.offset = s.offset;
        found = true;
        break;
      }
    }
    if (!found) {
      char32_t first;
      size_t first_len = utf8_next(token, 0, first);
      // A prefix needs at least one character after it, so "k" alone is an unknown unit.
      if (first_len < token.size()) {
        // Only the first prefix with a matching character is tried; the loop stops there whether
        // or not the rest is a prefixable symbol. "kt" fails because t is not prefixable.
        for (const Prefix& p : kPrefixes) {
          if (p.ch != first) continue;
          auto entry = unit_lookup(token.substr(first_len));
          if (entry && entry->prefixable) {
            unit = unit_of_entry(*entry, p.factor * entry->scale);
            found = true;
          }
          break;
        }
      }
    }
    if (!found) return std::unexpected("unknown unit: " + std::string(token));
  }

  // The power binds to this factor alone, so "m/s^2" divides by s². Spaces and brackets are
  // stripped from the body: "^( 1 / 2 )" becomes "1/2".
  if (pos < tokens.size() && tokens[pos][0] == '^') {
    std::string_view body = std::string_view(tokens[pos]).substr(1);
    auto strip = [](char ch) { return ch == ' ' || ch == '(' || ch == ')'; };
    while (!body.empty() && strip(body.front())) body.remove_prefix(1);
    while (!body.empty() && strip(body.back())) body.remove_suffix(1);
    std::string compact;
    for (char ch : body)
      if (ch != ' ') compact += ch;
    auto power = parse_exponent(compact);
    if (!power) return not_a_unit(original);
    ++pos;
    // Checked only after the power token is consumed. "°C^2" is refused, whether the °C stands
    // alone or in brackets.
    if (unit.offset != 0) return std::unexpected("an offset unit cannot be raised to a power");
    auto dim = unit_pow(unit.dimension, power->num, power->den);
    if (!dim) return not_a_unit(original);
    unit.dimension = *dim;
    // The scale is raised as a double: "km^2" gives 1e6.
    unit.scale = std::pow(unit.scale, static_cast<double>(power->num) / static_cast<double>(power->den));
    unit.offset = 0;
  }
  return unit;
}

// Reads factors joined by '*' or '/', strictly left to right, so "J/s/m" is (J/s)/m. Any product
// or quotient that involves an offset unit is refused, so "°C" alone passes but "°C/s" fails.
[[nodiscard]] std::expected<Unit, std::string> parse_unit_expr(const UnitTokens& tokens, size_t& pos,
                                                               std::string_view original) {
  TRY_ASSIGN(auto left, parse_unit_factor(tokens, pos, original));
  Unit result = left;
  while (pos < tokens.size() && (tokens[pos] == "*" || tokens[pos] == "/")) {
    bool divide = tokens[pos] == "/";
    ++pos;
    TRY_ASSIGN(auto right, parse_unit_factor(tokens, pos, original));
    if (result.offset != 0 || right.offset != 0)
      return std::unexpected("an offset unit cannot be combined with another unit");
    auto dim = combine(result.dimension, right.dimension, divide);
    if (!dim) return not_a_unit(original);
    result.dimension = *dim;
    // The offset stays zero here, because any nonzero offset was refused above.
    result.scale = divide ? result.scale / right.scale : result.scale * right.scale;
    result.offset = 0;
  }
  return result;
}

// ASCII text without "**" is tokenized in place. Any other text is first normalised character by
// character, and messages still quote the text as given.
[[nodiscard]] std::expected<Unit, std::string> parse_unit(std::string_view text) {
  // Most unit texts are plain ASCII without "**": they are read in place.
  bool plain = text.find("**") == std::string_view::npos;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) plain = false;
  std::string normalized;
  if (!plain) {
    normalized.reserve(text.size() + 4);
    for (size_t i = 0; i < text.size();) {
      char32_t c;
      i += utf8_next(text, i, c);
      // "**" becomes "^" as the normalised text grows, pairing stars left to right, so that a
      // long run of stars costs one pass.
      std::string piece = normalize_unit_char(c);
      // Stars pair from the left: "**" becomes "^" and "***" becomes "^*".
      if (piece == "*" && !normalized.empty() && normalized.back() == '*')
        normalized.back() = '^';
      else
        normalized += piece;
    }
  }
  std::string_view body = trim_white_space(plain ? text : std::string_view(normalized));
  size_t chars = plain ? body.size() : utf8_length(body);
  // The limit counts code points after trimming and normalisation, not bytes, except on the ASCII
  // path where the two are the same.
  if (chars == 0 || chars > kMaxUnitChars) return std::unexpected("empty or oversized unit");
  // One token list per thread, reused: reading a unit then allocates nothing in the common case.
  thread_local UnitTokens tokens;
  // tokenize fills tokens with views into body, and they are used only before this call returns.
  if (auto message = tokenize(body, text, tokens)) return std::unexpected(std::move(*message));
  size_t pos = 0;
  TRY_ASSIGN(auto unit, parse_unit_expr(tokens, pos, text));
  // Leftover tokens mean trailing text, as in "m)" or "m s", and the whole text is refused.
  if (pos != tokens.size()) return not_a_unit(text);
  return unit;
}

}  // namespace orvane
