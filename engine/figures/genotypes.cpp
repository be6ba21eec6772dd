// Genotype figures: for a capability that takes two or more genotypes written as letter pairs
// ("AaBb"), the answer when one gene takes each of its three genotypes: bars over every gene of the
// last genotype input, and a 3 x 3 grid over the first gene of the first two.
#include <cmath>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {

namespace {

// One declared text input that reads as letter pairs: its name, the trimmed text as typed, and the
// pairs in order. For example, "AaBb" gives the pairs "Aa" and "Bb".
struct GenotypeInput {
  std::string name;
  std::string text;
  std::vector<std::string> pairs;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Accepts only an even length from 2 to 16, so at most 8 genes. Each pair must be two ASCII
// letters that are the same letter in either case, and the case is kept as typed. "AaBB" gives
// {"Aa", "BB"}, while "Ab" and "AaB" give nothing.
std::optional<std::vector<std::string>> genes_of(std::string_view text) {
  if (text.size() < 2 || text.size() > 16 || text.size() % 2 != 0) return std::nullopt;
  std::vector<std::string> pairs;
  for (size_t i = 0; i < text.size(); i += 2) {
    char a = text[i], b = text[i + 1];
    if (!ascii_letter(a) || !ascii_letter(b) || lower(a) != lower(b)) return std::nullopt;
    pairs.push_back(std::string{a, b});
  }
  return pairs;
}

// Keeps the inputs in their given order, trimmed of white space before parsing. Any input that is
// undeclared, not text, has no scalar text or does not parse is skipped without a trace.
std::vector<GenotypeInput> genotype_inputs(const FigureContext& ctx) {
  std::vector<GenotypeInput> out;
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* f = declared_input(ctx, arg.name);
    if (!f || f->type != InputType::Text) continue;
    auto text = scalar_text(arg.value);
    if (!text) continue;
    std::string trimmed(trim_white_space(*text));
    if (auto pairs = genes_of(trimmed)) out.push_back({arg.name, std::move(trimmed), std::move(*pairs)});
  }
  return out;
}

// The lower-case first letter of each pair, so "AaBb" and "aabb" both give "ab". Matching keys
// mean the inputs name the same genes in the same order.
std::string gene_key(const GenotypeInput& g) {
  std::string key;
  for (const std::string& p : g.pairs) key += lower(p[0]);
  return key;
}

// Returns the dominant homozygote, the heterozygote and the recessive homozygote. A heterozygote
// pair is kept as typed ("aA" stays "aA"), and "Aa" is built only for homozygous pairs. This way
// exactly one of the three equals the user's pair, which is how the user's own genotype is
// recognised later.
std::vector<std::string> gene_genotypes(const std::string& pair) {
  char u = upper(pair[0]), l = lower(pair[0]);
  std::string hetero = pair[0] != pair[1] ? pair : std::string{u, l};
  return {std::string{u, u}, hetero, std::string{l, l}};
}

// The genotype text with one gene's pair replaced. For example, "AaBb" with gene 1 set to "bb"
// gives "Aabb".
std::string genotype_with(const GenotypeInput& g, size_t gene, const std::string& genotype) {
  std::string out;
  for (size_t i = 0; i < g.pairs.size(); ++i) out += i == gene ? genotype : g.pairs[i];
  return out;
}

}  // namespace

// Returns no figures unless there is an answer slot, a pack, and at least two genotype inputs that
// all share one gene key. It draws up to two figures, bars first and then the grid. Each figure is
// attempted only when the remaining solves cover it, and is kept only when enough of its values
// come back.
std::vector<std::optional<DrawnFigure>> draw_genotypes(SolveBudget& budget, const FigureContext& ctx) {
  std::vector<std::optional<DrawnFigure>> out;
  if (ctx.slots.empty() || !budget.pack) return out;
  std::vector<GenotypeInput> inputs = genotype_inputs(ctx);
  if (inputs.size() < 2) return out;
  for (const GenotypeInput& g : inputs) {
    if (gene_key(g) != gene_key(inputs[0])) return out;
  }
  // Only the first answer slot is plotted. base is the user's own answer, reused at the user's
  // genotypes so no solve is spent on them.
  const AnswerSlot& slot = ctx.slots[0];
  const std::optional<double> base = slot_number(ctx.answers, slot);
  const std::string y_title = value_axis_label(ctx.answers, slot);
  const std::string label = strip_paren_suffix(y_title);
  const std::string shown = entry_ref_text(slot);
  // Spends one solve from the budget and reads the slot's number. It gives nothing when the solve
  // is refused or fails, or when the slot holds no number.
  auto solved = [&](std::span<const NamedArg> in) -> std::optional<double> {
    auto r = solve_once(budget, in);
    if (!r) return std::nullopt;
    return slot_number(answer_values(*budget.pack, budget.key, *r), slot);
  };

  const GenotypeInput& last = inputs.back();
  const size_t n = last.pairs.size();
  // Each gene needs at most two solves, for its two genotypes other than the user's, so 2n covers
  // the whole bar figure. For example, 3 genes need 6 remaining solves.
  if (remaining_solves(budget) >= 2 * n) {
    std::vector<std::string> labels;
    BarSeries bars{"", {}};
    std::vector<size_t> highlighted;
    size_t present = 0;
    // Bars go gene by gene in dominant, hetero, recessive order. highlighted records the one bar
    // per gene that matches the user's pair.
    for (size_t g = 0; g < n; ++g) {
      for (const std::string& s : gene_genotypes(last.pairs[g])) {
        std::optional<double> value;
        if (s == last.pairs[g]) {
          value = base;
          highlighted.push_back(labels.size());
        } else {
          value = solved(inputs_with(ctx.inputs, last.name, genotype_with(last, g, s)));
        }
        labels.push_back(s);
        bars.values.push_back(value);
        present += value.has_value();
      }
    }
    // At least two bars must carry a value, base included, for the bar figure to be drawn.
    if (present >= 2) {
      std::string body = draw_bars(labels, std::span<const BarSeries>(&bars, 1), highlighted,
                                   "Genotype of one gene of " + last.name, y_title, ctx.answer_summary);
      // Without a number in the user's own answer the highlight says only what was typed.
      std::string gives = base ? ", which gives " + shown + " = " + format_sig(*base, 4) : "";
      out.push_back(DrawnFigure{
          capitalize_first(shorten_label(label, 50)) + " for each genotype of each gene of " + last.name,
          std::move(body),
          "Each bar: " + lowercase_first_word(label) + " with one gene of " + last.name +
              " changed to the genotype under it, every other gene and input as you entered them. "
              "Highlighted: your " +
              last.name + " = " + last.text + gives + "."});
    }
  }

  // The 3 x 3 grid has nine cells, but the user's own cell reuses base, so 8 solves suffice.
  if (remaining_solves(budget) >= 8) {
    const GenotypeInput& a = inputs[0];
    const GenotypeInput& b = inputs[1];
    std::vector<std::string> ga = gene_genotypes(a.pairs[0]), gb = gene_genotypes(b.pairs[0]);
    // Cells start as NaN, so a cell left unsolved stays without a value in the grid.
    std::vector<std::vector<double>> grid(3, std::vector<double>(3, NAN));
    size_t finite = 0;
    for (size_t i = 0; i < 3; ++i) {
      for (size_t j = 0; j < 3; ++j) {
        std::optional<double> value;
        if (ga[i] == a.pairs[0] && gb[j] == b.pairs[0]) {
          value = base;
        } else {
          // The first input's gene is changed first, then the second input's gene on that result,
          // so both changes reach the same solve.
          std::vector<NamedArg> in = inputs_with(ctx.inputs, a.name, genotype_with(a, 0, ga[i]));
          value = solved(inputs_with(in, b.name, genotype_with(b, 0, gb[j])));
        }
        if (value) {
          grid[i][j] = *value;
          ++finite;
        }
      }
    }
    // At least four of the nine cells must hold a number.
    if (finite >= 4) {
      std::vector<std::string> rows, columns;
      for (size_t k = 0; k < 3; ++k) {
        rows.push_back(a.name + " " + ga[k]);
        columns.push_back(b.name + " " + gb[k]);
      }
      std::string body = draw_cell_grid(grid, rows, columns, ctx.answer_summary);
      std::string gives = base ? "; " + shown + " = " + format_sig(*base, 4) : "";
      out.push_back(
          DrawnFigure{capitalize_first(shorten_label(label, 40)) +
                          " for every genotype of the first gene of " + a.name + " and " + b.name,
                      std::move(body),
                      "Each cell: " + lowercase_first_word(label) + " with the first gene of " + a.name +
                          " (row) and of " + b.name +
                          " (column) as labelled, every other gene and input as you entered them (your " +
                          a.name + " = " + a.text + ", " + b.name + " = " + b.text + gives + ")."});
    }
  }
  return out;
}

}  // namespace orvane::figures
