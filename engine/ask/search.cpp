// Capability search: the expansion of a query word (exact, prefix, near by edit distance), the
// weighted-word score shared with the question reader, and search_index with its own bonuses.
// Scores are 32-bit floats combined in the order written here, so that every run orders alike.
#include "engine/ask/search.hpp"

#include <algorithm>
#include <cmath>

#include "engine/runtime/lib.hpp"

namespace orvane::ask {
namespace {

constexpr size_t kMaxExpansions = 40;
constexpr size_t kMaxQueryChars = 200;
constexpr size_t kMaxQueryWords = 12;
constexpr size_t kSnippetChars = 160;

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Levenshtein distance of two code point strings, or limit + 1 once a whole row exceeds the limit.
size_t bounded_distance(const std::u32string& a, const std::u32string& b, size_t limit) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    size_t row_min = cur[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
      row_min = std::min(row_min, cur[j]);
    }
    if (row_min > limit) return limit + 1;
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// Highest score first, ties broken by ascending key, so equal scores order the same on every run.
void sort_scored(const ReaderIndex& index, std::vector<ScoredEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [&](const ScoredEntry& a, const ScoredEntry& b) {
    if (a.score != b.score) return a.score > b.score;
    return index.entries[a.entry].key < index.entries[b.entry].key;
  });
}

// Cuts at 160 code points rather than bytes, so a UTF-8 sequence is never split, then appends an
// ellipsis.
std::string cut_snippet(std::string_view text) {
  std::u32string c = decode_text(text);
  if (c.size() <= kSnippetChars) return std::string(text);
  c.resize(kSnippetChars);
  return utf8_encode(c) + "\u2026";
}

}  // namespace

std::vector<size_t> index_range(long long lo, long long hi) {
  std::vector<size_t> out;
  for (long long i = lo; i <= hi; ++i) out.push_back(static_cast<size_t>(i));
  return out;
}

std::u32string take_chars(std::string_view text, size_t n) {
  std::u32string c = decode_text(text);
  if (c.size() > n) c.resize(n);
  return c;
}

// Without precomputed code points, each vocabulary word that reaches the distance check is decoded
// here.
std::vector<WordWeight> expand_query_word(const std::vector<std::string>& vocabulary, std::string_view word,
                                          bool typing) {
  return expand_query_word(vocabulary, nullptr, word, typing);
}

std::vector<WordWeight> expand_query_word(const std::vector<std::string>& vocabulary,
                                          const std::vector<std::u32string>* chars, std::string_view word,
                                          bool typing) {
  std::vector<WordWeight> out;
  if (vocabulary.empty()) return out;
  std::u32string wc = decode_text(word);
  size_t n = wc.size();
  // Expansion by length in code points: one gives only an exact match; two gives prefixes only
  // while typing; three always gives prefixes; four or more adds near words within distance 1 (up
  // to 6) or 2 (7 and more).
  float prefix = typing ? 0.85f : 0.7f;
  if (n <= 1) {
    for (const std::string& v : vocabulary)
      if (v == word) out.push_back({v, 1.0f});
  } else if (n <= 3) {
    bool prefixes = n == 3 || typing;
    for (const std::string& v : vocabulary) {
      if (v == word)
        out.push_back({v, 1.0f});
      else if (prefixes && v.size() > word.size() && starts_with(v, word))
        out.push_back({v, prefix});
    }
  } else {
    size_t k = n < 7 ? 1 : 2;
    std::u32string w40 = wc.substr(0, 40);
    for (size_t i = 0; i < vocabulary.size(); ++i) {
      const std::string& v = vocabulary[i];
      if (v == word) {
        out.push_back({v, 1.0f});
      } else if (v.size() > word.size() && starts_with(v, word)) {
        out.push_back({v, prefix});
      } else {
        // A word's characters are at least a quarter of its bytes and at most all of them.
        size_t low = v.size() / 4, high = v.size();
        // Uses byte-length bounds to skip words whose code point count must differ by more than k,
        // before decoding anything.
        if (low > w40.size() + k || high + k < w40.size()) continue;
        // Only the first 40 code points of each side are compared, so longer words that differ
        // only beyond that count as equal here.
        std::u32string v40 = chars ? (*chars)[i].substr(0, 40) : take_chars(v, 40);
        size_t diff = v40.size() > w40.size() ? v40.size() - w40.size() : w40.size() - v40.size();
        if (diff > k) continue;
        size_t d = bounded_distance(w40, v40, k);
        // With k of 1 every near word weighs 0.65; the 0.5 weight occurs only for words of seven
        // or more code points at distance 2.
        if (d <= k) out.push_back({v, d <= 1 ? 0.65f : 0.5f});
      }
    }
  }
  // Keeps the 40 strongest expansions, ordered by factor and then by word, so the cut is
  // repeatable.
  std::stable_sort(out.begin(), out.end(), [](const WordWeight& a, const WordWeight& b) {
    if (a.factor != b.factor) return a.factor > b.factor;
    return a.word < b.word;
  });
  if (out.size() > kMaxExpansions) out.resize(kMaxExpansions);
  return out;
}

// Each query list adds only its best product per entry, so a word with many expansions counts
// once. Then the share of an entry's name-word weight matched by exact words adds up to 4.
// Example: exact words weighing 1.0 out of 2.0 add 2.0.
std::vector<ScoredEntry> score_capabilities(const ReaderIndex& index,
                                            const std::vector<std::vector<WordWeight>>& lists) {
  std::vector<ScoredEntry> out;
  if (index.entries.empty() || lists.empty()) return out;
  // Per query list, the best of each entry: the largest text weight of an entry that holds a word
  // gives the largest product, since the factor and the word weight are the same for every text.
  std::vector<float> scores(index.entries.size(), 0.0f), best(index.entries.size());
  for (const std::vector<WordWeight>& list : lists) {
    std::fill(best.begin(), best.end(), 0.0f);
    for (const WordWeight& ww : list) {
      auto it = index.postings.find(ww.word);
      if (it == index.postings.end()) continue;
      float weight = word_weight(index, ww.word);
      for (const Posting& p : it->second) {
        float v = p.weight * ww.factor * weight;
        if (v > best[p.entry]) best[p.entry] = v;
      }
    }
    for (size_t e = 0; e < scores.size(); ++e) scores[e] += best[e];
  }
  for (size_t e = 0; e < scores.size(); ++e)
    if (scores[e] > 0.0f) out.push_back({e, scores[e]});
  sort_scored(index, out);
  WordSet exact;
  for (const auto& list : lists)
    for (const WordWeight& ww : list)
      if (ww.factor >= 1.0f) exact.insert(ww.word);
  for (ScoredEntry& s : out) {
    const NameWords& nw = index.name_words[s.entry];
    // Written as a negated comparison so that a NaN weight sum is skipped too.
    if (!(nw.weight_sum > 0.0f)) continue;
    float sum = 0.0f;
    for (const std::string& w : nw.words)
      if (exact.count(w)) sum += word_weight(index, w);
    s.score += (4.0f * sum) / nw.weight_sum;
  }
  sort_scored(index, out);
  return out;
}

// The query is cut to 200 code points and 12 words. When it does not end in white space, its last
// word counts as still being typed: it is kept even if it is a stop word and expands with typing
// prefixes. Parts of a hyphenated word with at least two bytes are expanded as well.
std::string search_index(const ReaderIndex& index, std::string_view query, size_t limit) {
  std::string kept = utf8_encode(take_chars(query, kMaxQueryChars));
  std::u32string kc = decode_text(kept);
  bool typed = kc.empty() || !is_white_space(kc.back());
  std::vector<std::string> words;
  for (const Token& t : tokenize(kept)) {
    if (t.kind != TokenKind::Word) continue;
    if (words.size() >= kMaxQueryWords) break;
    words.push_back(without_apostrophes(t.text));
  }
  std::vector<std::vector<WordWeight>> lists;
  for (size_t i = 0; i < words.size(); ++i) {
    bool last = typed && i + 1 == words.size();
    const std::string& w = words[i];
    if (is_stop_word(w) && !last) continue;
    lists.push_back(expand_query_word(index.vocabulary, &index.vocabulary_chars, normalize_word(w), last));
    if (w.find('-') != std::string::npos)
      for (const std::string& part : split_at(w, '-'))
        if (part.size() >= 2)
          lists.push_back(
              expand_query_word(index.vocabulary, &index.vocabulary_chars, normalize_word(part), false));
  }
  std::vector<ScoredEntry> scored = score_capabilities(index, lists);
  // Spaces become underscores so the query can equal a lower-case key, which adds 10; failing
  // that, a query of three or more code points found in the lower-case name adds 3.
  std::string q = unicode_lower(trim_white_space(kept));
  std::string q_key = q;
  for (char& c : q_key)
    if (c == ' ') c = '_';
  size_t q_chars = char_count(q);
  for (ScoredEntry& s : scored) {
    const IndexEntry& e = index.entries[s.entry];
    const NameWords& nw = index.name_words[s.entry];
    if (!nw.words.empty()) {
      float sum = 0.0f;
      for (const std::string& w : nw.words) {
        float best = 0.0f;
        for (const auto& list : lists)
          for (const WordWeight& ww : list)
            if (ww.word == w && ww.factor > best) best = ww.factor;
        sum += best;
      }
      // Adds three times the mean best factor over the name words. Example: name words "free" and
      // "fall" with "fall" matched exactly add 3 × 1.0 / 2 = 1.5.
      s.score += (3.0f * sum) / static_cast<float>(nw.words.size());
    }
    if (!q.empty()) {
      if (q_key == e.key_lower)
        s.score += 10.0f;
      else if (q_chars >= 3 && e.name_lower.find(q) != std::string::npos)
        s.score += 3.0f;
    }
  }
  std::stable_sort(scored.begin(), scored.end(), [&](const ScoredEntry& a, const ScoredEntry& b) {
    if (a.score != b.score) return a.score > b.score;
    return index.entries[a.entry].key < index.entries[b.entry].key;
  });
  WordSet query_words;
  for (const auto& list : lists)
    for (const WordWeight& ww : list) query_words.insert(ww.word);
  json::Value rows = json::Value::array();
  for (size_t i = 0; i < scored.size() && i < limit; ++i) {
    const IndexEntry& e = index.entries[scored[i].entry];
    // The first snippet that shares any expanded query word is shown; otherwise the summary is
    // shown.
    const std::string* snippet = &e.summary;
    for (size_t k = 0; k < e.snippets.size(); ++k) {
      const WordSet& words = e.snippet_words[k];
      if (std::any_of(words.begin(), words.end(),
                      [&](const std::string& w) { return query_words.count(w) != 0; })) {
        snippet = &e.snippets[k];
        break;
      }
    }
    json::Value row = json::Value::object();
    row.add("key", json::Value::string(e.key));
    row.add("name", json::Value::string(e.name));
    row.add("kind", json::Value::string(e.kind));
    row.add("topic", json::Value::string(e.topic));
    // Rounded to three decimals only for output; the order was already set on the unrounded
    // scores.
    double score = std::round(static_cast<double>(scored[i].score) * 1000.0) / 1000.0;
    row.add("score", json::Value::number(score));
    row.add("snippet", json::Value::string(cut_snippet(*snippet)));
    rows.push_back(std::move(row));
  }
  return json::write(rows);
}

}  // namespace orvane::ask
