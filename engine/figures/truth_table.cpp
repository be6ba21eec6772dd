// The truth-table figure: the answer for every assignment of true and false to the names of a
// truth-value list, or to the variables of up to three boolean formulas, each computed by solving
// again with other literals written into the text. Up to 4 names give a table of rows; 5 or 6 give
// a grid of cells ordered as a Karnaugh map, so that neighbouring cells differ in one variable.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {

namespace {

// One cell of a column: valid stays false when that row's solve failed or gave no boolean or
// finite number, and such a cell is drawn as "-" in the row layout or as an empty "ovp-f" square
// in the map.
struct RowValue {
  bool valid = false;
  double value = 0;
};

// The rows vector holds one cell per assignment, indexed by the assignment number, so it has 2^n
// entries for n variables.
struct TruthColumn {
  std::string name;
  std::vector<RowValue> rows;
};

struct TextInput {
  std::string name;
  std::string text;
};

struct FormulaInput {
  std::string name;
  std::string text;
  // Byte spans of the variable names inside text; substitute() overwrites exactly these spans.
  std::vector<VariableOccurrence> occurrences;
};

// Gives null when no answer has that name; a truth value maps to 1 or 0 so truth answers can be
// counted and compared as numbers, and anything else must be a finite number.
std::optional<double> answer_number(std::span<const AnswerValue> answers, std::string_view name) {
  const AnswerValue* a = find_answer(answers, name);
  if (!a) return std::nullopt;
  if (a->value.is_bool()) return a->value.as_bool() ? 1.0 : 0.0;
  return finite_number(a->value);
}

// Spends one solve from the budget, converts the result to answer values with the budget's pack
// and key, and reads one answer as a number; a failed solve gives null.
std::optional<double> solved_number(SolveBudget& budget, std::span<const NamedArg> inputs,
                                    std::string_view name) {
  auto r = solve_once(budget, inputs);
  if (!r) return std::nullopt;
  return answer_number(answer_values(*budget.pack, budget.key, *r), name);
}

// Variable i sits at bit n-1-i, so the first variable is the most significant: with n = 3, row 5
// (binary 101) gives 1, 0, 1 for variables 0, 1, 2.
bool bit_of(uint64_t row, size_t n, size_t i) { return ((row >> (n - 1 - i)) & 1) != 0; }

// The separator goes only between parts, so one part comes back unchanged and an empty list gives
// an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : std::string()) + parts[i];
  return out;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The literal for a bit in the style and case of the literal it replaces: "0"/"1" stay digits,
// "t"/"f" stay single letters, anything else is written as a word.
std::string literal_like(std::string_view old, bool bit) {
  // The lowercase copy serves only to classify the old literal; case is copied back from the
  // original afterwards.
  std::string lower;
  for (char c : old) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string out;
  // Digits return before the case step because they have no case.
  if (lower == "0" || lower == "1") return bit ? "1" : "0";
  out = lower == "t" || lower == "f" ? (bit ? "t" : "f") : (bit ? "true" : "false");
  // Case follows the old literal: "TRUE" with bit 0 becomes "FALSE", "True" becomes "False", "T"
  // becomes "F" and "true" becomes "false".
  if (!old.empty() && std::all_of(old.begin(), old.end(), is_upper)) {
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  } else if (!old.empty() && is_upper(old[0])) {
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  }
  return out;
}

bool literal_truth(std::string_view lit) {
  // Reads "1", "t", "T" and any four-character literal starting with t or T (such as "true" or
  // "TRUE") as true; everything else, including "0", "f" and "false", reads as false.
  return lit == "1" || lit == "t" || lit == "T" || (lit.size() == 4 && (lit[0] == 't' || lit[0] == 'T'));
}

std::string fmt(double x) { return fixed(x, 1); }

// Lays out a header row plus one row per assignment: the input bits on the left, then one column
// per result, all centred in a 520-wide area starting 34 below the top.
std::string draw_truth_rows(const std::vector<std::string>& variables,
                            const std::vector<TruthColumn>& columns, std::optional<uint64_t> ring,
                            std::string_view answer_text) {
  const size_t n = variables.size();
  const double rows = std::ldexp(1.0, static_cast<int>(n));
  const double cols = static_cast<double>(n + columns.size());
  // Row height shrinks so all 2^n + 1 rows fit; with n = 4 that is 17 rows, giving min(300 / 17,
  // 24) ≈ 17.6.
  const double h = std::min(300 / (rows + 1), 24.0);
  const double w = std::min(440 / cols, 72.0);
  const double top = (300 - h * (rows + 1)) * 0.5 + 34;
  const double left = (520 - cols * w) * 0.5;
  const double f = std::min(std::max(0.72 * h, 8.0), 14.0);
  const double b = 0.72 * h;
  const std::string size = fixed(f, 0);
  std::string body;
  marker_text(body, answer_text);
  std::vector<std::string> heads = variables;
  for (const TruthColumn& c : columns) heads.push_back(c.name);
  // Header labels are cut to roughly one character per 6.8 units of column width, but never below
  // 3: a 72-wide column allows 10 characters.
  const size_t limit = std::max<size_t>(static_cast<size_t>(std::floor(w / 6.8)), 3);
  for (size_t k = 0; k < heads.size(); ++k)
    body += "<text class=\"ovp-bt\" x=\"" + fmt((static_cast<double>(k) + 0.5) * w + left) + "\" y=\"" +
            fmt(top + b) + "\" text-anchor=\"middle\" font-size=\"" + size + "\">" +
            xml_escape(shorten_label(heads[k], limit)) + "</text>";
  // The vertical rule separates the input bits from the result columns; the horizontal rule sits
  // under the header row.
  const double split = left + static_cast<double>(n) * w;
  body += "<line class=\"ovp-g\" x1=\"" + fmt(split) + "\" y1=\"" + fmt(top) + "\" x2=\"" + fmt(split) +
          "\" y2=\"" + fmt(top + h * (rows + 1)) + "\"/><line class=\"ovp-g\" x1=\"" + fmt(left) +
          "\" y1=\"" + fmt(top + h) + "\" x2=\"" + fmt(left + cols * w) + "\" y2=\"" + fmt(top + h) + "\"/>";
  for (uint64_t r = 0; r < (uint64_t{1} << n); ++r) {
    const double y = (static_cast<double>(r) + 1) * h + top;
    for (size_t i = 0; i < n; ++i)
      body += "<text class=\"ovp-t\" x=\"" + fmt((static_cast<double>(i) + 0.5) * w + left) + "\" y=\"" +
              fmt(y + b) + "\" text-anchor=\"middle\" font-size=\"" + size + "\">" +
              (bit_of(r, n, i) ? "1" : "0") + "</text>";
    for (size_t j = 0; j < columns.size(); ++j) {
      const double x = split + static_cast<double>(j) * w;
      const RowValue& cell = columns[j].rows[r];
      // A zero result is filled with the "ovp-b4" class and any other value with "ovp-b", and the
      // value is printed to four significant digits.
      if (cell.valid) {
        body += "<rect class=\"" + std::string(cell.value == 0 ? "ovp-b4" : "ovp-b") + "\" x=\"" +
                fmt(x + 3) + "\" y=\"" + fmt(y + 1) + "\" width=\"" + fmt(w - 6) + "\" height=\"" +
                fmt(h - 2) + "\"/><text class=\"ovp-bt\" x=\"" + fmt(x + w / 2) + "\" y=\"" + fmt(y + b) +
                "\" text-anchor=\"middle\" font-size=\"" + size + "\">" +
                xml_escape(format_sig(cell.value, 4)) + "</text>";
      } else {
        body += "<text class=\"ovp-t\" x=\"" + fmt(x + w / 2) + "\" y=\"" + fmt(y + b) +
                "\" text-anchor=\"middle\" font-size=\"" + size + "\">-</text>";
      }
    }
    // The ring outlines the whole row, bits and results together, for the highlighted assignment.
    if (ring && *ring == r)
      body += "<rect class=\"ovp-k\" x=\"" + fmt(left - 2) + "\" y=\"" + fmt(y) + "\" width=\"" +
              fmt(cols * w + 4) + "\" height=\"" + fmt(h) + "\"/>";
  }
  return body;
}

// Writes the low width bits of value, most significant first: value 2 with width 3 gives "010".
std::string bit_string(uint64_t value, size_t width) {
  std::string out;
  for (size_t i = 0; i < width; ++i) out += ((value >> (width - 1 - i)) & 1) ? '1' : '0';
  return out;
}

// The first n/2 variables label the rows and the rest the columns; with n = 5 that is 2 row
// variables over 4 rows and 3 column variables over 8 columns.
std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<RowValue>& cells,
                              std::optional<uint64_t> ring, std::string_view answer_text) {
  const size_t n = variables.size();
  const size_t g = n / 2, c = n - g;
  const size_t rows = size_t{1} << g, cols = size_t{1} << c;
  // The cell size fits the grid in 380 by 240 and caps at 48: n = 5 gives min(47.5, 60, 48) =
  // 47.5, while n = 6 gives min(47.5, 30, 48) = 30.
  const double u = std::min({380.0 / static_cast<double>(cols), 240.0 / static_cast<double>(rows), 48.0});
  const double f = std::min(std::max(0.4 * u, 8.0), 14.0);
  const double a = (380 - static_cast<double>(cols) * u) * 0.5 + 120;
  std::string body;
  marker_text(body, answer_text);
  std::vector<std::string> row_vars(variables.begin(), variables.begin() + static_cast<std::ptrdiff_t>(g));
  std::vector<std::string> col_vars(variables.begin() + static_cast<std::ptrdiff_t>(g), variables.end());
  body += "<text class=\"ovp-l\" x=\"" + fmt(a + static_cast<double>(cols) * u / 2) +
          "\" y=\"48\" text-anchor=\"middle\">" + xml_escape(join(col_vars, " ")) +
          "</text><text class=\"ovp-l\" x=\"" + fmt(a - 40) + "\" y=\"" + fmt(68) +
          "\" text-anchor=\"end\">" + xml_escape(join(row_vars, " ")) + "</text>";
  // Headers use the Gray code i ^ (i >> 1), so neighbouring columns differ in exactly one
  // variable: 00, 01, 11, 10 for two bits.
  for (size_t i = 0; i < cols; ++i)
    body += "<text class=\"ovp-lt\" x=\"" + fmt((static_cast<double>(i) + 0.5) * u + a) + "\" y=\"" +
            fmt(68) + "\" text-anchor=\"middle\">" + bit_string(i ^ (i >> 1), c) + "</text>";
  const std::string size = fixed(f, 0);
  for (size_t e = 0; e < rows; ++e) {
    const double y = static_cast<double>(e) * u + 74;
    body += "<text class=\"ovp-lt\" x=\"" + fmt(a - 6) + "\" y=\"" + fmt(y + u / 2 + 4) +
            "\" text-anchor=\"end\">" + bit_string(e ^ (e >> 1), g) + "</text>";
    for (size_t j = 0; j < cols; ++j) {
      const double x = static_cast<double>(j) * u + a;
      // The row's Gray code forms the high bits and the column's the low bits, matching bit_of's
      // order: row e = 2 (Gray 11) and column j = 3 (Gray 010) with c = 3 give index 3 << 3 | 2 =
      // 26.
      const uint64_t index = ((e ^ (e >> 1)) << c) | (j ^ (j >> 1));
      const RowValue& cell = cells[index];
      if (cell.valid) {
        body += "<rect class=\"" + std::string(cell.value == 0 ? "ovp-b4" : "ovp-b") + "\" x=\"" + fmt(x) +
                "\" y=\"" + fmt(y) + "\" width=\"" + fmt(u - 2) + "\" height=\"" + fmt(u - 2) +
                "\"/><text class=\"ovp-bt\" x=\"" + fmt(x + u / 2 - 1) + "\" y=\"" +
                fmt(y + u / 2 + 0.35 * f) + "\" text-anchor=\"middle\" font-size=\"" + size + "\">" +
                xml_escape(format_sig(cell.value, 4)) + "</text>";
      } else {
        body += "<rect class=\"ovp-f\" x=\"" + fmt(x) + "\" y=\"" + fmt(y) + "\" width=\"" + fmt(u - 2) +
                "\" height=\"" + fmt(u - 2) + "\"/>";
      }
      if (ring && *ring == index)
        body += "<rect class=\"ovp-k\" x=\"" + fmt(x - 2) + "\" y=\"" + fmt(y - 2) + "\" width=\"" +
                fmt(u + 2) + "\" height=\"" + fmt(u + 2) + "\"/>";
    }
  }
  return body;
}

// Keeps, in the order of ctx.inputs, only arguments declared with type Text whose value yields
// scalar text.
std::vector<TextInput> text_inputs(const FigureContext& ctx) {
  std::vector<TextInput> out;
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* f = declared_input(ctx, arg.name);
    if (!f || f->type != InputType::Text) continue;
    if (auto text = scalar_text(arg.value)) out.push_back({arg.name, std::move(*text)});
  }
  return out;
}

// Copies text, replacing every variable occurrence with yes or no for that variable's bit in row:
// "a & b" with variables {a, b}, row 2 (binary 10) and yes "1" becomes "1 & 0".
std::string substitute(const std::string& text, const std::vector<VariableOccurrence>& occurrences,
                       const std::vector<std::string>& variables, uint64_t row, const std::string& yes,
                       const std::string& no) {
  std::string out;
  size_t at = 0;
  for (const VariableOccurrence& o : occurrences) {
    // Occurrences must come in increasing order; one that starts before the previous end or runs
    // past the text is left as written.
    if (o.start < at || o.end > text.size()) continue;
    out.append(text, at, o.start - at);
    auto it = std::find(variables.begin(), variables.end(), o.name);
    // A name missing from variables takes the false literal.
    bool bit =
        it != variables.end() && bit_of(row, variables.size(), static_cast<size_t>(it - variables.begin()));
    out += bit ? yes : no;
    at = o.end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// True when not one column has two or more valid cells, since such a table would show no
// variation.
bool lacks_two_valid_rows(const std::vector<TruthColumn>& columns) {
  for (const TruthColumn& c : columns) {
    if (std::count_if(c.rows.begin(), c.rows.end(), [](const RowValue& r) { return r.valid; }) >= 2)
      return false;
  }
  return true;
}

// Varies the truth values of a name list written in one text input and solves the chosen answer
// once per assignment.
std::optional<DrawnFigure> name_list_table(SolveBudget& budget, const FigureContext& ctx,
                                           const TextInput& input, const std::vector<NameListEntry>& entries,
                                           const AnswerValue& chosen) {
  const size_t n = entries.size();
  const uint64_t rows = uint64_t{1} << n;
  // The user's own row reuses the answer already computed, so 2^n - 1 solves are needed.
  if (remaining_solves(budget) + 1 < rows) return std::nullopt;
  uint64_t user = 0;
  std::vector<std::string> names;
  // The entries are read in text order, and each span must lie after the previous one for the
  // rebuild below to copy the text correctly.
  for (size_t i = 0; i < n; ++i) {
    names.push_back(entries[i].name);
    std::string_view lit(input.text.data() + entries[i].value_start,
                         entries[i].value_end - entries[i].value_start);
    // The user's assignment becomes a row number: a = true, b = 0, c = 1 gives binary 101, row 5.
    if (literal_truth(lit)) user |= uint64_t{1} << (n - 1 - i);
  }
  const std::optional<double> base = answer_number(ctx.answers, chosen.name);
  TruthColumn column{chosen.name, std::vector<RowValue>(rows)};
  for (uint64_t r = 0; r < rows; ++r) {
    std::optional<double> value;
    // The user's row takes the existing answer and costs no solve; this may still be null when
    // that answer is not numeric.
    if (r == user) {
      value = base;
    } else {
      std::string text;
      size_t at = 0;
      for (size_t i = 0; i < n; ++i) {
        // Rebuilds the text with every value literal swapped for its bit in row r, keeping the
        // text between literals as written.
        text.append(input.text, at, entries[i].value_start - at);
        text +=
            literal_like(std::string_view(input.text)
                             .substr(entries[i].value_start, entries[i].value_end - entries[i].value_start),
                         bit_of(r, n, i));
        at = entries[i].value_end;
      }
      text.append(input.text, at, std::string::npos);
      value = solved_number(budget, inputs_with(ctx.inputs, input.name, text), chosen.name);
    }
    if (value) column.rows[r] = {true, *value};
  }
  // A value counts as nonzero only when the solve produced it; failed rows count in neither total.
  size_t valid = 0, nonzero = 0;
  for (const RowValue& v : column.rows) {
    valid += v.valid;
    nonzero += v.valid && v.value != 0;
  }
  if (valid < 2) return std::nullopt;
  // Up to four names give rows; five or more give a Karnaugh grid with the user's cell ringed.
  std::string body = n <= 4 ? draw_truth_rows(names, {column}, user, ctx.answer_summary)
                            : draw_karnaugh_map(names, column.rows, user, ctx.answer_summary);
  const std::string label = capitalize_first(strip_paren_suffix(answer_label(ctx.answers, chosen.name)));
  std::string caption =
      label + " for each of the " + std::to_string(rows) + " assignments of 0 and 1 to " + join(names, ", ") +
      (n >= 5 ? " (cells ordered as a Karnaugh map)" : "") + ", each computed with that assignment as " +
      input.name + " and your other inputs as entered; " + std::to_string(nonzero) + " of " +
      std::to_string(rows) + " give a nonzero value. " + (n <= 4 ? "Ringed row" : "Ringed cell") + ": your " +
      input.name + " (" + shorten_label(input.text, 40) + ")";
  // Without a number in the user's own answer there is nothing to say it gives.
  caption += base ? " gives " + chosen.name + " = " + format_sig(*base, 4) + "." : ".";
  return DrawnFigure{
      "Truth table: " + chosen.name + " for every value of " + shorten_label(join(names, ", "), 40),
      std::move(body), std::move(caption)};
}

// The truth-valued answer the table shows: the primary one when it is a truth value, else the
// first that is.
const AnswerValue* truth_answer(const FigureContext& ctx) {
  // A primary answer that is not a truth value is passed over, and the first truth-valued answer
  // is used instead.
  const AnswerValue* chosen = nullptr;
  for (const AnswerValue& a : ctx.answers) {
    if (a.name == ctx.primary && a.value.is_bool()) chosen = &a;
  }
  if (chosen) return chosen;
  for (const AnswerValue& a : ctx.answers) {
    if (a.value.is_bool()) return &a;
  }
  return nullptr;
}

// The variables of all formulas, sorted, each once.
std::vector<std::string> formula_variables(const std::vector<FormulaInput>& formulas) {
  // Sorting fixes the bit order and the column order alphabetically, whatever order the formulas
  // name them in.
  std::vector<std::string> variables;
  for (const FormulaInput& f : formulas) {
    for (const VariableOccurrence& o : f.occurrences) variables.push_back(o.name);
  }
  std::sort(variables.begin(), variables.end());
  variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
  return variables;
}

// The formula inputs and the words the capability takes for true and false ("1" and "0", or
// "true" and "false", whichever solves with every formula set to true), with the answer there.
struct FormulaTable {
  SolveBudget& budget;
  const FigureContext& ctx;
  const AnswerValue& chosen;
  std::vector<FormulaInput> formulas;
  std::vector<std::string> variables;
  // 2^n for the n variables; set by formula_table before the solves.
  uint64_t rows = 0;
  std::string yes, no;
  // The chosen answer with every formula set to the true literal; the formula columns compare
  // against it.
  double all_true = 0;
  std::vector<NamedArg> base_inputs;  // every formula set to true

  // Starts from the user's inputs and overwrites each formula input with the same literal.
  std::vector<NamedArg> with_every_formula(const std::string& literal) const {
    std::vector<NamedArg> out(ctx.inputs.begin(), ctx.inputs.end());
    for (const FormulaInput& f : formulas) out = inputs_with(out, f.name, literal);
    return out;
  }
  // The formula's text with this row's true and false literals in place of its variables.
  std::string row_text(const FormulaInput& f, uint64_t r) const {
    return substitute(f.text, f.occurrences, variables, r, yes, no);
  }
};

// Tries digits first and falls back to words only if the all-true solve fails, so this costs one
// or two solves; false means neither style solved.
bool find_truth_literals(FormulaTable& table) {
  table.yes = "1";
  table.no = "0";
  std::optional<double> all_true = solved_number(table.budget, table.with_every_formula("1"), table.chosen.name);
  if (!all_true) {
    table.yes = "true";
    table.no = "false";
    all_true = solved_number(table.budget, table.with_every_formula("true"), table.chosen.name);
  }
  if (!all_true) return false;
  table.all_true = *all_true;
  table.base_inputs = table.with_every_formula(table.yes);
  return true;
}

// A column per formula that matters (setting it false alone changes the answer), read as 1 where
// the answer equals its all-true value; then, unless one formula alone says it all, the answer's
// own column over every assignment of all formulas at once.
std::vector<TruthColumn> formula_columns(const FormulaTable& table) {
  const uint64_t rows = table.rows;
  const std::string& answer = table.chosen.name;
  // A failed solve counts as no change, so a formula whose probe fails is dropped.
  auto differs = [&](std::optional<double> v) { return v && !(*v == table.all_true); };
  size_t relevant = 0;
  std::vector<const FormulaInput*> relevant_formulas;
  for (const FormulaInput& f : table.formulas) {
    // With 8 rows and one formula already kept, a probe needs at least 25 solves left: one for it
    // plus 3 × 8 for two formula columns and the answer column.
    uint64_t r = remaining_solves(table.budget);
    // Room for this probe, a column for each formula kept with this one, and the answer's column.
    if ((r > 0 ? r - 1 : 0) < (relevant + 2) * rows) continue;
    // The probe sets just this formula to false and keeps the others true.
    if (differs(solved_number(table.budget, inputs_with(table.base_inputs, f.name, table.no), answer))) {
      ++relevant;
      relevant_formulas.push_back(&f);
    }
  }
  std::vector<TruthColumn> columns;
  for (const FormulaInput* f : relevant_formulas) {
    TruthColumn column{f->name, std::vector<RowValue>(rows)};
    for (uint64_t r = 0; r < rows; ++r) {
      // Only this formula takes the row's values; the others stay at the true literal.
      auto v = solved_number(table.budget, inputs_with(table.base_inputs, f->name, table.row_text(*f, r)), answer);
      if (v) column.rows[r] = {true, *v == table.all_true ? 1.0 : 0.0};
    }
    columns.push_back(std::move(column));
  }
  // One formula that matters already gives the whole answer through its own column, so the answer
  // column is left out; in every other case it is added, so there is always at least one column.
  if (!(table.formulas.size() == 1 && relevant == 1)) {
    TruthColumn column{answer, std::vector<RowValue>(rows)};
    for (uint64_t r = 0; r < rows; ++r) {
      std::vector<NamedArg> in(table.ctx.inputs.begin(), table.ctx.inputs.end());
      // Here every formula takes the row's values at once.
      for (const FormulaInput& f : table.formulas) in = inputs_with(in, f.name, table.row_text(f, r));
      if (auto v = solved_number(table.budget, in, answer)) column.rows[r] = {true, *v};
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

// The ringed row: an answer object whose members are truth values of the variables (a satisfying
// assignment, say); the row and the answer's name.
std::optional<std::pair<uint64_t, std::string>> ringed_assignment(const FigureContext& ctx,
                                                                  const std::vector<std::string>& variables) {
  // Takes the first answer object whose members are all variables, with at most n of them, and
  // whose values are truth values or finite numbers.
  const size_t n = variables.size();
  for (const AnswerValue& a : ctx.answers) {
    if (!a.value.is_object()) continue;
    const json::Object& members = a.value.members();
    if (members.empty() || members.size() > n) continue;
    bool ok = true;
    for (const auto& [name, v] : members)
      ok = ok && std::find(variables.begin(), variables.end(), name) != variables.end();
    if (!ok) continue;
    uint64_t row = 0;
    for (size_t i = 0; i < n && ok; ++i) {
      const json::Value* v = a.value.find(variables[i]);
      // A variable the object does not name stays 0 in the ringed row.
      if (!v) continue;
      bool bit = false;
      if (v->is_bool()) {
        bit = v->as_bool();
      } else if (auto x = finite_number(*v)) {
        bit = *x != 0;
      } else {
        // A member that is neither a truth value nor a finite number rejects this object, and the
        // search moves on to the next answer.
        ok = false;
      }
      if (bit) row |= uint64_t{1} << (n - 1 - i);
    }
    if (!ok) continue;
    return std::pair{row, a.name};
  }
  return std::nullopt;
}

std::string formula_caption(const FormulaTable& table, const std::vector<TruthColumn>& columns,
                            const std::optional<std::pair<uint64_t, std::string>>& ring) {
  const std::vector<std::string>& variables = table.variables;
  const size_t n = variables.size();
  const uint64_t rows = table.rows;
  const std::string& answer = table.chosen.name;
  // The last column is the answer column, or the lone formula column when the answer column was
  // left out; its nonzero cells are counted as true.
  const TruthColumn& last = columns.back();
  size_t true_count = 0;
  for (const RowValue& v : last.rows) true_count += v.valid && v.value != 0;
  std::vector<std::string> formula_names, others;
  for (const FormulaInput& f : table.formulas) formula_names.push_back(f.name);
  for (const TruthColumn& c : columns) {
    if (c.name != answer) others.push_back(c.name);
  }
  std::string caption = "Every assignment of true (1) and false (0) to " + join(variables, ", ") + " (" +
                        std::to_string(rows) + " " + (n <= 4 ? "rows" : "cells, ordered as a Karnaugh map") +
                        "), each computed with the variables of " + join(formula_names, " and ") +
                        " replaced by those values. ";
  // The formula-only wording applies just when the single column shown is a formula column; with
  // several columns, the answer column is the one described.
  if (others.size() != 1 || last.name == answer) {
    // The Karnaugh map shows only the last column, so the other columns are described only in the
    // row layout.
    if (n <= 4 && !others.empty())
      caption += "Columns " + join(others, ", ") + ": each formula's value in that row; ";
    caption += "column " + answer + " (" + lowercase_first_word(answer_label(table.ctx.answers, answer)) +
               "): the answer for that row's values alone; " + std::to_string(true_count) + " of " +
               std::to_string(rows) + " rows give true.";
  } else {
    caption += "Column " + last.name + ": the formula's value in that row; " + std::to_string(true_count) + " of " +
               std::to_string(rows) + " rows make it true.";
  }
  if (ring) {
    std::vector<std::string> pairs;
    for (size_t i = 0; i < n; ++i) pairs.push_back(variables[i] + " = " + (bit_of(ring->first, n, i) ? "1" : "0"));
    caption += " Ringed: " + ring->second + " (" + join(pairs, ", ") + ").";
  }
  return caption;
}

// Builds a table from up to three boolean formulas in text inputs, against a truth-valued answer
// rather than the answer draw_truth_table chose.
std::optional<DrawnFigure> formula_table(SolveBudget& budget, const FigureContext& ctx,
                                         const std::vector<TextInput>& texts) {
  const AnswerValue* chosen = truth_answer(ctx);
  if (!chosen) return std::nullopt;
  // Positional order matches the fields of FormulaTable: the three references, then formulas,
  // variables, rows, yes, no, all_true, base_inputs.
  FormulaTable table{budget, ctx, *chosen, {}, {}, 0, {}, {}, 0, {}};
  for (const TextInput& t : texts) {
    if (table.formulas.size() == 3) break;
    // Text inputs that do not parse as boolean formulas are skipped, and the first three that do
    // parse are kept.
    if (auto f = parse_boolean_formula(t.text)) table.formulas.push_back({t.name, t.text, f->occurrences});
  }
  if (table.formulas.empty()) return std::nullopt;
  table.variables = formula_variables(table.formulas);
  const size_t n = table.variables.size();
  if (n == 0 || n > 6) return std::nullopt;
  table.rows = uint64_t{1} << n;
  // Requires room for at least one full column plus the all-true probe before any solve is spent.
  if (remaining_solves(budget) < table.rows + 1) return std::nullopt;
  if (!find_truth_literals(table)) return std::nullopt;

  std::vector<TruthColumn> columns = formula_columns(table);
  if (lacks_two_valid_rows(columns)) return std::nullopt;
  const auto ring = ringed_assignment(ctx, table.variables);
  std::optional<uint64_t> ring_row;
  if (ring) ring_row = ring->first;
  std::string body = n <= 4 ? draw_truth_rows(table.variables, columns, ring_row, ctx.answer_summary)
                            : draw_karnaugh_map(table.variables, columns.back().rows, ring_row, ctx.answer_summary);
  std::vector<std::string> formula_names;
  for (const FormulaInput& f : table.formulas) formula_names.push_back(f.name);
  return DrawnFigure{"Truth table of " + shorten_label(join(formula_names, " and "), 30) + " over " +
                         shorten_label(join(table.variables, ", "), 30),
                     std::move(body), formula_caption(table, columns, ring)};
}

}  // namespace

// Chooses a truth-valued or finite numeric answer, then draws either a name-list table or a
// formula table.
std::optional<DrawnFigure> draw_truth_table(SolveBudget& budget, const FigureContext& ctx) {
  if (ctx.answers.empty() || !budget.pack) return std::nullopt;
  const AnswerValue* chosen = nullptr;
  auto usable = [](const AnswerValue& a) { return a.value.is_bool() || finite_number(a.value).has_value(); };
  for (const AnswerValue& a : ctx.answers) {
    // When the primary answer exists but is unusable, the search stops here and falls back to the
    // first usable answer below.
    if (a.name == ctx.primary) {
      if (usable(a)) chosen = &a;
      break;
    }
  }
  if (!chosen) {
    for (const AnswerValue& a : ctx.answers) {
      if (usable(a)) {
        chosen = &a;
        break;
      }
    }
  }
  if (!chosen) return std::nullopt;
  std::vector<TextInput> texts = text_inputs(ctx);
  for (const TextInput& t : texts) {
    // The first text input that reads as a name list decides the figure: its result is returned
    // even when null, and formulas are then not tried.
    if (auto entries = read_name_list(t.text)) return name_list_table(budget, ctx, t, *entries, *chosen);
  }
  return formula_table(budget, ctx, texts);
}

}  // namespace orvane::figures
