// Roots in the complex plane: each complex answer is a marked point on axes of equal scale, and,
// when an input can be swept, a line traces how every root moves as that input runs over its
// range (samples solved in bisection order, so that a trace the budget cuts short still spans it).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/sweep.hpp"
#include "engine/figures/texts.hpp"
#include "engine/runtime/num.hpp"

namespace orvane::figures {

namespace {

// An answer's own complex value: marked on the plot and listed in the caption.
struct UserPoint {
  std::string name;
  double re;
  double im;
};

using Track = std::vector<std::optional<std::pair<double, double>>>;

// Returns the first answer with that name, or nullptr when there is none; later answers with the
// same name are never reached.
const AnswerValue* first_named(std::span<const AnswerValue> answers, std::string_view name) {
  for (const AnswerValue& a : answers) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

std::vector<Track> trace_roots(SolveBudget& budget, const FigureContext& ctx, const SweepPlan& plan,
                               const std::vector<std::string>& names) {
  uint64_t r = remaining_solves(budget);
  // The sample count is the larger of min(r, 9) and 30% of the solves left, raised to 2 when below
  // 3 and capped at 31; e.g. r = 50 gives 15, r = 5 gives 5, r = 0 gives 2.
  uint64_t n = std::max<uint64_t>(std::min<uint64_t>(r, 9),
                                  static_cast<uint64_t>(std::floor(0.3 * static_cast<double>(r))));
  if (n < 3) n = 2;
  n = std::min<uint64_t>(n, 31);
  std::vector<double> samples = sweep_samples(plan, n);
  struct Record {
    double x;
    std::vector<std::optional<std::pair<double, double>>> roots;
  };
  std::vector<Record> records;
  // Bisection order makes the first solves span the whole range, so a trace the budget stops early
  // still covers it.
  for (size_t i : bisection_order(samples.size())) {
    if (i >= samples.size()) continue;
    if (!budget_open(budget)) break;
    auto result = solve_once(budget, inputs_at(ctx.inputs, plan, samples[i]));
    // A failed solve leaves no record at all, so the lines pass straight over that sample.
    if (!result) continue;
    std::vector<AnswerValue> values = answer_values(*budget.pack, budget.key, *result);
    Record rec{samples[i], {}};
    for (const std::string& name : names) {
      const AnswerValue* a = first_named(values, name);
      rec.roots.push_back(a ? complex_parts(a->value) : std::nullopt);
    }
    records.push_back(std::move(rec));
  }
  // Solves arrive in bisection order; sorting by x restores the order in which each line is drawn.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.x < b.x; });
  std::vector<Track> tracks(names.size());
  for (const Record& rec : records) {
    for (size_t j = 0; j < names.size(); ++j) {
      // A root missing at a sample is left out rather than stored as a gap, so every track holds
      // only present points.
      if (rec.roots[j]) tracks[j].push_back(rec.roots[j]);
    }
  }
  return tracks;
}

}  // namespace

std::optional<DrawnFigure> draw_roots(SolveBudget& budget, const FigureContext& ctx,
                                      const std::vector<SweepPlan>& plans) {
  std::vector<std::string> names;
  for (const AnswerValue& a : ctx.answers) {
    if (names.size() == 4) break;
    // Up to four answers whose values are objects holding both "re" and "im", in answer order.
    if (a.value.is_object() && a.value.find("re") && a.value.find("im")) names.push_back(a.name);
  }
  if (names.empty()) return std::nullopt;
  std::vector<UserPoint> users;
  for (const std::string& name : names) {
    const AnswerValue* a = first_named(ctx.answers, name);
    // A name whose parts cannot be read is still traced but gets no marker.
    if (auto parts = a ? complex_parts(a->value) : std::nullopt)
      users.push_back({name, parts->first, parts->second});
  }
  bool unit_circle = false;
  for (const AnswerValue& a : ctx.answers) {
    // The unit circle is drawn when any answer's label contains "radius" or its name is exactly
    // "radius".
    unit_circle = unit_circle || a.label.find("radius") != std::string::npos || a.name == "radius";
  }
  const SweepPlan* plan = plans.empty() ? nullptr : &plans[0];
  std::vector<Track> tracks =
      plan && budget.pack ? trace_roots(budget, ctx, *plan, names) : std::vector<Track>(names.size());

  std::vector<double> xs, ys;
  for (const Track& t : tracks) {
    for (const auto& p : t) {
      // Dereferencing is sound because trace_roots stores only present points.
      xs.push_back(p->first);
      ys.push_back(p->second);
    }
  }
  for (const UserPoint& u : users) {
    xs.push_back(u.re);
    ys.push_back(u.im);
  }
  // The origin is always in view, and for the unit circle so are ±1 on both axes, so the whole
  // circle fits.
  xs.push_back(0);
  ys.push_back(0);
  if (unit_circle) {
    for (double v : {-1.0, 1.0}) {
      xs.push_back(v);
      ys.push_back(v);
    }
  }
  // Equal scale: one unit as long across (408 pixels) as up (234 pixels).
  auto [xa, ya] = equal_scale_view(xs, ys);

  std::string body;
  draw_axes(body, xa, ya, "Real part", "Imaginary part", ctx.answer_summary);
  open_plot_clip(body);
  if (unit_circle) {
    // The radius is one unit measured along the x axis, which the equal scale makes the same
    // length along y.
    double cx = xa.map(0), cy = ya.map(0), radius = std::fabs(xa.map(1) - xa.map(0));
    if (std::isfinite(cx) && std::isfinite(cy) && std::isfinite(radius))
      body += "<circle class=\"ovp-c4\" stroke-dasharray=\"5 4\" cx=\"" + fixed(cx, 1) + "\" cy=\"" +
              fixed(cy, 1) + "\" r=\"" + fixed(radius, 1) + "\"/>";
  }
  static constexpr const char* kCurve[] = {"ovp-c", "ovp-c2", "ovp-c3", "ovp-c4"};
  for (size_t j = 0; j < tracks.size(); ++j) {
    std::string d = curve_path(tracks[j], xa, ya);
    // Classes cycle by root index; since at most four names are kept, each root gets its own
    // colour.
    if (!d.empty()) body += "<path class=\"" + std::string(kCurve[j % 4]) + "\" d=\"" + d + "\"/>";
  }
  // Closes the group opened by open_plot_clip; the markers and their texts are added after it.
  body += "</g>";
  std::vector<std::string> given;
  for (size_t i = 0; i < users.size(); ++i) {
    const UserPoint& u = users[i];
    std::string text = u.name + " = " + complex_text(u.re, u.im);
    given.push_back(text);
    double px = xa.map(u.re), py = ya.map(u.im);
    // A point that maps off to a non-finite position is still listed in the caption but gets no
    // marker.
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    body += "<circle class=\"ovp-m\" cx=\"" + fixed(px, 1) + "\" cy=\"" + fixed(py, 1) + "\" r=\"6\"/>";
    // Each label drops 16 pixels more than the one before, so labels of nearby roots stack; e.g.
    // the third sits at py + 24.
    body += "<text class=\"ovp-mt\" x=\"" + fixed(px + 9, 1) + "\" y=\"" +
            fixed(py - 8 + 16 * static_cast<double>(i), 1) + "\">" + xml_escape(text) + "</text>";
  }

  std::string title = "The roots in the complex plane";
  if (plan) title += " as " + slot_name(*plan) + " varies";
  // Each clause of the caption is written only when it has something to say: without a user
  // point there is no "Your inputs give" clause at all.
  std::vector<std::string> clauses;
  if (!given.empty()) {
    std::string list;
    for (size_t i = 0; i < given.size(); ++i) list += (i ? ", " : "") + given[i];
    clauses.push_back("Your inputs give " + list + ".");
  }
  if (plan) {
    // The stated range comes from the plan's sweep range, not from the samples that actually
    // answered.
    auto [lo, hi] = sweep_range(*plan);
    clauses.push_back("The lines trace each root as " + slot_name(*plan) + " runs from " + format_sig(lo, 4) +
                      " to " + format_sig(hi, 4) + " (the other inputs as entered).");
  }
  if (unit_circle) clauses.push_back("Dashed: the unit circle.");
  std::string caption;
  for (size_t i = 0; i < clauses.size(); ++i) caption += (i ? " " : "") + clauses[i];
  return DrawnFigure{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace orvane::figures
