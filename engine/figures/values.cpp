// Named values and answers side by side: the fallbacks that give every answer with a finite number
// at least one figure.
#include "engine/figures/values.hpp"

#include <algorithm>

#include "engine/figures/chart.hpp"
#include "engine/figures/texts.hpp"

namespace orvane::figures {

// Draws the first object answer, apart from complex {re, im} pairs, as bars of its members that
// are finite numbers, with member keys as labels.
std::optional<DrawnFigure> draw_map_entries(const FigureContext& ctx, size_t minimum) {
  for (const AnswerValue& a : ctx.answers) {
    const json::Value& v = a.value;
    if (!v.is_object() || (v.find("re") && v.find("im"))) continue;
    const json::Object& members = v.members();
    // Objects with fewer than minimum members or more than 30 are skipped.
    if (members.size() < minimum || members.size() > 30) continue;
    std::vector<std::pair<std::string, double>> items;
    for (const auto& [key, value] : members) {
      if (auto x = finite_number(value)) items.emplace_back(key, *x);
    }
    // Non-numeric members drop out, so the count is checked again; the empty check still matters
    // when minimum is 0.
    if (items.size() < minimum || items.empty()) continue;
    std::vector<std::string> labels;
    BarSeries series{a.name, {}};
    for (const auto& [key, x] : items) {
      labels.push_back(shorten_label(key, 10));
      series.values.push_back(x);
    }
    std::string y_title = value_axis_label(ctx.answers, AnswerSlot::whole(a.name));
    DrawnFigure fig;
    // One bar series named after the answer, with labels cut to 10 characters and the value axis
    // titled from the answer's label and unit.
    fig.body = draw_bars(labels, std::span<const BarSeries>(&series, 1), {}, "", y_title, ctx.answer_summary);
    std::string plain = strip_paren_suffix(y_title);
    fig.title = computed_title(plain);
    std::string list;
    for (size_t i = 0; i < items.size(); ++i)
      list += (i ? ", " : "") + items[i].first + " " + sig4(items[i].second);
    fig.caption = capitalize_first(plain) + " for your inputs: " + list + ".";
    return fig;
  }
  return std::nullopt;
}

// Draws the scalar answers that share the most common unit as one bar series.
std::optional<DrawnFigure> draw_answers_side_by_side(const FigureContext& ctx, size_t minimum) {
  std::vector<std::pair<const AnswerValue*, double>> scalars;
  for (const AnswerValue& a : ctx.answers) {
    if (auto x = finite_number(a.value)) scalars.emplace_back(&a, *x);
  }
  if (scalars.empty()) return std::nullopt;
  std::vector<std::pair<const AnswerValue*, double>> group;
  // For each scalar, collects every scalar with the same unit; only a strictly larger group
  // replaces the current one, so on a tie the unit met first wins.
  for (const auto& s : scalars) {
    std::vector<std::pair<const AnswerValue*, double>> same;
    for (const auto& t : scalars) {
      if (t.first->unit == s.first->unit) same.push_back(t);
    }
    if (same.size() > group.size()) group = std::move(same);
  }
  if (group.size() < minimum) return std::nullopt;
  // The full group size is kept before trimming so the title and caption wording depends on how
  // many answers matched, not on how many bars are drawn.
  const size_t whole = group.size();
  // At most 12 bars are drawn, and the caption lists only these 12.
  group.resize(std::min<size_t>(group.size(), 12));
  std::vector<std::string> labels;
  BarSeries series;
  for (const auto& [a, x] : group) {
    labels.push_back(shorten_label(a->name, 12));
    series.values.push_back(x);
  }
  const std::string& unit = group.front().first->unit;
  std::string y_title = has_unit(unit) ? "Value (" + unit + ")" : "Value";
  DrawnFigure fig;
  fig.body = draw_bars(labels, std::span<const BarSeries>(&series, 1), {}, "", y_title, ctx.answer_summary);
  std::string head;
  if (whole == 1) {
    fig.title = computed_title(
        strip_paren_suffix(value_axis_label(ctx.answers, AnswerSlot::whole(group[0].first->name))));
    head = "The answer";
  } else {
    fig.title = "The computed values side by side";
    head = "Every answer of one unit";
  }
  std::string list;
  for (size_t i = 0; i < group.size(); ++i) {
    const AnswerValue* a = group[i].first;
    // Each answer falls back to its name when it has no label.
    list += (i ? "; " : "") + a->name + " (" + (a->label.empty() ? a->name : a->label) +
            ") = " + sig4(group[i].second);
  }
  fig.caption = head + " for your inputs: " + list + ".";
  return fig;
}

}  // namespace orvane::figures
