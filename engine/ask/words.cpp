// Words and tokens: the character pre-pass and the tokenizer, the word normaliser, the extractors
// of content, plain and phrase words, and the word tables (sizes checked when compiling, so that a
// lost or doubled row cannot go unnoticed).
#include "engine/ask/words.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::ask {
namespace {

using namespace std::string_view_literals;

// A table's words as a hash set, made once: membership is tested for every word of every text.
template <size_t N>
class TableSet {
 public:
  // The views point into the constexpr tables at namespace scope, which live for the whole
  // program, so the set never outlives its strings.
  explicit TableSet(const std::array<std::string_view, N>& table) : set_(table.begin(), table.end()) {}
  bool contains(std::string_view w) const { return set_.count(w) != 0; }

 private:
  std::unordered_set<std::string_view> set_;
};

// Entries must be lowercase, since they are compared with token text, which make_token lowercases.
// Content words and asked words drop any word found here.
constexpr std::array kStopWords{
    "a"sv,       "an"sv,        "the"sv,       "of"sv,     "in"sv,      "on"sv,      "at"sv,     "to"sv,
    "for"sv,     "and"sv,       "or"sv,        "is"sv,     "are"sv,     "was"sv,     "were"sv,   "be"sv,
    "been"sv,    "by"sv,        "with"sv,      "from"sv,   "as"sv,      "that"sv,    "this"sv,   "these"sv,
    "those"sv,   "it"sv,        "its"sv,       "what"sv,   "which"sv,   "who"sv,     "whom"sv,   "find"sv,
    "compute"sv, "calculate"sv, "determine"sv, "given"sv,  "give"sv,    "using"sv,   "use"sv,    "how"sv,
    "does"sv,    "do"sv,        "if"sv,        "when"sv,   "where"sv,   "there"sv,   "then"sv,   "than"sv,
    "into"sv,    "per"sv,       "has"sv,       "have"sv,   "had"sv,     "will"sv,    "would"sv,  "can"sv,
    "could"sv,   "should"sv,    "must"sv,      "we"sv,     "you"sv,     "your"sv,    "our"sv,    "i"sv,
    "me"sv,      "my"sv,        "they"sv,      "their"sv,  "he"sv,      "she"sv,     "his"sv,    "her"sv,
    "them"sv,    "so"sv,        "such"sv,      "each"sv,   "any"sv,     "all"sv,     "some"sv,   "about"sv,
    "after"sv,   "before"sv,    "over"sv,      "under"sv,  "between"sv, "through"sv, "during"sv, "out"sv,
    "up"sv,      "down"sv,      "off"sv,       "not"sv,    "no"sv,      "only"sv,    "also"sv,   "very"sv,
    "just"sv,    "please"sv,    "evaluate"sv,  "obtain"sv, "get"sv,     "whats"sv,   "what's"sv, "let"sv,
    "suppose"sv, "assume"sv,    "consider"sv,  "value"sv,  "result"sv,  "answer"sv};
static_assert(kStopWords.size() == 110);

// find_question_verb takes the last of these in a text as the start of the asking clause.
constexpr std::array kQuestionVerbs{"how"sv,      "what"sv,     "find"sv,      "give"sv,     "which"sv,
                                    "state"sv,    "obtain"sv,   "compute"sv,   "express"sv,  "predict"sv,
                                    "estimate"sv, "evaluate"sv, "calculate"sv, "determine"sv};
static_assert(kQuestionVerbs.size() == 14);

// When a text has no question verb, a first word found here means it has no asked phrase.
constexpr std::array kStatementOpeners{
    "verify"sv,  "check"sv,  "show"sv,    "prove"sv,  "decide"sv,   "test"sv,  "confirm"sv, "is"sv,
    "are"sv,     "does"sv,   "do"sv,      "can"sv,    "will"sv,     "would"sv, "should"sv,  "could"sv,
    "if"sv,      "given"sv,  "suppose"sv, "assume"sv, "consider"sv, "let"sv,   "use"sv,     "using"sv,
    "with"sv,    "for"sv,    "in"sv,      "a"sv,      "an"sv,       "there"sv, "we"sv,      "i"sv,
    "you"sv,     "they"sv,   "it"sv,      "here"sv,   "this"sv,     "that"sv,  "these"sv,   "those"sv,
    "imagine"sv, "assess"sv, "tell"sv,    "say"sv,    "on"sv,       "at"sv,    "after"sv,   "when"sv,
    "two"sv,     "three"sv};
static_assert(kStatementOpeners.size() == 50);

// Passed over only before the first word of a noun phrase.
constexpr std::array kLeadingFillers{
    "a"sv,        "is"sv,        "an"sv,        "be"sv,          "are"sv,          "was"sv,
    "the"sv,      "its"sv,       "new"sv,       "were"sv,        "this"sv,         "that"sv,
    "will"sv,     "much"sv,      "many"sv,      "their"sv,       "these"sv,        "would"sv,
    "value"sv,    "exact"sv,     "total"sv,     "values"sv,      "needed"sv,       "required"sv,
    "expected"sv, "resulting"sv, "numerical"sv, "approximate"sv, "corresponding"sv};
static_assert(kLeadingFillers.size() == 29);

// Each of these, met after the phrase's first word, ends the phrase. It holds all five complement
// openers, so the phrase scan stops on them.
constexpr std::array kPhraseEnds{
    "given"sv,  "with"sv,     "when"sv,   "if"sv,     "where"sv,  "using"sv,   "that"sv,   "which"sv,
    "whose"sv,  "assuming"sv, "for"sv,    "from"sv,   "of"sv,     "in"sv,      "at"sv,     "to"sv,
    "by"sv,     "on"sv,       "after"sv,  "before"sv, "under"sv,  "between"sv, "while"sv,  "as"sv,
    "than"sv,   "and"sv,      "or"sv,     "is"sv,     "are"sv,    "was"sv,     "were"sv,   "be"sv,
    "will"sv,   "does"sv,     "do"sv,     "would"sv,  "should"sv, "can"sv,     "could"sv,  "must"sv,
    "has"sv,    "have"sv,     "had"sv,    "about"sv,  "around"sv, "over"sv,    "across"sv, "among"sv,
    "within"sv, "per"sv,      "versus"sv, "vs"sv,     "into"sv,   "onto"sv,    "through"sv};
static_assert(kPhraseEnds.size() == 55);

constexpr std::array kComplementOpeners{"of"sv, "in"sv, "for"sv, "about"sv, "around"sv};
static_assert(kComplementOpeners.size() == 5);

// Dropped inside a complement without ending it.
constexpr std::array kComplementSkips{"a"sv,   "an"sv,   "of"sv,   "the"sv,   "its"sv,
                                      "for"sv, "this"sv, "each"sv, "these"sv, "their"sv};
static_assert(kComplementSkips.size() == 10);

// Left out of the asked words and of the clause words.
constexpr std::array kListNouns{
    "set"sv,     "data"sv,      "list"sv,       "item"sv,        "value"sv,      "given"sv,  "score"sv,
    "point"sv,   "these"sv,     "those"sv,      "above"sv,       "below"sv,      "entry"sv,  "group"sv,
    "sample"sv,  "number"sv,    "series"sv,     "result"sv,      "figure"sv,     "record"sv, "dataset"sv,
    "reading"sv, "following"sv, "collection"sv, "observation"sv, "measurement"sv};
static_assert(kListNouns.size() == 26);

// Written without apostrophes, so "dont" matches only a word whose apostrophes were removed.
constexpr std::array kNegationWords{"no"sv,         "not"sv,           "nor"sv,
                                    "cant"sv,       "dont"sv,          "isnt"sv,
                                    "wont"sv,       "omit"sv,          "never"sv,
                                    "arent"sv,      "except"sv,        "ignore"sv,
                                    "rather"sv,     "cannot"sv,        "doesnt"sv,
                                    "without"sv,    "neither"sv,       "instead"sv,
                                    "neglect"sv,    "ignoring"sv,      "shouldnt"sv,
                                    "omitting"sv,   "excluding"sv,     "clockwise"sv,
                                    "neglecting"sv, "anticlockwise"sv, "counterclockwise"sv};
static_assert(kNegationWords.size() == 27);

constexpr std::array kArithmeticWords{
    "divided"sv,    "divide"sv,      "ratio"sv,      "times"sv,      "plus"sv,       "minus"sv,
    "multiplied"sv, "multiply"sv,    "product"sv,    "squared"sv,    "square"sv,     "root"sv,
    "twice"sv,      "double"sv,      "triple"sv,     "half"sv,       "adding"sv,     "add"sv,
    "subtract"sv,   "subtracting"sv, "difference"sv, "quotient"sv,   "reciprocal"sv, "inverse"sv,
    "percent"sv,    "percentage"sv,  "fraction"sv,   "proportion"sv, "total"sv,      "combined"sv};
static_assert(kArithmeticWords.size() == 30);

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool white(char32_t c) { return is_white_space(c); }

// Lets scan_word keep non-ASCII numeric characters inside a word, while starts_number accepts only
// ASCII digits.
bool numeric_above_ascii(char32_t c) { return c > 0x7F && is_numeric_char(c); }

// Re-encodes the characters in [from, to) as UTF-8.
std::string encode(const std::u32string& s, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) utf8_append(out, s[k]);
  return out;
}

// Strict decimal syntax: optional sign, digits with at most one point and at least one digit,
// optional exponent with an optional sign and at least one digit.
bool decimal_syntax(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      ++digits;
    else if (s[i] == '.' && !point)
      point = true;
    else
      break;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t e = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) ++e;
    if (e == 0) return false;
  }
  return i == n;
}

// Text that read_decimal_float cannot read becomes NaN, not an error.
double number_value(std::string_view raw) {
  std::optional<double> v = read_decimal_float(raw);
  return v ? *v : std::numeric_limits<double>::quiet_NaN();
}

// text is the lowercased form used for matching, while raw keeps the written case. value stays NaN
// for every kind but numbers, and tokenize sets spaced afterwards.
Token make_token(TokenKind kind, std::string raw) {
  Token t;
  t.text = unicode_lower(raw);
  t.raw = std::move(raw);
  t.value = std::numeric_limits<double>::quiet_NaN();
  t.spaced = false;
  t.kind = kind;
  return t;
}

}  // namespace

bool is_stop_word(std::string_view w) {
  // Built on the first call. The language makes the initialisation of a function-local static
  // happen once, even across threads.
  static const TableSet set(kStopWords);
  return set.contains(w);
}
bool is_question_verb(std::string_view w) {
  static const TableSet set(kQuestionVerbs);
  return set.contains(w);
}
bool is_statement_opener(std::string_view w) {
  static const TableSet set(kStatementOpeners);
  return set.contains(w);
}
bool is_leading_filler(std::string_view w) {
  static const TableSet set(kLeadingFillers);
  return set.contains(w);
}
bool is_phrase_end(std::string_view w) {
  static const TableSet set(kPhraseEnds);
  return set.contains(w);
}
bool is_complement_opener(std::string_view w) {
  static const TableSet set(kComplementOpeners);
  return set.contains(w);
}
bool is_complement_skip(std::string_view w) {
  static const TableSet set(kComplementSkips);
  return set.contains(w);
}
bool is_list_noun(std::string_view w) {
  static const TableSet set(kListNouns);
  return set.contains(w);
}
bool is_negation_word(std::string_view w) {
  static const TableSet set(kNegationWords);
  return set.contains(w);
}
bool is_arithmetic_word(std::string_view w) {
  static const TableSet set(kArithmeticWords);
  return set.contains(w);
}

// ASCII is settled by ranges, and only other characters go to the general alphabetic test.
bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return is_alphabetic(c);
}

bool is_upper_letter(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_isUUppercase(static_cast<UChar32>(c));
}

// True only when the word was not already in the set.
bool string_set_insert(WordSet& set, std::string word) { return set.insert(std::move(word)).second; }

void string_set_extend(WordSet& set, std::vector<std::string> words) {
  for (std::string& w : words) set.insert(std::move(w));
}

WordSet string_set_from(std::vector<std::string> words) {
  WordSet s;
  string_set_extend(s, std::move(words));
  return s;
}

// The Unicode practice for ill-formed UTF-8: each maximal subpart of a sequence that could have
// begun a valid character is one U+FFFD; a byte that can begin nothing is one U+FFFD of its own.
std::u32string decode_text(std::string_view text) {
  // Examples: C0 or F5 alone give one U+FFFD. E2 82 followed by "A" gives one U+FFFD for both
  // bytes, then "A". ED A0 gives two, because A0 is outside ED's second-byte range.
  std::u32string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  out.reserve(n);
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    size_t len;
    char32_t c;
    // The narrowed ranges keep out overlong forms (E0, F0), UTF-16 surrogates (ED) and values
    // above U+10FFFF (F4). Lead bytes C0, C1 and F5 to FF fall to the else branch.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < len; ++k) {
      // A sequence cut short by the end of the text is treated like one cut by a bad byte.
      if (i + k >= n) break;
      unsigned char t = s[i + k];
      unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
      if (t < l || t > h) break;
      c = (c << 6) | (t & 0x3F);
    }
    if (k == len) {
      out.push_back(c);
      i += len;
    } else {
      out.push_back(0xFFFD);
      i += k;
    }
  }
  return out;
}

// Counts code points, each ill-formed piece counting as one.
size_t text_chars(std::string_view text) { return decode_text(text).size(); }

size_t char_count(std::string_view text) { return text_chars(text); }

// Only the ASCII apostrophe is removed. tokenize has already turned curly single quotes into it.
std::string without_apostrophes(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word)
    if (c != '\'') out.push_back(c);
  return out;
}

// Empty parts are kept, so n separators give n+1 parts: "a__b" gives "a", "", "b", and an empty
// text gives one empty part.
std::vector<std::string> split_at(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

namespace {

// Typographic forms read as their plain equivalents: no-break space, multiplication dots and
// crosses, dashes and the minus sign, curly quotes, and the two-character comparisons.
std::u32string plain_forms(const std::u32string& chars) {
  std::u32string w;
  w.reserve(chars.size() + 8);
  for (char32_t c : chars) {
    switch (c) {
      case 0x00A0: w.push_back(' '); break;
      case 0x00B7:
      case 0x00D7:
      case 0x22C5: w.push_back('*'); break;
      case 0x2013:
      case 0x2014:
      case 0x2212: w.push_back('-'); break;
      case 0x2018:
      case 0x2019: w.push_back('\''); break;
      case 0x201C:
      case 0x201D: w.push_back('"'); break;
      case 0x2264:
        w.push_back('<');
        w.push_back('=');
        break;
      case 0x2265:
        w.push_back('>');
        w.push_back('=');
        break;
      default: w.push_back(c);
    }
  }
  return w;
}

// A token and the position where the scan goes on after it.
struct Scanned {
  Token token;
  size_t next;
};

// Gives 0 past the end, which is no digit, letter, sign or point, so lookaheads need no bounds
// checks.
char32_t char_at(const std::u32string& w, size_t k) { return k < w.size() ? w[k] : 0; }

// The piece of a number list between a and b (white space trimmed), when it is one decimal number.
std::optional<std::string> list_number(const std::u32string& w, size_t a, size_t b) {
  while (a < b && white(w[a])) ++a;
  while (b > a && white(w[b - 1])) --b;
  std::string piece;
  bool digit = false;
  for (size_t q = a; q < b; ++q) {
    char32_t ch = w[q];
    if (ascii_digit(ch))
      digit = true;
    else if (!(ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E'))
      return std::nullopt;
    if (ch < 0x80) piece.push_back(static_cast<char>(ch));
  }
  if (!digit || piece.empty() || !decimal_syntax(piece)) return std::nullopt;
  return piece;
}

// A parenthesised list of at least two numbers, "(1, 2.5, 3e2)", as one List token written in a
// standard form; its text keeps the case of an exponent mark.
std::optional<Scanned> scan_number_list(const std::u32string& w, size_t j) {
  const size_t n = w.size();
  size_t k = j + 1;
  while (k < n && w[k] != '(' && w[k] != ')') ++k;
  if (k >= n || w[k] != ')') return std::nullopt;
  std::vector<std::string> pieces;
  size_t start = j + 1;
  for (size_t m = j + 1; m <= k; ++m) {
    // Each comma, and the closing ")", ends one piece.
    if (m != k && w[m] != ',') continue;
    std::optional<std::string> piece = list_number(w, start, m);
    if (!piece) return std::nullopt;
    pieces.push_back(std::move(*piece));
    if (pieces.size() > 2000) return std::nullopt;
    start = m + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  std::string list = "(" + join_texts(pieces, ", ") + ")";
  Token t;
  t.text = list;
  t.raw = std::move(list);
  t.value = std::numeric_limits<double>::quiet_NaN();
  t.spaced = false;
  t.kind = TokenKind::List;
  return Scanned{std::move(t), k + 1};
}

// A bracketed group with its nested brackets, "[[1, 2], [3, 4]]", as one List token.
std::optional<Scanned> scan_bracketed(const std::u32string& w, size_t j) {
  size_t depth = 0, k = j;
  for (; k < w.size(); ++k) {
    if (w[k] == '[')
      ++depth;
    else if (w[k] == ']' && --depth == 0)
      break;
  }
  if (k >= w.size()) return std::nullopt;
  return Scanned{make_token(TokenKind::List, encode(w, j, k + 1)), k + 1};
}

// Whether a number starts at j: a digit, a point before a digit, or a sign before either where a
// value may begin (not "x-1", which is a word, a minus and a number).
bool starts_number(const std::u32string& w, size_t j) {
  char32_t c = w[j];
  if (ascii_digit(c) || (c == '.' && ascii_digit(char_at(w, j + 1)))) return true;
  if (!(c == '+' || c == '-')) return false;
  if (!(ascii_digit(char_at(w, j + 1)) || (char_at(w, j + 1) == '.' && ascii_digit(char_at(w, j + 2)))))
    return false;
  char32_t before = j == 0 ? 0 : w[j - 1];
  return j == 0 || white(before) || std::u32string_view(U"([{,=:;<>").find(before) != std::u32string_view::npos;
}

// A number: sign, digits, fraction, and an exponent only when no letter follows it ("2e3" is a
// number, "2e3x" the number 2 and the word "e3x").
Scanned scan_number(const std::u32string& w, size_t j) {
  const size_t n = w.size();
  size_t k = j;
  if (w[k] == '+' || w[k] == '-') ++k;
  while (k < n && ascii_digit(w[k])) ++k;
  if (char_at(w, k) == '.' && ascii_digit(char_at(w, k + 1))) {
    ++k;
    while (k < n && ascii_digit(w[k])) ++k;
  }
  if (char_at(w, k) == 'e' || char_at(w, k) == 'E') {
    size_t e = k + 1;
    if (char_at(w, e) == '+' || char_at(w, e) == '-') ++e;
    size_t d = e;
    while (d < n && ascii_digit(w[d])) ++d;
    if (d > e && !(d < n && is_letter(w[d]))) k = d;
  }
  Token t = make_token(TokenKind::Number, encode(w, j, k));
  t.value = number_value(t.raw);
  return Scanned{std::move(t), k};
}

// A word: letters, digits and underscores, with single hyphens and apostrophes between letters.
Scanned scan_word(const std::u32string& w, size_t j) {
  const size_t n = w.size();
  size_t k = j + 1;
  while (k < n) {
    char32_t ch = w[k];
    if (is_letter(ch) || ascii_digit(ch) || numeric_above_ascii(ch) || ch == '_') {
      ++k;
    } else if ((ch == '-' || ch == '\'') && k + 1 < n && is_letter(w[k + 1])) {
      k += 2;
    } else {
      break;
    }
  }
  return Scanned{make_token(TokenKind::Word, encode(w, j, k)), k};
}

// The token that starts at j (not white space), tried in this order: a number list, a bracketed
// group, a number, a word, else one symbol character.
Scanned scan_token(const std::u32string& w, size_t j) {
  char32_t c = w[j];
  if (c == '(') {
    if (auto list = scan_number_list(w, j)) return std::move(*list);
  }
  if (c == '[') {
    if (auto group = scan_bracketed(w, j)) return std::move(*group);
  }
  if (starts_number(w, j)) return scan_number(w, j);
  if (is_letter(c) || c == '_') return scan_word(w, j);
  return Scanned{make_token(TokenKind::Symbol, encode(w, j, j + 1)), j + 1};
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
  std::u32string chars = decode_text(text);
  // The cut to kMaxTextChars comes before the plain-form pass, and the token cap stops the scan
  // early, so very long texts lose their tail.
  if (chars.size() > kMaxTextChars) chars.resize(kMaxTextChars);
  const std::u32string w = plain_forms(chars);
  std::vector<Token> tokens;
  tokens.reserve(std::min(w.size() / 3 + 4, kMaxTokens));
  size_t j = 0;
  while (j < w.size() && tokens.size() < kMaxTokens) {
    if (white(w[j])) {
      ++j;
      continue;
    }
    Scanned s = scan_token(w, j);
    // spaced is true at the start of the text or after white space, measured on the text after the
    // plain-form pass.
    s.token.spaced = j == 0 || white(w[j - 1]);
    tokens.push_back(std::move(s.token));
    j = s.next;
  }
  return tokens;
}

std::string normalize_word(std::string_view word) {
  // "times" is kept whole, or the plural rule would make it "time".
  if (word == "times") return std::string(word);
  std::string w(word);
  // A two-byte word with a lead byte of C0 or above can only be one non-ASCII character. Greek
  // letters listed here become their names, and any other such character is returned unchanged.
  if (w.size() == 2 && static_cast<unsigned char>(w[0]) >= 0xC0) {
    char32_t c = 0;
    std::u32string d = decode_text(w);
    if (d.size() == 1) c = d[0];
    switch (c) {
      case U'σ': return "sigma";
      case U'μ':
      case U'µ': return "mu";
      case U'λ': return "lambda";
      case U'α': return "alpha";
      case U'β': return "beta";
      case U'ρ': return "rho";
      case U'θ': return "theta";
      case U'ω': return "omega";
      case U'δ':
      case U'Δ': return "delta";
      case U'π': return "pi";
      default: return w;
    }
  }
  // Lengths are counted in characters, not bytes.
  size_t n = char_count(w);
  auto ends = [&](std::string_view s) {
    return w.size() >= s.size() && w.compare(w.size() - s.size(), s.size(), s) == 0;
  };
  // Examples: "densities" becomes "density" and "values" becomes "value". "ties" is too short for
  // the first rule and becomes "tie". "gas", "mass", "radius" and "axis" stay as they are.
  if (n >= 5 && ends("ies")) return w.substr(0, w.size() - 3) + "y";
  if (n >= 4 && ends("s") && !ends("ss") && !ends("us") && !ends("is")) return w.substr(0, w.size() - 1);
  return w;
}

namespace {

// Texts up to this many bytes go through a per-thread TextMemo, and longer ones are worked out on
// every call.
constexpr size_t kMemoTextBytes = 512;

std::vector<std::string> content_words_of(std::string_view text);

}  // namespace

std::vector<std::string> content_words(std::string_view text) {
  if (text.size() > kMemoTextBytes) return content_words_of(text);
  thread_local TextMemo<std::vector<std::string>> memo;
  return memo.get(text, content_words_of);
}

namespace {

// A word is kept in normal form unless its plain or normal form is a stop word. A hyphenated word
// also adds its non-empty parts that are not stop words, so "cross-section" gives "cross-section",
// "cross" and "section".
std::vector<std::string> content_words_of(std::string_view text) {
  std::vector<std::string> out;
  for (const Token& t : tokenize(text)) {
    if (t.kind != TokenKind::Word) continue;
    std::string plain = without_apostrophes(t.text);
    std::string normal = normalize_word(plain);
    if (!is_stop_word(plain) && !is_stop_word(normal)) out.push_back(normal);
    if (plain.find('-') != std::string::npos) {
      for (std::string& part : split_at(plain, '-'))
        if (!part.empty() && !is_stop_word(part)) out.push_back(normalize_word(part));
    }
  }
  return out;
}

}  // namespace

// Lowercased words split at hyphens with apostrophes removed, without normalisation or stop-word
// filtering.
std::vector<std::string> token_words(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::Word) continue;
    for (std::string& part : split_at(t.text, '-'))
      if (!part.empty()) out.push_back(without_apostrophes(part));
  }
  return out;
}

std::vector<std::string> phrase_words(std::string_view phrase) {
  std::string s = unicode_lower(phrase);
  // "-" and "_" are ASCII and never occur inside a multi-byte UTF-8 character, so this leaves
  // other characters intact. Without it "max_speed" would be one word, since scan_word keeps "_".
  for (char& c : s)
    if (c == '-' || c == '_') c = ' ';
  return token_words(tokenize(s));
}

}  // namespace orvane::ask
