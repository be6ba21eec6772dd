// Answer values, input texts and the small text helpers of figures.
#include "engine/figures/texts.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::figures {

// =============================================================================================
// Answer values

std::vector<AnswerValue> answer_values(const Pack& pack, std::string_view key, const SolveResult& r) {
  // The list holds one answer per result row for a procedure, or at most one answer for anything
  // else; a result with no single value gives an empty list.
  std::vector<AnswerValue> out;
  // For a procedure, each result row keeps its name, unit and value, and takes as label the
  // meaning of the first declared output with the same symbol; rows without a matching output keep
  // an empty label.
  if (const Procedure* proc = find_procedure(pack.procedures, key)) {
    out.reserve(r.values.size());
    for (const ResultValue& row : r.values) {
      AnswerValue a{row.name, row.unit, std::string(), row.value};
      for (const ProcedureOutput& o : proc->outputs) {
        if (o.symbol == row.name) {
          a.label = o.meaning;
          break;
        }
      }
      out.push_back(std::move(a));
    }
    return out;
  }
  // Any other key yields at most one answer, built from the single value; without that value the
  // list stays empty.
  if (!r.value) return out;
  AnswerValue a;
  // A missing target or unit becomes an empty string, so later lookups by name and unit checks
  // still work.
  a.name = r.target.value_or(std::string());
  a.unit = r.unit.value_or(std::string());
  // The label is the description of the first relation symbol named like the target; with no such
  // symbol it stays empty.
  if (const Relation* rel = find_procedure(pack.relations, key)) {
    for (const RelationSymbol& s : rel->symbols) {
      if (s.name == a.name) {
        a.label = s.desc;
        break;
      }
    }
  }
  a.value = json::Value::number(*r.value);
  out.push_back(std::move(a));
  return out;
}

const AnswerValue* find_answer(std::span<const AnswerValue> answers, std::string_view name) {
  // Only the first answer of a name is ever returned; later answers with the same name are never
  // reached.
  for (const AnswerValue& a : answers) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

std::optional<double> finite_number(const json::Value& v) {
  // Only JSON numbers count: a string such as "3" gives nothing, as do NaN and infinities.
  if (!v.is_number()) return std::nullopt;
  std::optional<double> x = v.to_double();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

std::optional<double> slot_number(std::span<const AnswerValue> answers, const AnswerSlot& slot) {
  const AnswerValue* a = find_answer(answers, slot.name);
  if (!a) return std::nullopt;
  if (slot.kind == AnswerSlot::Kind::Whole) return finite_number(a->value);
  // An entry slot reads a zero-based index into an array answer: index 2 of [1, 2] gives nothing,
  // as does an answer that is not an array.
  if (!a->value.is_array() || a->value.items().size() <= slot.index) return std::nullopt;
  return finite_number(a->value.items()[slot.index]);
}

std::optional<std::string> value_label(const json::Value& v) {
  // Booleans read as yes or no; strings are kept up to 48 characters (not bytes); numbers, arrays,
  // objects and longer strings give nothing.
  if (v.is_bool()) return std::string(v.as_bool() ? "yes" : "no");
  if (v.is_string() && char_count(v.text()) <= 48) return v.text();
  return std::nullopt;
}

std::optional<std::string> answer_value_label(std::span<const AnswerValue> answers,
                                              const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  const AnswerValue* a = find_answer(answers, *name);
  if (!a) return std::nullopt;
  return value_label(a->value);
}

std::string answer_label(std::span<const AnswerValue> answers, std::string_view name) {
  const AnswerValue* a = find_answer(answers, name);
  // An empty label falls back to the bare name, as does a name that no answer has.
  if (a && !a->label.empty()) return a->label;
  return std::string(name);
}

std::optional<std::pair<double, double>> complex_parts(const json::Value& v) {
  // An object needs both "re" and "im" as finite numbers, and other keys are ignored; a plain
  // finite number is taken as a real part with zero imaginary part.
  if (v.is_object()) {
    const json::Value* re = v.find("re");
    const json::Value* im = v.find("im");
    if (!re || !im) return std::nullopt;
    auto a = finite_number(*re);
    auto b = finite_number(*im);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
  }
  if (auto x = finite_number(v)) return std::pair{*x, 0.0};
  return std::nullopt;
}

std::string complex_text(double re, double im) {
  // A zero imaginary part, negative zero included, prints the real part alone; otherwise the sign
  // picks " - " or " + " and the magnitude follows with "i".
  if (im == 0) return sig4(re);
  return sig4(re) + (im < 0 ? " - " : " + ") + sig4(std::fabs(im)) + "i";
}

std::optional<std::vector<double>> finite_numbers(std::span<const json::Value> values) {
  std::vector<double> out;
  out.reserve(values.size());
  // All or nothing: one element that is not a finite number rejects the whole list.
  for (const json::Value& v : values) {
    auto x = finite_number(v);
    if (!x) return std::nullopt;
    out.push_back(*x);
  }
  return out;
}

std::optional<std::string> answer_text(const AnswerValue& a) {
  std::string u = unit_suffix(a.unit);
  // Tried in order: a finite number with its unit, then a complex object (written without unit),
  // then a numeric array, then a yes/no or short string label.
  if (auto x = finite_number(a.value)) return a.name + " = " + sig4(*x) + u;
  if (a.value.is_object()) {
    if (auto c = complex_parts(a.value)) return a.name + " = " + complex_text(c->first, c->second);
  }
  // Arrays of 1 to 400 finite numbers print their first four values, with ", ..." from five on:
  // five values give "[a, b, c, d, ...]", exactly four give no dots.
  if (a.value.is_array() && !a.value.items().empty() && a.value.items().size() <= 400) {
    if (auto xs = finite_numbers(a.value.items())) {
      std::string list;
      for (size_t i = 0; i < std::min<size_t>(xs->size(), 4); ++i) {
        if (i) list += ", ";
        list += sig4((*xs)[i]);
      }
      return a.name + " = [" + list + (xs->size() >= 5 ? ", ..." : "") + "]" + u;
    }
  }
  if (auto label = value_label(a.value)) return a.name + " = " + *label;
  return std::nullopt;
}

std::vector<std::string> value_list_text(std::span<const std::string> names,
                                         std::span<const std::optional<double>> numbers) {
  std::vector<std::string> out;
  // Pairs up to the shorter list; a missing number is written as "no answer".
  for (size_t i = 0; i < std::min(names.size(), numbers.size()); ++i)
    out.push_back(names[i] + ": " + (numbers[i] ? sig4(*numbers[i]) : std::string("no answer")));
  return out;
}

// =============================================================================================
// Inputs

const FigureInput* declared_input(std::span<const FigureInput> declared, std::string_view name) {
  // The first declaration of the name wins.
  for (const FigureInput& f : declared) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const FigureInput* declared_input(const FigureContext& ctx, std::string_view name) {
  return declared_input(ctx.declared, name);
}

std::optional<std::string> scalar_text(const ArgValue& v) {
  // JSON values other than booleans and strings, numbers among them, give nothing.
  switch (v.kind) {
    case ArgValue::Kind::Text: return v.text;
    case ArgValue::Kind::Int: return std::to_string(v.int_value);
    case ArgValue::Kind::Float: return float_repr(v.float_value);
    case ArgValue::Kind::Json:
      if (v.json.is_bool()) return std::string(v.json.as_bool() ? "true" : "false");
      if (v.json.is_string()) return v.json.text();
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::pair<double, std::string>> read_number_unit(std::string_view raw) {
  // The Unicode minus sign is three bytes in UTF-8; it is replaced by an ASCII hyphen so a pasted
  // "−4 m" reads as -4.
  std::string text(trim_white_space(raw));
  for (size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t run = i;
  bool digit = false;
  // Digits and dots are scanned together, and at least one digit is needed, so "." or "-" alone
  // give nothing.
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
    digit = digit || text[i] != '.';
    ++i;
  }
  if (i == run || !digit) return std::nullopt;
  // An exponent is taken only when digits follow it: "3e2 m" reads as (300, "m"), while in "3e"
  // the "e" stays behind as the unit.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t digits = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j > digits) i = j;
  }
  std::optional<double> x = read_decimal_float(std::string_view(text).substr(0, i));
  if (!x || !std::isfinite(*x)) return std::nullopt;
  std::string unit(trim_white_space(std::string_view(text).substr(i)));
  // A remainder starting with an operator or an opening parenthesis marks an expression, so "3 *
  // x" and "2 (a)" give nothing rather than a number with a strange unit.
  if (!unit.empty() && std::string_view("(*+-/^").find(unit[0]) != std::string_view::npos)
    return std::nullopt;
  return std::pair{*x, std::move(unit)};
}

std::vector<NamedArg> inputs_with(std::span<const NamedArg> inputs, std::string_view name,
                                  std::string_view text) {
  std::vector<NamedArg> out;
  out.reserve(inputs.size());
  // Every input of the name is replaced by a text value, duplicates included, and order is kept;
  // when no input has the name the copy is unchanged and nothing is added.
  for (const NamedArg& a : inputs) {
    if (a.name == name) {
      out.push_back(NamedArg{a.name, ArgValue::of_text(std::string(text))});
    } else {
      out.push_back(a);
    }
  }
  return out;
}

std::string rounded_integer_text(double x) {
  // The rounding is half away from zero, so 2.5 gives 3 and -2.5 gives -3.
  if (std::isnan(x)) return "0";
  double r = std::round(x);
  // 2^63 as a double: at or beyond it, infinity included, the cast would overflow, so the ends
  // saturate to the 64-bit limits.
  if (r >= 9223372036854775807.0) return std::to_string(INT64_MAX);
  if (r <= -9223372036854775808.0) return std::to_string(INT64_MIN);
  return std::to_string(static_cast<int64_t>(r));
}

std::string plan_value_text(const SweepPlan& plan, double x) {
  // A text plan splices the rounded integer over the bytes from start to end, both clamped into
  // the text: "M12 bolt" with start 1, end 3 and x = 15.6 becomes "M16 bolt".
  if (plan.text) {
    const std::string& t = *plan.text;
    size_t start = std::min<size_t>(plan.start, t.size());
    size_t end = std::clamp<size_t>(plan.end, start, t.size());
    return t.substr(0, start) + rounded_integer_text(x) + t.substr(end);
  }
  if (plan.kind == SweepPlan::Kind::Element) {
    std::vector<double> values = plan.values;
    // An index past the end leaves every value as it was.
    if (plan.index < values.size()) values[plan.index] = x;
    std::string out;
    if (!plan.columns) {
      for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += float_repr(values[i]);
      }
      return out;
    }
    // Zero columns count as one, so the modulo below never divides by zero; with two columns the
    // values 1 2 3 4 are written "1 2; 3 4".
    size_t w = std::max<uint64_t>(*plan.columns, 1);
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) out += i % w == 0 ? "; " : " ";
      out += float_repr(values[i]);
    }
    return out;
  }
  // Integer plans send a rounded integer without a unit; other scalars send the float text
  // followed by the unit as typed.
  if (plan.integer) return rounded_integer_text(x);
  std::string out = float_repr(x);
  if (!plan.typed_unit.empty()) out += " " + plan.typed_unit;
  return out;
}

std::vector<NamedArg> inputs_at(std::span<const NamedArg> inputs, const SweepPlan& plan, double x) {
  return inputs_with(inputs, plan.name, plan_value_text(plan, x));
}

// ---- Name lists and boolean formulas

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
// These five characters are the only ones the name list treats as blanks.
bool list_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Adding 32 maps each ASCII capital to its small letter; other bytes, UTF-8 ones included,
    // pass through untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

std::optional<std::vector<NameListEntry>> read_name_list(std::string_view text) {
  // Empty texts and texts over 400 bytes are refused before any parsing.
  if (text.empty() || text.size() > 400) return std::nullopt;
  std::vector<NameListEntry> out;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && (list_space(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
    if (i == n) {
      if (out.empty()) return std::nullopt;
      return out;
    }
    // A name starts with an ASCII letter or underscore, then letters, digits or underscores.
    if (!(ascii_letter(text[i]) || text[i] == '_')) return std::nullopt;
    size_t name_start = i;
    while (i < n && (ascii_letter(text[i]) || ascii_digit(text[i]) || text[i] == '_')) ++i;
    std::string name(text.substr(name_start, i - name_start));
    while (i < n && list_space(text[i])) ++i;
    if (i == n || (text[i] != ':' && text[i] != '=')) return std::nullopt;
    ++i;
    while (i < n && list_space(text[i])) ++i;
    size_t lit_start = i;
    while (i < n && (ascii_letter(text[i]) || ascii_digit(text[i]))) ++i;
    if (i == lit_start) return std::nullopt;
    std::string lit = ascii_lower(text.substr(lit_start, i - lit_start));
    if (lit != "true" && lit != "false" && lit != "t" && lit != "f" && lit != "1" && lit != "0")
      return std::nullopt;
    // Names compare case-sensitively: "a" and "A" are two entries, while a repeated "a" rejects
    // the list.
    for (const NameListEntry& e : out) {
      if (e.name == name) return std::nullopt;
    }
    // A seventh entry rejects the whole list rather than being dropped.
    if (out.size() == 6) return std::nullopt;
    // The stored span covers the literal's bytes as typed, so "a = True" records the bytes of
    // "True".
    out.push_back(NameListEntry{std::move(name), lit_start, i});
    if (i == n) return out;
  }
}

std::optional<BooleanFormula> parse_boolean_formula(std::string_view text) {
  if (text.size() > 400) return std::nullopt;
  static constexpr char32_t kOperators[] = {U'!',      U'&',      U'^',      U'|',      U'~',
                                            U'\u00AC', U'\u2192', U'\u2194', U'\u21D2', U'\u21D4',
                                            U'\u2227', U'\u2228', U'\u2295'};
  static constexpr std::string_view kWordOperators[] = {"and",  "or",   "not", "xor",    "nor",
                                                        "nand", "xnor", "iff", "implies"};
  BooleanFormula f;
  bool op = false;
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    size_t len = utf8_next(text, i, c);
    // Unicode white space and both parentheses are skipped; only tokens are checked here, not how
    // they nest.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
        c == 0x3000 || c == '(' || c == ')') {
      i += len;
      continue;
    }
    if (std::find(std::begin(kOperators), std::end(kOperators), c) != std::end(kOperators)) {
      op = true;
      i += len;
      continue;
    }
    // A "-" or "=" is only accepted as the first half of "->" or "=>"; alone it rejects the text.
    if (c == '-' || c == '=') {
      if (i + 1 >= text.size() || text[i + 1] != '>') return std::nullopt;
      op = true;
      i += 2;
      continue;
    }
    if (c == '<') {
      if (i + 2 >= text.size() || (text[i + 1] != '-' && text[i + 1] != '=') || text[i + 2] != '>')
        return std::nullopt;
      op = true;
      i += 3;
      continue;
    }
    // The constants 0 and 1 may not run into a letter, digit or dot, so "10" and "1.5" reject, and
    // any other digit falls through to the final rejection.
    if (c == '0' || c == '1') {
      if (i + 1 < text.size() &&
          (ascii_letter(text[i + 1]) || ascii_digit(text[i + 1]) || text[i + 1] == '.'))
        return std::nullopt;
      i += 1;
      continue;
    }
    if (c < 0x80 && (ascii_letter(static_cast<char>(c)) || c == '_')) {
      size_t start = i;
      while (i < text.size() && (ascii_letter(text[i]) || ascii_digit(text[i]) || text[i] == '_')) ++i;
      std::string word(text.substr(start, i - start));
      std::string lower = ascii_lower(word);
      // Word operators match in any case; true and false are constants; every other word is
      // recorded with its byte span exactly as written.
      if (std::find(std::begin(kWordOperators), std::end(kWordOperators), lower) !=
          std::end(kWordOperators)) {
        op = true;
      } else if (lower != "true" && lower != "false") {
        f.occurrences.push_back(VariableOccurrence{start, i, std::move(word)});
      }
      continue;
    }
    return std::nullopt;
  }
  // At least one operator is required, so a bare "a" is not a formula.
  if (!op) return std::nullopt;
  // Occurrences keep every use in text order; variables keep each name once, sorted by bytes: "a
  // and not b or a" gives variables a, b and three occurrences.
  for (const VariableOccurrence& o : f.occurrences) f.variables.push_back(o.name);
  std::stable_sort(f.variables.begin(), f.variables.end());
  f.variables.erase(std::unique(f.variables.begin(), f.variables.end()), f.variables.end());
  if (f.variables.empty() || f.variables.size() > 6) return std::nullopt;
  return f;
}

// =============================================================================================
// Texts

size_t char_count(std::string_view text) { return utf8_length(text); }

std::string shorten_label(std::string_view text, size_t limit) {
  // The limit counts characters: "Temperature" with limit 8 keeps 5 characters, "Tempe...",
  // exactly 8; a limit below 3 gives "..." alone.
  std::u32string chars = utf8_decode(text);
  if (chars.size() <= limit) return std::string(text);
  size_t keep = limit >= 3 ? limit - 3 : 0;
  std::u32string head = chars.substr(0, keep);
  while (!head.empty() && is_white_space(head.back())) head.pop_back();
  return utf8_encode(head) + "...";
}

// A first word with a capital after its first letter is written as its case says (pH, pKa, k_La):
// a capital in front would make another word of it (PH).
std::string capitalize_first(std::string_view text) {
  if (text.empty()) return std::string();
  char32_t c;
  size_t len = utf8_next(text, 0, c);
  // Only the rest of the first word is scanned; one capital there keeps the text as written.
  for (size_t j = len; j < text.size();) {
    char32_t d;
    j += utf8_next(text, j, d);
    if (is_white_space(d)) break;
    if (u_isUUppercase(static_cast<UChar32>(d))) return std::string(text);
  }
  // The first code point is upper-cased by the root locale, which may yield more than one
  // character.
  icu::UnicodeString one(static_cast<UChar32>(c));
  one.toUpper(icu::Locale::getRoot());
  std::string out;
  one.toUTF8String(out);
  out.append(text.substr(len));
  return out;
}

std::string lowercase_first_word(std::string_view text) {
  // Leading white space is skipped here and kept in the result.
  size_t i = 0;
  char32_t c = 0;
  while (i < text.size()) {
    size_t len = utf8_next(text, i, c);
    if (!is_white_space(c)) break;
    i += len;
  }
  if (i >= text.size()) return std::string(text);
  size_t first_len = utf8_next(text, i, c);
  // Only a word of a capital followed by small letters is lowered: "Mass flow" becomes "mass
  // flow", while "DNA", "pH" and a one-letter "A" stay as written.
  if (!u_isUUppercase(static_cast<UChar32>(c))) return std::string(text);
  size_t count = 1;
  for (size_t j = i + first_len; j < text.size();) {
    char32_t d;
    size_t len = utf8_next(text, j, d);
    if (is_white_space(d)) break;
    if (!u_isULowercase(static_cast<UChar32>(d))) return std::string(text);
    ++count;
    j += len;
  }
  if (count < 2) return std::string(text);
  return std::string(text.substr(0, i)) + unicode_lower(text.substr(i, first_len)) +
         std::string(text.substr(i + first_len));
}

std::string strip_paren_suffix(std::string_view text) {
  // Only a text ending in ")" is cut, from its last " (" on: "Flow rate (m3/s)" gives "Flow rate";
  // without " (" it stays whole.
  if (text.empty() || text.back() != ')') return std::string(text);
  size_t at = text.rfind(" (");
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at));
}

std::string value_axis_label(std::span<const AnswerValue> answers, const AnswerSlot& slot) {
  // The entry number is one-based and the unit is added after shortening, so a long label never
  // cuts its unit; a unit of "1" adds nothing.
  const AnswerValue* a = find_answer(answers, slot.name);
  std::string d = a && !a->label.empty() ? a->label : slot.name;
  std::string out = shorten_label(capitalize_first(d), 48);
  if (slot.kind == AnswerSlot::Kind::Entry) out += ", entry " + std::to_string(slot.index + 1);
  if (a && has_unit(a->unit)) out += " (" + a->unit + ")";
  return out;
}

std::string input_axis_label(const SweepPlan& plan) {
  // Input labels may run to 52 characters before the unit is added.
  std::string out = shorten_label(capitalize_first(plan.label), 52);
  if (has_unit(plan.unit)) out += " (" + plan.unit + ")";
  return out;
}

std::string slot_text(const AnswerSlot& slot) {
  // Entry slots print a one-based index: index 0 of "v" gives "v[1]".
  if (slot.kind == AnswerSlot::Kind::Whole) return slot.name;
  return slot.name + "[" + std::to_string(slot.index + 1) + "]";
}

std::string slot_name(const SweepPlan& plan) {
  // Matrix entries print row and column, both one-based: index 5 with 3 columns gives "[2,3]";
  // zero columns count as one.
  if (plan.text) return "the number in " + plan.name;
  if (plan.kind == SweepPlan::Kind::Scalar) return plan.name;
  if (!plan.columns) return plan.name + "[" + std::to_string(plan.index + 1) + "]";
  uint64_t w = std::max<uint64_t>(*plan.columns, 1);
  return plan.name + "[" + std::to_string(plan.index / w + 1) + "," + std::to_string(plan.index % w + 1) +
         "]";
}

std::string sig4(double x) { return format_sig(x, 4); }

// An empty unit or "1" marks a number without a unit.
bool has_unit(std::string_view unit) { return !unit.empty() && unit != "1"; }

std::string unit_suffix(std::string_view unit) {
  return has_unit(unit) ? " " + std::string(unit) : std::string();
}

}  // namespace orvane::figures
