// Reading one question against one procedure: the working helpers (context words, weighted overlap,
// greedy assignment, word sets) and read_procedure, whose steps place the question's values onto
// the procedure's inputs and collect the needs and doubts that keep a reading from being solved.
#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ask/index.hpp"
#include "engine/ask/target.hpp"
#include "engine/request.hpp"

namespace orvane::ask {

struct Reading {
  std::string key;
  std::vector<NamedArg> inputs;
  std::vector<std::string> needs;
  std::vector<std::string> doubts;
  std::optional<std::string> target;
  uint64_t unread = 0;
  float score = 0;
  float bonus = 0;
  bool complete() const { return needs.empty() && doubts.empty() && unread == 0; }
};

struct ContextWord {
  std::string word;
  float weight = 0;
};

struct Assignment {
  std::vector<std::pair<size_t, size_t>> pairs;
  std::vector<size_t> rows_left;
  std::vector<size_t> cols_left;
};

using ScoreMatrix = std::vector<std::vector<float>>;
using ValueMap = std::unordered_map<std::string, ArgValue>;

std::vector<ContextWord> words_before(const std::vector<Token>& tokens, size_t index, size_t span);
float weighted_word_overlap(const std::vector<ContextWord>& context, const WordSet& set,
                            const std::unordered_map<std::string, float>& weights);
Assignment assign_by_score(const ScoreMatrix& matrix, float margin);
ScoreMatrix repeat_rows(const std::vector<float>& row, size_t count);
WordSet input_words(const ProcedureInput& input);
WordSet key_word_set(std::string_view text);
void add_content_word(WordSet& set, std::string_view word);
std::vector<std::string> hyphen_parts(std::string_view word);
bool entry_has_word(const std::vector<IndexEntry>& entries, size_t entry, const std::string& word);
size_t count_common_words(const WordSet& a, const WordSet& b);

// What every reading of one question needs of the question, made once per question: its words,
// its asked words and asking phrase, each number's unit, context and kind, and the words the
// mention check looks up.
struct NumberFacts {
  std::optional<UnitReading> unit;
  bool exponent = false;
  bool percent = false;
  bool unit_free = false;
  std::vector<ContextWord> context;  // the words around a number that is not an exponent
};

struct MentionStep {
  bool always = false;  // an operator outside every unit: said whatever the capability
  std::string word;     // else said when the capability's texts lack it
};

struct QuestionFacts {
  std::vector<std::string> plain;  // token_words
  WordSet words;                   // their normal forms
  AskedWords asked;
  NounPhrase asking;
  WordSet asked_set;                  // content words of the asking phrase and its complement
  std::vector<NumberFacts> numbers;   // one per token, filled for numbers
  std::vector<std::string> capitals;  // capital words with a weight, in order
  std::vector<MentionStep> mentions;  // the asking clause's steps, in order
};

QuestionFacts question_facts(const ReaderIndex& index, const std::vector<Token>& tokens);

Reading read_procedure(const ReaderIndex& index, const Procedure& procedure,
                       const std::vector<Token>& tokens);
Reading read_procedure(const ReaderIndex& index, const Procedure& procedure, const std::vector<Token>& tokens,
                       const QuestionFacts& facts);

}  // namespace orvane::ask
