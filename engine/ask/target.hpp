// The asked quantity: the asking clause of a question, the noun phrase it asks for, and which
// output of one capability that phrase names.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ask/words.hpp"
#include "engine/pack.hpp"

namespace orvane::ask {

struct NounPhrase {
  std::vector<std::string> words;
  std::vector<std::string> complement;
};

bool is_sentence_end(const Token& t);
std::pair<size_t, size_t> find_question_verb(const std::vector<Token>& tokens);
NounPhrase strip_filler_words(const std::vector<Token>& tokens, size_t from, size_t end);
std::vector<std::string> asked_phrase(const std::vector<Token>& tokens);
std::optional<std::string> find_target(const Procedure& procedure, const std::vector<Token>& tokens);

}  // namespace orvane::ask
