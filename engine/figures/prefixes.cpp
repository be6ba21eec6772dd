// The prefixes figure: a capability whose input is a word or a phrase cannot be swept like a
// number, so it is fed growing prefixes of the text instead, and the primary answer is drawn over
// the prefix length (one text) or over the prefix lengths of both texts (two texts).
#include "engine/figures/prefixes.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "engine/figures/chart.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/lib.hpp"

namespace orvane::figures {

namespace {

// Accepts ASCII letters and the ASCII space, and from U+00AA up to U+10FFFF any code point ICU
// marks alphabetic; digits, punctuation and values past U+10FFFF are refused, and the upper bound
// keeps the cast to UChar32 in range.
bool letter_char(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == U' ') return true;
  // U+0080 to U+00A9 hold controls, the non-breaking space and signs, none of them letters.
  return c >= 0xAA && c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// One solve charged to the budget; a failed or refused solve gives nullopt, otherwise only the
// first answer slot's number is read, so every figure here plots that one slot.
std::optional<double> solved_number(SolveBudget& budget, const FigureContext& ctx,
                                    std::span<const NamedArg> inputs) {
  auto r = solve_once(budget, inputs);
  if (!r) return std::nullopt;
  return slot_number(answer_values(*budget.pack, budget.key, *r), ctx.slots[0]);
}

// Length counts decoded code points, not bytes, so a cut never splits a UTF-8 sequence; a length
// past the end clamps to the whole text.
std::string prefix_text(std::u32string_view chars, uint64_t length) {
  return utf8_encode(chars.substr(0, std::min<uint64_t>(length, chars.size())));
}

std::optional<DrawnFigure> prefix_line(SolveBudget& budget, const FigureContext& ctx, const LetterText& input,
                                       std::optional<double> base, const std::string& axis_label,
                                       const std::string& plain) {
  std::u32string chars = utf8_decode(input.text);
  const uint64_t n = chars.size();
  // At most 40 points and no more than the solves left; e.g. a 100-letter text with 25 solves left
  // gives 25 lengths from 1 to 100.
  std::vector<uint64_t> lengths = prefix_lengths(n, std::min<uint64_t>(remaining_solves(budget), 40));
  Curve curve;
  std::vector<double> present;
  for (uint64_t length : lengths) {
    std::optional<double> value;
    // The full-length point reuses the answer already given for the user's input, so it costs no
    // solve.
    if (length == n) {
      value = base;
    } else {
      value = solved_number(budget, ctx, inputs_with(ctx.inputs, input.name, prefix_text(chars, length)));
    }
    if (value) {
      present.push_back(*value);
      curve.points.emplace_back(std::pair{static_cast<double>(length), *value});
    } else {
      // An unanswered prefix keeps its place as a gap, so the curve breaks there instead of
      // joining its neighbours.
      curve.points.emplace_back(std::nullopt);
    }
  }
  if (present.size() < 3) return std::nullopt;
  auto [lo, hi] = std::minmax_element(present.begin(), present.end());
  // Flat test with a relative tolerance of 1e-12; when every value is zero only an exact match
  // counts as flat.
  if (*hi - *lo <= 1e-12 * std::max(std::fabs(*lo), std::fabs(*hi))) return std::nullopt;
  // The marked point and the caption both need the user's own value, so there is no figure without
  // it.
  if (!base) return std::nullopt;

  std::string body;
  Curve curves[] = {std::move(curve)};
  // The x axis runs from 1 to the full length n, and the user's input is marked at (n, base).
  draw_line_chart(body, curves, {}, "Length of the prefix of " + input.name, 1.0, static_cast<double>(n),
                  axis_label, std::pair{static_cast<double>(n), *base}, "your full input", ctx.answer_summary,
                  false, false);
  return DrawnFigure{shorten_label(plain, 50) + " for growing prefixes of " + input.name, std::move(body),
                     capitalize_first(plain) + " for the first 1, 2, ... letters of " + input.name +
                         "; the last point is your full input (" + slot_text(ctx.slots[0]) + " = " +
                         sig4(*base) + ")."};
}

std::optional<DrawnFigure> prefix_grid(SolveBudget& budget, const FigureContext& ctx, const LetterText& first,
                                       const LetterText& second, std::optional<double> base,
                                       const std::string& plain) {
  // k is the count per axis, so that k*k cells fit the solves left; e.g. 50 solves give k = 7 and
  // 49 cells. Fewer than 9 solves give no grid, and the cap of 10 limits it to 100 cells.
  uint64_t k = static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(remaining_solves(budget)))));
  if (k < 3) return std::nullopt;
  k = std::min<uint64_t>(k, 10);
  std::u32string p = utf8_decode(first.text);
  std::u32string q = utf8_decode(second.text);
  std::vector<uint64_t> rows = prefix_lengths(p.size(), k);
  std::vector<uint64_t> columns = prefix_lengths(q.size(), k);
  // Cells start as NaN, so an unanswered cell stays NaN when the grid is drawn.
  std::vector<std::vector<double>> grid(rows.size(), std::vector<double>(columns.size(), NAN));
  size_t finite = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < columns.size(); ++j) {
      std::vector<NamedArg> once = inputs_with(ctx.inputs, first.name, prefix_text(p, rows[i]));
      // The second text is substituted into the inputs that already carry the first text's prefix,
      // so both prefixes hold at once.
      std::vector<NamedArg> twice = inputs_with(once, second.name, prefix_text(q, columns[j]));
      std::optional<double> value;
      // Only the cell with both texts at full length is the user's input; every other cell is
      // solved.
      if (rows[i] == p.size() && columns[j] == q.size()) {
        value = base;
      } else {
        value = solved_number(budget, ctx, twice);
      }
      if (value) {
        grid[i][j] = *value;
        ++finite;
      }
    }
  }
  // At least four answered cells are needed for a grid worth drawing.
  if (finite < 4) return std::nullopt;
  std::vector<std::string> row_labels = prefix_labels(rows, p);
  std::vector<std::string> column_labels = prefix_labels(columns, q);
  std::string body = draw_cell_grid(grid, row_labels, column_labels, ctx.answer_summary);
  return DrawnFigure{shorten_label(plain, 50) + " for the prefixes of " + first.name + " and " + second.name,
                     std::move(body),
                     "Each cell: " + lowercase_first_word(plain) + " for the first letters of " + first.name +
                         " (row, its last letters shown) and of " + second.name +
                         " (column); the bottom-right cell is your full input."};
}

}  // namespace

std::vector<LetterText> letter_text_inputs(std::span<const NamedArg> args,
                                           std::span<const FigureInput> declared, size_t most) {
  std::vector<LetterText> out;
  for (const NamedArg& arg : args) {
    if (out.size() >= most) break;
    const FigureInput* input = nullptr;
    // The first declared input with the argument's name decides the type; later duplicates are
    // ignored.
    for (const FigureInput& d : declared) {
      if (d.name == arg.name) {
        input = &d;
        break;
      }
    }
    if (!input) continue;
    std::optional<std::string> text = scalar_text(arg.value);
    if (!text || input->type != InputType::Text) continue;
    std::u32string chars = utf8_decode(*text);
    // The bounds count decoded code points, so a 3-letter text of multi-byte characters still
    // qualifies.
    if (chars.size() < 3 || chars.size() > 400) continue;
    if (!std::all_of(chars.begin(), chars.end(), letter_char)) continue;
    out.push_back({arg.name, std::move(*text)});
  }
  return out;
}

// Spreads m lengths evenly by integer division; e.g. n = 10 and m = 4 give k*9/3+1 = 1, 4, 7, 10.
std::vector<uint64_t> prefix_lengths(uint64_t n, uint64_t m) {
  std::vector<uint64_t> out;
  if (n == 0) return out;
  if (m >= n) {
    for (uint64_t i = 1; i <= n; ++i) out.push_back(i);
    return out;
  }
  // An m of 0 or 1 with m below n keeps only the full length.
  if (m <= 1) return {n};
  for (uint64_t k = 0; k < m; ++k) {
    uint64_t length = k * (n - 1) / (m - 1) + 1;
    // A length equal to the previous one is skipped, so the result stays distinct.
    if (out.empty() || out.back() != length) out.push_back(length);
  }
  return out;
}

std::vector<std::string> prefix_labels(std::span<const uint64_t> lengths, std::u32string_view chars) {
  std::vector<std::string> out;
  out.reserve(lengths.size());
  for (uint64_t length : lengths) out.push_back(elide_start(prefix_text(chars, length), 6));
  return out;
}

std::optional<DrawnFigure> draw_prefixes(SolveBudget& budget, const FigureContext& ctx) {
  // A figure needs a slot to plot and a pack to solve with.
  if (ctx.slots.empty() || !budget.pack) return std::nullopt;
  // Only the first two qualifying texts are used; a third is never read.
  std::vector<LetterText> texts = letter_text_inputs(ctx.inputs, ctx.declared, 2);
  if (texts.empty()) return std::nullopt;
  std::optional<double> base = slot_number(ctx.answers, ctx.slots[0]);
  std::string axis_label = value_axis_label(ctx.answers, ctx.slots[0]);
  std::string plain = strip_paren_suffix(axis_label);
  // One text gives a line over its prefix lengths, and two give a grid over both.
  if (texts.size() == 1) return prefix_line(budget, ctx, texts[0], base, axis_label, plain);
  return prefix_grid(budget, ctx, texts[0], texts[1], base, plain);
}

}  // namespace orvane::figures
