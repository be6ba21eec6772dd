// Reading a question against the pack's relations: the facts of the question that no relation
// changes (stated quantities with their dimensions, situation tags, the asked label and the
// wordings this reader reports), then one reading per relation candidate, or none when the
// question cannot be read onto the relation without guessing. Only packs with relations use it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ask/index.hpp"
#include "engine/ask/reading.hpp"
#include "engine/ask/search.hpp"
#include "engine/units.hpp"

namespace orvane::ask {

struct StatedQuantity {
  std::string text;  // "3 kg", or the bare number
  std::vector<ContextWord> context_words;
  Dimension dimension;
};

struct RelationQuestion {
  std::vector<std::string> problems;
  WordSet situation_tags;
  std::vector<StatedQuantity> stated_quantities;
  std::optional<std::string> asked_kind;
  std::string asked_role;
  WordSet asked_word_set;
  std::vector<std::string> leftover_words;
};

struct RelationReadings {
  std::vector<Reading> readings;
  std::vector<std::string> problems;
};

// At most this many candidates are read onto relations, procedures among them counted.
inline constexpr size_t kMaxRelationCandidates = 40;

// The phrase's words run contiguously, byte for byte, in the words; an empty phrase never occurs.
bool phrase_occurs(const std::vector<std::string>& words, std::string_view phrase);

RelationQuestion relation_question(const Pack& pack, const std::vector<Token>& tokens);
std::vector<Reading> read_relation_candidates(const Pack& pack, const ReaderIndex& index,
                                              const RelationQuestion& question,
                                              const std::vector<Token>& tokens,
                                              const std::vector<ScoredEntry>& candidates);
// Both stages and the closing problem; the pack is the one the index was built from.
RelationReadings read_relations(const ReaderIndex& index, const std::vector<Token>& tokens,
                                const std::vector<ScoredEntry>& candidates);

}  // namespace orvane::ask
