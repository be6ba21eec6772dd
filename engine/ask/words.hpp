// Words and tokens: the one tokenizer every text of the question reader goes through, the word
// normaliser, the word extractors and the fixed word tables the reader's steps compare against.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvane::ask {

enum class TokenKind : uint8_t { Word = 0, Number = 1, List = 2, Symbol = 3 };

struct Token {
  std::string text;  // lowercased (a number list: its list text)
  std::string raw;   // as written after the character pre-pass
  double value;      // a Number's value; NaN otherwise
  bool spaced;       // first in the text or after white space
  TokenKind kind;
};

inline constexpr size_t kMaxTextChars = 2000;
inline constexpr size_t kMaxTokens = 400;

using WordSet = std::unordered_set<std::string>;
bool string_set_insert(WordSet& set, std::string word);
void string_set_extend(WordSet& set, std::vector<std::string> words);
WordSet string_set_from(std::vector<std::string> words);

// The scalar values of a text, invalid UTF-8 read as one U+FFFD per maximal subpart.
std::u32string decode_text(std::string_view text);
// The number of characters of a text, counted after decode_text.
size_t text_chars(std::string_view text);

std::vector<Token> tokenize(std::string_view text);
std::string normalize_word(std::string_view word);
std::vector<std::string> content_words(std::string_view text);
std::vector<std::string> token_words(const std::vector<Token>& tokens);
std::vector<std::string> phrase_words(std::string_view phrase);
// The word with every apostrophe removed.
std::string without_apostrophes(std::string_view word);
// Pieces of a text split at every occurrence of a separator (empty pieces kept).
std::vector<std::string> split_at(std::string_view text, char sep);
size_t char_count(std::string_view text);

// Word tables: fixed lists, compared byte for byte; only membership matters.
bool is_stop_word(std::string_view w);
bool is_question_verb(std::string_view w);
bool is_statement_opener(std::string_view w);
bool is_leading_filler(std::string_view w);
bool is_phrase_end(std::string_view w);
bool is_complement_opener(std::string_view w);
bool is_complement_skip(std::string_view w);
bool is_list_noun(std::string_view w);
bool is_negation_word(std::string_view w);
bool is_arithmetic_word(std::string_view w);

// Per-thread memo of pure results keyed by the text itself, so that a pack freed and another made
// at the same place can never be answered from stale entries. Bounded: cleared when it grows large.
template <class T>
class TextMemo {
 public:
  template <class Make>
  const T& get(std::string_view text, Make make) {
    auto it = map_.find(text);
    if (it != map_.end()) return it->second;
    if (map_.size() >= kMostEntries) map_.clear();
    return map_.emplace(std::string(text), make(text)).first->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  static constexpr size_t kMostEntries = 20000;
  std::unordered_map<std::string, T, Hash, std::equal_to<>> map_;
};

// Character classes shared by the reader.
bool is_letter(char32_t c);
bool is_upper_letter(char32_t c);

}  // namespace orvane::ask
