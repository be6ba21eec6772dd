// The facts of a question for the relation reader, read once per question: the wordings it does
// not read, the situation tags the question states, the stated quantities with their dimensions,
// and the label that names the asked quantity. Everything comes from the pack's `labels` and
// `terms`; a member of `terms` that is missing or of another type counts as empty.
#include <algorithm>

#include "engine/ask/forms.hpp"
#include "engine/ask/relations.hpp"
#include "engine/ask/target.hpp"

namespace orvane::ask {

namespace {

const json::Value& terms_member(const Pack& pack, std::string_view name) {
  static const json::Value none;
  if (!pack.terms.is_object()) return none;
  const json::Value* v = pack.terms.find(name);
  return v ? *v : none;
}

std::vector<std::string> string_items(const json::Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const json::Value& v : list.items())
    if (v.is_string()) out.push_back(v.text());
  return out;
}

std::string text_of(const json::Value& object, std::string_view field) {
  const json::Value* v = object.is_object() ? object.find(field) : nullptr;
  return v && v->is_string() ? v->text() : std::string();
}

void add_wording_problem(RelationQuestion& q, const std::string& wording) {
  q.problems.push_back("the wording '" + wording + "' is not read by this reader");
}

// A single word of six bytes or more also matches as the start of a question word, so that a stem
// such as "decelerat" catches every form of the verb; shorter words would catch too much.
bool wording_matches(const std::vector<std::string>& words, const std::string& wording) {
  if (phrase_occurs(words, wording)) return true;
  std::vector<std::string> parts = phrase_words(wording);
  if (parts.size() != 1 || parts[0].size() < 6) return false;
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& w) { return w.compare(0, parts[0].size(), parts[0]) == 0; });
}

struct LabelEntry {
  const std::string* phrase;
  const PhraseLabel* label;
};

}  // namespace

bool phrase_occurs(const std::vector<std::string>& words, std::string_view phrase) {
  std::vector<std::string> p = phrase_words(phrase);
  if (p.empty() || p.size() > words.size()) return false;
  for (size_t i = 0; i + p.size() <= words.size(); ++i)
    if (std::equal(p.begin(), p.end(), words.begin() + static_cast<ptrdiff_t>(i))) return true;
  return false;
}

namespace {

// The wordings the pack lists as beyond this reader: unsupported phrases, and words of sign or
// refinement that change what a formula means.
void note_unread_wordings(const Pack& pack, const std::vector<std::string>& words, RelationQuestion& q) {
  for (const std::string& s : string_items(terms_member(pack, "unsupported")))
    if (phrase_occurs(words, s)) add_wording_problem(q, s);
  for (std::string_view table : {"sign", "refine"})
    for (const std::string& s : string_items(terms_member(pack, table)))
      if (wording_matches(words, s)) add_wording_problem(q, s);
}

void read_context_tags(const Pack& pack, const std::vector<std::string>& words, RelationQuestion& q) {
  const json::Value& context = terms_member(pack, "context");
  if (!context.is_array()) return;
  for (const json::Value& row : context.items())
    if (phrase_occurs(words, text_of(row, "phrase"))) q.situation_tags.insert(text_of(row, "tag"));
}

// Each stated number with its unit and the words before it; a list of values is not read.
void read_stated_quantities(const std::vector<Token>& tokens, RelationQuestion& q) {
  for (size_t i = 0; i < tokens.size();) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::List) {
      q.problems.push_back("a list of values");
      ++i;
      continue;
    }
    // A number written as an exponent ("m^2", "10^-3") belongs to what stands before it.
    if (t.kind != TokenKind::Number || is_exponent_position(tokens, i)) {
      ++i;
      continue;
    }
    StatedQuantity s;
    size_t span = 0;
    if (std::optional<UnitReading> u = read_unit_at(tokens, i)) {
      s.text = t.raw + " " + u->text;
      span = u->count;
      s.dimension = u->unit.dimension;
    } else {
      s.text = t.raw;
    }
    s.context_words = words_before(tokens, i, span);
    q.stated_quantities.push_back(std::move(s));
    i += span + 1;
  }
}

// A stated quantity of a kind the pack tags (by its dimension) states that situation too.
void tag_stated_kinds(const Pack& pack, RelationQuestion& q) {
  const json::Value& kind_tags = terms_member(pack, "kind_tags");
  if (!kind_tags.is_object()) return;
  for (const auto& [kind_name, tag] : kind_tags.members()) {
    auto kind = pack.kinds.find(kind_name);
    if (kind == pack.kinds.end() || is_dimensionless(kind->second.dim)) continue;
    bool stated = std::any_of(q.stated_quantities.begin(), q.stated_quantities.end(),
                              [&](const StatedQuantity& s) { return s.dimension == kind->second.dim; });
    if (stated) q.situation_tags.insert(tag.is_string() ? tag.text() : std::string());
  }
}

// The words of the asked phrase, hyphenated words in their parts, with "how" when the question
// opens with it.
std::vector<std::string> asked_pieces(const std::vector<Token>& tokens) {
  std::vector<std::string> pieces;
  size_t verb = find_question_verb(tokens).first;
  if (verb < tokens.size() && tokens[verb].text == "how") pieces.push_back("how");
  for (const std::string& w : asked_phrase(tokens))
    for (std::string& part : split_at(w, '-'))
      if (!part.empty()) pieces.push_back(std::move(part));
  return pieces;
}

// The longest label phrase in the asked words names the asked quantity; the asked words it does
// not cover are left over, sorted.
void name_asked_quantity(const Pack& pack, const std::vector<std::string>& pieces, RelationQuestion& q) {
  std::vector<LabelEntry> labels;
  labels.reserve(pack.labels.size());
  for (const auto& [phrase, label] : pack.labels) labels.push_back({&phrase, &label});
  std::stable_sort(labels.begin(), labels.end(), [](const LabelEntry& a, const LabelEntry& b) {
    if (*a.phrase != *b.phrase) return *a.phrase < *b.phrase;
    if (a.label->kind != b.label->kind) return a.label->kind < b.label->kind;
    return a.label->role < b.label->role;
  });
  const LabelEntry* best = nullptr;
  std::vector<std::string> best_words;
  bool tie = false;
  for (const LabelEntry& e : labels) {
    std::vector<std::string> pw = phrase_words(*e.phrase);
    if (pw.size() < best_words.size() || !phrase_occurs(pieces, *e.phrase)) continue;
    if (!best || pw.size() > best_words.size()) {
      best = &e;
      best_words = std::move(pw);
      tie = false;
    } else if (e.label->kind != best->label->kind || e.label->role != best->label->role) {
      // Equally long labels that name different quantities leave the question unnamed rather
      // than letting the byte order of the phrases decide.
      tie = true;
    }
  }
  if (best && !tie) {
    q.asked_kind = best->label->kind;
    q.asked_role = best->label->role;
  }
  WordSet covered;
  if (best)
    for (const std::string& w : best_words) covered.insert(normalize_word(w));
  for (const std::string& w : q.asked_word_set)
    if (!covered.count(w)) q.leftover_words.push_back(w);
  std::sort(q.leftover_words.begin(), q.leftover_words.end());
}

}  // namespace

RelationQuestion relation_question(const Pack& pack, const std::vector<Token>& tokens) {
  RelationQuestion q;
  const std::vector<std::string> words = token_words(tokens);
  note_unread_wordings(pack, words, q);
  read_context_tags(pack, words, q);
  read_stated_quantities(tokens, q);
  tag_stated_kinds(pack, q);
  for (const std::string& tag : string_items(terms_member(pack, "role_default_tags")))
    if (q.situation_tags.count(tag))
      q.problems.push_back("the wording sets which state a stated quantity belongs to");

  const std::vector<std::string> pieces = asked_pieces(tokens);
  for (const std::string& p : pieces) {
    std::string n = normalize_word(p);
    if (!is_stop_word(n)) q.asked_word_set.insert(std::move(n));
  }
  name_asked_quantity(pack, pieces, q);
  return q;
}

RelationReadings read_relations(const ReaderIndex& index, const std::vector<Token>& tokens,
                                const std::vector<ScoredEntry>& candidates) {
  RelationReadings out;
  if (!index.pack) return out;
  RelationQuestion q = relation_question(*index.pack, tokens);
  out.readings = read_relation_candidates(*index.pack, index, q, tokens, candidates);
  out.problems = std::move(q.problems);
  if (!q.asked_kind) out.problems.push_back("the asked quantity is not named");
  return out;
}

}  // namespace orvane::ask
