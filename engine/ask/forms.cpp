// Documented question forms: trimming, building a form with its value slots (found where the stated
// values stand and confirmed by the entry's checks), matching a question against a form, and the
// readers and comparisons of stated values the other readers share.
#include "engine/ask/forms.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::ask {
namespace {

using namespace std::string_view_literals;

// clang-format off
constexpr std::array<std::array<std::string_view, 2>, 19> kRequestPhrases{{
    {"please"sv, ""sv},   {"can"sv, "you"sv},  {"could"sv, "you"sv}, {"what"sv, "is"sv},
    {"what"sv, "are"sv},  {"what's"sv, ""sv},  {"whats"sv, ""sv},    {"find"sv, ""sv},
    {"compute"sv, ""sv},  {"calculate"sv, ""sv}, {"determine"sv, ""sv}, {"evaluate"sv, ""sv},
    {"give"sv, ""sv},     {"get"sv, ""sv},     {"obtain"sv, ""sv},   {"tell"sv, "me"sv},
    {"work"sv, "out"sv},  {"me"sv, ""sv},      {"the"sv, ""sv},
}};
// clang-format on

constexpr size_t kMaxChecks = 32;
// Caps the items a list may hold at any one level. is_number_list, read_value_text and
// read_number_list refuse a longer list outright; they never cut it short.
constexpr size_t kMaxListItems = 2000;

// Only a JSON number with a finite double value passes. A string holding numeric text does not.
std::optional<double> finite_number(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  std::optional<double> x = v.to_double();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// Decides whether a matched slot later yields an Int or a Float. It is true when the value reads
// as a signed or unsigned 64-bit integer.
bool whole_text(const json::Value& v) { return v.to_int64().has_value() || v.to_uint64().has_value(); }

// Every exponent must equal a default-constructed Ratio. A kind with this dimension lets
// relation_candidate take a bare number with no unit.
bool dimensionless(const Dimension& d) {
  for (const Ratio& r : d.exp)
    if (!(r == Ratio{})) return false;
  return true;
}

// Finds the relation by key, then the first symbol with this name, then that symbol's kind. It
// returns null when any one of the three is missing.
const QuantityKind* relation_kind(const Pack& pack, std::string_view key, std::string_view symbol) {
  const Relation* rel = find_procedure(pack.relations, key);
  if (!rel) return nullptr;
  for (const RelationSymbol& s : rel->symbols) {
    if (s.name != symbol) continue;
    auto it = pack.kinds.find(s.kind);
    return it == pack.kinds.end() ? nullptr : &it->second;
  }
  return nullptr;
}

// Relation inputs store their value under "si". Anything that is not an object with a finite "si"
// number gives nullopt.
std::optional<double> si_member(const json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  const json::Value* si = v.find("si");
  return si ? finite_number(*si) : std::nullopt;
}

// Relative tolerance of 1e-6 of the larger magnitude; the 1e-300 floor keeps two zeros agreeing.
// Example: 1000 and 1000.0009 differ by 0.0009, which is below about 0.001, so they agree.
bool agree_1e6(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  return std::fabs(x - y) <= std::max({std::fabs(x), std::fabs(y), 1e-300}) * 1e-6;
}

// Non-numbers and infinities become NaN, which agree_1e6 never accepts.
double number_or_nan(const json::Value& v) {
  std::optional<double> x = v.to_double();
  return x && std::isfinite(*x) ? *x : std::numeric_limits<double>::quiet_NaN();
}

// Accepts a number, or an array of such values no more than kMaxListItems long. An array at a
// level above 3 is refused. Since read_value_text starts the top list's elements at level 2,
// arrays may nest three deep in all.
bool is_number_list(const json::Value& v, size_t level) {
  if (v.is_number()) return true;
  if (!v.is_array() || level > 3 || v.items().size() > kMaxListItems) return false;
  for (const json::Value& e : v.items())
    if (!is_number_list(e, level + 1)) return false;
  return true;
}

// Reads the text as a list first. Failing that, it wraps the text in brackets, so "1, 2, 3" reads
// as [1, 2, 3].
std::optional<json::Value> text_as_list(const std::string& text) {
  if (auto l = read_value_text(text)) return l;
  return read_value_text("[" + text + "]");
}

// The caller has already checked that both sides have the same size, since b is indexed by a's
// length. Two numbers compare within numbers_close; any other pair must have identical raw text.
bool tokens_agree(const std::vector<Token>& a, const std::vector<Token>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind == TokenKind::Number && b[i].kind == TokenKind::Number) {
      if (!numbers_close(a[i].value, b[i].value)) return false;
    } else if (a[i].raw != b[i].raw) {
      return false;
    }
  }
  return true;
}

// Lets list tokens that differ only in spacing, such as "[1, 2]" and "[1,2]", compare equal in
// fixed_token_matches.
std::string remove_white_space(std::string_view text) {
  std::string out;
  for (char32_t c : decode_text(text))
    if (!is_white_space(c)) utf8_append(out, c);
  return out;
}

// With whole set, the value must be integral and at most 9e15 in magnitude, which is below 2^53,
// so the cast is exact. Example: 3.0 gives Int 3, while 3.5 gives nullopt. Without whole, any
// finite value becomes a Float.
std::optional<double> plain_whole(double v, bool whole, ArgValue& out) {
  if (!std::isfinite(v)) return std::nullopt;
  if (whole) {
    if (v != std::trunc(v) || std::fabs(v) > 9e15) return std::nullopt;
    out = ArgValue::of_int(static_cast<int64_t>(v));
  } else {
    out = ArgValue::of_float(v);
  }
  return v;
}

// One possible reading of a value token: the input it could be, the token position, the index
// within a list token for a list-item reading, and how the slot must read it.
struct Candidate {
  std::string name;
  size_t position;
  std::optional<size_t> item;
  SlotKind kind;
};

// An accepted candidate reduced to where it is and how to read it. The input name travels beside
// it in a pair.
struct Slot {
  size_t position;
  SlotKind kind;
};

// Forms and checks are both cut through this function, so their token positions line up. Leading
// request phrases and trailing . ? ! are removed.
std::vector<Token> trimmed(const std::string& q) {
  std::vector<Token> all = tokenize(q);
  auto [s, e] = trim_question(all);
  return std::vector<Token>(all.begin() + static_cast<ptrdiff_t>(s), all.begin() + static_cast<ptrdiff_t>(e));
}

// The number at i matches the input when the entry's "si" value equals the number converted
// through the unit that follows it, and that unit has the symbol kind's dimension. A difference
// kind applies only the scale. Example: a unit with scale 2 and offset 3 turns 4 into 11, or into
// 8 for a difference kind.
void relation_candidate(const Pack& pack, const std::string& key, const std::vector<Token>& tokens, size_t i,
                        const std::string& name, const json::Value& value, std::vector<Candidate>& out) {
  const Token& t = tokens[i];
  if (t.kind != TokenKind::Number) return;
  const QuantityKind* kind = relation_kind(pack, key, name);
  std::optional<double> s = si_member(value);
  if (!kind || !s) return;
  std::optional<UnitReading> u = read_unit_at(tokens, i);
  double x;
  std::string unit_text;
  if (u && u->unit.dimension == kind->dim) {
    x = kind->difference ? t.value * u->unit.scale : t.value * u->unit.scale + u->unit.offset;
    unit_text = u->text;
  } else if (dimensionless(kind->dim)) {
    x = t.value;
  } else {
    return;
  }
  SlotKind k;
  k.kind = SlotKind::Kind::WithUnit;
  k.unit = unit_text;
  // When the entry stores the negation of the written magnitude, negated is set so slot_value puts
  // a minus in front of what it reads.
  if (numbers_close(x, *s)) {
    out.push_back({name, i, std::nullopt, k});
  } else if (numbers_close(-x, *s)) {
    k.negated = true;
    out.push_back({name, i, std::nullopt, k});
  }
}

// Handles non-relation entries. A number token can match a number value (as plain, percent or
// converted), or a string whose leading number is the token and whose remainder is the unit
// written after it. A list token can match list text, an array, or a single item.
void general_candidate(const std::vector<Token>& tokens, size_t i, const std::string& name,
                       const json::Value& value, std::vector<Candidate>& out) {
  const Token& t = tokens[i];
  if (t.kind == TokenKind::Number) {
    if (value.is_number()) {
      std::optional<double> x = finite_number(value);
      if (!x) return;
      SlotKind k;
      // Plain is tried first, so a token equal to the value is never also read as a percentage or
      // a conversion.
      if (numbers_close(t.value, *x)) {
        k.kind = SlotKind::Kind::Plain;
        k.whole = whole_text(value);
      } else if (i + 1 < tokens.size() && tokens[i + 1].raw == "%" && numbers_close(t.value / 100, *x)) {
        k.kind = SlotKind::Kind::Percent;
      } else if (auto u = read_unit_at(tokens, i);
                 u && numbers_close(t.value * u->unit.scale + u->unit.offset, *x)) {
        k.kind = SlotKind::Kind::Converted;
        k.unit = u->text;
      } else {
        return;
      }
      out.push_back({name, i, std::nullopt, k});
    } else if (value.is_string()) {
      std::vector<Token> vt = tokenize(value.text());
      // The string must begin with a number equal to this token.
      if (vt.empty() || vt[0].kind != TokenKind::Number || !numbers_close(vt[0].value, t.value)) return;
      std::string_view trimmed_value = trim_white_space(value.text());
      if (vt[0].raw.size() > trimmed_value.size()) return;
      std::string_view rest_view = trimmed_value.substr(vt[0].raw.size());
      // The cut must fall on a character boundary.
      if (!rest_view.empty() && (static_cast<unsigned char>(rest_view[0]) & 0xC0) == 0x80) return;
      std::string rest(trim_white_space(rest_view));
      // A string that holds only a number leaves no unit to anchor a WithUnit slot.
      if (rest.empty()) return;
      std::optional<UnitReading> u = read_unit_at(tokens, i);
      if (!u || u->text != rest) return;
      SlotKind k;
      k.kind = SlotKind::Kind::WithUnit;
      k.unit = rest;
      out.push_back({name, i, std::nullopt, k});
    }
    return;
  }
  if (t.kind != TokenKind::List) return;
  if (value.is_string()) {
    std::optional<json::Value> v = read_value_text(t.raw);
    if (!v) return;
    std::string tv(trim_white_space(value.text()));
    // Records whether the stated text had brackets, so slot_value rebuilds the text the same way.
    bool bracketed = !tv.empty() && tv[0] == '[';
    std::optional<json::Value> w = bracketed ? read_value_text(tv) : read_value_text("[" + tv + "]");
    if (w && values_equal_numeric(*v, *w)) {
      SlotKind k;
      k.kind = SlotKind::Kind::ListText;
      k.bracketed = bracketed;
      out.push_back({name, i, std::nullopt, k});
    }
  } else if (value.is_array()) {
    std::optional<json::Value> v = read_value_text(t.raw);
    if (v && values_equal_numeric(*v, value)) {
      SlotKind k;
      k.kind = SlotKind::Kind::ListValue;
      out.push_back({name, i, std::nullopt, k});
    }
  } else if (value.is_number()) {
    std::optional<double> x = finite_number(value);
    std::optional<json::Value> v = read_value_text(t.raw);
    if (!x || !v || !v->is_array()) return;
    for (size_t k = 0; k < v->items().size(); ++k) {
      std::optional<double> e = finite_number(v->items()[k]);
      if (e && numbers_close(*e, *x)) {
        SlotKind s;
        s.kind = SlotKind::Kind::ListItem;
        s.index = k;
        s.whole = whole_text(value);
        out.push_back({name, i, k, s});
      }
    }
  }
}

// Each slot at the changed place must be one of the changed inputs. A one-input form is built from
// the check's own tokens and read back through match_form. The value read must agree with the
// check's stated input. For a relation, the text read is first turned into an {"si": x} object
// through its unit.
bool template_confirms(const Pack& pack, const std::vector<std::pair<std::string, Slot>>& slots,
                       const std::vector<Token>& check_tokens, const json::Value& check_inputs,
                       const std::string& key, const std::set<std::string>& changed, bool relation) {
  for (const auto& [name, slot] : slots) {
    if (!changed.count(name)) return false;
    DocumentedForm one;
    one.tokens = check_tokens;
    one.unit_marks.assign(check_tokens.size(), 0);
    one.outcome = "SOLVED";
    one.key = key;
    FormInput fi;
    fi.name = name;
    fi.is_slot = true;
    fi.slot = slot.kind;
    fi.position = slot.position;
    one.inputs.push_back(fi);
    std::optional<std::vector<NamedArg>> read = match_form(one, check_tokens);
    if (!read || read->size() != 1) return false;
    const ArgValue& a = (*read)[0].value;
    json::Value got;
    if (relation) {
      const QuantityKind* kind = relation_kind(pack, key, name);
      if (!kind || a.kind != ArgValue::Kind::Text) return false;
      std::vector<Token> rt = tokenize(a.text);
      if (rt.empty() || rt[0].kind != TokenKind::Number) return false;
      double v = rt[0].value, x = v;
      if (auto u = read_unit_at(rt, 0))
        x = kind->difference ? v * u->unit.scale : v * u->unit.scale + u->unit.offset;
      got = json::Value::object();
      got.add("si", json::Value::number(x));
    } else {
      got = arg_to_json(a);
    }
    const json::Value* want = check_inputs.find(name);
    if (!want || !values_agree(got, *want, relation)) return false;
  }
  return true;
}

}  // namespace

// Relative tolerance of 1e-9 of the larger magnitude. The 1e-300 floor keeps 0 and 0 equal.
// Non-finite values are never close.
bool numbers_close(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return std::fabs(a - b) <= std::max({std::fabs(a), std::fabs(b), 1e-300}) * 1e-9;
}

// "m^3" and "day^-1" write exponents, never values of their own.
bool is_exponent_position(const std::vector<Token>& tokens, size_t i) {
  // Covers a "^" directly before the token, as in "m^3", and a signed exponent such as "day^-1".
  if (i > 0 && tokens[i - 1].raw == "^") return true;
  return i > 1 && (tokens[i - 1].raw == "-" || tokens[i - 1].raw == "+") && tokens[i - 2].raw == "^";
}

// Symbol words compare case-sensitively in fixed_token_matches. A symbol word is a non-stop word
// that is under three characters, or that has a capital letter after its first one, as in "NaCl".
bool is_symbol_word(const Token& t) {
  if (t.kind != TokenKind::Word || is_stop_word(t.text)) return false;
  // Plain ASCII, the common case, is read in place.
  if (std::all_of(t.raw.begin(), t.raw.end(),
                  [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
    // For ASCII text, bytes and characters are the same count.
    if (t.raw.size() < 3) return true;
    return std::any_of(t.raw.begin() + 1, t.raw.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
  }
  // Non-ASCII text is measured and tested by code points, not bytes.
  std::u32string c = decode_text(t.raw);
  if (c.size() < 3) return true;
  for (size_t i = 1; i < c.size(); ++i)
    if (is_upper_letter(c[i])) return true;
  return false;
}

// Leading request phrases are stripped in list order, restarting the scan after each hit. So
// "could you please tell me the" all go, one phrase at a time. A phrase is taken only while at
// least one token would remain after it. A question that is only "what is" therefore keeps both
// tokens.
std::pair<size_t, size_t> trim_question(const std::vector<Token>& tokens) {
  size_t n = tokens.size(), start = 0;
  for (bool again = true; again;) {
    again = false;
    for (const auto& phrase : kRequestPhrases) {
      size_t w = phrase[1].empty() ? 1 : 2;
      if (!(w < n - start)) continue;
      bool match = true;
      for (size_t i = 0; i < w && match; ++i)
        match = tokens[start + i].kind == TokenKind::Word && tokens[start + i].text == phrase[i];
      if (match) {
        start += w;
        again = true;
        break;
      }
    }
  }
  // Trailing sentence punctuation is dropped only after the start is fixed, and never past it.
  size_t end = n;
  while (end > start && tokens[end - 1].kind == TokenKind::Symbol &&
         (tokens[end - 1].raw == "." || tokens[end - 1].raw == "?" || tokens[end - 1].raw == "!"))
    --end;
  return {start, end};
}

namespace {

// The solved pack entry a form is built from: its capability and the inputs its question states.
struct FormSource {
  // All members are references. A FormSource must not outlive the entry and key text it was made
  // from inside build_documented_forms.
  const Pack& pack;
  const std::string& key;
  const json::Value& inputs;  // an object
  bool relation;              // values compare in SI units
};

// Every place in the question where a stated input's value is written (a number or a list, not an
// exponent), for every input it could be.
std::vector<Candidate> value_candidates(const FormSource& src, const std::vector<Token>& tokens) {
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // Only number and list tokens can hold a stated value.
    if (t.kind != TokenKind::Number && t.kind != TokenKind::List) continue;
    if (is_exponent_position(tokens, i)) continue;
    for (const auto& [name, value] : src.inputs.members()) {
      // Whether the entry is a relation decides the matcher, once per entry.
      if (src.relation)
        relation_candidate(src.pack, src.key, tokens, i, name, value, candidates);
      else
        general_candidate(tokens, i, name, value, candidates);
    }
  }
  return candidates;
}

// The candidates that are the only reading of their place and of their input, and whose text
// occurs nowhere else in the question: a value written twice cannot tell which place holds it.
std::vector<std::pair<std::string, Slot>> unambiguous_slots(const std::vector<Candidate>& candidates,
                                                            const std::vector<Token>& tokens) {
  std::vector<std::pair<std::string, Slot>> slots;  // in acceptance order
  for (const Candidate& c : candidates) {
    // Two candidates at the same place conflict unless both are list items with different indexes.
    // A whole-token reading conflicts with any item reading there. same_name counts every reading
    // of the same input. Example: inputs a=2 and b=2 with "2 and 3" put two candidates on the "2",
    // and both are dropped.
    size_t at_position = 0, same_name = 0;
    for (const Candidate& d : candidates) {
      if (d.position == c.position && (d.item == c.item || !d.item || !c.item)) ++at_position;
      if (d.name == c.name) ++same_name;
    }
    if (at_position != 1 || same_name != 1) continue;
    const Token& vt = tokens[c.position];
    bool repeated = false;
    // Exponent positions are skipped. So in "2 m^2", the exponent's "2" does not make the leading
    // "2" repeated.
    for (size_t j = 0; j < tokens.size() && !repeated; ++j) {
      if (j == c.position || is_exponent_position(tokens, j)) continue;
      const Token& o = tokens[j];
      // Symbols never count as repeats; only a token of the same kind and text does.
      repeated = o.kind != TokenKind::Symbol && o.kind == vt.kind && o.text == vt.text;
    }
    if (repeated) continue;
    slots.push_back({c.name, {c.position, c.kind}});
  }
  return slots;
}

// The inputs a check states differently from the entry, or states alone.
std::set<std::string> changed_inputs(const FormSource& src, const json::Value& check_inputs) {
  // An input counts as changed when the check lacks it or states a disagreeing value. An input
  // only the check states also counts.
  std::set<std::string> changed;
  for (const auto& [name, value] : src.inputs.members()) {
    const json::Value* other = check_inputs.find(name);
    if (!other || !values_agree(value, *other, src.relation)) changed.insert(name);
  }
  for (const auto& [name, value] : check_inputs.members())
    if (!src.inputs.find(name)) changed.insert(name);
  return changed;
}

// The entry's checks restate its question with one value changed. A slot is kept only when some
// check that changes the token at its place changes exactly the inputs there, read back through
// the form, and no such check refutes it.
void keep_confirmed_slots(const FormSource& src, const json::Value& checks, const std::vector<Token>& tokens,
                          std::vector<std::pair<std::string, Slot>>& slots) {
  // Kept slots need at least one confirming check and no refuting one. Checks that do not bear on
  // any slot leave it undecided.
  const size_t n = tokens.size();
  std::set<std::string> confirmed, refuted;
  size_t seen = 0;
  for (const json::Value& check : checks.items()) {
    // At most kMaxChecks entries of the array are looked at, counting skipped ones.
    if (seen++ >= kMaxChecks) break;
    const json::Value& cq = check.get("q");
    const json::Value& ci = check.get("inputs");
    if (!cq.is_string() || !ci.is_object()) continue;
    std::vector<Token> ct = trimmed(cq.text());
    // Only a check with the same token count as the form, differing in exactly one token, says
    // anything about a single place.
    if (ct.size() != n) continue;
    std::vector<size_t> differ;
    for (size_t i = 0; i < n; ++i)
      if (ct[i].raw != tokens[i].raw) differ.push_back(i);
    if (differ.size() != 1) continue;
    std::vector<std::pair<std::string, Slot>> at;
    for (const auto& s : slots)
      if (s.second.position == differ[0]) at.push_back(s);
    // A check that changes a token no slot holds neither confirms nor refutes.
    if (at.empty()) continue;
    std::set<std::string> changed = changed_inputs(src, ci);
    // As many inputs must change as there are slots at the place. Example: a list token with two
    // item slots needs a check changing exactly those two inputs.
    bool ok = at.size() == changed.size() &&
              template_confirms(src.pack, at, ct, ci, src.key, changed, src.relation);
    // Every slot at the place shares the verdict, whether confirmed or refuted.
    for (const auto& s : at) (ok ? confirmed : refuted).insert(s.first);
  }
  // A slot never confirmed is removed just as a refuted one is.
  std::erase_if(slots, [&](const auto& s) { return !confirmed.count(s.first) || refuted.count(s.first); });
}

// One form input per stated input: a slot read from the question (the tokens of its unit marked to
// compare as written, since a unit's case matters), or the entry's value fixed. False when a
// relation's fixed value has no SI number.
bool add_form_inputs(const FormSource& src, const std::vector<std::pair<std::string, Slot>>& slots,
                     DocumentedForm& form) {
  // Inputs come out in the order of the entry's members, and match_form returns its arguments in
  // that order.
  const size_t n = form.tokens.size();
  for (const auto& [name, value] : src.inputs.members()) {
    FormInput fi;
    fi.name = name;
    auto slot = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.first == name; });
    if (slot != slots.end()) {
      fi.is_slot = true;
      fi.slot = slot->second.kind;
      fi.position = slot->second.position;
      // Only slots carrying a unit text mark the unit's tokens. Those tokens follow the number, up
      // to the reading's count, clipped to the form.
      if ((fi.slot.kind == SlotKind::Kind::WithUnit || fi.slot.kind == SlotKind::Kind::Converted) &&
          !fi.slot.unit.empty()) {
        if (auto u = read_unit_at(form.tokens, fi.position))
          for (size_t k = fi.position + 1; k <= fi.position + u->count && k < n; ++k) form.unit_marks[k] = 1;
      }
    } else if (src.relation) {
      std::optional<double> s = si_member(value);
      if (!s) return false;
      fi.fixed = json::Value::number(*s);
    } else {
      // A non-relation input without a slot is passed exactly as the entry states it.
      fi.fixed = value;
    }
    form.inputs.push_back(std::move(fi));
  }
  return true;
}

}  // namespace

// Returns nullopt when there is no question text. A SOLVED entry without a key or an object of
// inputs also gives nullopt, as does a relation input lacking an SI value.
std::optional<DocumentedForm> build_documented_forms(const Pack& pack, const json::Value& entry) {
  const json::Value& q = entry.get("q");
  if (!q.is_string()) return std::nullopt;
  DocumentedForm form;
  form.tokens = trimmed(q.text());
  const json::Value& outcome = entry.get("outcome");
  const json::Value& key = entry.get("key");
  form.outcome = outcome.is_string() ? outcome.text() : std::string();
  std::string key_text = key.is_string() ? key.text() : std::string();
  form.unit_marks.assign(form.tokens.size(), 0);
  // A form whose outcome is not SOLVED keeps only its tokens and outcome, with no key, inputs or
  // target.
  if (form.outcome != "SOLVED") return form;
  const json::Value& inputs = entry.get("inputs");
  if (key_text.empty() || !inputs.is_object()) return std::nullopt;
  // The entry is a relation exactly when its key names one of the pack's relations.
  const FormSource src{pack, key_text, inputs, find_procedure(pack.relations, key_text) != nullptr};

  std::vector<std::pair<std::string, Slot>> slots =
      unambiguous_slots(value_candidates(src, form.tokens), form.tokens);
  const json::Value& checks = entry.get("checks");
  // When there is no checks array, the unambiguous slots are kept without confirmation. When there
  // is one, only confirmed slots survive.
  if (checks.is_array()) keep_confirmed_slots(src, checks, form.tokens, slots);
  if (!add_form_inputs(src, slots, form)) return std::nullopt;
  form.key = key_text;
  const json::Value& target = entry.get("target");
  if (target.is_string()) form.target = target.text();
  return form;
}

namespace {

// A slot's token matches one of the same kind; in a list with slotted items, the other items must
// keep the form's values.
bool slot_token_matches(const DocumentedForm& form, size_t p, const Token& f, const Token& q) {
  // A slot accepts any token of the same kind. The exception is a list holding list-item slots:
  // its length must match and every item must be a number. Items that are not slots must equal the
  // form's values.
  if (f.kind != q.kind) return false;
  std::vector<size_t> items;
  for (const FormInput& fi : form.inputs)
    if (fi.is_slot && fi.position == p && fi.slot.kind == SlotKind::Kind::ListItem) items.push_back(fi.slot.index);
  if (items.empty()) return true;
  std::optional<json::Value> fl = read_value_text(f.raw), ql = read_value_text(q.raw);
  if (!fl || !ql || !fl->is_array() || !ql->is_array() || fl->items().size() != ql->items().size()) return false;
  for (size_t k = 0; k < ql->items().size(); ++k) {
    if (!ql->items()[k].is_number()) return false;
    if (std::find(items.begin(), items.end(), k) == items.end() &&
        !values_equal_numeric(ql->items()[k], fl->items()[k]))
      return false;
  }
  return true;
}

// A unit mark or a symbol word compares as written, any other token by kind and lowercased
// text; two tokens alike in all three need neither test.
bool fixed_token_matches(const DocumentedForm& form, size_t p, const Token& f, const Token& q) {
  // Example: a form's "M" against the question's "m" has the same text but a different raw. "M" is
  // a symbol word (under three characters), so raw is compared and the match fails. "Mass" against
  // "mass" matches on text.
  bool same_raw = f.raw == q.raw, same_text = f.kind == q.kind && f.text == q.text;
  bool same = same_raw && same_text;
  if (same_raw != same_text) {
    bool as_written = (p < form.unit_marks.size() && form.unit_marks[p]) || is_symbol_word(f) || is_symbol_word(q);
    same = as_written ? same_raw : same_text;
  }
  // Two lists that differ only in white space still match.
  if (!same && f.kind == TokenKind::List && q.kind == TokenKind::List)
    same = remove_white_space(f.text) == remove_white_space(q.text);
  return same;
}

// The value a slot reads from the question's token q (f: the form's token there), as its kind
// says: a number, a percentage, a number with the form's unit, a converted number, a list item,
// or a whole list as a value or as text.
std::optional<ArgValue> slot_value(const FormInput& fi, const Token& f, const Token& q) {
  // For number slots, v is the question token's numeric value. List slots read the raw text
  // instead.
  double v = q.value;
  ArgValue a;
  switch (fi.slot.kind) {
    case SlotKind::Kind::Plain:
      if (!plain_whole(v, fi.slot.whole, a)) return std::nullopt;
      break;
    case SlotKind::Kind::Percent: a = ArgValue::of_float(v / 100); break;
    case SlotKind::Kind::WithUnit: {
      // The text is the question's raw number plus the form's unit. When negated, leading pluses
      // are dropped and a minus is prepended. Any "--" is then removed, so a written "-5" becomes
      // "5".
      std::string num = q.raw;
      if (fi.slot.negated) {
        size_t k = 0;
        while (k < num.size() && num[k] == '+') ++k;
        num = "-" + num.substr(k);
      }
      for (size_t k; (k = num.find("--")) != std::string::npos;) num.erase(k, 2);
      if (!fi.slot.unit.empty()) num += " " + fi.slot.unit;
      a = ArgValue::of_text(num);
      break;
    }
    case SlotKind::Kind::Converted: {
      // The unit text is parsed again on each match. An unparsable unit refuses the match.
      auto u = parse_unit(fi.slot.unit);
      if (!u) return std::nullopt;
      a = ArgValue::of_float(v * u->scale + u->offset);
      break;
    }
    case SlotKind::Kind::ListItem: {
      std::optional<json::Value> l = read_value_text(q.raw);
      // The question's list must reach the item index the form recorded.
      if (!l || !l->is_array() || fi.slot.index >= l->items().size()) return std::nullopt;
      std::optional<double> x = finite_number(l->items()[fi.slot.index]);
      if (!x || !plain_whole(*x, fi.slot.whole, a)) return std::nullopt;
      break;
    }
    case SlotKind::Kind::ListValue:
    case SlotKind::Kind::ListText: {
      std::optional<json::Value> ql = read_value_text(q.raw), fl = read_value_text(f.raw);
      // The question's list must nest as deep as the form's list, judged along first items.
      if (!ql || !fl || !ql->is_array() || !fl->is_array() || list_depth(*ql) != list_depth(*fl))
        return std::nullopt;
      if (fi.slot.kind == SlotKind::Kind::ListValue) {
        a = ArgValue::of_json(std::move(*ql));
      } else {
        // The first and last characters (the brackets or parentheses) are stripped, then brackets
        // are put back only when the stated text had them.
        std::u32string c = decode_text(trim_white_space(q.raw));
        std::string inner =
            c.size() >= 2 ? utf8_encode(std::u32string_view(c).substr(1, c.size() - 2)) : std::string();
        a = ArgValue::of_text(fi.slot.bracketed ? "[" + inner + "]" : inner);
      }
      break;
    }
  }
  return a;
}

}  // namespace

// Each position must match token for token, in the form's token count. Slot positions use
// slot_token_matches and the rest use fixed_token_matches. After that, each input yields one
// argument, fixed or read, and any failure refuses the whole match.
std::optional<std::vector<NamedArg>> match_form(const DocumentedForm& form,
                                                const std::vector<Token>& tokens) {
  size_t n = form.tokens.size();
  if (tokens.size() != n) return std::nullopt;
  std::vector<bool> slot_at(n, false);
  for (const FormInput& fi : form.inputs)
    if (fi.is_slot && fi.position < n) slot_at[fi.position] = true;
  for (size_t p = 0; p < n; ++p) {
    bool matches = slot_at[p] ? slot_token_matches(form, p, form.tokens[p], tokens[p])
                              : fixed_token_matches(form, p, form.tokens[p], tokens[p]);
    if (!matches) return std::nullopt;
  }
  std::vector<NamedArg> out;
  for (const FormInput& fi : form.inputs) {
    if (!fi.is_slot) {
      out.push_back({fi.name, arg_from_json(fi.fixed)});
      continue;
    }
    if (fi.position >= n) return std::nullopt;
    std::optional<ArgValue> a = slot_value(fi, form.tokens[fi.position], tokens[fi.position]);
    if (!a) return std::nullopt;
    out.push_back({fi.name, std::move(*a)});
  }
  return out;
}

// Follows the first item only. Example: [] has depth 1, [[1], 2] has depth 2, and a non-array has
// depth 0.
size_t list_depth(const json::Value& v) {
  if (!v.is_array()) return 0;
  if (v.items().empty()) return 1;
  return 1 + list_depth(v.items()[0]);
}

// Text in parentheses is rewritten as a bracketed list. A JSON parse is tried first. If the text
// parses but is not an array, or holds anything other than numbers and nested number lists, it is
// refused without the looser reader. For example, "5" gives nullopt.
std::optional<json::Value> read_value_text(std::string_view text) {
  std::string t(trim_white_space(text));
  std::u32string c = decode_text(t);
  if (c.size() >= 2 && c.front() == U'(' && c.back() == U')')
    t = "[" + utf8_encode(std::u32string_view(c).substr(1, c.size() - 2)) + "]";
  json::ParseOptions opts;
  opts.max_depth = 64;
  auto parsed = json::parse(t, opts);
  if (parsed) {
    if (!parsed->is_array() || parsed->items().size() > kMaxListItems) return std::nullopt;
    for (const json::Value& e : parsed->items())
      if (!is_number_list(e, 2)) return std::nullopt;
    return std::move(*parsed);
  }
  // Only text that is not JSON reaches read_number_list, and the list must use up all of it.
  std::u32string chars = decode_text(trim_white_space(t));
  size_t pos = 0;
  std::optional<json::Value> l = read_number_list(chars, pos, 0);
  if (!l || pos != chars.size()) return std::nullopt;
  return l;
}

// pos ends just past the closing bracket. Lists may nest to depth 3 counted from 0, so four levels
// in all. A trailing comma is accepted: "[1,]" reads as [1].
std::optional<json::Value> read_number_list(const std::u32string& chars, size_t& pos, size_t depth) {
  if (depth > 3 || pos >= chars.size() || chars[pos] != U'[') return std::nullopt;
  ++pos;
  json::Value list = json::Value::array();
  size_t n = chars.size();
  auto skip = [&] {
    while (pos < n && is_white_space(chars[pos])) ++pos;
  };
  while (true) {
    skip();
    // A list with no closing bracket is refused.
    if (pos >= n) return std::nullopt;
    if (chars[pos] == U']') {
      ++pos;
      return list;
    }
    if (chars[pos] == U'[') {
      std::optional<json::Value> inner = read_number_list(chars, pos, depth + 1);
      if (!inner) return std::nullopt;
      list.push_back(std::move(*inner));
    } else {
      std::string run;
      // A number is taken as the longest run of digits, signs, dots and e/E. read_decimal_float
      // must then accept the run.
      while (pos < n &&
             ((chars[pos] >= U'0' && chars[pos] <= U'9') || chars[pos] == U'+' || chars[pos] == U'-' ||
              chars[pos] == U'.' || chars[pos] == U'e' || chars[pos] == U'E'))
        run.push_back(static_cast<char>(chars[pos++]));
      std::optional<double> x = read_decimal_float(run);
      // An empty run, such as at a letter, refuses the whole list.
      if (run.empty() || !x || !std::isfinite(*x)) return std::nullopt;
      list.push_back(json::Value::number(*x));
    }
    if (list.items().size() > kMaxListItems) return std::nullopt;
    skip();
    if (pos >= n) return std::nullopt;
    if (chars[pos] == U',') {
      ++pos;
      continue;
    }
    if (chars[pos] == U']') {
      ++pos;
      return list;
    }
    return std::nullopt;
  }
}

// Tries up to seven tokens after p, joined by their raw text, and keeps the last text that parses
// as a unit. The count records how many tokens it spans. Example: "5 m/s" tries "m", then "m/s" if
// each parses.
std::optional<UnitReading> read_unit_at(const std::vector<Token>& tokens, size_t p) {
  std::optional<UnitReading> result;
  std::string text;
  for (size_t i = 1; i <= 7 && p + i < tokens.size(); ++i) {
    const Token& t = tokens[p + i];
    // After the first unit token, a spaced token ends the unit.
    if (i >= 2 && t.spaced) break;
    if (t.kind == TokenKind::List) break;
    if (t.kind == TokenKind::Symbol) {
      // Only "%" or "°" may start a unit. Later symbols are limited to / ^ * ( ) - % and °.
      std::string_view ok = i == 1 ? "%" : "/^*()-%";
      bool degree = t.raw == "°";
      if (!degree && (t.raw.size() != 1 || ok.find(t.raw[0]) == std::string_view::npos)) break;
    }
    if (i == 1 && t.kind == TokenKind::Number) break;
    text += t.raw;
    char last = text.back();
    // Text ending in an operator is incomplete, so it is not parsed yet.
    if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
    if (auto u = parse_unit(text)) result = UnitReading{text, i, *u};
  }
  return result;
}

// With si set, both sides must carry agreeing "si" numbers. Without it, numbers agree within 1e-6.
// Two strings compare as lists if both read as lists, otherwise token by token. Text and arrays
// compare through the list reading of the text. Any other pair must be equal exactly.
bool values_agree(const json::Value& a, const json::Value& b, bool si) {
  if (si) {
    std::optional<double> x = si_member(a), y = si_member(b);
    return x && y && agree_1e6(*x, *y);
  }
  if (a.is_number() && b.is_number()) return agree_1e6(number_or_nan(a), number_or_nan(b));
  if (a.is_string() && b.is_string()) {
    std::optional<json::Value> la = text_as_list(a.text()), lb = text_as_list(b.text());
    if (la && lb) return values_agree(*la, *lb, false);
    std::vector<Token> ta = tokenize(a.text()), tb = tokenize(b.text());
    return ta.size() == tb.size() && tokens_agree(ta, tb);
  }
  if (a.is_string() && b.is_array()) {
    std::optional<json::Value> la = text_as_list(a.text());
    return la && values_agree(*la, b, false);
  }
  if (a.is_array() && b.is_string()) return values_agree(b, a, false);
  if (a.is_array() && b.is_array()) {
    if (a.items().size() != b.items().size()) return false;
    for (size_t i = 0; i < a.items().size(); ++i)
      if (!values_agree(a.items()[i], b.items()[i], false)) return false;
    return true;
  }
  return json_equal(a, b);
}

// Only arrays and numbers can be equal here. A string is never equal, even to itself.
bool values_equal_numeric(const json::Value& a, const json::Value& b) {
  if (a.is_array() && b.is_array()) {
    if (a.items().size() != b.items().size()) return false;
    for (size_t i = 0; i < a.items().size(); ++i)
      if (!values_equal_numeric(a.items()[i], b.items()[i])) return false;
    return true;
  }
  if (a.is_number() && b.is_number()) {
    std::optional<double> x = finite_number(a), y = finite_number(b);
    return x && y && numbers_close(*x, *y);
  }
  return false;
}

// Numbers compare by their text, as strings do. Object members compare by key regardless of order.
bool json_equal(const json::Value& a, const json::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case json::Kind::Null: return true;
    case json::Kind::Bool: return a.as_bool() == b.as_bool();
    case json::Kind::Number:
    case json::Kind::String: return a.text() == b.text();
    case json::Kind::Array:
      if (a.items().size() != b.items().size()) return false;
      for (size_t i = 0; i < a.items().size(); ++i)
        if (!json_equal(a.items()[i], b.items()[i])) return false;
      return true;
    case json::Kind::Object:
      if (a.members().size() != b.members().size()) return false;
      for (const auto& [k, v] : a.members()) {
        const json::Value* o = b.find(k);
        if (!o || !json_equal(v, *o)) return false;
      }
      return true;
  }
  return false;
}

// Each ArgValue kind maps to its JSON counterpart. A Json argument is returned as the value it
// holds.
json::Value arg_to_json(const ArgValue& v) {
  switch (v.kind) {
    case ArgValue::Kind::Text: return json::Value::string(v.text);
    case ArgValue::Kind::Int: return json::Value::integer(v.int_value);
    case ArgValue::Kind::Float: return json::Value::number(v.float_value);
    case ArgValue::Kind::Json: return v.json;
  }
  return json::Value::null();
}

}  // namespace orvane::ask
