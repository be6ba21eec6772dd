// Tokenizer, word normaliser and word extractors: one row per case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ask/words.hpp"

namespace orvane::ask {
namespace {

// Tokens written compactly: kind letter (W N L S), then the text, "|" and the raw when they differ.
std::string show(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    // The kind's enum value picks the letter, so this relies on the token kinds being declared in
    // the order word, number, list, symbol.
    out += "WNLS"[static_cast<int>(t.kind)];
    out += t.text;
    // The raw text is shown only when normalising changed it, as in "Wmass-flow|Mass-Flow".
    if (t.raw != t.text) out += "|" + t.raw;
  }
  return out;
}

// The rows pin these rules. A number ends where letters begin ("3kg", "3e5kg"). A minus is a sign
// at the start or after "=", but a symbol after a word or number. Brackets holding two or more
// numbers become one list token with normalised spacing. A comma between digits is not a thousands
// separator. Look-alike Unicode signs become ASCII ones. Words are lower-cased, Greek included,
// with a final sigma at the end.
TEST(Tokenize, Cases) {
  // clang-format off
  struct Case {
    const char* text;
    // The expected tokens, written as show writes them.
    const char* tokens;
  } cases[] = {
      {"", ""},
      {" \t\n ", ""},
      {"3kg", "N3 Wkg"},
      {"4m/s", "N4 Wm S/ Ws"},
      {"1e-3", "N1e-3"},
      {"-5 x-5 2-3", "N-5 Wx S- N5 N2 S- N3"},
      {"x=-5", "Wx S= N-5"},
      {"3e5kg", "N3 We5kg"},
      {"(1,2.5 ,3)", "L(1, 2.5, 3)"},
      {"(2,3)", "L(2, 3)"},
      {"(5)", "S( N5 S)"},
      {"(a, b)", "S( Wa S, Wb S)"},
      {"f(x)", "Wf S( Wx S)"},
      {"(1 2, 3)", "S( N1 N2 S, N3 S)"},
      {"[[1,2],[3,4]]", "L[[1,2],[3,4]]"},
      {"[1, 2", "S[ N1 S, N2"},
      {"1,000", "N1 S, N000"},
      {"5.", "N5 S."},
      {"3.5.2", "N3.5 N.2"},
      {"\u22655", "S> S= N5"},
      {"5 \u00d7 3", "N5 S* N3"},
      {"don't", "Wdon't"},
      {"m\u00b2 co2", "Wm\u00b2 Wco2"},
      {"\u00b0C", "S\u00b0 Wc|C"},
      {"\u03bcg/L", "W\u03bcg S/ Wl|L"},
      {"Mass-Flow", "Wmass-flow|Mass-Flow"},
      {"a--b", "Wa S- S- Wb"},
      {"day^-1", "Wday S^ S- N1"},
      {"\u2212" "4 \u2018q\u2019", "N-4 S' Wq S'"},
      {"\u03a3\u0391\u03a3", "W\u03c3\u03b1\u03c2|\u03a3\u0391\u03a3"},
      {"a\x01" "b", "Wa S\x01 Wb"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(show(tokenize(c.text)), c.tokens) << c.text;
}

TEST(Tokenize, ValuesAndSpacing) {
  // The four tokens are x, =, 1e999 and .5.
  std::vector<Token> t = tokenize("x=1e999 .5");
  ASSERT_EQ(t.size(), 4u);
  // A word has no numeric value, so its value is NaN.
  EXPECT_TRUE(std::isnan(t[0].value));
  // A number past the double range is kept as a token with an infinite value.
  EXPECT_TRUE(std::isinf(t[2].value));
  EXPECT_EQ(t[3].value, 0.5);
  // spaced is true when white space or the start of the text comes before the token, and false for
  // "=" written against "x".
  EXPECT_TRUE(t[0].spaced);
  EXPECT_FALSE(t[1].spaced);
  EXPECT_TRUE(t[3].spaced);
  // A leading minus belongs to the number's value.
  EXPECT_EQ(tokenize("-0.25")[0].value, -0.25);
}

// text_chars counts each invalid stretch as one replacement character.
TEST(Tokenize, InvalidUtf8IsOneReplacementPerMaximalSubpart) {
  // clang-format off
  struct Case {
    std::string bytes;
    size_t chars;
  } cases[] = {
      {"\xE2\x82", 1},           // a truncated three-byte sequence
      {"\xE2\x82" "a", 2},
      {"\xC0\xAF", 2},           // never valid lead bytes
      {"\xF0\x9F\x98", 1},       // truncated four-byte sequence
      {"\xED\xA0\x80", 3},       // a surrogate: the lead's second byte is out of range
      {"\xFF\xFE", 2},
      {"\xC3\xA9", 1},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(text_chars(c.bytes), c.chars) << c.bytes;
  // Inside tokenize, the same invalid bytes become a U+FFFD symbol between the two words.
  std::vector<Token> t = tokenize(
      "a\xE2\x82"
      "b");
  EXPECT_EQ(show(t), "Wa S\uFFFD Wb");
}

TEST(Tokenize, Limits) {
  std::string long_text(3000, 'x');
  // The space at index 1999 leaves 1999 letters before it. Nothing past the 2000th character, "
  // tail" included, is read, so one word results.
  long_text[1999] = ' ';
  long_text += " tail";
  std::vector<Token> t = tokenize(long_text);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text.size(), 1999u);
  std::string many;
  for (int i = 0; i < 500; ++i) many += "a ";
  // The 500 words are cut to the first 400 tokens.
  EXPECT_EQ(tokenize(many).size(), 400u);
  // Characters, not bytes: 2000 letters of two bytes each are all read.
  std::string accents;
  for (int i = 0; i < 2001; ++i) accents += "\u00e9";
  // Of 2001 two-byte characters, the first 2000 are kept, which is 4000 bytes.
  EXPECT_EQ(tokenize(accents)[0].raw.size(), 4000u);
}

// The rows pin the plural rules. "ies" becomes "y" in "series" and "densities", but "ties" only
// loses its "s". Endings in "ss", "us" and "is", as well as "gas" and "times", are kept. Some
// Greek letters and the micro sign become names, while capital sigma is left as it is.
TEST(NormalizeWord, Cases) {
  // clang-format off
  struct Case {
    const char* word;
    const char* normal;
  } cases[] = {
      {"series", "sery"}, {"ties", "tie"},     {"densities", "density"}, {"flows", "flow"},
      {"mass", "mass"},   {"radius", "radius"}, {"basis", "basis"},      {"gas", "gas"},
      {"times", "times"}, {"\u03c3", "sigma"}, {"\u00b5", "mu"},         {"\u03bc", "mu"},
      {"\u0394", "delta"}, {"\u03a3", "\u03a3"}, {"\u03c0", "pi"},       {"", ""},
      {"\u00e9s", "\u00e9s"}, {"\u00e9t\u00e9s", "\u00e9t\u00e9"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(normalize_word(c.word), c.normal) << c.word;
}

// content_words drops stop words, keeps a hyphenated word and adds its parts, folds plurals and
// drops apostrophes. "of-the" survives whole even though its parts are stop words and are dropped.
// token_words gives only the parts of a hyphenated word and skips numbers. phrase_words splits on
// underscores and hyphens and lower-cases.
TEST(WordExtractors, Cases) {
  using V = std::vector<std::string>;
  EXPECT_EQ(content_words("What's the mass-flow of flows? don't"),
            (V{"mass-flow", "mass", "flow", "flow", "dont"}));
  EXPECT_EQ(content_words("of-the"), (V{"of-the"}));
  EXPECT_EQ(content_words(""), V{});
  EXPECT_EQ(token_words(tokenize("Mass-flow don't 5 kg")), (V{"mass", "flow", "dont", "kg"}));
  EXPECT_EQ(phrase_words("mass_flow-rate"), (V{"mass", "flow", "rate"}));
  EXPECT_EQ(phrase_words("Plug Flow"), (V{"plug", "flow"}));
}

TEST(WordTables, Membership) {
  EXPECT_TRUE(is_stop_word("what's"));
  EXPECT_TRUE(is_stop_word("answer"));
  // Membership is exact and case-sensitive: neither "What" nor "times " with its trailing space is
  // found.
  EXPECT_FALSE(is_stop_word("What"));
  EXPECT_TRUE(is_question_verb("determine"));
  EXPECT_TRUE(is_statement_opener("three"));
  EXPECT_TRUE(is_leading_filler("corresponding"));
  EXPECT_TRUE(is_phrase_end("through"));
  EXPECT_TRUE(is_list_noun("measurement"));
  EXPECT_TRUE(is_negation_word("counterclockwise"));
  EXPECT_TRUE(is_arithmetic_word("combined"));
  EXPECT_FALSE(is_arithmetic_word("times "));
}

}  // namespace
}  // namespace orvane::ask
