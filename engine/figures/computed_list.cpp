// The computed list figure: lists of numbers in a solved answer drawn without re-solving, either
// one list plotted against an increasing list (stems and dots), or every entry of up to three
// similar lists (bars up to 40 entries, a line beyond).
#include <cmath>
#include <string>
#include <vector>

#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {

namespace {

// One array answer that passed finite_numbers, with answer pointing into the span given to
// numeric_lists, so that span must outlive the list; whole is true only when every value equals
// its truncation ({1, 2, 3} yes, {1, 2.5} no).
struct NumericList {
  const AnswerValue* answer;
  std::vector<double> values;
  bool whole;
};

// Keeps the array answers of 2 to 400 items in their order in answers; an array that
// finite_numbers turns down is skipped, not cut.
std::vector<NumericList> numeric_lists(std::span<const AnswerValue> answers) {
  std::vector<NumericList> out;
  for (const AnswerValue& a : answers) {
    if (!a.value.is_array()) continue;
    const json::Array& items = a.value.items();
    if (items.size() < 2 || items.size() > 400) continue;
    auto numbers = finite_numbers(items);
    if (!numbers) continue;
    bool whole = true;
    for (double v : *numbers) whole = whole && v == std::trunc(v);
    out.push_back({&a, std::move(*numbers), whole});
  }
  return out;
}

// Equal neighbours fail ({1, 2, 2, 3} gives false); a list of zero or one value passes.
bool strictly_increasing(const std::vector<double>& v) {
  for (size_t i = 1; i < v.size(); ++i) {
    if (!(v[i] > v[i - 1])) return false;
  }
  return true;
}

// An empty or unbounded span is widened (by 1 around 0, else by a tenth of |lo|), then both ends
// get 6 % of the span so that no dot sits on the frame.
void widen_and_pad(double& lo, double& hi) {
  // Equal ends are widened first: lo = hi = 5 gives w = 0.5 and [4.5, 5.5], then padding of 0.06
  // gives [4.44, 5.56]; lo = hi = 0 gives [-1, 1], then [-1.12, 1.12].
  if (lo >= hi || !std::isfinite(hi - lo)) {
    double w = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo = lo - w;
    hi = hi + w;
  }
  double p = (hi - lo) * 0.06;
  lo = lo - p;
  hi = hi + p;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Both shorter than 3 bytes counts as alike; otherwise the first or last three code points after
// UTF-8 decoding must match, so "x_min" and "x_max" resemble through "x_m".
bool names_resemble(std::string_view a, std::string_view b) {
  if (a == b || (a.size() < 3 && b.size() < 3)) return true;
  std::u32string x = utf8_decode(a), y = utf8_decode(b);
  if (x.size() >= 3 && y.size() >= 3) {
    if (x.compare(0, 3, y, 0, 3) == 0) return true;
    if (x.compare(x.size() - 3, 3, y, y.size() - 3, 3) == 0) return true;
  }
  return false;
}

// Needs a non-empty partners list of at most three, each as long as x; draw_computed_list only
// calls it that way, and the three class tables below hold one entry per partner.
std::optional<DrawnFigure> against_figure(const FigureContext& ctx, const NumericList& x,
                                          const std::vector<const NumericList*>& partners) {
  const size_t n = x.values.size();
  // The y range starts at 0 on both ends, so zero always lies inside it and the stems drawn from
  // y0 start within the frame.
  double xlo = NAN, xhi = NAN, ylo = 0, yhi = 0;
  for (double v : x.values) {
    if (std::isnan(xlo) || v < xlo) xlo = v;
    if (std::isnan(xhi) || v > xhi) xhi = v;
  }
  for (const NumericList* y : partners) {
    for (double v : y->values) {
      ylo = std::min(ylo, v);
      yhi = std::max(yhi, v);
    }
  }
  widen_and_pad(xlo, xhi);
  widen_and_pad(ylo, yhi);
  // The x axis spans 408 pixels; the y pixels run from 278 down to 44, so larger values are drawn
  // higher.
  AxisScale xs{xlo, xhi, 96, 504, false};
  AxisScale ys{ylo, yhi, 278, 44, false};
  std::string x_title = value_axis_label(ctx.answers, AnswerSlot::whole(x.answer->name));
  std::string y_title = partners.size() == 1
                            ? value_axis_label(ctx.answers, AnswerSlot::whole(partners[0]->answer->name))
                            : "Value";

  static constexpr const char* kCurve[] = {"ovp-c", "ovp-c2", "ovp-c3"};
  static constexpr const char* kDot[] = {"ovp-d", "ovp-d2", "ovp-d3"};
  static constexpr const char* kLegend[] = {"ovp-b", "ovp-b2", "ovp-b3"};
  std::vector<LegendEntry> legend;
  // A legend is built only for two or more partners; with one partner the y title already names
  // it, and legend_left of the empty list leaves the answer text unconstrained.
  for (size_t i = 0; partners.size() >= 2 && i < partners.size(); ++i)
    legend.push_back({partners[i]->answer->name, kLegend[i]});
  std::string body;
  draw_axes(body, xs, ys, x_title, y_title, ctx.answer_summary, legend_left(legend));
  const double y0 = ys.map(0);
  std::vector<std::string> names;
  for (size_t i = 0; i < partners.size(); ++i) {
    std::vector<std::optional<std::pair<double, double>>> points;
    for (size_t t = 0; t < n; ++t) points.emplace_back(std::pair{x.values[t], partners[i]->values[t]});
    body += "<path class=\"" + std::string(kCurve[i]) + "\" d=\"" + curve_path(points, xs, ys) + "\"/>";
    // The path above joins all n points, but dots stop at 200, and stems are added only when n is
    // at most 40.
    for (size_t t = 0; t < std::min<size_t>(n, 200); ++t) {
      double px = xs.map(x.values[t]);
      double py = ys.map(partners[i]->values[t]);
      // A point whose pixel is not finite gets neither a stem nor a dot, so no non-finite
      // coordinate is written.
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      if (n <= 40 && std::isfinite(y0))
        body += "<line class=\"ovp-g\" x1=\"" + fixed(px, 1) + "\" y1=\"" + fixed(y0, 1) + "\" x2=\"" +
                fixed(px, 1) + "\" y2=\"" + fixed(py, 1) + "\"/>";
      body += "<circle class=\"" + std::string(kDot[i]) + "\" cx=\"" + fixed(px, 1) + "\" cy=\"" +
              fixed(py, 1) + "\" r=\"3.5\"/>";
    }
    names.push_back(partners[i]->answer->name);
  }
  draw_legend(body, legend);
  std::string title = shorten_label(strip_paren_suffix(y_title), 50) + " against " +
                      lowercase_first_word(shorten_label(strip_paren_suffix(x_title), 50));
  std::string caption = "The computed " + join(names, " and ") + " plotted against " + x.answer->name + " (" +
                        std::to_string(n) + " points, from your inputs).";
  return DrawnFigure{std::move(title), std::move(body), std::move(caption)};
}

// lists[0] is the reference; at most two later lists join it, and only when they have its length,
// unit and wholeness and a resembling name. The caller passes a non-empty list.
std::optional<DrawnFigure> entries_figure(const FigureContext& ctx, const std::vector<NumericList>& lists) {
  const NumericList& r = lists[0];
  std::vector<const NumericList*> group = {&r};
  for (size_t i = 1; i < lists.size() && group.size() < 3; ++i) {
    const NumericList& o = lists[i];
    if (o.values.size() == r.values.size() && o.answer->unit == r.answer->unit && o.whole == r.whole &&
        names_resemble(o.answer->name, r.answer->name))
      group.push_back(&o);
  }
  const size_t n = r.values.size();
  std::vector<std::string> labels;
  // Entry labels come from the first answer array of exactly n items that are all strings, each
  // cut to 10 characters; with none, the entries are numbered 1 to n.
  for (const AnswerValue& a : ctx.answers) {
    if (!a.value.is_array() || a.value.items().size() != n) continue;
    bool texts = true;
    for (const json::Value& v : a.value.items()) texts = texts && v.is_string();
    if (!texts) continue;
    for (const json::Value& v : a.value.items()) labels.push_back(shorten_label(v.text(), 10));
    break;
  }
  if (labels.empty()) {
    for (size_t i = 1; i <= n; ++i) labels.push_back(std::to_string(i));
  }
  std::string y_title = group.size() == 1
                            ? value_axis_label(ctx.answers, AnswerSlot::whole(r.answer->name))
                            : "Value" + (has_unit(r.answer->unit) ? " (" + r.answer->unit + ")" : "");
  std::vector<std::string> names;
  for (const NumericList* l : group) names.push_back(l->answer->name);

  std::string body;
  // Up to 40 entries are drawn as bars; beyond that as a line over x = 1 to n, with the x axis
  // padded and no log scale.
  if (n <= 40) {
    std::vector<BarSeries> series;
    for (const NumericList* l : group) {
      BarSeries s{l->answer->name, {}};
      for (double v : l->values) s.values.emplace_back(v);
      series.push_back(std::move(s));
    }
    body = draw_bars(labels, series, {}, "Entry", y_title, ctx.answer_summary);
  } else {
    std::vector<Curve> curves;
    for (const NumericList* l : group) {
      Curve c{l->answer->name, {}};
      for (size_t t = 0; t < n; ++t)
        c.points.emplace_back(std::pair{static_cast<double>(t + 1), l->values[t]});
      curves.push_back(std::move(c));
    }
    draw_line_chart(body, curves, {}, "Entry", 1.0, static_cast<double>(n), y_title, std::nullopt, "",
                    ctx.answer_summary, true, false);
  }
  std::string title =
      group.size() == 1 ? computed_title(strip_paren_suffix(y_title)) : "The computed " + join(names, ", ");
  std::vector<std::string> shown;
  // The caption quotes the reference list's first 8 values to 4 significant digits and adds "..."
  // only when a ninth exists.
  for (size_t i = 0; i < std::min<size_t>(n, 8); ++i) shown.push_back(format_sig(r.values[i], 4));
  std::string caption = "Every entry of " + join(names, ", ") + " as computed for your inputs (" +
                        std::to_string(n) + " entries" +
                        (group.size() > 1 ? ", " + r.answer->name + " first" : std::string()) + ": " +
                        join(shown, ", ") + (n >= 9 ? ", ..." : "") + ").";
  return DrawnFigure{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace

// The x list is the first list with at least 4 strictly increasing values that has a partner: a
// list of another name and the same length that is not all whole, up to three taken in list order.
// With no such pair, every entry of lists[0] and its group is drawn.
std::optional<DrawnFigure> draw_computed_list(const FigureContext& ctx) {
  std::vector<NumericList> lists = numeric_lists(ctx.answers);
  if (lists.empty()) return std::nullopt;
  for (const NumericList& x : lists) {
    if (x.values.size() < 4 || !strictly_increasing(x.values)) continue;
    std::vector<const NumericList*> partners;
    for (const NumericList& y : lists) {
      if (partners.size() == 3) break;
      if (y.answer->name != x.answer->name && y.values.size() == x.values.size() && !y.whole)
        partners.push_back(&y);
    }
    if (!partners.empty()) return against_figure(ctx, x, partners);
  }
  return entries_figure(ctx, lists);
}

}  // namespace orvane::figures
