// Capability search: query words expanded over the index vocabulary, every capability scored by
// weighted words, the search's own bonuses, and the rows written as JSON.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/ask/index.hpp"

namespace orvane::ask {

struct WordWeight {
  std::string word;
  float factor = 0;
};

struct ScoredEntry {
  size_t entry = 0;
  float score = 0;
};

std::vector<WordWeight> expand_query_word(const std::vector<std::string>& vocabulary, std::string_view word,
                                          bool typing);
// The same with the vocabulary's words already decoded (the index keeps them).
std::vector<WordWeight> expand_query_word(const std::vector<std::string>& vocabulary,
                                          const std::vector<std::u32string>* chars, std::string_view word,
                                          bool typing);
std::vector<ScoredEntry> score_capabilities(const ReaderIndex& index,
                                            const std::vector<std::vector<WordWeight>>& lists);
std::string search_index(const ReaderIndex& index, std::string_view query, size_t limit);
std::vector<size_t> index_range(long long lo, long long hi);
std::u32string take_chars(std::string_view text, size_t n);

}  // namespace orvane::ask
