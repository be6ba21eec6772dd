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

// What the target search reads of one output, made once per pack: its word set (the content words
// of the meaning, the normal forms of the lowercased symbol's "_" pieces and of the whole symbol),
// the same without the pieces, the normal form of the last word of the meaning's noun phrase, and
// the normal forms of the symbol's pieces (empty pieces included).
struct OutputNames {
  WordSet words;
  WordSet meaning_and_symbol;
  std::optional<std::string> head;
  std::vector<std::string> pieces;
};
OutputNames output_names(const ProcedureOutput& out);
// The normal form of the last word of a procedure name's noun phrase, if it has one.
std::optional<std::string> name_head(const Procedure& procedure);

// What the target search reads of a question, made once per question: the asked words (hyphenated
// words also in parts, stop words and list nouns left out), the head word, and without a head the
// content words of the asking clause.
struct AskedWords {
  std::vector<std::string> asked;
  std::optional<std::string> head;
  WordSet clause;
};
AskedWords asked_words_of(const std::vector<Token>& tokens);
std::optional<std::string> find_target(const Procedure& procedure, const std::vector<OutputNames>& outputs,
                                       const std::optional<std::string>& procedure_head,
                                       const AskedWords& asked);

}  // namespace orvane::ask
