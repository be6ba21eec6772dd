// read_procedure: one question read against one procedure, step by step in a fixed order (named
// values, lists, stated numbers, choices, assembly, the asked output, the fit checks, the asked
// words and the bonus). Every finding is a need, a doubt or an unread count, never an error.
#include "engine/ask/reading.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/lib.hpp"

namespace orvane::ask {
namespace {

constexpr size_t kMaxRun = 2000;
constexpr size_t kMaxTwins = 64;

bool number_type(const std::string& type) { return type.empty() || type == "number" || type == "integer"; }
bool list_type(const std::string& type) { return type == "vector" || type == "matrix" || type == "edges"; }

const WordSet& cached_input_words(const ProcedureInput& in);

bool clause_break(const Token& t) {
  if (t.kind == TokenKind::Number || t.kind == TokenKind::List) return true;
  if (t.kind == TokenKind::Word) return t.text == "and";
  return t.raw == "." || t.raw == "?" || t.raw == "!" || t.raw == ";" || t.raw == ",";
}

void take_context_word(const Token& t, float weight, std::vector<ContextWord>& out) {
  for (const std::string& part : split_at(t.text, '-')) {
    std::string n = normalize_word(without_apostrophes(part));
    if (!is_stop_word(n)) out.push_back({n, weight});
  }
}

// A whole number fit for an integer input: no fraction, and small enough that a double holds every
// integer near it, so that a huge value is never quietly saturated into another number.
bool whole_number(double v) { return std::isfinite(v) && v - std::trunc(v) == 0.0 && std::fabs(v) <= 9e15; }

int64_t truncate_saturating(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

struct State {
  const ReaderIndex& index;
  const Pack& pack;
  const Procedure& proc;
  const std::vector<Token>& tokens;
  std::vector<bool> used;
  ValueMap values;
  Reading reading;
  WordSet question_words;

  const QuantityKind* kind_of(const ProcedureInput& in) const {
    auto it = pack.kinds.find(in.kind);
    return it == pack.kinds.end() ? nullptr : &it->second;
  }
  bool dimensioned(const ProcedureInput& in) const {
    const QuantityKind* k = kind_of(in);
    return k && !is_dimensionless(k->dim);
  }
  void doubt(std::string text) { reading.doubts.push_back(std::move(text)); }
  void place(const std::string& symbol, ArgValue v) { values[symbol] = std::move(v); }
};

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
    for (const ProcedureInput& in : s.proc.inputs)
      if (unicode_lower(in.symbol) == t[i].text) {
        input = &in;
        break;
      }
    if (!input) {
      if (s.index.input_symbols.count(t[i].text) && (t[v].kind == TokenKind::Number || t[v].kind == TokenKind::List)) {
        s.used[v] = true;
        ++s.reading.unread;
      }
      continue;
    }
    std::optional<UnitReading> unit = read_unit_at(t, v);
    std::optional<ArgValue> value;
    const std::string& type = input->type;
    switch (t[v].kind) {
      case TokenKind::Word:
        if (type != "choice" && type != "text") break;
        if (v + 1 < n && !(t[v + 1].kind == TokenKind::Symbol && t[v + 1].raw.size() == 1 &&
                           std::string_view(".,;!?").find(t[v + 1].raw[0]) != std::string_view::npos) &&
            t[v + 1].text != "and") {
          s.doubt(input->symbol + " is written as an expression this reader does not read");
          break;
        }
        value = ArgValue::of_text(t[v].raw);
        break;
      case TokenKind::Number:
        if (!number_type(type)) break;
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
          if (v + 1 < n && t[v + 1].raw == "%") {
            s.used[v + 1] = true;
            value = ArgValue::of_float(t[v].value / 100);
          } else {
            value = ArgValue::of_float(t[v].value);
          }
        }
        break;
      case TokenKind::List:
        if (number_type(type)) break;
        if (auto l = read_value_text(t[v].raw)) value = ArgValue::of_json(std::move(*l));
        break;
      case TokenKind::Symbol:
        break;
    }
    if (!value) continue;
    if (s.values.count(input->symbol)) s.doubt(input->symbol + " is given twice");
    s.place(input->symbol, std::move(*value));
    s.used[i] = s.used[i + 1] = s.used[v] = true;
  }
}

bool fits(const json::Value& v, const std::string& type) {
  if (!v.is_array()) return false;
  size_t d = list_depth(v);
  return (type == "vector" && d == 1) || ((type == "matrix" || type == "edges") && d == 2);
}

void lists(State& s) {
  const std::vector<Token>& t = s.tokens;
  size_t n = t.size();
  bool list_flag = std::any_of(s.proc.inputs.begin(), s.proc.inputs.end(),
                               [](const ProcedureInput& in) { return list_type(in.type); });
  size_t paren_lists = 0;
  for (const Token& tok : t)
    if (tok.kind == TokenKind::List && !tok.raw.empty() && tok.raw[0] == '(') ++paren_lists;
  std::vector<std::pair<size_t, json::Value>> records;
  for (size_t j = 0; j < n; ++j) {
    if (s.used[j]) continue;
    if (t[j].kind == TokenKind::List) {
      if (t[j].raw[0] == '(' && paren_lists >= 2) s.doubt("points written as pairs are read only by a documented form");
      if (auto l = read_value_text(t[j].raw)) records.emplace_back(j, std::move(*l));
      else s.doubt("a list that is not a list of numbers");
      s.used[j] = true;
    } else if (t[j].kind == TokenKind::Number && list_flag) {
      std::vector<size_t> run{j};
      size_t cur = j;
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
  std::vector<const ProcedureInput*> open;
  for (const ProcedureInput& in : s.proc.inputs)
    if (list_type(in.type) && !s.values.count(in.symbol)) open.push_back(&in);
  if (records.size() >= 2 && open.size() >= 2) {
    ScoreMatrix m(records.size(), std::vector<float>(open.size(), 0.0f));
    bool any = false;
    for (size_t r = 0; r < records.size(); ++r)
      for (size_t c = 0; c < open.size(); ++c)
        if (fits(records[r].second, open[c]->type)) {
          m[r][c] = weighted_word_overlap(words_before(t, records[r].first, 0), cached_input_words(*open[c]),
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
  size_t cursor = 0;
  for (auto& [pos, value] : records) {
    bool stored = false;
    while (cursor < open.size()) {
      if (fits(value, open[cursor]->type)) {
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

const WordSet& output_word_set(const ProcedureOutput& out) {
  return memo_word_set("o\x1f" + out.meaning + "\x1f" + out.symbol, [&] {
    WordSet set = string_set_from(content_words(out.meaning));
    for (const std::string& piece : split_at(unicode_lower(out.symbol), '_'))
      if (!piece.empty()) set.insert(normalize_word(piece));
    return set;
  });
}

const WordSet& meaning_word_set(const std::string& meaning) {
  return memo_word_set("m\x1f" + meaning, [&] { return string_set_from(content_words(meaning)); });
}

const WordSet& cached_input_words(const ProcedureInput& in) {
  return memo_word_set("i\x1f" + in.meaning + "\x1f" + in.symbol, [&] { return input_words(in); });
}

void stated_numbers(State& s) {
  const std::vector<Token>& t = s.tokens;
  struct Row {
    size_t p;
    std::optional<UnitReading> unit;
    bool percent;
    std::vector<ContextWord> context;
    bool unit_free;
  };
  std::vector<Row> rows;
  for (size_t p = 0; p < t.size(); ++p) {
    if (t[p].kind != TokenKind::Number || s.used[p] || is_exponent_position(t, p)) continue;
    Row r;
    r.p = p;
    r.unit = read_unit_at(t, p);
    r.percent = p + 1 < t.size() && t[p + 1].raw == "%";
    size_t span = r.percent ? 1 : r.unit ? r.unit->count : 0;
    r.context = words_before(t, p, span);
    r.unit_free = !r.unit || is_dimensionless(r.unit->unit.dimension);
    rows.push_back(std::move(r));
  }
  std::vector<const ProcedureInput*> cols;
  for (const ProcedureInput& in : s.proc.inputs)
    if (number_type(in.type) && !s.values.count(in.symbol)) cols.push_back(&in);
  ScoreMatrix m = repeat_rows(std::vector<float>(cols.size(), 0.0f), rows.size());
  std::vector<const WordSet*> col_words;
  for (const ProcedureInput* in : cols) col_words.push_back(&cached_input_words(*in));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c) {
      const Row& row = rows[r];
      bool unit_ok = s.dimensioned(*cols[c])
                         ? row.unit && row.unit->unit.dimension == s.kind_of(*cols[c])->dim
                         : row.unit_free;
      bool whole_ok = cols[c]->type != "integer" || (whole_number(t[row.p].value) && !row.percent);
      if (unit_ok && whole_ok) m[r][c] = weighted_word_overlap(row.context, *col_words[c], s.index.word_weights);
    }
  Assignment a = assign_by_score(m, 1.5f);
  if (a.rows_left.size() == 1) {
    size_t r = a.rows_left[0];
    std::vector<size_t> required;
    for (size_t c : a.cols_left)
      if (cols[c]->required) required.push_back(c);
    bool zero_row = std::all_of(m[r].begin(), m[r].end(), [](float x) { return x == 0.0f; });
    if (required.size() == 1 && zero_row) {
      const ProcedureInput& in = *cols[required[0]];
      const Row& row = rows[r];
      bool ok = !s.dimensioned(in) && row.unit_free &&
                (in.type != "integer" || whole_number(t[row.p].value));
      for (const std::string& w : content_words(in.meaning))
        if (!is_list_noun(w) && char_count(w) > 1) ok = false;
      for (const ProcedureOutput& out : s.proc.outputs)
        if (ok && weighted_word_overlap(row.context, meaning_word_set(out.meaning),
                                        s.index.word_weights) > 0.0f)
          ok = false;
      if (ok) {
        a.pairs.emplace_back(r, required[0]);
        a.rows_left.clear();
      }
    }
  }
  for (auto [r, c] : a.pairs) {
    const Row& row = rows[r];
    const ProcedureInput& in = *cols[c];
    float own = weighted_word_overlap(row.context, *col_words[c], s.index.word_weights);
    for (const ProcedureOutput& out : s.proc.outputs)
      if (weighted_word_overlap(row.context, output_word_set(out), s.index.word_weights) > own) {
        s.doubt("the words before " + t[row.p].raw + " describe a result, not " + in.symbol);
        break;
      }
    double v = t[row.p].value;
    ArgValue value;
    bool percent = row.percent && unicode_lower(in.meaning).find("percent") == std::string::npos;
    if (s.dimensioned(in)) value = ArgValue::of_text(t[row.p].raw + " " + (row.unit ? row.unit->text : ""));
    else if (percent) value = ArgValue::of_float(v / 100);
    else if (in.type == "integer") value = ArgValue::of_int(truncate_saturating(v));
    else value = ArgValue::of_float(v);
    s.place(in.symbol, std::move(value));
  }
  s.reading.unread += a.rows_left.size();
}

void choices(State& s) {
  std::vector<std::string> plain = token_words(s.tokens);
  std::vector<const ProcedureInput*> open;
  for (const ProcedureInput& in : s.proc.inputs)
    if (in.type == "choice" && !s.values.count(in.symbol)) open.push_back(&in);
  for (const ProcedureInput* in : open) {
    WordSet own = input_words(*in);
    own.insert(unicode_lower(in->symbol));
    std::vector<const std::string*> matches;
    for (const std::string& choice : in->choices) {
      std::vector<std::string> w = phrase_words(choice);
      if (w.empty()) continue;
      // A choice of one-letter or stop words ("a", "no") is too common to be read from free text:
      // it counts only right after a word of its own input ("class d").
      bool weak = std::all_of(w.begin(), w.end(),
                              [](const std::string& x) { return char_count(x) <= 1 || is_stop_word(x); });
      bool found = false;
      for (size_t i = 0; !found && i + w.size() <= plain.size(); ++i) {
        if (!std::equal(w.begin(), w.end(), plain.begin() + static_cast<ptrdiff_t>(i))) continue;
        if (weak && (i == 0 || !own.count(normalize_word(plain[i - 1])))) continue;
        found = true;
      }
      if (found) matches.push_back(&choice);
    }
    if (matches.size() == 1) s.place(in->symbol, ArgValue::of_text(*matches[0]));
    else if (matches.size() >= 2) s.doubt("several values of " + in->symbol + " are written");
  }
}

float distinctive_weight(const ReaderIndex& index) {
  return std::log(static_cast<float>(index.entries.size()) / 15.0f + 1.0f);
}

void assemble(State& s) {
  float t = distinctive_weight(s.index);
  for (const ProcedureInput& in : s.proc.inputs) {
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
    if (in.type == "choice") continue;
    for (const std::string& w : content_words(in.meaning)) {
      if (is_list_noun(w) || !s.question_words.count(w)) continue;
      auto wi = s.index.word_weights.find(w);
      if (wi == s.index.word_weights.end() || !(wi->second >= t)) continue;
      s.doubt("the question mentions '" + w + "' of the optional input " + in.symbol + ", which is not read");
      break;
    }
  }
}

void target_and_qualifiers(State& s) {
  s.reading.target = find_target(s.proc, s.tokens);
  if (!s.reading.target) {
    s.doubt("the question does not name a result this capability gives");
    return;
  }
  for (const ProcedureOutput& out : s.proc.outputs) {
    if (out.symbol != *s.reading.target) continue;
    const std::vector<Token>& mt = pack_text_tokens(out.meaning);
    NounPhrase np = strip_filler_words(mt, 0, mt.size());
    for (size_t i = 0; i + 1 < np.words.size(); ++i) {
      for (const std::string& piece : hyphen_parts(np.words[i])) {
        if (char_count(piece) <= 2 || is_stop_word(piece) || is_list_noun(piece) || s.question_words.count(piece))
          continue;
        s.doubt("the result is the '" + piece + "' one, which the question does not say");
        return;
      }
    }
    return;
  }
}

bool capital_word(const Token& t) {
  if (t.kind != TokenKind::Word) return false;
  std::u32string c = decode_text(t.raw);
  if (c.size() < 2) return false;
  for (char32_t ch : c)
    if (!is_upper_letter(ch) && !(ch >= '0' && ch <= '9')) return false;
  return true;
}

size_t entry_of(const ReaderIndex& index, const std::string& key) {
  for (size_t i = 0; i < index.entries.size(); ++i)
    if (index.entries[i].key == key) return i;
  return index.entries.size();
}

void mention_check(State& s) {
  size_t e = entry_of(s.index, s.proc.key);
  if (e == s.index.entries.size()) return;
  const std::vector<Token>& t = s.tokens;
  auto say = [&](const std::string& w) { s.doubt("the question asks about '" + w + "', which this capability does not mention"); };
  for (const Token& tok : t) {
    if (!capital_word(tok)) continue;
    std::u32string c = decode_text(tok.raw);
    if (!std::any_of(c.begin(), c.end(), [](char32_t ch) { return is_letter(ch); })) continue;
    std::string n = normalize_word(tok.text);
    if (s.index.word_weights.count(n) && !entry_has_word(s.index.entries, e, n)) {
      say(n);
      return;
    }
  }
  // Symbols that the unit after a number takes ("m/s", "kg*m") belong to that unit.
  std::vector<bool> in_unit(t.size(), false);
  for (size_t p = 0; p < t.size(); ++p) {
    if (t[p].kind != TokenKind::Number || is_exponent_position(t, p)) continue;
    if (auto u = read_unit_at(t, p))
      for (size_t k = p + 1; k <= p + u->count && k < t.size(); ++k) in_unit[k] = true;
  }
  float dist = distinctive_weight(s.index);
  auto [start, end] = find_question_verb(t);
  for (size_t i = start; i < end && i < t.size(); ++i) {
    const Token& tok = t[i];
    if (tok.kind == TokenKind::Symbol) {
      if (!in_unit[i] && (tok.raw == "/" || tok.raw == "+" || tok.raw == "*" || tok.raw == "|")) {
        say(tok.raw);
        return;
      }
      continue;
    }
    if (tok.kind != TokenKind::Word) continue;
    bool capital = capital_word(tok);
    for (const std::string& piece : split_at(tok.text, '-')) {
      std::string w = normalize_word(without_apostrophes(piece));
      if (is_stop_word(w) || char_count(w) < 2) continue;
      bool strict = capital || is_arithmetic_word(w);
      if (strict) {
        if (!entry_has_word(s.index.entries, e, w)) {
          say(w);
          return;
        }
      } else {
        auto wi = s.index.word_weights.find(w);
        if (wi != s.index.word_weights.end() && wi->second >= dist && !entry_has_word(s.index.entries, e, w)) {
          say(w);
          return;
        }
      }
    }
  }
}

void twin_check(State& s) {
  InputSignature all = input_types(s.proc.inputs, false);
  all.emplace_back("*", "all");
  InputSignature required = input_types(s.proc.inputs, true);
  std::vector<std::string> twins;
  for (const InputSignature* sig : {&all, &required}) {
    auto it = s.index.signatures.find(*sig);
    if (it == s.index.signatures.end()) continue;
    for (const std::string& k : it->second)
      if (std::find(twins.begin(), twins.end(), k) == twins.end()) twins.push_back(k);
  }
  if (twins.size() < 2) return;
  WordSet own = key_word_set(s.proc.name);
  size_t examined = 0;
  for (const std::string& key : twins) {
    if (key == s.proc.key) continue;
    if (examined++ >= kMaxTwins) break;
    const Procedure* twin = find_procedure(s.pack.procedures, key);
    if (!twin) continue;
    WordSet theirs = key_word_set(twin->name);
    std::vector<std::string> telling;
    for (const std::string& w : own)
      if (!theirs.count(w)) telling.push_back(w);
    if (telling.empty()) continue;
    std::sort(telling.begin(), telling.end());
    if (std::none_of(telling.begin(), telling.end(), [&](const std::string& w) { return s.question_words.count(w); })) {
      s.doubt("the question does not say '" + telling[0] + "', which tells this capability from " + twin->name);
      return;
    }
  }
}

NounPhrase asking_phrase(const std::vector<Token>& t) {
  if (asked_phrase(t).empty()) return {};
  auto [start, end] = find_question_verb(t);
  size_t from = start < t.size() && t[start].kind == TokenKind::Word && is_question_verb(t[start].text) ? start + 1 : start;
  return strip_filler_words(t, from, end);
}

void asked_words_and_bonus(State& s, const NounPhrase& np) {
  if (np.words.empty()) s.doubt("the question does not say which quantity it asks for");
  WordSet asked;
  for (const std::string& w : np.words) add_content_word(asked, w);
  for (const std::string& w : np.complement) add_content_word(asked, w);
  if (!s.reading.target) return;
  WordSet target_words;
  for (const ProcedureOutput& out : s.proc.outputs)
    if (out.symbol == *s.reading.target) {
      string_set_extend(target_words, content_words(out.meaning));
      target_words.insert(normalize_word(unicode_lower(out.symbol)));
    }
  size_t c = count_common_words(asked, target_words);
  s.reading.bonus = static_cast<float>(c) + (*s.reading.target == s.proc.primary ? 1.5f : 0.0f);
  for (const ProcedureInput& in : s.proc.inputs)
    if (count_common_words(cached_input_words(in), asked) > c) {
      s.doubt("the asked quantity is the input " + in.symbol);
      break;
    }
}

void asked_against_capability(State& s, const NounPhrase& np) {
  WordSet cap = string_set_from(content_words(s.proc.name));
  string_set_extend(cap, content_words(s.proc.topic));
  for (const std::string& k : s.proc.keywords) string_set_extend(cap, content_words(k));
  if (s.reading.target)
    for (const ProcedureOutput& out : s.proc.outputs) {
      if (out.symbol != *s.reading.target) continue;
      string_set_extend(cap, content_words(out.meaning));
      std::string sym = unicode_lower(out.symbol);
      for (const std::string& piece : split_at(sym, '_'))
        if (!piece.empty()) cap.insert(normalize_word(piece));
      cap.insert(normalize_word(sym));
      break;
    }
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
  if (np.complement.empty()) return;
  WordSet desc = string_set_from(content_words(s.proc.name));
  for (const ProcedureOutput& out : s.proc.outputs) {
    string_set_extend(desc, content_words(out.meaning));
    desc.insert(normalize_word(unicode_lower(out.symbol)));
  }
  for (const ProcedureInput& in : s.proc.inputs) string_set_extend(desc, content_words(in.meaning));
  for (const std::string& k : s.proc.keywords) string_set_extend(desc, content_words(k));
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

ScoreMatrix repeat_rows(const std::vector<float>& row, size_t count) { return ScoreMatrix(count, row); }

WordSet input_words(const ProcedureInput& input) {
  WordSet set = string_set_from(content_words(input.meaning));
  for (const std::string& piece : split_at(unicode_lower(input.symbol), '_'))
    if (!piece.empty()) set.insert(normalize_word(piece));
  return set;
}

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
  for (const std::string& piece : split_at(word, '-')) out.push_back(piece.empty() ? piece : normalize_word(piece));
  return out;
}

bool entry_has_word(const std::vector<IndexEntry>& entries, size_t entry, const std::string& word) {
  for (const WeightedText& t : entries[entry].texts)
    if (t.words.count(word)) return true;
  return false;
}

size_t count_common_words(const WordSet& a, const WordSet& b) {
  const WordSet& small = a.size() <= b.size() ? a : b;
  const WordSet& large = a.size() <= b.size() ? b : a;
  size_t n = 0;
  for (const std::string& w : small)
    if (large.count(w)) ++n;
  return n;
}

Reading read_procedure(const ReaderIndex& index, const Procedure& procedure, const std::vector<Token>& tokens) {
  State s{index, *index.pack, procedure, tokens, std::vector<bool>(tokens.size(), false), {}, {}, {}};
  s.reading.key = procedure.key;
  for (const std::string& w : token_words(tokens)) s.question_words.insert(normalize_word(w));
  named_values(s);
  lists(s);
  stated_numbers(s);
  choices(s);
  assemble(s);
  target_and_qualifiers(s);
  mention_check(s);
  twin_check(s);
  NounPhrase np = asking_phrase(tokens);
  asked_words_and_bonus(s, np);
  asked_against_capability(s, np);
  return std::move(s.reading);
}

}  // namespace orvane::ask
