// read_procedure: one question read against one procedure, step by step in a fixed order (named
// values, lists, stated numbers, choices, assembly, the asked output, the fit checks, the asked
// words and the bonus). Every finding is a need, a doubt or an unread count, never an error.
#include "engine/ask/reading.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/runtime/lib.hpp"

namespace orvane::ask {
namespace {

// Longest run of bare numbers that lists() gathers into one list; a run stops growing at this
// count, and the numbers after it can start a new run.
constexpr size_t kMaxRun = 2000;
// At most this many other procedures of a shared signature are examined when the twins of a
// procedure are made.
constexpr size_t kMaxTwins = 64;

bool number_type(InputType type) { return type == InputType::Number || type == InputType::Integer; }
bool list_type(InputType type) { return type == InputType::Vector || type == InputType::Matrix || type == InputType::Edges; }

// Ends the context window of words_before: a number, a list, the word "and" or sentence
// punctuation, so context words never reach across another value or clause.
bool clause_break(const Token& t) {
  if (t.kind == TokenKind::Number || t.kind == TokenKind::List) return true;
  if (t.kind == TokenKind::Word) return t.text == "and";
  return t.raw == "." || t.raw == "?" || t.raw == "!" || t.raw == ";" || t.raw == ",";
}

// Each hyphen piece of a word, with apostrophes removed and normalised, becomes its own context
// word with the same weight; pieces that are stop words are dropped.
void take_context_word(const Token& t, float weight, std::vector<ContextWord>& out) {
  for (const std::string& part : split_at(t.text, '-')) {
    std::string n = normalize_word(without_apostrophes(part));
    if (!is_stop_word(n)) out.push_back({n, weight});
  }
}

// A whole number fit for an integer input: no fraction, and small enough that a double holds every
// integer near it, so that a huge value is never quietly saturated into another number.
bool whole_number(double v) { return std::isfinite(v) && v - std::trunc(v) == 0.0 && std::fabs(v) <= 9e15; }

// Integer value of a number: NaN gives 0, values past the int64 range clamp to its ends, and
// others truncate toward zero, so -2.7 gives -2. The bounds are compared as doubles, where
// 9223372036854775807.0 rounds to 2^63, so the top value itself also clamps.
int64_t truncate_saturating(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

// The working state of one reading, shared by the steps in read_procedure's order. used marks the
// tokens an earlier step has taken, so later steps skip them; values holds the placed values by
// input symbol until assemble moves them into reading.inputs. The references live only for one
// call.
struct State {
  const ReaderIndex& index;
  const Pack& pack;
  const Procedure& proc;
  const ProcedureFacts& facts;
  const QuestionFacts& question;
  const std::vector<Token>& tokens;
  std::vector<bool> used;
  ValueMap values;
  Reading reading;
  const WordSet& question_words;

  // Position of an input from its address, so the pointer must point into proc.inputs;
  // facts.inputs runs parallel to proc.inputs, with one entry per input in the same order.
  size_t input_at(const ProcedureInput* in) const { return static_cast<size_t>(in - proc.inputs.data()); }
  const InputFacts& of(const ProcedureInput* in) const { return facts.inputs[input_at(in)]; }

  const QuantityKind* kind_of(const ProcedureInput& in) const {
    auto it = pack.kinds.find(in.kind);
    return it == pack.kinds.end() ? nullptr : &it->second;
  }
  // An input whose kind the pack does not list counts as a pure number.
  bool dimensioned(const ProcedureInput& in) const {
    const QuantityKind* k = kind_of(in);
    return k && !is_dimensionless(k->dim);
  }
  void doubt(std::string text) { reading.doubts.push_back(std::move(text)); }
  // A later placement of the same symbol replaces the earlier one.
  void place(const std::string& symbol, ArgValue v) { values[symbol] = std::move(v); }
};

// Reads "symbol = value" and "symbol : value" when the word equals an input's lowercased symbol.
// It runs first, so its values and the tokens it marks used come before every later step.
void named_values(State& s) {
  const std::vector<Token>& t = s.tokens;
  size_t n = t.size();
  if (n <= 2) return;
  for (size_t i = 0; i + 2 < n; ++i) {
    if (t[i].kind != TokenKind::Word || t[i + 1].kind != TokenKind::Symbol ||
        (t[i + 1].raw != "=" && t[i + 1].raw != ":"))
      continue;
    size_t v = i + 2;
    const ProcedureInput* input = nullptr;
    for (size_t k = 0; k < s.proc.inputs.size(); ++k)
      if (s.facts.inputs[k].symbol_lower == t[i].text) {
        input = &s.proc.inputs[k];
        break;
      }
    // A symbol of some other procedure in the index: its number or list is taken and counted
    // unread, so no later step gives it to an input of this one.
    if (!input) {
      if (s.index.input_symbols.count(t[i].text) &&
          (t[v].kind == TokenKind::Number || t[v].kind == TokenKind::List)) {
        s.used[v] = true;
        ++s.reading.unread;
      }
      continue;
    }
    const std::optional<UnitReading>& unit = s.question.numbers[v].unit;
    std::optional<ArgValue> value;
    const InputType type = input->input_type;
    switch (t[v].kind) {
      // A word value fits only a choice or text input, and only as a single word: it must end the
      // question or be followed by one-character punctuation or "and", otherwise it is a doubt.
      case TokenKind::Word:
        if (type != InputType::Choice && type != InputType::Text) break;
        if (v + 1 < n &&
            !(t[v + 1].kind == TokenKind::Symbol && t[v + 1].raw.size() == 1 &&
              std::string_view(".,;!?").find(t[v + 1].raw[0]) != std::string_view::npos) &&
            t[v + 1].text != "and") {
          s.doubt(input->symbol + " is written as an expression this reader does not read");
          break;
        }
        value = ArgValue::of_text(t[v].raw);
        break;
      case TokenKind::Number:
        if (!number_type(type)) break;
        // A dimensioned input needs a unit of the same dimension; the unit's tokens are marked
        // used and the value is kept as text, the number and then the unit.
        if (s.dimensioned(*input)) {
          if (!unit || !(unit->unit.dimension == s.kind_of(*input)->dim)) {
            s.doubt(input->symbol + " needs a unit of its kind");
            break;
          }
          for (size_t k = v + 1; k <= v + unit->count && k < n; ++k) s.used[k] = true;
          value = ArgValue::of_text(t[v].raw + " " + unit->text);
        } else {
          if (unit && !is_dimensionless(unit->unit.dimension)) {
            s.doubt(input->symbol + " is a pure number, but a unit is written after it");
            break;
          }
          // A pure input reads a following "%" as a fraction: "r = 5 %" gives 0.05.
          if (v + 1 < n && t[v + 1].raw == "%") {
            s.used[v + 1] = true;
            value = ArgValue::of_float(t[v].value / 100);
          } else {
            value = ArgValue::of_float(t[v].value);
          }
        }
        break;
      case TokenKind::List:
        // A list is parsed only for an input that is not a number or an integer.
        if (number_type(type)) break;
        if (auto l = read_value_text(t[v].raw)) value = ArgValue::of_json(std::move(*l));
        break;
      case TokenKind::Symbol: break;
    }
    if (!value) continue;
    // A second value for the same symbol is a doubt, and the later value replaces the first.
    if (s.values.count(input->symbol)) s.doubt(input->symbol + " is given twice");
    s.place(input->symbol, std::move(*value));
    s.used[i] = s.used[i + 1] = s.used[v] = true;
  }
}

// Shape check: a vector takes a list of depth 1, a matrix or an edge list takes depth 2, and a
// value that is not an array never fits.
bool fits(const json::Value& v, InputType type) {
  if (!v.is_array()) return false;
  size_t d = list_depth(v);
  return (type == InputType::Vector && d == 1) || ((type == InputType::Matrix || type == InputType::Edges) && d == 2);
}

// Gathers list records in question order and gives them to the open list inputs. Records are
// explicit list tokens and, when the procedure has a list input, runs of at least three bare
// numbers joined by commas and one closing "and": "3, 4, 5 and 6" gives [3, 4, 5, 6].
void lists(State& s) {
  const std::vector<Token>& t = s.tokens;
  size_t n = t.size();
  bool list_flag = s.facts.list_inputs;
  size_t paren_lists = 0;
  for (const Token& tok : t)
    if (tok.kind == TokenKind::List && !tok.raw.empty() && tok.raw[0] == '(') ++paren_lists;
  std::vector<std::pair<size_t, json::Value>> records;
  for (size_t j = 0; j < n; ++j) {
    if (s.used[j]) continue;
    if (t[j].kind == TokenKind::List) {
      // With two or more "(" lists in the question, each one adds a doubt but is still parsed as a
      // record.
      if (t[j].raw[0] == '(' && paren_lists >= 2)
        s.doubt("points written as pairs are read only by a documented form");
      // A list that does not parse is a doubt and gives no record, but it is still marked used.
      if (auto l = read_value_text(t[j].raw))
        records.emplace_back(j, std::move(*l));
      else
        s.doubt("a list that is not a list of numbers");
      s.used[j] = true;
    } else if (t[j].kind == TokenKind::Number && list_flag) {
      std::vector<size_t> run{j};
      size_t cur = j;
      // Each turn adds one number after a comma, an "and", or both. An "and" ends the run after
      // its number, and an "and" whose second next token is a comma stops the run before it, so
      // "1, 2, 3 and 4, 5" gives 1, 2, 3.
      while (run.size() < kMaxRun) {
        size_t k = cur + 1;
        bool comma = false, and_word = false;
        if (k < n && t[k].raw == ",") {
          comma = true;
          ++k;
        }
        if (k < n && t[k].text == "and") {
          if (k + 2 < n && t[k + 2].raw == ",") break;
          and_word = true;
          ++k;
        }
        if (!comma && !and_word) break;
        if (k >= n || t[k].kind != TokenKind::Number || s.used[k]) break;
        run.push_back(k);
        cur = k;
        if (and_word) break;
      }
      // One or two numbers are too few to call a list; they stay free for stated_numbers.
      if (run.size() >= 3) {
        json::Value arr = json::Value::array();
        for (size_t k : run) {
          arr.push_back(json::Value::number(t[k].value));
          s.used[k] = true;
        }
        records.emplace_back(j, std::move(arr));
      }
    }
  }
  // Open inputs: the list-typed inputs that named_values has not given, in procedure order.
  std::vector<const ProcedureInput*> open;
  for (const ProcedureInput& in : s.proc.inputs)
    if (list_type(in.input_type) && !s.values.count(in.symbol)) open.push_back(&in);
  // With several records and several open inputs, each record is scored against each input it
  // fits, using the words around it (span 0, since a list is one token) and the input's words; the
  // placement is kept only when every record gets an input.
  if (records.size() >= 2 && open.size() >= 2) {
    ScoreMatrix m(records.size(), std::vector<float>(open.size(), 0.0f));
    bool any = false;
    for (size_t r = 0; r < records.size(); ++r)
      for (size_t c = 0; c < open.size(); ++c)
        if (fits(records[r].second, open[c]->input_type)) {
          m[r][c] = weighted_word_overlap(words_before(t, records[r].first, 0), s.of(open[c]).words,
                                          s.index.word_weights);
          if (m[r][c] > 0) any = true;
        }
    Assignment a = assign_by_score(m, 1.25f);
    if (a.pairs.size() == records.size()) {
      for (auto [r, c] : a.pairs) s.place(open[c]->symbol, ArgValue::of_json(records[r].second));
      return;
    }
    if (any) s.doubt("which list is which is not clear from the words before them");
  }
  // Order fallback: each record, in question order, takes the next open input it fits. An optional
  // input it does not fit is skipped, but a required one stops the search without moving the
  // cursor, so the next record tries that same input. A record that finds no input counts unread.
  size_t cursor = 0;
  for (auto& [pos, value] : records) {
    bool stored = false;
    while (cursor < open.size()) {
      if (fits(value, open[cursor]->input_type)) {
        s.place(open[cursor]->symbol, ArgValue::of_json(value));
        ++cursor;
        stored = true;
        break;
      }
      if (!open[cursor]->required) {
        ++cursor;
        continue;
      }
      break;
    }
    if (!stored) ++s.reading.unread;
  }
}

// Pairs the numbers still free, exponents aside, with the open number and integer inputs. A cell
// scores only when the unit fits and, for an integer input, the number is whole and not a percent.
// The unit fits when it has the same dimension for a dimensioned input, and when there is no unit
// or a dimensionless one for a pure input. The score is the weighted overlap of the number's
// context with the input's words.
void stated_numbers(State& s) {
  const std::vector<Token>& t = s.tokens;
  struct Row {
    size_t p;
    const NumberFacts* f;
  };
  std::vector<Row> rows;
  for (size_t p = 0; p < t.size(); ++p) {
    if (t[p].kind != TokenKind::Number || s.used[p] || s.question.numbers[p].exponent) continue;
    rows.push_back({p, &s.question.numbers[p]});
  }
  std::vector<const ProcedureInput*> cols;
  for (const ProcedureInput& in : s.proc.inputs)
    if (number_type(in.input_type) && !s.values.count(in.symbol)) cols.push_back(&in);
  ScoreMatrix m = repeat_rows(std::vector<float>(cols.size(), 0.0f), rows.size());
  std::vector<const WordSet*> col_words;
  for (const ProcedureInput* in : cols) col_words.push_back(&s.of(in).words);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c) {
      const NumberFacts& row = *rows[r].f;
      bool unit_ok = s.dimensioned(*cols[c])
                         ? row.unit && row.unit->unit.dimension == s.kind_of(*cols[c])->dim
                         : row.unit_free;
      bool whole_ok = cols[c]->input_type != InputType::Integer || (whole_number(t[rows[r].p].value) && !row.percent);
      if (unit_ok && whole_ok)
        m[r][c] = weighted_word_overlap(row.context, *col_words[c], s.index.word_weights);
    }
  // Margin 1.5: a number is placed only when its best score is at least 1.5 times every other
  // score in its row and its column.
  Assignment a = assign_by_score(m, 1.5f);
  // Last resort for a single leftover number whose row scored zero. It goes to the only required
  // input still open when that input is a pure number whose meaning has no word of two or more
  // characters other than list nouns. The number must have no dimensioned unit and be whole for an
  // integer input, and its context must share no word with any output's meaning.
  if (a.rows_left.size() == 1) {
    size_t r = a.rows_left[0];
    std::vector<size_t> required;
    for (size_t c : a.cols_left)
      if (cols[c]->required) required.push_back(c);
    bool zero_row = std::all_of(m[r].begin(), m[r].end(), [](float x) { return x == 0.0f; });
    if (required.size() == 1 && zero_row) {
      const ProcedureInput& in = *cols[required[0]];
      const NumberFacts& row = *rows[r].f;
      bool ok =
          !s.dimensioned(in) && row.unit_free && (in.input_type != InputType::Integer || whole_number(t[rows[r].p].value));
      for (const std::string& w : s.of(&in).meaning_words)
        if (!is_list_noun(w) && char_count(w) > 1) ok = false;
      for (size_t o = 0; o < s.proc.outputs.size(); ++o)
        if (ok &&
            weighted_word_overlap(row.context, s.facts.outputs[o].meaning_words, s.index.word_weights) > 0.0f)
          ok = false;
      if (ok) {
        a.pairs.emplace_back(r, required[0]);
        a.rows_left.clear();
      }
    }
  }
  // A placed number whose context overlaps some output's described words more than the input's own
  // words gets a doubt; the value is still placed.
  for (auto [r, c] : a.pairs) {
    const NumberFacts& row = *rows[r].f;
    size_t p = rows[r].p;
    const ProcedureInput& in = *cols[c];
    float own = weighted_word_overlap(row.context, *col_words[c], s.index.word_weights);
    for (size_t o = 0; o < s.proc.outputs.size(); ++o)
      if (weighted_word_overlap(row.context, s.facts.outputs[o].described_words, s.index.word_weights) >
          own) {
        s.doubt("the words before " + t[p].raw + " describe a result, not " + in.symbol);
        break;
      }
    double v = t[p].value;
    ArgValue value;
    // A written "%" divides by 100 unless the input's meaning itself says percent: 7 % gives 0.07
    // for a plain rate but stays 7 when the meaning says percent. A dimensioned input keeps the
    // number and unit as text.
    bool percent = row.percent && !s.of(&in).percent_meaning;
    if (s.dimensioned(in))
      value = ArgValue::of_text(t[p].raw + " " + (row.unit ? row.unit->text : ""));
    else if (percent)
      value = ArgValue::of_float(v / 100);
    else if (in.input_type == InputType::Integer)
      value = ArgValue::of_int(truncate_saturating(v));
    else
      value = ArgValue::of_float(v);
    s.place(in.symbol, std::move(value));
  }
  // Each number left without an input counts as unread.
  s.reading.unread += a.rows_left.size();
}

// Sets each open choice input from the question's plain words, where a choice counts when its
// phrase words appear as a contiguous run. Exactly one matching choice is placed. Two or more give
// a doubt and leave the input open, so assemble lists it as a need when it is required.
void choices(State& s) {
  const std::vector<std::string>& plain = s.question.plain;
  for (size_t k = 0; k < s.proc.inputs.size(); ++k) {
    const ProcedureInput* in = &s.proc.inputs[k];
    if (in->input_type != InputType::Choice || s.values.count(in->symbol)) continue;
    const InputFacts& f = s.facts.inputs[k];
    std::vector<const std::string*> matches;
    for (size_t c = 0; c < in->choices.size(); ++c) {
      const std::vector<std::string>& w = f.choice_words[c];
      if (w.empty()) continue;
      // A choice of one-letter or stop words ("a", "no") is too common to be read from free text:
      // it counts only right after a word of its own input ("class d").
      bool weak = f.weak_choice[c];
      bool found = false;
      for (size_t i = 0; !found && i + w.size() <= plain.size(); ++i) {
        if (!std::equal(w.begin(), w.end(), plain.begin() + static_cast<ptrdiff_t>(i))) continue;
        if (weak && (i == 0 || !f.choice_context.count(normalize_word(plain[i - 1])))) continue;
        found = true;
      }
      if (found) matches.push_back(&in->choices[c]);
    }
    if (matches.size() == 1)
      s.place(in->symbol, ArgValue::of_text(*matches[0]));
    else if (matches.size() >= 2)
      s.doubt("several values of " + in->symbol + " are written");
  }
}

// Threshold at or above which a word weight counts as distinctive, ln(entries / 15 + 1): 15
// entries give about 0.69, 150 give about 2.40, and an empty index gives 0.
float distinctive_weight(const ReaderIndex& index) {
  return std::log(static_cast<float>(index.entries.size()) / 15.0f + 1.0f);
}

// Moves the placed values into reading.inputs in procedure order, whatever order the question
// used. A missing required input becomes a need. A missing optional input, choices aside, gets one
// doubt when the question holds a word of its meaning whose weight reaches the distinctive
// threshold; list nouns, words without a weight and NaN weights never count.
void assemble(State& s) {
  float t = distinctive_weight(s.index);
  for (size_t k = 0; k < s.proc.inputs.size(); ++k) {
    const ProcedureInput& in = s.proc.inputs[k];
    auto it = s.values.find(in.symbol);
    if (it != s.values.end()) {
      s.reading.inputs.push_back({in.symbol, std::move(it->second)});
      s.values.erase(it);
      continue;
    }
    if (in.required) {
      s.reading.needs.push_back(in.symbol);
      continue;
    }
    if (in.input_type == InputType::Choice) continue;
    for (const std::string& w : s.facts.inputs[k].meaning_words) {
      if (is_list_noun(w) || !s.question_words.count(w)) continue;
      auto wi = s.index.word_weights.find(w);
      if (wi == s.index.word_weights.end() || !(wi->second >= t)) continue;
      s.doubt("the question mentions '" + w + "' of the optional input " + in.symbol + ", which is not read");
      break;
    }
  }
}

// Finds the asked output; without one the reading gets a doubt and the qualifier check is skipped.
// For the first output with that symbol, the first qualifier of its meaning that is missing from
// the question's words gives one doubt.
void target_and_qualifiers(State& s) {
  s.reading.target = find_target(s.proc, s.facts.output_names, s.facts.name_head, s.question.asked);
  if (!s.reading.target) {
    s.doubt("the question does not name a result this capability gives");
    return;
  }
  for (size_t o = 0; o < s.proc.outputs.size(); ++o) {
    if (s.proc.outputs[o].symbol != *s.reading.target) continue;
    for (const std::string& piece : s.facts.outputs[o].qualifiers) {
      if (s.question_words.count(piece)) continue;
      s.doubt("the result is the '" + piece + "' one, which the question does not say");
      return;
    }
    return;
  }
}

// A word token of two or more characters, each an uppercase letter or a digit, such as "GDP" or
// "CO2"; a single letter is too short. question_facts also asks for at least one letter, so
// all-digit words drop out there.
bool capital_word(const Token& t) {
  if (t.kind != TokenKind::Word) return false;
  std::u32string c = decode_text(t.raw);
  if (c.size() < 2) return false;
  for (char32_t ch : c)
    if (!is_upper_letter(ch) && !(ch >= '0' && ch <= '9')) return false;
  return true;
}

// Linear search by key; entries.size() stands for "no entry", the value that mention_check tests.
size_t entry_of(const ReaderIndex& index, const std::string& key) {
  for (size_t i = 0; i < index.entries.size(); ++i)
    if (index.entries[i].key == key) return i;
  return index.entries.size();
}

// Every capital word of the question, then every mention of the asking clause, must be a word of
// the procedure's entry texts, and the first that is not gives one doubt. An operator mention is
// marked always, so it always gives the doubt. A procedure without an entry is not checked.
void mention_check(State& s) {
  size_t e = s.facts.entry;
  if (e == s.index.entries.size()) return;
  auto say = [&](const std::string& w) {
    s.doubt("the question asks about '" + w + "', which this capability does not mention");
  };
  for (const std::string& n : s.question.capitals)
    if (!entry_has_word(s.index.entries, e, n)) {
      say(n);
      return;
    }
  for (const MentionStep& step : s.question.mentions)
    if (step.always || !entry_has_word(s.index.entries, e, step.word)) {
      say(step.word);
      return;
    }
}

// For each twin in order, a question that holds none of the words that tell this procedure from
// the twin gets one doubt, naming the first telling word in sorted order; only the first such twin
// is reported. telling is never empty, because make_procedure_facts drops twins without such
// words.
void twin_check(State& s) {
  if (!s.facts.has_twins) return;
  for (const TwinFacts& twin : s.facts.twins)
    if (std::none_of(twin.telling.begin(), twin.telling.end(),
                     [&](const std::string& w) { return s.question_words.count(w); })) {
      s.doubt("the question does not say '" + twin.telling[0] + "', which tells this capability from " +
              twin.name);
      return;
    }
}

// The asked noun phrase: empty when asked_phrase finds none, otherwise the question verb span with
// any leading question verb skipped and filler words stripped.
NounPhrase asking_phrase(const std::vector<Token>& t) {
  if (asked_phrase(t).empty()) return {};
  auto [start, end] = find_question_verb(t);
  size_t from = start < t.size() && t[start].kind == TokenKind::Word && is_question_verb(t[start].text)
                    ? start + 1
                    : start;
  return strip_filler_words(t, from, end);
}

// An asking phrase without words is a doubt even when there is no target. With a target, the bonus
// is the number of asked words shared with the target output's meaning and symbol, plus 1.5 when
// the target is the procedure's primary output: two shared words on the primary output give 3.5.
void asked_words_and_bonus(State& s, const NounPhrase& np) {
  if (np.words.empty()) s.doubt("the question does not say which quantity it asks for");
  const WordSet& asked = s.question.asked_set;
  if (!s.reading.target) return;
  // The words of the asked output (of every output of that symbol, should there be several).
  const WordSet* target_words = nullptr;
  WordSet merged;
  size_t outputs_named = 0;
  // When exactly one output has the symbol, its words are used in place; only otherwise are the
  // words of all such outputs copied into merged.
  for (size_t o = 0; o < s.proc.outputs.size(); ++o)
    if (s.proc.outputs[o].symbol == *s.reading.target && ++outputs_named == 1)
      target_words = &s.facts.output_names[o].meaning_and_symbol;
  if (outputs_named != 1) {
    for (size_t o = 0; o < s.proc.outputs.size(); ++o)
      if (s.proc.outputs[o].symbol == *s.reading.target)
        merged.insert(s.facts.output_names[o].meaning_and_symbol.begin(),
                      s.facts.output_names[o].meaning_and_symbol.end());
    target_words = &merged;
  }
  size_t c = count_common_words(asked, *target_words);
  s.reading.bonus = static_cast<float>(c) + (*s.reading.target == s.proc.primary ? 1.5f : 0.0f);
  // The first input that shares more asked words than the target output is named in a doubt.
  for (size_t k = 0; k < s.proc.inputs.size(); ++k)
    if (count_common_words(s.facts.inputs[k].words, asked) > c) {
      s.doubt("the asked quantity is the input " + s.proc.inputs[k].symbol);
      break;
    }
}

// Each content word of the asking phrase must be a word of the capability's name, topic, keywords
// or asked output. A word under three characters stops the check with a doubt that it is a symbol.
// A hyphenated word passes when each piece of three or more characters is known, and otherwise the
// whole normalised word is tried. Only the first failing word is reported.
void asked_against_capability(State& s, const NounPhrase& np) {
  // The capability's words: its name, topic and keywords, and the words of the asked output.
  const WordSet* output_words = nullptr;
  if (s.reading.target)
    for (size_t o = 0; o < s.proc.outputs.size(); ++o)
      if (s.proc.outputs[o].symbol == *s.reading.target) {
        output_words = &s.facts.output_names[o].words;
        break;
      }
  struct CapabilityWords {
    const WordSet& own;
    const WordSet* output;
    size_t count(const std::string& w) const { return own.count(w) || (output && output->count(w)) ? 1 : 0; }
  } cap{s.facts.capability_words, output_words};
  for (const std::string& w : np.words) {
    std::string n = normalize_word(w);
    if (is_stop_word(n) || is_list_noun(n)) continue;
    if (char_count(n) < 3) {
      s.doubt("the asked quantity is written as the symbol '" + n + "'");
      break;
    }
    bool accepted = false;
    if (w.find('-') != std::string::npos) {
      accepted = true;
      for (const std::string& piece : split_at(w, '-')) {
        std::string p = normalize_word(piece);
        if (char_count(p) < 3 || is_stop_word(p) || is_list_noun(p)) continue;
        if (!cap.count(p)) accepted = false;
      }
    }
    if (!accepted && !cap.count(n)) {
      s.doubt("the asked '" + n + "' is not a word of this capability");
      break;
    }
  }
  // Each hyphen piece of the phrase's complement, stop words and list nouns aside, must be among
  // the description words; the first that is not gives one doubt.
  if (np.complement.empty()) return;
  const WordSet& desc = s.facts.description_words;
  for (const std::string& w : np.complement)
    for (const std::string& piece : hyphen_parts(w)) {
      if (is_stop_word(piece) || is_list_noun(piece)) continue;
      if (!desc.count(piece)) {
        s.doubt("the question asks about a result of '" + piece + "', which this capability does not name");
        return;
      }
    }
}

}  // namespace

// Context words around a value at index that takes span more tokens (its unit or "%"). Up to six
// word tokens before it count, the nearest two at 1.0 and the rest at 0.8, and up to three after
// the span, the first at 1.5 and the next two at 0.5. Each side stops at a clause break. A word
// token that gives no context word, such as a stop word, still uses up its slot.
std::vector<ContextWord> words_before(const std::vector<Token>& tokens, size_t index, size_t span) {
  std::vector<ContextWord> out;
  size_t taken = 0;
  for (size_t k = std::min(index, tokens.size()); k-- > 0;) {
    const Token& t = tokens[k];
    if (clause_break(t)) break;
    if (t.kind != TokenKind::Word) continue;
    if (taken == 6) break;
    take_context_word(t, taken < 2 ? 1.0f : 0.8f, out);
    ++taken;
  }
  taken = 0;
  for (size_t k = index + span + 1; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (clause_break(t)) break;
    if (t.kind != TokenKind::Word) continue;
    if (taken == 3) break;
    take_context_word(t, taken == 0 ? 1.5f : 0.5f, out);
    ++taken;
  }
  return out;
}

// Sums, for each distinct context word found in set, its position weight times the word's index
// weight floored at 0.5. A NaN weight counts as 0.5, and a word without a weight, or an empty
// weight map, counts as 1. A repeated word counts once, at its first weight in context order: a
// word at 1.0 with index weight 2.2 adds 2.2, and one at 1.5 with weight 0.1 adds 0.75.
float weighted_word_overlap(const std::vector<ContextWord>& context, const WordSet& set,
                            const std::unordered_map<std::string, float>& weights) {
  if (context.empty() || set.empty()) return 0.0f;
  WordSet counted;
  float total = 0.0f;
  for (const ContextWord& cw : context) {
    if (!set.count(cw.word) || !counted.insert(cw.word).second) continue;
    float factor = 1.0f;
    if (!weights.empty()) {
      auto it = weights.find(cw.word);
      if (it != weights.end()) factor = std::isnan(it->second) ? 0.5f : std::max(it->second, 0.5f);
    }
    total += factor * cw.weight;
  }
  return total;
}

Assignment assign_by_score(const ScoreMatrix& m, float margin) {
  Assignment a;
  size_t rows = m.size(), cols = rows ? m[0].size() : 0;
  std::vector<bool> row_free(rows, true), col_free(cols, true), row_ref(rows, false), col_ref(cols, false);
  if (rows && cols) {
    // Each pass pairs or refuses at least one row or column, so rows + cols passes are enough.
    for (size_t pass = 0; pass < rows + cols; ++pass) {
      bool found = false;
      size_t br = 0, bc = 0;
      float best = 0.0f;
      for (size_t r = 0; r < rows; ++r) {
        if (!row_free[r] || row_ref[r]) continue;
        for (size_t c = 0; c < cols; ++c) {
          if (!col_free[c] || col_ref[c]) continue;
          float v = m[r][c];
          if (v > 0.0f && (!found || v > best)) {
            found = true;
            best = v, br = r, bc = c;
          }
        }
      }
      if (!found) break;
      float row_rival = 0.0f, col_rival = 0.0f;
      for (size_t c = 0; c < cols; ++c)
        if (c != bc && m[br][c] > row_rival) row_rival = m[br][c];
      for (size_t r = 0; r < rows; ++r)
        if (r != br && m[r][bc] > col_rival) col_rival = m[r][bc];
      if (margin * row_rival > best) {
        row_ref[br] = true;
      } else if (margin * col_rival > best) {
        col_ref[bc] = true;
      } else {
        row_free[br] = col_free[bc] = false;
        a.pairs.emplace_back(br, bc);
      }
    }
  }
  for (size_t r = 0; r < rows; ++r)
    if (row_free[r]) a.rows_left.push_back(r);
  for (size_t c = 0; c < cols; ++c)
    if (col_free[c]) a.cols_left.push_back(c);
  return a;
}

// count copies of row; a count of zero gives an empty matrix, which pairs nothing.
ScoreMatrix repeat_rows(const std::vector<float>& row, size_t count) { return ScoreMatrix(count, row); }

// Words of an input: the content words of its meaning plus each nonempty "_" piece of its
// lowercased symbol, normalised, so "max_speed" adds the normal forms of "max" and "speed".
WordSet input_words(const ProcedureInput& input) {
  WordSet set = string_set_from(content_words(input.meaning));
  for (const std::string& piece : split_at(unicode_lower(input.symbol), '_'))
    if (!piece.empty()) set.insert(normalize_word(piece));
  return set;
}

// Words for comparing procedure names: content words longer than two characters, without
// hyphenated words or list nouns.
WordSet key_word_set(std::string_view text) {
  WordSet set;
  for (std::string& w : content_words(text))
    if (char_count(w) > 2 && w.find('-') == std::string::npos && !is_list_noun(w)) set.insert(std::move(w));
  return set;
}

void add_content_word(WordSet& set, std::string_view word) {
  std::string n = normalize_word(word);
  if (!is_stop_word(n) && !is_list_noun(n)) set.insert(std::move(n));
}

std::vector<std::string> hyphen_parts(std::string_view word) {
  std::vector<std::string> out;
  for (const std::string& piece : split_at(word, '-'))
    out.push_back(piece.empty() ? piece : normalize_word(piece));
  return out;
}

bool entry_has_word(const std::vector<IndexEntry>& entries, size_t entry, const std::string& word) {
  for (const WeightedText& t : entries[entry].texts)
    if (t.words.count(word)) return true;
  return false;
}

// Walks the smaller set and looks each word up in the larger one.
size_t count_common_words(const WordSet& a, const WordSet& b) {
  const WordSet& small = a.size() <= b.size() ? a : b;
  const WordSet& large = a.size() <= b.size() ? b : a;
  size_t n = 0;
  for (const std::string& w : small)
    if (large.count(w)) ++n;
  return n;
}

// Facts of a question that do not depend on any procedure, so they can be made once and shared by
// every read_procedure call on the same tokens. numbers runs parallel to the tokens and is filled
// only at numbers.
QuestionFacts question_facts(const ReaderIndex& index, const std::vector<Token>& t) {
  QuestionFacts q;
  q.plain = token_words(t);
  for (const std::string& w : q.plain) q.words.insert(normalize_word(w));
  q.asked = asked_words_of(t);
  q.asking = asking_phrase(t);
  for (const std::string& w : q.asking.words) add_content_word(q.asked_set, w);
  for (const std::string& w : q.asking.complement) add_content_word(q.asked_set, w);
  q.numbers.resize(t.size());
  // Symbols that the unit after a number takes ("m/s", "kg*m") belong to that unit.
  std::vector<bool> in_unit(t.size(), false);
  for (size_t p = 0; p < t.size(); ++p) {
    if (t[p].kind != TokenKind::Number) continue;
    NumberFacts& f = q.numbers[p];
    f.unit = read_unit_at(t, p);
    // An exponent number gets no context and marks no unit tokens, and stated_numbers skips it.
    f.exponent = is_exponent_position(t, p);
    if (f.exponent) continue;
    if (f.unit)
      for (size_t k = p + 1; k <= p + f.unit->count && k < t.size(); ++k) in_unit[k] = true;
    f.percent = p + 1 < t.size() && t[p + 1].raw == "%";
    // The context on the right starts past the "%" or the unit tokens, so the unit's own words are
    // not read as context.
    size_t span = f.percent ? 1 : f.unit ? f.unit->count : 0;
    f.context = words_before(t, p, span);
    f.unit_free = !f.unit || is_dimensionless(f.unit->unit.dimension);
  }
  // The mention check: capital words first, then the asking clause's operators and distinctive words.
  for (const Token& tok : t) {
    // A capital word counts only when it has a letter and its normalised form has a word weight in
    // the index.
    if (!capital_word(tok)) continue;
    std::u32string c = decode_text(tok.raw);
    if (!std::any_of(c.begin(), c.end(), [](char32_t ch) { return is_letter(ch); })) continue;
    std::string n = normalize_word(tok.text);
    if (index.word_weights.count(n)) q.capitals.push_back(std::move(n));
  }
  float dist = distinctive_weight(index);
  auto [start, end] = find_question_verb(t);
  // Mentions from the question verb span. An operator symbol outside a unit becomes an
  // always-failing step. Other words are split at hyphens, and stop words and one-character pieces
  // are dropped; the rest are kept when capital or arithmetic, else only when their weight reaches
  // the distinctive threshold.
  for (size_t i = start; i < end && i < t.size(); ++i) {
    const Token& tok = t[i];
    if (tok.kind == TokenKind::Symbol) {
      if (!in_unit[i] && (tok.raw == "/" || tok.raw == "+" || tok.raw == "*" || tok.raw == "|"))
        q.mentions.push_back({true, tok.raw});
      continue;
    }
    if (tok.kind != TokenKind::Word) continue;
    bool capital = capital_word(tok);
    for (const std::string& piece : split_at(tok.text, '-')) {
      std::string w = normalize_word(without_apostrophes(piece));
      if (is_stop_word(w) || char_count(w) < 2) continue;
      bool strict = capital || is_arithmetic_word(w);
      if (!strict) {
        auto wi = index.word_weights.find(w);
        if (wi == index.word_weights.end() || !(wi->second >= dist)) continue;
      }
      q.mentions.push_back({false, std::move(w)});
    }
  }
  return q;
}

// One InputFacts per input and one OutputFacts and OutputNames per output, in procedure order, so
// they index in parallel with the procedure's own lists.
ProcedureFacts make_procedure_facts(const ReaderIndex& index, const Procedure& p) {
  ProcedureFacts f;
  f.entry = entry_of(index, p.key);
  for (const ProcedureInput& in : p.inputs) {
    InputFacts i;
    i.words = input_words(in);
    i.symbol_lower = unicode_lower(in.symbol);
    i.meaning_words = content_words(in.meaning);
    i.percent_meaning = unicode_lower(in.meaning).find("percent") != std::string::npos;
    for (const std::string& choice : in.choices) {
      std::vector<std::string> w = phrase_words(choice);
      i.weak_choice.push_back(std::all_of(
          w.begin(), w.end(), [](const std::string& x) { return char_count(x) <= 1 || is_stop_word(x); }));
      i.choice_words.push_back(std::move(w));
    }
    // A weak choice may follow any word of its input or the input's lowercased symbol.
    i.choice_context = i.words;
    i.choice_context.insert(i.symbol_lower);
    f.list_inputs = f.list_inputs || list_type(in.input_type);
    f.inputs.push_back(std::move(i));
  }
  for (const ProcedureOutput& out : p.outputs) {
    OutputFacts o;
    o.meaning_words = string_set_from(content_words(out.meaning));
    o.described_words = o.meaning_words;
    for (const std::string& piece : split_at(unicode_lower(out.symbol), '_'))
      if (!piece.empty()) o.described_words.insert(normalize_word(piece));
    std::vector<Token> mt = tokenize(out.meaning);
    NounPhrase np = strip_filler_words(mt, 0, mt.size());
    for (const std::string& w : np.words) o.phrase_normal.push_back(normalize_word(w));
    // Qualifiers come from every noun-phrase word except the last, split at hyphens; pieces of two
    // characters or fewer, stop words and list nouns are dropped.
    for (size_t i = 0; i + 1 < np.words.size(); ++i)
      for (const std::string& piece : hyphen_parts(np.words[i]))
        if (!(char_count(piece) <= 2 || is_stop_word(piece) || is_list_noun(piece)))
          o.qualifiers.push_back(piece);
    f.outputs.push_back(std::move(o));
    f.output_names.push_back(output_names(out));
  }
  f.name_head = name_head(p);
  // Twins: the procedures filed under one of its signatures, each with the words of this name that
  // theirs lacks.
  InputSignature all = input_types(p.inputs, false);
  all.emplace_back("*", "all");
  InputSignature required = input_types(p.inputs, true);
  std::vector<std::string> twins;
  for (const InputSignature* sig : {&all, &required}) {
    auto it = index.signatures.find(*sig);
    if (it == index.signatures.end()) continue;
    for (const std::string& k : it->second)
      if (std::find(twins.begin(), twins.end(), k) == twins.end()) twins.push_back(k);
  }
  f.has_twins = twins.size() >= 2;
  // Up to kMaxTwins other keys are examined, and a key with no procedure in the pack still counts
  // toward that limit. A twin whose name holds every word of this one is left out.
  if (f.has_twins && index.pack) {
    WordSet own = key_word_set(p.name);
    size_t examined = 0;
    for (const std::string& key : twins) {
      if (key == p.key) continue;
      if (examined++ >= kMaxTwins) break;
      const Procedure* twin = find_procedure(index.pack->procedures, key);
      if (!twin) continue;
      WordSet theirs = key_word_set(twin->name);
      TwinFacts t;
      for (const std::string& w : own)
        if (!theirs.count(w)) t.telling.push_back(w);
      if (t.telling.empty()) continue;
      std::sort(t.telling.begin(), t.telling.end());
      t.name = twin->name;
      f.twins.push_back(std::move(t));
    }
  }
  // Capability words are the name, topic and keywords. Description words take the name and
  // keywords, each output's meaning and whole lowercased symbol, and each input's meaning, but not
  // the topic.
  f.capability_words = string_set_from(content_words(p.name));
  string_set_extend(f.capability_words, content_words(p.topic));
  for (const std::string& k : p.keywords) string_set_extend(f.capability_words, content_words(k));
  f.description_words = string_set_from(content_words(p.name));
  for (const ProcedureOutput& out : p.outputs) {
    string_set_extend(f.description_words, content_words(out.meaning));
    f.description_words.insert(normalize_word(unicode_lower(out.symbol)));
  }
  for (const ProcedureInput& in : p.inputs) string_set_extend(f.description_words, content_words(in.meaning));
  for (const std::string& k : p.keywords) string_set_extend(f.description_words, content_words(k));
  return f;
}

// Makes the question facts for this call alone. Reading one question against many procedures can
// make them once with question_facts and pass them to the overload below.
Reading read_procedure(const ReaderIndex& index, const Procedure& procedure,
                       const std::vector<Token>& tokens) {
  return read_procedure(index, procedure, tokens, question_facts(index, tokens));
}

Reading read_procedure(const ReaderIndex& index, const Procedure& procedure, const std::vector<Token>& tokens,
                       const QuestionFacts& question) {
  // scratch holds facts made for a procedure outside the index's pack and must outlive s, which
  // refers to them; index.pack must be set, because the State dereferences it.
  ProcedureFacts scratch;
  const ProcedureFacts& facts = procedure_facts(index, procedure, scratch);
  // clang-format off
  State s{index,  *index.pack, procedure, facts, question, tokens, std::vector<bool>(tokens.size(), false),
          {},     {},          question.words};
  // clang-format on
  s.reading.key = procedure.key;
  // The order matters: explicit values come first, then lists, which take their runs of numbers
  // before stated_numbers sees them, then choices, and each step skips tokens and inputs already
  // taken. Assembly follows all placing, and the checks after it read the assembled reading and
  // its target.
  named_values(s);
  lists(s);
  stated_numbers(s);
  choices(s);
  assemble(s);
  target_and_qualifiers(s);
  mention_check(s);
  twin_check(s);
  asked_words_and_bonus(s, question.asking);
  asked_against_capability(s, question.asking);
  return std::move(s.reading);
}

}  // namespace orvane::ask
