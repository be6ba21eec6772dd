// The reader index: per capability its weighted word groups, snippets and name words; the model-wide
// word weights and vocabulary; the documented forms; input symbols and input signatures. Built once
// per distinct pack and shared through a small process-wide cache.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ask/forms.hpp"
#include "engine/ask/target.hpp"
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

// What reading a question against one procedure needs of its fixed texts, made once per pack
// rather than once per reading.
struct InputFacts {
  WordSet words;  // content words of the meaning and the symbol's "_" pieces
  std::string symbol_lower;
  std::vector<std::string> meaning_words;              // content words of the meaning, in order
  bool percent_meaning = false;                        // the meaning says "percent"
  std::vector<std::vector<std::string>> choice_words;  // the phrase words of each choice
  std::vector<bool> weak_choice;                       // a choice of one-letter or stop words only
  WordSet choice_context;                              // words and the lowercased symbol
};

struct OutputFacts {
  WordSet meaning_words;                   // content words of the meaning
  WordSet described_words;                 // content words of the meaning and the symbol's "_" pieces
  std::vector<std::string> phrase_normal;  // the meaning's noun phrase words, normalised
  // The pieces of the meaning's noun phrase (its last word aside) that name a qualifier the
  // question must say: longer than two characters, not stop words or list nouns.
  std::vector<std::string> qualifiers;
};

// A procedure with the same input types whose name has words that this one's has not.
struct TwinFacts {
  std::vector<std::string> telling;  // sorted
  std::string name;
};

struct ProcedureFacts {
  size_t entry = 0;  // its entry, or the number of entries when it has none
  std::vector<InputFacts> inputs;
  std::vector<OutputFacts> outputs;
  std::vector<OutputNames> output_names;  // what the target search reads of each output
  std::optional<std::string> name_head;
  bool list_inputs = false;
  bool has_twins = false;        // at least two procedures share one of its signatures
  std::vector<TwinFacts> twins;  // in signature order, at most the examined number
  WordSet capability_words;      // name, topic and keywords
  WordSet description_words;     // name, outputs, input meanings and keywords
};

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
  // Helpers made once: the facts of each procedure of the pack, in pack order, and the documented
  // forms by their number of tokens (a form matches only a question of its own length).
  std::vector<ProcedureFacts> procedure_facts;
  std::unordered_map<size_t, std::vector<size_t>> forms_by_length;
};

// The facts of one procedure read against an index (built with the index for the pack's own).
ProcedureFacts make_procedure_facts(const ReaderIndex& index, const Procedure& procedure);
// The facts of a procedure: the index's own for a procedure of its pack, else made in place.
const ProcedureFacts& procedure_facts(const ReaderIndex& index, const Procedure& procedure,
                                      ProcedureFacts& scratch);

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
