// The question driver and the question result. Limits first, then the documented forms (which win
// outright), then the candidate capabilities of a search over the question's words, one reading
// each, a fixed order, the negation check and the choice of one reading, an ambiguity or the best
// incomplete reading. At most one solve is run.
#include "engine/ask/answer.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/ask/relations.hpp"
#include "engine/ask/search.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::ask {
namespace {

// Matching stops after this many documented forms have matched.
constexpr size_t kMaxFormMatches = 17;
constexpr size_t kMaxQueryWords = 60;
// A procedure row scoring below 30% of the best row ends the candidates: with a best of 5.0, the
// first row under 1.5 stops the loop.
constexpr float kCandidateFloor = 0.3f;
constexpr size_t kMaxCandidates = 12;
// A later complete reading contests the chosen one when 1.2 times its score reaches the chosen
// score: a chosen 6.0 is contested by a 5.0, but not by a 4.9.
constexpr float kCloseScore = 1.2f;
// For the same asked quantity the bar is lower: a chosen 6.0 is contested by a 3.0.
constexpr float kSameQuantityScore = 2.0f;
constexpr float kTopMargin = 1.5f;
constexpr size_t kMaxAlternatives = 4;
constexpr size_t kDebugLines = 8;

json::Value alternatives_array(const std::vector<json::Value>& alts) { return json::Value::array(alts); }

// Gives the normalized phrase of the output whose symbol is the reading's target; returns nullopt
// when the procedure is unknown, has no outputs, the reading has no target, or the phrase is
// empty.
std::optional<std::vector<std::string>> asked_words(const ReaderIndex& index, const Reading& r) {
  const Procedure* p = find_procedure(index.pack->procedures, r.key);
  if (!p || p->outputs.empty() || !r.target) return std::nullopt;
  ProcedureFacts scratch;
  const ProcedureFacts& facts = procedure_facts(index, *p, scratch);
  for (size_t o = 0; o < p->outputs.size(); ++o) {
    if (p->outputs[o].symbol != *r.target) continue;
    if (facts.outputs[o].phrase_normal.empty()) return std::nullopt;
    return facts.outputs[o].phrase_normal;
  }
  return std::nullopt;
}

// Two readings that both have a target are the same quantity exactly when their target symbols are
// equal.
bool same_quantity(const ReaderIndex& index, const Reading& a, const Reading& b) {
  if (a.target && b.target) return *a.target == *b.target;
  auto wa = asked_words(index, a), wb = asked_words(index, b);
  return wa && wb && *wa == *wb;
}

// Gives, for example, ["a", "b"], with each item escaped by debug_quote.
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += debug_quote(items[i]);
  }
  return out + "]";
}

// Writes only when OV_ASK_DEBUG is exactly "1", and then at most the first 8 readings, to standard
// error.
void debug_listing(const std::vector<Reading>& readings) {
  const char* env = std::getenv("OV_ASK_DEBUG");
  if (!env || std::string_view(env) != "1" || readings.empty()) return;
  for (size_t i = 0; i < readings.size() && i < kDebugLines; ++i) {
    const Reading& r = readings[i];
    std::string key = r.key;
    size_t chars = char_count(key);
    // Pads to 40 characters as char_count counts them, not bytes, so keys with multi-byte
    // characters still line up.
    if (chars < 40) key.append(40 - chars, ' ');
    std::string score = format_fixed(static_cast<double>(r.score), 3);
    // Right-aligns the score to 7 characters: "2.500" becomes "  2.500".
    if (score.size() < 7) score.insert(0, 7 - score.size(), ' ');
    std::string line = key + " score " + score + " complete " + (r.complete() ? "true" : "false") +
                       " needs " + quoted_list(r.needs) + " unread " + std::to_string(r.unread) + " doubt " +
                       quoted_list(r.doubts) + " target " +
                       (r.target ? "Some(" + debug_quote(*r.target) + ")" : std::string("None")) + "\n";
    std::fputs(line.c_str(), stderr);
  }
  std::fflush(stderr);
}

// The first negation word of the question; a word written as a stated value ("nitrification = no")
// is a value, not a negation.
std::optional<std::string> negation_word(const std::vector<Token>& tokens) {
  // Only word tokens are checked, in question order, and the first negation word found is
  // returned.
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Word) continue;
    if (i > 0 && tokens[i - 1].kind == TokenKind::Symbol &&
        (tokens[i - 1].raw == "=" || tokens[i - 1].raw == ":"))
      continue;
    // A hyphenated word is checked part by part, and the part is returned without its apostrophes.
    for (const std::string& part : split_at(t.text, '-')) {
      if (part.empty()) continue;
      std::string w = without_apostrophes(part);
      if (is_negation_word(w)) return w;
    }
  }
  return std::nullopt;
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  return join_texts(items, sep);
}

}  // namespace

// Decodes the text into code points; quotes, backslashes, tab, carriage return, newline and NUL
// get short escapes.
std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : decode_text(text)) {
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    int8_t type = u_charType(static_cast<UChar32>(c));
    bool printable = !(type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_UNASSIGNED ||
                       type == U_PRIVATE_USE_CHAR || type == U_SURROGATE || type == U_LINE_SEPARATOR ||
                       type == U_PARAGRAPH_SEPARATOR || (type == U_SPACE_SEPARATOR && c != ' '));
    if (printable) {
      utf8_append(out, c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}

// A result that names no capability: null capability and target, and an empty inputs object.
json::Value bare_question_result(std::string_view outcome, std::string_view message) {
  json::Value r = json::Value::object();
  r.add("outcome", json::Value::string(std::string(outcome)));
  r.add("capability", json::Value::null());
  r.add("inputs", json::Value::object());
  r.add("target", json::Value::null());
  r.add("message", json::Value::string(std::string(message)));
  return r;
}

// Relations are searched before procedures, so a key found in both reads as a formula; an unknown
// key gives an empty name and kind.
std::pair<std::string, std::string> capability_name_kind(const Pack& pack, std::string_view key) {
  if (const Relation* r = find_procedure(pack.relations, key)) return {r->name, "formula"};
  if (const Procedure* p = find_procedure(pack.procedures, key)) return {p->name, "procedure"};
  return {"", ""};
}

// Lists each key with its name; an unknown key gets an empty name.
std::vector<json::Value> alternatives_json(const Pack& pack, const std::vector<std::string>& keys) {
  std::vector<json::Value> out;
  for (const std::string& k : keys) {
    json::Value o = json::Value::object();
    o.add("capability", json::Value::string(k));
    o.add("name", json::Value::string(capability_name_kind(pack, k).first));
    out.push_back(std::move(o));
  }
  return out;
}

json::Value strings_to_json(const std::vector<std::string>& texts) {
  json::Value a = json::Value::array();
  for (const std::string& t : texts) a.push_back(json::Value::string(t));
  return a;
}

ArgValue clone_arg(const ArgValue& v) { return v; }

// Copies each argument by value, so the reading owns its inputs apart from the form match.
std::vector<NamedArg> clone_inputs(const std::vector<NamedArg>& inputs) {
  std::vector<NamedArg> out;
  for (const NamedArg& a : inputs) out.push_back({a.name, clone_arg(a.value)});
  return out;
}

namespace {

// The members every result read as a capability opens with: which capability (its name and kind as
// capability_name_kind gives them), its inputs and target, and the compute request that solves it
// from the form, in this order.
json::Value reading_result_head(const Reading& reading, std::string_view mode, const std::string& name,
                                const std::string& kind) {
  // The same inputs object goes into both the request and the result.
  json::Value inputs = json::Value::object();
  for (const NamedArg& a : reading.inputs) inputs.set(a.name, arg_to_json(a.value));
  bool formula = kind == "formula";
  json::Value request = json::Value::object();
  request.add("key", json::Value::string(reading.key));
  request.add("inputs", inputs);
  // The request carries a target only for a formula; the result's own target member shows the
  // reading's target of either kind.
  request.add("target",
              formula && reading.target ? json::Value::string(*reading.target) : json::Value::null());
  json::Value r = json::Value::object();
  r.add("capability", json::Value::string(reading.key));
  r.add("name", json::Value::string(name));
  r.add("kind", json::Value::string(kind));
  r.add("inputs", inputs);
  r.add("target", reading.target ? json::Value::string(*reading.target) : json::Value::null());
  r.add("request", std::move(request));
  r.add("reading", json::Value::string(std::string(mode)));
  return r;
}

}  // namespace

json::Value result_from_reading(const Pack& pack, const Reading& reading, std::string_view mode,
                                const std::vector<json::Value>& alternatives) {
  auto [name, kind] = capability_name_kind(pack, reading.key);
  json::Value r = reading_result_head(reading, mode, name, kind);
  if (!alternatives.empty()) r.add("alternatives", alternatives_array(alternatives));
  // An incomplete reading is never solved: it gets NEEDS_INPUT, and its needs, unplaced values and
  // doubts are joined with "; " into the message.
  if (!reading.complete()) {
    std::vector<std::string> problems;
    if (!reading.needs.empty()) problems.push_back("it needs: " + join(reading.needs, ", "));
    // With 2 unplaced values this adds "2 stated value(s) could not be placed".
    if (reading.unread)
      problems.push_back(std::to_string(reading.unread) + " stated value(s) could not be placed");
    problems.insert(problems.end(), reading.doubts.begin(), reading.doubts.end());
    r.set("outcome", json::Value::string("NEEDS_INPUT"));
    r.set("needs", strings_to_json(reading.needs));
    r.set("message", json::Value::string(
                         "This looks like " + name + ", but the question could not be read completely (" +
                         join(problems, "; ") + "). Check the inputs and solve it from the form."));
    return r;
  }
  std::optional<std::string_view> target;
  // Only a formula is solved for a chosen target; a procedure is solved with no target.
  if (kind == "formula" && reading.target) target = *reading.target;
  SolveResult solved = solve(pack, reading.key, reading.inputs, target);
  r.set("outcome", json::Value::string(solved.outcome));
  // When solved, the message is just the capability's name followed by a period; otherwise it is
  // the solver's own message.
  r.set("message", json::Value::string(solved.outcome == "SOLVED" ? name + "." : solved.message));
  // The answer is the solve result parsed back from its JSON text; text that does not parse gives
  // null.
  auto answer = json::parse(solve_result_json(solved));
  r.set("answer", answer ? std::move(*answer) : json::Value::null());
  return r;
}

namespace {

struct FormMatch {
  const DocumentedForm* form;
  std::vector<NamedArg> inputs;
};

// Only forms of the question's own length can match; they are tried in form order.
std::vector<FormMatch> match_documented_forms(const ReaderIndex& index, const std::vector<Token>& trimmed) {
  // Forms are grouped by token count, so only forms whose length equals the trimmed question's
  // length are tried.
  std::vector<FormMatch> matches;
  auto same_length = index.forms_by_length.find(trimmed.size());
  if (same_length == index.forms_by_length.end()) return matches;
  for (size_t f : same_length->second) {
    // Scanning stops once 17 forms have matched.
    if (matches.size() >= kMaxFormMatches) break;
    const DocumentedForm& form = index.documented_forms[f];
    if (auto read = match_form(form, trimmed)) matches.push_back({&form, std::move(*read)});
  }
  return matches;
}

// The capabilities the matches name, sorted and unique; a keyless form counts as "!" + its outcome.
std::vector<std::string> form_groups(const std::vector<FormMatch>& matches) {
  // Example: keys "b", "a", "b" and a keyless form with outcome X give ["!X", "a", "b"].
  std::vector<std::string> groups;
  for (const FormMatch& m : matches) groups.push_back(m.form->key.empty() ? "!" + m.form->outcome : m.form->key);
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

// Whether every match reads the question the same way: one capability, one target, equal values.
bool matches_agree(const std::vector<FormMatch>& matches, size_t group_count) {
  // Agreement needs a single group, and then the same target and the same inputs, name by name and
  // JSON value by value in order, as the first match; the caller always passes at least one match.
  if (group_count != 1) return false;
  const FormMatch& first = matches[0];
  for (size_t i = 1; i < matches.size(); ++i) {
    const FormMatch& m = matches[i];
    if (m.form->target != first.form->target || m.inputs.size() != first.inputs.size()) return false;
    for (size_t k = 0; k < m.inputs.size(); ++k)
      if (m.inputs[k].name != first.inputs[k].name ||
          !json_equal(arg_to_json(m.inputs[k].value), arg_to_json(first.inputs[k].value)))
        return false;
  }
  return true;
}

// The result of the one reading the forms agree on: solved when the form names a capability, the
// form's own refusal otherwise.
json::Value result_from_form(const Pack& pack, const ReaderIndex& index, const std::vector<Token>& tokens,
                             const FormMatch& match) {
  // A keyless form returns its own outcome, or UNRECOGNIZED_FORMAT when it has none, and solves
  // nothing.
  if (match.form->key.empty()) {
    json::Value res =
        bare_question_result(match.form->outcome.empty() ? "UNRECOGNIZED_FORMAT" : match.form->outcome,
                             "This documented question is not answered by the package: see the "
                             "capability's guide for what it computes.");
    res.set("reading", json::Value::string("form"));
    return res;
  }
  Reading r;
  r.key = match.form->key;
  r.inputs = clone_inputs(match.inputs);
  r.target = match.form->target;
  // For a procedure, the target is worked out again from the question's asked words and replaces
  // the form's target; a relation keeps the target the form gives.
  if (const Procedure* p = find_procedure(pack.procedures, r.key)) {
    ProcedureFacts scratch;
    const ProcedureFacts& facts = procedure_facts(index, *p, scratch);
    r.target = find_target(*p, facts.output_names, facts.name_head, asked_words_of(tokens));
  }
  return result_from_reading(pack, r, "form", {});
}

// The answer when documented forms match: the one reading they agree on, or an ambiguity.
json::Value answer_from_forms(const Pack& pack, const ReaderIndex& index, const std::vector<Token>& tokens,
                              std::vector<FormMatch> matches) {
  // A keyless form (a documented refusal) that repeats a form with a key, values aside, yields to
  // it: the capability then judges the values itself.
  if (std::any_of(matches.begin(), matches.end(), [](const FormMatch& m) { return !m.form->key.empty(); }))
    std::erase_if(matches, [](const FormMatch& m) { return m.form->key.empty(); });
  // Keyed forms are removed only by the step above, so at least one match is left here and
  // matches[0] is safe to use.
  std::vector<std::string> groups = form_groups(matches);
  if (matches_agree(matches, groups.size())) return result_from_form(pack, index, tokens, matches[0]);
  std::vector<std::string> keys;
  for (const std::string& g : groups)
    if (g.empty() || g[0] != '!') keys.push_back(g);
  json::Value res = bare_question_result("AMBIGUOUS",
                                         "This question matches documented questions of different "
                                         "capabilities, or reads its values differently: "
                                         "choose one.");
  res.set("alternatives", alternatives_array(alternatives_json(pack, keys)));
  res.set("reading", json::Value::string("form"));
  return res;
}

// The question's words as a search query: normalized, without stop words, each once.
std::vector<std::vector<WordWeight>> query_words(const std::vector<Token>& trimmed) {
  std::vector<std::vector<WordWeight>> query;
  WordSet taken;
  for (const Token& t : trimmed) {
    // At most 60 distinct words are used, each with weight 1.0.
    if (query.size() >= kMaxQueryWords) break;
    if (t.kind != TokenKind::Word) continue;
    std::string n = normalize_word(without_apostrophes(t.text));
    // Stop words are dropped, and so are repeats after normalization: "Mass" and "mass" count
    // once.
    if (is_stop_word(n) || !taken.insert(n).second) continue;
    query.push_back({{n, 1.0f}});
  }
  return query;
}

struct Candidates {
  std::vector<Reading> readings;  // best first
  std::vector<std::string> problems;  // what the relation reader could not read
};

// One reading per candidate capability (the relations' readings first, then the procedures that
// score close enough to the best), ordered by score, each carrying the question's doubts.
Candidates read_candidates(const Pack& pack, const ReaderIndex& index, const std::vector<Token>& tokens,
                           const std::vector<ScoredEntry>& rows) {
  Candidates c;
  // The relation reader runs only when the pack has relations; otherwise the candidates are
  // procedures alone.
  if (!pack.relations.empty()) {
    RelationReadings rel = read_relations(index, tokens, rows);
    c.readings = std::move(rel.readings);
    c.problems = std::move(rel.problems);
  }
  // The caller returns early when there are no rows, so rows[0] exists and is taken as the best
  // score.
  const float best = rows[0].score;
  std::optional<QuestionFacts> facts;
  for (size_t i = 0; i < rows.size() && i < kMaxCandidates; ++i) {
    if (rows[i].score < kCandidateFloor * best) break;
    const Procedure* p = find_procedure(pack.procedures, index.entries[rows[i].entry].key);
    if (!p) continue;
    // The question facts are worked out once, at the first procedure candidate, and then shared by
    // all of them.
    if (!facts) facts = question_facts(index, tokens);
    Reading r = read_procedure(index, *p, tokens, *facts);
    // The score is the search score plus the reading's own bonus.
    r.score = rows[i].score + r.bonus;
    for (const std::string& pr : c.problems)
      if (pr.rfind("the wording", 0) == 0) r.doubts.push_back(pr);
    c.readings.push_back(std::move(r));
  }
  // Ordered by score, highest first, and by key on ties, so the order is the same on every run.
  std::stable_sort(c.readings.begin(), c.readings.end(), [](const Reading& a, const Reading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  });
  // The negation doubt is added to every reading, relations and procedures alike.
  if (auto neg = negation_word(tokens))
    for (Reading& r : c.readings)
      r.doubts.push_back("the word '" + *neg + "' changes the meaning in a way this reader does not read");
  // A relation read completely from the pack's own phrase tables is trusted over every procedure
  // reading, so procedures never contest it.
  auto is_relation = [&](const Reading& r) { return find_procedure(pack.relations, r.key) != nullptr; };
  // If any relation reading is complete, every procedure reading is dropped, including procedures
  // that score higher.
  if (!pack.relations.empty() && std::any_of(c.readings.begin(), c.readings.end(), [&](const Reading& r) {
        return r.complete() && is_relation(r);
      }))
    std::erase_if(c.readings, [&](const Reading& r) { return !is_relation(r); });
  return c;
}

json::Value out_of_scope_result(const Pack& pack, const ReaderIndex& index, const std::vector<ScoredEntry>& rows,
                                const std::vector<std::string>& problems) {
  std::vector<std::string> keys;
  // The first four search rows' keys become the alternatives, and the reader's problems go into
  // the message in parentheses.
  for (size_t i = 0; i < rows.size() && i < kMaxAlternatives; ++i) keys.push_back(index.entries[rows[i].entry].key);
  std::string detail = problems.empty() ? "" : " (" + join(problems, "; ") + ")";
  json::Value res =
      bare_question_result("OUT_OF_SCOPE", "No capability of this model reads this question" + detail +
                                               ". Search the capabilities, or use a documented example.");
  res.set("alternatives", alternatives_array(alternatives_json(pack, keys)));
  return res;
}

// The complete readings after chosen that score close to it, or as well read the same quantity.
std::vector<std::string> competing_keys(const ReaderIndex& index, std::vector<Reading>::const_iterator chosen,
                                        std::vector<Reading>::const_iterator end) {
  std::vector<std::string> competitors;
  // Only readings after the chosen one, which never score above it, are tested; incomplete ones
  // never contest.
  for (auto it = chosen + 1; it != end; ++it) {
    if (!it->complete()) continue;
    if (kCloseScore * it->score >= chosen->score ||
        (kSameQuantityScore * it->score >= chosen->score && same_quantity(index, *chosen, *it)))
      competitors.push_back(it->key);
  }
  return competitors;
}

// The answer of a contested reading is never shown, so it is not computed: marking the reading
// incomplete would change its message, hence the head is built alone and the outcome set here.
json::Value contested_result(const Pack& pack, const Reading& chosen, const std::vector<std::string>& competitors) {
  auto [name, kind] = capability_name_kind(pack, chosen.key);
  json::Value res = reading_result_head(chosen, "reader", name, kind);
  res.add("alternatives", alternatives_array(alternatives_json(pack, competitors)));
  // The message lists the chosen key first, then the competitors in reading order.
  std::vector<std::string> all{chosen.key};
  all.insert(all.end(), competitors.begin(), competitors.end());
  res.set("outcome", json::Value::string("AMBIGUOUS"));
  res.set("message", json::Value::string("This question can be read by several capabilities (" +
                                         join(all, ", ") + "): choose one."));
  return res;
}

// The result of the readings, best first: the first complete one unless another contests it or an
// incomplete one scores far above it; the best incomplete one when none is complete.
json::Value choose_reading(const Pack& pack, const ReaderIndex& index, const std::vector<Reading>& readings) {
  const Reading& top = readings[0];
  auto complete = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.complete(); });
  // When nothing is complete, the top reading is shown as incomplete, with up to four other
  // readings' keys that differ from its own as alternatives.
  if (complete == readings.end()) {
    std::vector<std::string> keys;
    for (size_t i = 1; i < readings.size() && keys.size() < kMaxAlternatives; ++i)
      if (readings[i].key != top.key) keys.push_back(readings[i].key);
    return result_from_reading(pack, top, "reader", alternatives_json(pack, keys));
  }
  const Reading& chosen = *complete;
  std::vector<std::string> competitors = competing_keys(index, complete, readings.end());
  if (!competitors.empty()) return contested_result(pack, chosen, competitors);
  // The chosen reading stands when it is the top key, or when the top scores less than 1.5 times
  // as much: with a chosen 4.0, a top of 5.0 does not override it, since 5.0 is under 6.0.
  if (top.key == chosen.key || top.score < kTopMargin * chosen.score)
    return result_from_reading(pack, chosen, "reader", {});
  // The top reading is incomplete here, so its NEEDS_INPUT is overridden with AMBIGUOUS, and any
  // answer member is removed so that no answer is shown.
  json::Value res = result_from_reading(pack, top, "reader", alternatives_json(pack, {chosen.key}));
  res.set("outcome", json::Value::string("AMBIGUOUS"));
  auto& members = res.members();
  std::erase_if(members, [](const json::Member& m) { return m.first == "answer"; });
  res.set("message",
          json::Value::string("This could be " + capability_name_kind(pack, top.key).first + " or " +
                              capability_name_kind(pack, chosen.key).first + ": choose one."));
  return res;
}

}  // namespace

json::Value answer_question(const Pack& pack, std::string_view question) {
  // The limits are checked in this order: characters first, then tokens, then an empty question.
  if (text_chars(question) > kMaxQuestionChars)
    return bare_question_result(
        "INVALID_INPUT", "The question is longer than " + std::to_string(kMaxQuestionChars) + " characters.");
  std::vector<Token> tokens = tokenize(question);
  if (tokens.size() >= kMaxTokens)
    return bare_question_result("INVALID_INPUT", "The question is too long to read.");
  if (tokens.empty())
    return bare_question_result("UNRECOGNIZED_FORMAT",
                                "Type a question, e.g. one of the documented examples.");
  // The shared_ptr keeps the index alive for the whole call, so the index reference stays valid.
  std::shared_ptr<const ReaderIndex> shared = reader_index(pack);
  const ReaderIndex& index = *shared;
  // The trimmed tokens feed form matching and the search query; readings and the negation check
  // use the full token list.
  auto [start, end] = trim_question(tokens);
  std::vector<Token> trimmed(tokens.begin() + static_cast<ptrdiff_t>(start),
                             tokens.begin() + static_cast<ptrdiff_t>(end));

  // A documented form wins outright over the search.
  std::vector<FormMatch> matches = match_documented_forms(index, trimmed);
  // Any documented form match settles the question, and the search is never run.
  if (!matches.empty()) return answer_from_forms(pack, index, tokens, std::move(matches));

  std::vector<ScoredEntry> rows = score_capabilities(index, query_words(trimmed));
  if (rows.empty())
    return bare_question_result(
        "UNRECOGNIZED_FORMAT",
        "No capability of this model matches these words. Search the capabilities or use one "
        "of the documented examples.");
  Candidates candidates = read_candidates(pack, index, tokens, rows);
  debug_listing(candidates.readings);
  // Search rows with no readable candidate give OUT_OF_SCOPE, listing the top rows as
  // alternatives.
  if (candidates.readings.empty()) return out_of_scope_result(pack, index, rows, candidates.problems);
  return choose_reading(pack, index, candidates.readings);
}

}  // namespace orvane::ask
