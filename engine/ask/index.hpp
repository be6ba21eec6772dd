// The reader index: per capability its weighted word groups, snippets and name words; the model-wide
// word weights and vocabulary; the documented forms; input symbols and input signatures. Built once
// per distinct pack and shared through a small process-wide cache.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ask/forms.hpp"
#include "engine/ask/words.hpp"
#include "engine/pack.hpp"

namespace orvane::ask {

struct WeightedText {
  float weight = 0;
  WordSet words;
};

struct IndexEntry {
  std::string key;
  std::string name;
  std::string topic;
  std::vector<WeightedText> texts;
  std::vector<std::string> snippets;
  std::string summary;
  std::string kind;  // "procedure" or "formula"
  // Made once for the search: the name and key lowercased, the content words of each snippet.
  std::string name_lower;
  std::string key_lower;
  std::vector<WordSet> snippet_words;
};

// An entry that holds a word, with the largest weight of its text groups that hold it.
struct Posting {
  size_t entry = 0;
  float weight = 0;
};

struct NameWords {
  std::vector<std::string> words;
  float weight_sum = 0;
};

using InputSignature = std::vector<std::pair<std::string, std::string>>;

struct ReaderIndex {
  const Pack* pack = nullptr;  // the pack it was built from, read in place
  std::vector<IndexEntry> entries;
  std::vector<std::string> vocabulary;
  std::vector<std::u32string> vocabulary_chars;  // the vocabulary as characters, for edit distances
  std::unordered_map<std::string, std::vector<Posting>> postings;
  std::vector<DocumentedForm> documented_forms;
  std::vector<NameWords> name_words;
  std::unordered_map<std::string, float> word_weights;
  WordSet input_symbols;
  std::map<InputSignature, std::vector<std::string>> signatures;
};

ReaderIndex build_reader_index(const Pack& pack);
// The shared index of a pack, built on first use and kept in the cache (at most 64 packs).
std::shared_ptr<const ReaderIndex> reader_index(const Pack& pack);
InputSignature input_types(const std::vector<ProcedureInput>& inputs, bool required_only);
uint64_t pack_fingerprint(const Pack& pack);
uint64_t siphash13(std::string_view data);
void insertion_sort_strings(std::vector<std::string>& list);
void dedup_strings(std::vector<std::string>& list);
// The weight of a word, 0 when it has none.
float word_weight(const ReaderIndex& index, const std::string& word);

}  // namespace orvane::ask
