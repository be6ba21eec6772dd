// The reader index: built from the pack in place, its word weights an inverse document frequency
// in 32-bit floats, and the process-wide cache keyed by the pack's identity and a SipHash-1-3
// fingerprint of the texts that shape the index.
#include "engine/ask/index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include "engine/runtime/lib.hpp"

namespace orvane::ask {
namespace {

// Most records the process-wide cache holds. At this count the oldest record is dropped before a
// new one is appended.
constexpr size_t kCacheRecords = 64;

// Merges the content words of every text in the group into one set under a single weight. A group
// adds exactly one WeightedText however many texts it has, and an empty group still adds one with
// no words.
void add_weighted_texts(std::vector<WeightedText>& texts, const std::vector<std::string>& group,
                        float weight) {
  WeightedText wt;
  wt.weight = weight;
  for (const std::string& t : group) string_set_extend(wt.words, content_words(t));
  texts.push_back(std::move(wt));
}

std::string spaced_name(std::string_view s) { return underscores_to_spaces(s); }

// The callers pass only 13, 16, 17, 21 and 32, so neither shift reaches 64 bits.
inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// The four state words start from fixed initial values. round mixes them with add, rotate and xor:
// compress_words calls it once per 8-byte word, and finish calls it four times.
struct SipState {
  uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
           v3 = 0x7465646279746573ULL;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// A streaming SipHash-1-3 with both keys zero. It runs on every call, over a few hundred short
// texts: they are gathered into a small buffer on the stack and compressed a whole buffer at a time,
// so that no allocation is made and no text is hashed byte by byte.
class SipHasher {
 public:
  // Copies in pieces no larger than the free space. Whenever the buffer fills it is compressed and
  // emptied, so used_ stays below 512 between calls.
  void write(std::string_view data) {
    while (!data.empty()) {
      size_t take = std::min(sizeof buffer_ - used_, data.size());
      std::memcpy(buffer_ + used_, data.data(), take);
      used_ += take;
      data.remove_prefix(take);
      if (used_ == sizeof buffer_) compress_buffer();
    }
  }
  // Writes the number as 8 bytes, lowest first, so the hash does not depend on the host's byte
  // order.
  void write_u64(uint64_t x) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(x >> (8 * i));
    write(std::string_view(bytes, 8));
  }
  // Relies on used_ being below 512 on entry, which write and byte keep by compressing as soon as
  // the buffer is full.
  void byte(unsigned char b) {
    buffer_[used_++] = b;
    if (used_ == sizeof buffer_) compress_buffer();
  }
  // Compresses the whole words still buffered, then builds a last word from the 0 to 7 leftover
  // bytes and the total length modulo 256 in the top byte. For example, 13 bytes in all gives one
  // compressed word, a 5-byte tail with byte 8 lowest, and 13 in the top byte. That last word gets
  // one round, then three more after v2 is xored with 0xFF.
  uint64_t finish() {
    size_t whole = used_ / 8 * 8;
    compress_words(whole);
    uint64_t tail = 0;
    // Walks from the last buffered byte down to the first leftover one, so the earliest byte ends
    // up lowest.
    for (size_t i = used_; i-- > whole;) tail = (tail << 8) | buffer_[i];
    uint64_t b = (static_cast<uint64_t>(length_ + used_) & 0xFF) << 56 | tail;
    s_.v3 ^= b;
    s_.round();
    s_.v0 ^= b;
    s_.v2 ^= 0xFF;
    s_.round();
    s_.round();
    s_.round();
    return s_.v0 ^ s_.v1 ^ s_.v2 ^ s_.v3;
  }

 private:
  // On a big-endian host the bytes are assembled from the highest address down, giving the same
  // value a little-endian copy gives.
  static uint64_t load_le(const unsigned char* p) {
    uint64_t m = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&m, p, 8);
    } else {
      for (int k = 7; k >= 0; --k) m = (m << 8) | p[k];
    }
    return m;
  }
  // length_ counts only bytes that went through a full buffer; finish adds used_ for the rest.
  void compress_buffer() {
    compress_words(sizeof buffer_);
    length_ += sizeof buffer_;
    used_ = 0;
  }
  // The state is kept in a local copy while the words are taken, since the byte buffer could
  // otherwise alias it and every round would go through memory.
  void compress_words(size_t bytes) {
    SipState s = s_;
    for (size_t i = 0; i < bytes; i += 8) {
      uint64_t m = load_le(buffer_ + i);
      s.v3 ^= m;
      s.round();
      s.v0 ^= m;
    }
    s_ = s;
  }

  SipState s_;
  unsigned char buffer_[512];
  size_t used_ = 0;
  uint64_t length_ = 0;  // bytes compressed a whole buffer at a time
};

// A record is reused only when both the pack's address and its fingerprint match, so a pack
// changed in place misses and is built again.
struct CacheRecord {
  const Pack* identity;
  uint64_t fingerprint;
  std::shared_ptr<const ReaderIndex> index;
};

std::mutex& cache_mutex() {
  static std::mutex m;
  return m;
}

std::vector<CacheRecord>& cache_records() {
  static std::vector<CacheRecord> records;
  return records;
}

}  // namespace

uint64_t siphash13(std::string_view data) {
  SipHasher h;
  h.write(data);
  return h.finish();
}

// The 0xFF separators keep adjacent texts from running together: ("ab","c") and ("a","bc") hash
// differently. Forms, templates and inputs enter only as counts, so changing their content alone
// leaves the fingerprint unchanged.
uint64_t pack_fingerprint(const Pack& pack) {
  SipHasher h;
  h.write(pack.model);
  h.byte(0xFF);
  h.write(pack.version);
  h.byte(0xFF);
  h.write_u64(pack.forms.size());
  for (const Relation& r : pack.relations) {
    h.write(r.key);
    h.byte(0xFF);
  }
  for (const Procedure& p : pack.procedures) {
    h.write(p.key);
    h.byte(0xFF);
    h.write(p.name);
    h.byte(0xFF);
    h.write_u64(p.templates.size());
    h.write_u64(p.inputs.size());
  }
  return h.finish();
}

void insertion_sort_strings(std::vector<std::string>& list) { std::stable_sort(list.begin(), list.end()); }

// std::unique drops only adjacent repeats, so the list must already be sorted.
void dedup_strings(std::vector<std::string>& list) {
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// When procedure lies inside the indexed pack's procedures vector, its precomputed facts are
// returned by position; std::less gives a total order for that pointer range test. Otherwise the
// facts are made into scratch and a reference to scratch is returned, so the caller must keep
// scratch alive while using the result.
const ProcedureFacts& procedure_facts(const ReaderIndex& index, const Procedure& procedure,
                                      ProcedureFacts& scratch) {
  if (index.pack) {
    const std::vector<Procedure>& all = index.pack->procedures;
    std::less<const Procedure*> before;
    if (!all.empty() && !before(&procedure, all.data()) && before(&procedure, all.data() + all.size())) {
      size_t i = static_cast<size_t>(&procedure - all.data());
      if (i < index.procedure_facts.size()) return index.procedure_facts[i];
    }
  }
  scratch = make_procedure_facts(index, procedure);
  return scratch;
}

float word_weight(const ReaderIndex& index, const std::string& word) {
  auto it = index.word_weights.find(word);
  return it == index.word_weights.end() ? 0.0f : it->second;
}

// An empty type is counted as "number". The pairs are sorted, so the order in which inputs are
// declared does not change the signature.
InputSignature input_types(const std::vector<ProcedureInput>& inputs, bool required_only) {
  InputSignature sig;
  for (const ProcedureInput& in : inputs)
    if (!required_only || in.required) sig.emplace_back(in.type.empty() ? "number" : in.type, in.kind);
  std::stable_sort(sig.begin(), sig.end());
  return sig;
}

namespace {

// An entry of the index, found first by its name and next by its key read as words.
IndexEntry named_entry(const std::string& key, const std::string& name, std::string topic,
                       std::string_view kind) {
  IndexEntry e;
  e.key = key;
  e.name = name;
  e.topic = std::move(topic);
  e.kind = kind;
  add_weighted_texts(e.texts, {name}, 4.0f);
  add_weighted_texts(e.texts, {spaced_name(key)}, 3.5f);
  return e;
}

}  // namespace

// Entries hold relations first, then procedures, and every later table is addressed by entry
// position. The index keeps a pointer to pack, which must outlive it.
ReaderIndex build_reader_index(const Pack& pack) {
  ReaderIndex index;
  index.pack = &pack;
  for (const Relation& r : pack.relations) {
    IndexEntry e =
        named_entry(r.key, r.name, r.family.empty() ? "formulas" : spaced_name(r.family), "formula");
    add_weighted_texts(e.texts, {spaced_name(r.family)}, 2.0f);
    std::vector<std::string> symbols;
    for (const RelationSymbol& s : r.symbols) symbols.push_back(s.desc + " " + spaced_name(s.kind));
    add_weighted_texts(e.texts, symbols, 1.5f);
    add_weighted_texts(e.texts, r.examples, 1.0f);
    add_weighted_texts(e.texts, r.assumptions, 0.7f);
    e.snippets = r.examples;
    e.snippets.push_back(r.equation);
    e.summary = r.equation;
    index.entries.push_back(std::move(e));
  }
  for (const Procedure& p : pack.procedures) {
    IndexEntry e = named_entry(p.key, p.name, p.topic.empty() ? "other" : spaced_name(p.topic), "procedure");
    add_weighted_texts(e.texts, p.keywords, 3.0f);
    add_weighted_texts(e.texts, {spaced_name(p.topic)}, 2.0f);
    std::vector<std::string> meanings;
    for (const ProcedureInput& in : p.inputs) meanings.push_back(in.meaning);
    for (const ProcedureOutput& out : p.outputs) meanings.push_back(out.meaning);
    add_weighted_texts(e.texts, meanings, 1.5f);
    std::vector<std::string> examples = p.templates;
    examples.insert(examples.end(), p.questions.begin(), p.questions.end());
    add_weighted_texts(e.texts, examples, 1.0f);
    add_weighted_texts(e.texts, {p.method}, 0.7f);
    e.snippets = examples;
    e.snippets.push_back(p.method);
    e.summary = p.method;
    index.entries.push_back(std::move(e));
  }
  // Each word is counted once per entry, however many of that entry's texts contain it.
  std::unordered_map<std::string, uint32_t> df;
  for (const IndexEntry& e : index.entries) {
    WordSet distinct;
    for (const WeightedText& t : e.texts)
      for (const std::string& w : t.words) distinct.insert(w);
    for (const std::string& w : distinct) ++df[w];
  }
  // Weight is log(n / df + 1). With 10 entries, a word in 2 of them gets log 6 ≈ 1.79, and a word
  // in all 10 gets log 2 ≈ 0.69. The guard only keeps n nonzero when there are no entries.
  float n = index.entries.empty() ? 1.0f : static_cast<float>(index.entries.size());
  for (const auto& [w, count] : df) {
    index.word_weights[w] = std::log(n / static_cast<float>(count) + 1.0f);
    index.vocabulary.push_back(w);
  }
  std::sort(index.vocabulary.begin(), index.vocabulary.end());
  for (const std::string& w : index.vocabulary) index.vocabulary_chars.push_back(decode_text(w));
  // Each posting carries the highest weight the word has among the entry's texts. A word in the
  // name (4.0) and in an example (1.0) posts 4.0.
  for (size_t e = 0; e < index.entries.size(); ++e) {
    IndexEntry& entry = index.entries[e];
    std::unordered_map<std::string, float> best;
    for (const WeightedText& t : entry.texts)
      for (const std::string& w : t.words) {
        auto [it, fresh] = best.emplace(w, t.weight);
        if (!fresh && t.weight > it->second) it->second = t.weight;
      }
    for (const auto& [w, weight] : best) index.postings[w].push_back({e, weight});
    entry.name_lower = unicode_lower(entry.name);
    entry.key_lower = unicode_lower(entry.key);
    for (const std::string& snippet : entry.snippets)
      entry.snippet_words.push_back(string_set_from(content_words(snippet)));
  }
  // Each posting list is kept ordered by entry position.
  for (auto& [w, list] : index.postings)
    std::sort(list.begin(), list.end(), [](const Posting& a, const Posting& b) { return a.entry < b.entry; });
  // Forms that build_documented_forms rejects are skipped, so positions in documented_forms need
  // not match positions in pack.forms.
  for (const json::Value& f : pack.forms)
    if (auto form = build_documented_forms(pack, f)) index.documented_forms.push_back(std::move(*form));
  for (const Relation& r : pack.relations)
    for (const RelationSymbol& s : r.symbols) index.input_symbols.insert(unicode_lower(s.name));
  for (const Procedure& p : pack.procedures)
    for (const ProcedureInput& in : p.inputs) index.input_symbols.insert(unicode_lower(in.symbol));
  // name_words runs parallel to entries. weight_sum adds the word weights computed above, so this
  // loop must come after them.
  for (const IndexEntry& e : index.entries) {
    NameWords nw;
    nw.words = content_words(e.name);
    insertion_sort_strings(nw.words);
    dedup_strings(nw.words);
    for (const std::string& w : nw.words) nw.weight_sum += word_weight(index, w);
    index.name_words.push_back(std::move(nw));
  }
  // Each procedure is listed under two signatures: its required inputs alone, and all its inputs
  // with a ("*","all") pair appended. The marker keeps a full signature from coinciding with an
  // equal required-only one.
  for (const Procedure& p : pack.procedures) {
    index.signatures[input_types(p.inputs, true)].push_back(p.key);
    InputSignature all = input_types(p.inputs, false);
    all.emplace_back("*", "all");
    index.signatures[all].push_back(p.key);
  }
  // Made after every other table is filled. While building, index.procedure_facts is still empty,
  // so any procedure_facts lookup falls through to scratch.
  for (const Procedure& p : pack.procedures) index.procedure_facts.push_back(make_procedure_facts(index, p));
  // Groups form positions by token count, so a question is compared only with forms of its own
  // length.
  for (size_t f = 0; f < index.documented_forms.size(); ++f)
    index.forms_by_length[index.documented_forms[f].tokens.size()].push_back(f);
  return index;
}

// The fingerprint is computed and the index built outside the lock, so other lookups are not held
// up. Two callers that miss at the same time each build and append a record. Holders of the
// shared_ptr keep an index alive after it is evicted.
std::shared_ptr<const ReaderIndex> reader_index(const Pack& pack) {
  uint64_t fp = pack_fingerprint(pack);
  {
    std::lock_guard<std::mutex> lock(cache_mutex());
    for (const CacheRecord& r : cache_records())
      if (r.identity == &pack && r.fingerprint == fp) return r.index;
  }
  auto built = std::make_shared<const ReaderIndex>(build_reader_index(pack));
  std::lock_guard<std::mutex> lock(cache_mutex());
  std::vector<CacheRecord>& records = cache_records();
  if (records.size() >= kCacheRecords) records.erase(records.begin());
  records.push_back({&pack, fp, built});
  return built;
}

}  // namespace orvane::ask
