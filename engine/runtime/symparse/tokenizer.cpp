// The tokenizer of the expression reader: Python's lexical rules for expressions, keeping the
// kind of each token and the text of numbers, names and operators.
#include <algorithm>
#include <array>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/symparse/symparse.hpp"

namespace orvane {
namespace {

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool alphabetic(char32_t c) { return c >= 0xAA && is_alphabetic(c); }
bool numeric(char32_t c) { return c >= 0xB2 && is_numeric_char(c); }
bool name_start(char32_t c) { return ascii_letter(c) || c == '_' || alphabetic(c); }
bool name_part(char32_t c) { return name_start(c) || ascii_digit(c) || numeric(c); }

constexpr std::array<std::string_view, 5> kThree = {"**=", "//=", ">>=", "<<=", "..."};
constexpr std::array<std::string_view, 19> kTwo = {"**", "//", "<<", ">>", "<=", ">=", "==", "!=", "->", ":=",
                                                   "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "@="};
constexpr std::string_view kOne = "+-*/%@&|^~<>()[]{},:.;=";

bool is_string_prefix(const std::string& name) {
  if (name.size() > 2) return false;
  for (char c : name)
    if (std::string_view("rRbBuUfF").find(c) == std::string_view::npos) return false;
  return true;
}

bool white(char32_t c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n'; }

// A line after the end of the expression: empty or a comment once trimmed.
bool blank_line(const std::u32string& c, size_t from, size_t to) {
  while (from < to && white(c[from])) ++from;
  while (to > from && white(c[to - 1])) --to;
  return from == to || c[from] == '#';
}

// After a line break outside brackets the expression has ended: the rest must be blank or
// comment lines.
bool rest_is_blank(const std::u32string& c, size_t i) {
  const size_t n = c.size();
  size_t start = i;
  for (size_t k = i; k <= n; ++k) {
    if (k == n || c[k] == '\n') {
      size_t end = k;
      if (end > start && c[end - 1] == '\r') --end;
      if (!blank_line(c, start, end)) return false;
      start = k + 1;
    }
  }
  return true;
}

// A number literal as Python reads its extent: letters, digits, points and underscores, and a sign
// right after an exponent mark (not in a hexadecimal literal, where "e" is a digit). Whether the
// literal is well formed is the parser's question.
std::string number_literal(const std::u32string& c, size_t& i) {
  const size_t n = c.size();
  std::string literal;
  while (i < n) {
    const char32_t d = c[i];
    if (ascii_letter(d) || ascii_digit(d) || d == '.' || d == '_') {
      utf8_append(literal, d);
      ++i;
    } else if ((d == '+' || d == '-') && !literal.empty() && (literal.back() == 'e' || literal.back() == 'E') &&
               !(literal.size() >= 2 && literal[0] == '0' && (literal[1] == 'x' || literal[1] == 'X'))) {
      utf8_append(literal, d);
      ++i;
    } else {
      break;
    }
  }
  return literal;
}

// Where the string literal opening at i ends (just past its closing quotes), or nothing when it
// does not close: a one-quote string must close on its line, a triple-quoted one anywhere.
std::optional<size_t> string_end(const std::u32string& c, size_t i) {
  const size_t n = c.size();
  const char32_t q = c[i];
  if (i + 2 < n && c[i + 1] == q && c[i + 2] == q) {
    if (n - i < 6) return std::nullopt;
    size_t k = i + 3;
    while (true) {
      if (k >= n) return std::nullopt;
      if (c[k] == '\\') {
        k += 2;
        continue;
      }
      if (k + 2 < n && c[k] == q && c[k + 1] == q && c[k + 2] == q) return k + 3;
      ++k;
    }
  }
  size_t k = i + 1;
  while (true) {
    if (k >= n || c[k] == '\n') return std::nullopt;
    if (c[k] == '\\') {
      k += 2;
      continue;
    }
    if (c[k] == q) return k + 1;
    ++k;
  }
}

// The ASCII text of len characters at i, or empty when the text is shorter or not ASCII.
std::string ascii_text_at(const std::u32string& c, size_t i, size_t len) {
  std::string s;
  for (size_t k = 0; k < len && i + k < c.size(); ++k) {
    if (c[i + k] >= 0x80) return std::string();
    s += static_cast<char>(c[i + k]);
  }
  return s.size() == len ? s : std::string();
}

// The operator or delimiter at i, longest first, or nothing for a character Python does not read.
std::optional<std::string> operator_at(const std::u32string& c, size_t i) {
  if (std::string s = ascii_text_at(c, i, 3);
      !s.empty() && std::find(kThree.begin(), kThree.end(), s) != kThree.end())
    return s;
  if (std::string t = ascii_text_at(c, i, 2); !t.empty() && std::find(kTwo.begin(), kTwo.end(), t) != kTwo.end())
    return t;
  const char32_t ch = c[i];
  if (ch < 0x80 && kOne.find(static_cast<char>(ch)) != std::string_view::npos)
    return std::string(1, static_cast<char>(ch));
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<ExprToken>> tokenize_expression(std::string_view text) {
  const std::u32string c = utf8_decode(text);
  const size_t n = c.size();
  std::vector<ExprToken> tokens;
  int depth = 0;  // open brackets, inside which line breaks are white space
  size_t i = 0;
  while (i < n) {
    const char32_t ch = c[i];
    if (ch == ' ' || ch == '\t' || ch == '\f') {
      ++i;
      continue;
    }
    if (ch == '\n' || ch == '\r') {
      if (depth > 0) {
        ++i;
        continue;
      }
      if (!rest_is_blank(c, i)) return std::nullopt;
      break;
    }
    if (ch == '#') {
      while (i < n && c[i] != '\n') ++i;
      continue;
    }
    if (ch == '\\') {  // a line continuation
      if (i + 1 < n && (c[i + 1] == '\r' || c[i + 1] == '\n')) {
        i += 2;
        continue;
      }
      return std::nullopt;
    }
    if (ascii_digit(ch) || (ch == '.' && i + 1 < n && ascii_digit(c[i + 1]))) {
      tokens.push_back({ExprTokenKind::Number, number_literal(c, i)});
      continue;
    }
    if (name_start(ch)) {
      std::string name;
      while (i < n && name_part(c[i])) utf8_append(name, c[i++]);
      if (i < n && (c[i] == '\'' || c[i] == '"') && is_string_prefix(name)) continue;  // the string follows
      tokens.push_back({ExprTokenKind::Name, std::move(name)});
      continue;
    }
    if (ch == '\'' || ch == '"') {
      std::optional<size_t> end = string_end(c, i);
      if (!end) return std::nullopt;
      i = *end;
      tokens.push_back({ExprTokenKind::Str, {}});
      continue;
    }
    std::optional<std::string> op = operator_at(c, i);
    if (!op) return std::nullopt;
    if (*op == "(" || *op == "[" || *op == "{") ++depth;
    if (*op == ")" || *op == "]" || *op == "}") {
      if (--depth < 0) return std::nullopt;
    }
    i += op->size();
    tokens.push_back({ExprTokenKind::Op, std::move(*op)});
  }
  if (depth != 0) return std::nullopt;
  tokens.push_back({ExprTokenKind::End, {}});
  return tokens;
}

}  // namespace orvane
