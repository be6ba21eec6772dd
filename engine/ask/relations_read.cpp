// One reading per relation candidate: the symbol the question asks for, the stated quantities
// placed onto the other symbols by dimension and context words, the values the wording implies,
// what is still needed, and the doubts. A relation that cannot be read without guessing (no
// single target, a stated quantity with no place, a situation it excludes) gives no reading.
#include <algorithm>
#include <cmath>

#include "engine/ask/relations.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::ask {

namespace {

// Gives the pack's `implied` terms, or a shared empty value when `terms` is not an object or lacks
// that member; read_one walks it only when it is an array, so any other type implies nothing.
const json::Value& implied_rows(const Pack& pack) {
  static const json::Value none;
  if (!pack.terms.is_object()) return none;
  const json::Value* v = pack.terms.find("implied");
  return v ? *v : none;
}

// Yields the fallback when the object is not an object, lacks the field or holds a non-string
// there; read_one passes "" for phrase and kind and "plain" for role.
std::string text_or(const json::Value& object, std::string_view field, std::string fallback) {
  const json::Value* v = object.is_object() ? object.find(field) : nullptr;
  return v && v->is_string() ? v->text() : fallback;
}

WordSet content_word_set(std::string_view text) { return string_set_from(content_words(text)); }

// Splits at underscores and adds each non-empty part in normal form, so a kind or role such as
// "final_speed" contributes both of its words to the target's word set.
void add_name_parts(WordSet& set, std::string_view name) {
  for (const std::string& part : split_at(name, '_'))
    if (!part.empty()) set.insert(normalize_word(part));
}

// A null result makes the symbol fit no stated dimension, so its column in read_one's score matrix
// stays zero.
const Dimension* kind_dimension(const Pack& pack, const std::string& kind) {
  auto it = pack.kinds.find(kind);
  return it == pack.kinds.end() ? nullptr : &it->second.dim;
}

// The target among the symbols of the asked kind and role; with several, the one whose
// description shares the most words with the asked phrase, and none when that does not decide.
const RelationSymbol* target_symbol(const Relation& rel, const RelationQuestion& q) {
  // Dereferences asked_kind, which read_relation_candidates checks first; the role "plain" accepts
  // a symbol of any role. Example: common-word counts of 3 and 1 pick the first, 2 and 2 or a top
  // count of 0 give no target.
  std::vector<std::pair<size_t, const RelationSymbol*>> matches;
  for (const RelationSymbol& s : rel.symbols)
    if (s.kind == *q.asked_kind && (q.asked_role == "plain" || s.role == q.asked_role))
      matches.push_back({0, &s});
  if (matches.empty()) return nullptr;
  if (matches.size() == 1) return matches[0].second;
  for (auto& m : matches) m.first = count_common_words(q.asked_word_set, content_word_set(m.second->desc));
  std::stable_sort(matches.begin(), matches.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  if (matches[0].first == 0 || matches[1].first == matches[0].first) return nullptr;
  return matches[0].second;
}

std::string spaced_tag(std::string tag) {
  std::replace(tag.begin(), tag.end(), '_', ' ');
  return tag;
}

std::optional<Reading> read_one(const Pack& pack, const ReaderIndex& index, const RelationQuestion& q,
                                const std::vector<std::string>& question_words, const Relation& rel,
                                float score) {
  // No single target means no reading at all, not a reading with a doubt.
  const RelationSymbol* target = target_symbol(rel, q);
  if (!target) return std::nullopt;
  Reading r;
  r.key = rel.key;
  r.target = target->name;
  // A required situation that is not stated only adds a doubt, while any stated excluded situation
  // drops the relation, discarding the doubts gathered so far.
  for (const std::string& tag : rel.requires_)
    if (!q.situation_tags.count(tag))
      r.doubts.push_back("the situation '" + spaced_tag(tag) + "' is not stated");
  for (const std::string& tag : rel.excludes)
    if (q.situation_tags.count(tag)) return std::nullopt;

  std::vector<const RelationSymbol*> inputs;
  for (const RelationSymbol& s : rel.symbols)
    if (s.name != target->name) inputs.push_back(&s);
  // Each input's words are its description plus every label phrase of the same kind and role, so a
  // stated quantity's context words can match the wording the pack uses for that symbol.
  std::vector<WordSet> input_word_sets;
  for (const RelationSymbol* s : inputs) {
    WordSet set = content_word_set(s->desc);
    for (const auto& [phrase, label] : pack.labels)
      if (label.kind == s->kind && label.role == s->role) string_set_extend(set, content_words(phrase));
    input_word_sets.push_back(std::move(set));
  }

  const std::vector<StatedQuantity>& stated = q.stated_quantities;
  // One row per stated quantity and one column per input; a cell stays zero when the dimensions
  // differ, the input's kind is unknown, or the pack has no kinds.
  ScoreMatrix m = repeat_rows(std::vector<float>(inputs.size(), 0.0f), stated.size());
  if (!inputs.empty() && !pack.kinds.empty())
    for (size_t row = 0; row < stated.size(); ++row) {
      const Dimension& dim = stated[row].dimension;
      // Counts the inputs of this row's dimension. Example: "3 kg" where only one input is a mass
      // gets its overlap plus 1 in that column, even with no shared words.
      size_t fitting = 0;
      for (const RelationSymbol* s : inputs)
        if (const Dimension* d = kind_dimension(pack, s->kind); d && *d == dim) ++fitting;
      for (size_t col = 0; col < inputs.size(); ++col) {
        const Dimension* d = kind_dimension(pack, inputs[col]->kind);
        if (!d || !(*d == dim)) continue;
        float cell =
            weighted_word_overlap(stated[row].context_words, input_word_sets[col], index.word_weights);
        // A quantity whose dimension fits one symbol only belongs there, whatever its words say.
        if (fitting == 1) cell += 1.0f;
        m[row][col] = cell;
      }
    }
  // Any stated quantity that the assignment leaves without a symbol drops the reading, since
  // placing it would be a guess.
  Assignment placed = assign_by_score(m, 1.25f);
  if (!placed.rows_left.empty()) return std::nullopt;
  ValueMap values;
  for (auto [row, col] : placed.pairs)
    values.insert_or_assign(inputs[col]->name, ArgValue::of_text(stated[row].text));

  // Each implied row whose phrase occurs in the question fills only the first input of its exact
  // kind and role that still lacks a value; a missing or non-finite value is written as NaN,
  // followed by the row's unit.
  const json::Value& implied = implied_rows(pack);
  if (implied.is_array())
    for (const json::Value& e : implied.items()) {
      if (!phrase_occurs(question_words, text_or(e, "phrase", ""))) continue;
      std::string kind = text_or(e, "kind", "");
      std::string role = text_or(e, "role", "plain");
      for (const RelationSymbol* s : inputs) {
        if (s->kind != kind || s->role != role || values.count(s->name)) continue;
        const json::Value* v = e.is_object() ? e.find("value") : nullptr;
        std::optional<double> x = v && v->is_number() ? v->to_double() : std::nullopt;
        double value = x && std::isfinite(*x) ? *x : std::nan("");
        values.insert_or_assign(s->name, ArgValue::of_text(float_repr(value) + " " + text_or(e, "unit", "")));
        break;
      }
    }

  // An input with neither a value nor a default is needed; a default stops counting once any of
  // its `unless` tags is stated.
  for (const RelationSymbol* s : inputs) {
    if (values.count(s->name)) continue;
    bool defaulted =
        s->default_value && std::none_of(s->default_value->unless.begin(), s->default_value->unless.end(),
                                         [&](const std::string& t) { return q.situation_tags.count(t) > 0; });
    if (!defaulted) r.needs.push_back(s->name);
  }
  // Inputs are listed in the relation's symbol order, whatever order the assignment produced.
  for (const RelationSymbol& s : rel.symbols)
    if (auto it = values.find(s.name); it != values.end()) r.inputs.push_back({s.name, it->second});

  r.score = score;
  // Every question problem becomes a doubt on every reading, so none of them is complete while any
  // problem stands.
  r.doubts.insert(r.doubts.end(), q.problems.begin(), q.problems.end());
  WordSet target_words = content_word_set(target->desc);
  add_name_parts(target_words, target->kind);
  add_name_parts(target_words, target->role);
  // Only the first asked word that the target's description, kind and role do not cover is
  // reported; list nouns are passed over.
  for (const std::string& w : q.leftover_words)
    if (!target_words.count(w) && !is_list_noun(w)) {
      r.doubts.push_back("the asked '" + w + "' is not part of " + target->desc);
      break;
    }
  return r;
}

}  // namespace

// Returns nothing when the asked quantity is unnamed. It reads at most kMaxRelationCandidates from
// the front of the list; entries out of range or whose key is not a relation still use up that
// count.
std::vector<Reading> read_relation_candidates(const Pack& pack, const ReaderIndex& index,
                                              const RelationQuestion& question,
                                              const std::vector<Token>& tokens,
                                              const std::vector<ScoredEntry>& candidates) {
  std::vector<Reading> out;
  if (!question.asked_kind) return out;
  const std::vector<std::string> question_words = token_words(tokens);
  for (size_t i = 0; i < candidates.size() && i < kMaxRelationCandidates; ++i) {
    if (candidates[i].entry >= index.entries.size()) continue;
    const Relation* rel = find_procedure(pack.relations, index.entries[candidates[i].entry].key);
    if (!rel) continue;
    if (std::optional<Reading> r = read_one(pack, index, question, question_words, *rel, candidates[i].score))
      out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace orvane::ask
