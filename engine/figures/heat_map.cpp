// The heat map: when the answer is a category rather than a number, the capability is solved on a
// grid of values of the two best-ranked inputs around the user's values, and each cell is coloured
// by the category found there; a ring marks the user's own point and unsolved cells stay blank.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/sweep.hpp"
#include "engine/figures/texts.hpp"

namespace orvane::figures {

namespace {

// The most categories that get their own colour class. Meeting a fifth category drops the whole
// map.
constexpr size_t kMostCategories = 4;

// One coloured grid point: i indexes xs, j indexes ys, and category indexes categories.
struct Cell {
  size_t i;
  size_t j;
  size_t category;
};

// Pads the samples' range by 6% on each side. When the samples do not span a finite positive
// range, it first widens by 10% of |lo| each way, or by 1 at zero. For example, lo = hi = 5 gives
// 4.5..5.5, padded to 4.44..5.56.
AxisScale sample_scale(const std::vector<double>& s, double pixel_start, double pixel_end) {
  double lo = s.front(), hi = s.back();
  if (!(lo < hi) || !std::isfinite(hi - lo)) {
    double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo = lo - w;
    hi = hi + w;
  }
  double p = 0.06 * (hi - lo);
  return AxisScale{lo - p, hi + p, pixel_start, pixel_end, false};
}

// The span of cell k: from the midpoint with its left neighbour to the midpoint with its right
// one, the outer cells reaching half a step beyond the first and last samples.
std::pair<double, double> cell_span(const std::vector<double>& s, size_t k) {
  const size_t n = s.size();
  // With one sample the span has no width, and such a cell is later skipped.
  if (n == 1) return {s[0], s[0]};
  // For example, s = {0, 2, 6} gives k = 0 the span -1..1 and k = 2 the span 4..8.
  double left = k == 0 ? s[0] - (s[1] - s[0]) / 2 : (s[k - 1] + s[k]) / 2;
  double right = k + 1 == n ? s[n - 1] + (s[n - 1] - s[n - 2]) / 2 : (s[k] + s[k + 1]) / 2;
  return {left, right};
}

}  // namespace

std::optional<DrawnFigure> draw_heat_map(SolveBudget& budget, const FigureContext& ctx, const SweepPlan& a,
                                         const SweepPlan& b) {
  // a.shown_label names the answer whose category colours each cell.
  if (!a.shown_label || !budget.pack) return std::nullopt;
  const std::string& shade = *a.shown_label;
  const uint64_t r = remaining_solves(budget);
  // Takes at least min(r, 25) solves, or 60% of r when that is more. The grid side is
  // floor(sqrt(min(u, 121))), capped at 11. For example, r = 30 gives u = 25 and side 5, r = 100
  // gives u = 60 and side 7, and r = 20 gives side 4, so no map.
  const uint64_t u = std::max<uint64_t>(std::min<uint64_t>(r, 25),
                                        static_cast<uint64_t>(std::floor(0.6 * static_cast<double>(r))));
  const uint64_t j_size =
      static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(std::min<uint64_t>(u, 121)))));
  if (j_size < 5) return std::nullopt;
  const size_t m = std::min<uint64_t>(j_size, 11);
  std::vector<double> xs = pick_evenly(sweep_samples(a, m - 1), m);
  std::vector<double> ys = pick_evenly(sweep_samples(b, m - 1), m);
  if (xs.empty() || ys.empty()) return std::nullopt;

  std::vector<std::string> categories;
  std::vector<Cell> cells;
  // Rows go by y and columns by x. Each point sets a and then b on the user's inputs. A point that
  // is unsolved or has no label leaves no cell.
  for (size_t j = 0; j < ys.size(); ++j) {
    for (size_t i = 0; i < xs.size(); ++i) {
      std::vector<NamedArg> across = inputs_at(ctx.inputs, a, xs[i]);
      auto solved = solve_once(budget, inputs_at(across, b, ys[j]));
      if (!solved) continue;
      std::vector<AnswerValue> values = answer_values(*budget.pack, budget.key, *solved);
      const AnswerValue* answer = find_answer(values, shade);
      auto label = answer ? value_label(answer->value) : std::nullopt;
      if (!label) continue;
      // Categories are numbered in the order they are first met, which fixes both their colour
      // class and the legend order.
      auto at = std::find(categories.begin(), categories.end(), *label);
      if (at == categories.end()) {
        if (categories.size() == kMostCategories) return std::nullopt;
        categories.push_back(*label);
        at = categories.end() - 1;
      }
      cells.push_back({i, j, static_cast<size_t>(at - categories.begin())});
    }
  }
  if (categories.size() < 2 || cells.size() < 8) return std::nullopt;

  // The y pixel range runs from 278 down to 44, so larger values are drawn higher.
  const AxisScale xa = sample_scale(xs, 96, 504);
  const AxisScale ya = sample_scale(ys, 278, 44);
  static constexpr const char* kClass[] = {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"};
  std::string body;
  for (const Cell& c : cells) {
    auto [x0, x1] = cell_span(xs, c.i);
    auto [y0, y1] = cell_span(ys, c.j);
    // The outer half-steps can reach past the padded axes, so edges are clamped to the frame. A
    // cell clamped to no width or height is skipped.
    double left = std::clamp(xa.map(x0), 96.0, 504.0), right = std::clamp(xa.map(x1), 96.0, 504.0);
    double top = std::clamp(ya.map(y1), 44.0, 278.0), bottom = std::clamp(ya.map(y0), 44.0, 278.0);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
      continue;
    if (!(right > left) || !(bottom > top)) continue;
    body += "<rect class=\"" + std::string(kClass[c.category]) + "\" x=\"" + fixed(left, 1) + "\" y=\"" +
            fixed(top, 1) + "\" width=\"" + fixed(right - left, 1) + "\" height=\"" + fixed(bottom - top, 1) +
            "\"/>";
  }
  std::vector<LegendEntry> legend;
  for (size_t k = 0; k < categories.size(); ++k) legend.push_back({categories[k], kClass[k]});
  draw_axes(body, xa, ya, input_axis_label(a), input_axis_label(b), ctx.answer_summary, legend_left(legend));
  // Draws the ring as an outer circle of radius 8 and an inner dot of radius 4. It appears only
  // when both of the user's values map to finite pixels.
  double ux = xa.map(a.value), uy = ya.map(b.value);
  if (std::isfinite(ux) && std::isfinite(uy))
    body += "<circle class=\"ovp-k\" cx=\"" + fixed(ux, 1) + "\" cy=\"" + fixed(uy, 1) +
            "\" r=\"8\"/><circle class=\"ovp-m\" cx=\"" + fixed(ux, 1) + "\" cy=\"" + fixed(uy, 1) +
            "\" r=\"4\"/>";
  draw_legend(body, legend);

  const std::string label = capitalize_first(answer_label(ctx.answers, shade));
  std::optional<std::string> own;
  if (const AnswerValue* base = find_answer(ctx.answers, shade)) own = value_label(base->value);
  // Without a label of the user's own answer the ring clause says nothing of what it gives.
  std::string ring = own && !own->empty() ? "the ring marks your inputs, which give " + *own + "."
                                          : "the ring marks your inputs.";
  // The count of coloured cells comes before the grid size. For example, "… for 40 7 x 7
  // combinations" means nine cells are blank.
  std::string caption = label + " for " + std::to_string(cells.size()) + " " + std::to_string(xs.size()) +
                        " x " + std::to_string(ys.size()) + " combinations of " + slot_name(a) + " and " +
                        slot_name(b) + " around your inputs (the other inputs as entered); " + ring +
                        " Blank cells admit no answer.";
  return DrawnFigure{shorten_label(label, 50) + " over " + slot_name(a) + " and " + slot_name(b),
                     std::move(body), std::move(caption)};
}

}  // namespace orvane::figures
