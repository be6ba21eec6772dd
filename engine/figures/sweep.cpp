// The sweep figure. Samples are solved in bisection order, so that a sweep the budget cuts short
// still spans its range; when fewer than half the samples answer, one more pass zooms into the
// region that answers. A solve that fails leaves a gap in the curves; one cut by its step limit is
// counted as too slow; a sample the budget refuses leaves no trace.
#include "engine/figures/sweep.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/figures/chart.hpp"
#include "engine/figures/texts.hpp"

namespace orvane::figures {

std::pair<double, double> sweep_range(const SweepPlan& p) {
  const double v = p.value;
  double lo, hi;
  if (p.step) {
    lo = v - 8 * *p.step;
    hi = v + 8 * *p.step;
  } else if (p.log && v > 0) {
    lo = v / 10;
    hi = v * 10;
  } else if (p.wide) {
    double d = v == 0 ? 3 : 2 * std::fabs(v);
    lo = v - d;
    hi = v + d;
  } else if (p.integer && v >= 10) {
    lo = v - 20;
    hi = v + 20;
  } else if (p.integer) {
    double d = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
    hi = v + d;
    lo = v < 0 ? v - d : std::max(v - d, 0.0);
  } else if (v != 0) {
    lo = std::min(0.25 * v, 1.75 * v);
    hi = std::max(0.25 * v, 1.75 * v);
  } else {
    lo = -1;
    hi = 1;
  }
  if (p.min) lo = std::max(lo, *p.min);
  if (p.max) hi = std::min(hi, *p.max);
  if (lo >= hi) hi = lo + (p.integer ? 4 : 1);
  return {lo, hi};
}

std::vector<double> sweep_samples(const SweepPlan& p, size_t count) {
  const double v = p.value;
  auto [lo, hi] = sweep_range(p);
  std::vector<double> out;
  if (p.samples) {
    for (double x : *p.samples) {
      if (out.size() == 64) break;
      if (std::isfinite(x)) out.push_back(x);
    }
  } else if (p.step) {
    const double s = *p.step;
    int64_t h = std::max<int64_t>(1, std::min<int64_t>(static_cast<int64_t>(count / 2), 8));
    for (int64_t k = -h; k <= h; ++k) {
      double x = v + static_cast<double>(k) * s;
      if (lo <= x && x <= hi) out.push_back(x);
    }
  } else if (p.integer) {
    double N = hi < lo ? 1 : std::floor(hi - lo) + 1;
    double m = std::max(1.0, std::ceil(N / static_cast<double>(count)));
    double total = std::ceil(N / m);
    // The count of whole samples is bounded by the wanted count; an unbounded range gives none.
    for (double i = 0; i < total && out.size() <= count; i += 1) out.push_back(lo + i * m);
  } else if (p.log && lo > 0) {
    for (size_t i = 0; i < count; ++i)
      out.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / static_cast<double>(count - 1)));
  } else {
    for (size_t i = 0; i < count; ++i)
      out.push_back(lo + (static_cast<double>(i) * (hi - lo)) / static_cast<double>(count - 1));
  }
  const double t = std::max(std::fabs(v), 1e-300) * 1e-12;
  bool found = false;
  for (double x : out) found = found || std::fabs(x - v) <= t;
  if (!found) {
    out.push_back(v);
    sort_ascending(out);
  }
  return out;
}

std::vector<size_t> bisection_order(size_t n) {
  std::vector<size_t> out;
  if (n == 0) return out;
  out.push_back(0);
  if (n > 1) out.push_back(n - 1);
  std::deque<std::pair<size_t, size_t>> queue{{0, n - 1}};
  while (!queue.empty()) {
    auto [a, b] = queue.front();
    queue.pop_front();
    size_t m = (a + b) / 2;
    if (m != a && m != b) {
      out.push_back(m);
      queue.emplace_back(a, m);
      queue.emplace_back(m, b);
    }
  }
  return out;
}

bool keep_plan(std::span<const std::string> node_names, std::span<const FigureInput> declared,
               const SweepPlan& plan) {
  if (plan.value - std::trunc(plan.value) != 0) return true;
  std::string text = rounded_integer_text(plan.value);
  if (std::find(node_names.begin(), node_names.end(), text) == node_names.end()) return true;
  for (const FigureInput& f : declared) {
    if (f.name == plan.name) return !(f.type == InputType::Number || f.type == InputType::Vector);
  }
  return true;
}

namespace {

struct SweepRecord {
  std::vector<std::optional<double>> values;
  double x = 0;
  std::optional<std::string> shade_label;
  bool answered() const {
    if (shade_label) return true;
    for (const auto& v : values) {
      if (v) return true;
    }
    return false;
  }
};

SweepRecord record_of(std::span<const AnswerValue> answers, const SweepPlan& plan, double x) {
  SweepRecord r;
  r.x = x;
  for (const AnswerSlot& s : plan.slots) r.values.push_back(slot_number(answers, s));
  r.shade_label = answer_value_label(answers, plan.shown_label);
  return r;
}

// Stable by x; NaN never makes the order undefined.
void sort_records(std::vector<SweepRecord>& records) {
  stable_sort_by(records, [](const SweepRecord& a, const SweepRecord& b) { return a.x < b.x; });
}

// One sweep's solves and what they gave, in the order they were made until sorted.
struct SweepRun {
  SolveBudget& budget;
  const FigureContext& ctx;
  const SweepPlan& plan;
  std::vector<SweepRecord> records;
  std::vector<double> too_slow;  // values whose solve hit its step limit

  // One solve at x: a solved record, a too-slow value, or an unanswered record.
  void solve_at(double x) {
    std::vector<NamedArg> inputs = inputs_at(ctx.inputs, plan, x);
    if (auto r = solve_once(budget, inputs)) {
      std::vector<AnswerValue> answers = answer_values(*budget.pack, budget.key, *r);
      records.push_back(record_of(answers, plan, x));
    } else if (budget.limit_hit) {
      too_slow.push_back(x);
    } else {
      SweepRecord empty;
      empty.x = x;
      empty.values.resize(plan.slots.size());
      records.push_back(std::move(empty));
    }
  }
  size_t answered_count() const {
    size_t answered = 0;
    for (const SweepRecord& r : records) answered += r.answered() ? 1 : 0;
    return answered;
  }
};

// Outward from the user's value one whole step at a time, both sides in turn, until more than 15
// points answer, the walk has started four solves per wanted sample (at least 96), or the budget
// closes. Values outside the input's bounds are skipped without a solve.
void walk_whole_steps(SweepRun& run, size_t n) {
  const double v = run.plan.value;
  run.records.push_back(record_of(run.ctx.answers, run.plan, v));
  uint64_t started = 0;
  const uint64_t most = 4 * std::max<uint64_t>(n, 24);
  for (int k = 1; k <= 400; ++k) {
    for (double x : {v - k, v + k}) {
      if (started >= most || run.answered_count() > 15 || !budget_open(run.budget)) return;
      if ((run.plan.min && x < *run.plan.min) || (run.plan.max && x > *run.plan.max)) continue;
      ++started;
      run.solve_at(x);
    }
  }
}

// One pass over the samples in bisection order. The user's own value is read from the base
// answers; a value already solved, or known to be too slow, is not solved again.
void sample_pass(SweepRun& run, const std::vector<double>& samples) {
  const double v = run.plan.value;
  const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
  for (size_t i : bisection_order(samples.size())) {
    double x = samples[i];
    bool seen = std::find(run.too_slow.begin(), run.too_slow.end(), x) != run.too_slow.end();
    for (const SweepRecord& r : run.records) seen = seen || r.x == x;
    if (seen) continue;
    if (std::fabs(x - v) <= tol) {
      run.records.push_back(record_of(run.ctx.answers, run.plan, x));
      continue;
    }
    if (!budget_open(run.budget)) continue;
    run.solve_at(x);
  }
  sort_records(run.records);
}

// When fewer than half the sorted records answer: samples spread evenly between the answered
// region's outer neighbours, as many as the budget affords (from 8 to 25). None otherwise.
std::vector<double> zoom_samples(const SweepRun& run) {
  const std::vector<SweepRecord>& records = run.records;
  std::vector<double> samples;
  std::vector<size_t> answered;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].answered()) answered.push_back(i);
  }
  if (answered.empty() || 2 * answered.size() >= records.size() || remaining_solves(run.budget) < 8)
    return samples;
  size_t i0 = answered.front() > 0 ? answered.front() - 1 : 0;
  size_t i1 = std::min(answered.back() + 1, records.size() - 1);
  double lo = records[i0].x, hi = records[i1].x;
  uint64_t r = remaining_solves(run.budget);
  uint64_t k = std::min<uint64_t>(std::max<uint64_t>(std::min<uint64_t>(r, 8), r / 2), 25);
  for (uint64_t j = 1; j < k; ++j)
    samples.push_back(lo + (static_cast<double>(j) * (hi - lo)) / static_cast<double>(k));
  return samples;
}

// What the records show: the answered ones, the shade texts, whether the numbers are flat, and the
// range drawn with the records inside it.
struct SweepShape {
  std::vector<const SweepRecord*> answered;
  std::vector<std::string> distinct;  // shade texts in order of first appearance
  bool bands = false;
  bool flat = true;
  double xmin = 0, xmax = 0;  // of the answered records
  double lo = 0, hi = 0;      // the chart's range, the user's value included
  std::vector<const SweepRecord*> kept;
};

SweepShape sweep_shape(const std::vector<SweepRecord>& records, double v) {
  SweepShape sh;
  for (const SweepRecord& r : records) {
    if (r.answered()) sh.answered.push_back(&r);
  }
  for (const SweepRecord* r : sh.answered) {
    if (r->shade_label && std::find(sh.distinct.begin(), sh.distinct.end(), *r->shade_label) == sh.distinct.end())
      sh.distinct.push_back(*r->shade_label);
  }
  // More than four bands would be too narrow to read.
  sh.bands = sh.distinct.size() >= 2 && sh.distinct.size() <= 4;
  bool any = false;
  double mn = 0, mx = 0;
  for (const SweepRecord* r : sh.answered) {
    for (const auto& y : r->values) {
      if (!y) continue;
      if (!any || *y < mn) mn = *y;
      if (!any || *y > mx) mx = *y;
      any = true;
    }
  }
  sh.flat = !any || mx - mn <= std::max(std::fabs(mx), std::fabs(mn)) * 1e-12;
  if (sh.answered.empty()) return sh;
  sh.xmin = sh.answered.front()->x;
  sh.xmax = sh.answered.front()->x;
  for (const SweepRecord* r : sh.answered) {
    sh.xmin = std::min(sh.xmin, r->x);
    sh.xmax = std::max(sh.xmax, r->x);
  }
  sh.lo = std::min(sh.xmin, v);
  sh.hi = std::max(sh.xmax, v);
  for (const SweepRecord& r : records) {
    if (r.x >= sh.lo && r.x <= sh.hi) sh.kept.push_back(&r);
  }
  return sh;
}

// One curve per plotted answer with at least two points; a record without the value breaks it.
std::vector<Curve> sweep_curves(const SweepPlan& plan, const SweepShape& sh) {
  std::vector<Curve> curves;
  if (sh.flat) return curves;
  for (size_t s = 0; s < plan.slots.size(); ++s) {
    Curve c{entry_ref_text(plan.slots[s]), {}};
    size_t present = 0;
    for (const SweepRecord* r : sh.kept) {
      if (s < r->values.size() && r->values[s]) {
        c.points.emplace_back(std::pair{r->x, *r->values[s]});
        ++present;
      } else {
        c.points.emplace_back(std::nullopt);
      }
    }
    if (present >= 2) curves.push_back(std::move(c));
  }
  return curves;
}

// The y axis title: the one answer's label (its short name and unit when the label is too long to
// fit the axis), or "Value" with the unit the curves share.
std::string sweep_y_title(const FigureContext& ctx, const SweepPlan& plan, const std::vector<Curve>& curves) {
  if (curves.empty()) return std::string();
  const AnswerSlot& first = plan.slots.front();
  const AnswerValue* a = find_answer(ctx.answers, first.name);
  if (plan.slots.size() == 1 || curves.size() == 1) {
    std::string y_title = value_axis_label(ctx.answers, first);
    if (char_count(y_title) >= 35) {
      y_title = entry_ref_text(first);
      if (a && has_unit(a->unit)) y_title += " (" + a->unit + ")";
    }
    return y_title;
  }
  if (first.kind == AnswerSlot::Kind::Whole && a && has_unit(a->unit)) return "Value (" + a->unit + ")";
  return "Value";
}

std::string sweep_caption(const SweepRun& run, const SweepShape& sh, const std::string& subject,
                          std::optional<double> y0) {
  const SweepPlan& plan = run.plan;
  const double v = plan.value;
  std::string unit = unit_suffix(plan.unit);
  std::string caption = capitalize_first(strip_paren_suffix(subject)) + " as " + slot_name(plan) + " runs from " +
                        sig4(sh.xmin) + " to " + sig4(sh.xmax) + unit + ", every other input as you entered it (" +
                        std::to_string(sh.answered.size()) + " solutions).";
  size_t unanswered = 0;
  for (const SweepRecord* r : sh.kept) unanswered += r->answered() ? 0 : 1;
  if (unanswered > 0)
    caption += " Values in this range where the inputs admit no answer (" + std::to_string(unanswered) + " of " +
               std::to_string(sh.kept.size()) + ") are left out.";
  size_t slow = 0;
  for (double x : run.too_slow) slow += (x >= sh.lo && x <= sh.hi) ? 1 : 0;
  if (slow > 0)
    caption += " " + std::to_string(slow) + " value" + (slow == 1 ? "" : "s") +
               " that would take too long to compute here " + (slow == 1 ? "is" : "are") + " left out.";
  if (y0)
    caption += " Marked: your " + slot_name(plan) + " = " + sig4(v) + unit + " gives " +
               entry_ref_text(plan.slots.front()) + " = " + sig4(*y0) + ".";
  if (sh.bands) {
    std::string list;
    for (size_t i = 0; i < std::min<size_t>(sh.distinct.size(), 4); ++i) list += (i ? ", " : "") + sh.distinct[i];
    caption += " Shaded by " + lowercase_first_word(answer_label(run.ctx.answers, *plan.shown_label)) + ": " +
               list + ".";
  }
  return caption;
}

}  // namespace

std::optional<DrawnFigure> draw_sweep(SolveBudget& budget, const FigureContext& ctx, const SweepPlan& plan,
                                      size_t n) {
  const double v = plan.value;
  if (plan.slots.empty() && !plan.shown_label) return std::nullopt;
  SweepRun run{budget, ctx, plan, {}, {}};
  if (plan.whole_steps) {
    walk_whole_steps(run, n);
    sort_records(run.records);
  } else {
    sample_pass(run, sweep_samples(plan, std::max<size_t>(n, 3)));
    // A plan of its own samples or spacing keeps them; a plain one may zoom in once.
    const bool refinable = !plan.integer && !plan.step && !plan.samples;
    if (refinable) {
      std::vector<double> zoom = zoom_samples(run);
      if (!zoom.empty()) sample_pass(run, zoom);
    }
  }

  const SweepShape sh = sweep_shape(run.records, v);
  if (sh.answered.size() < ((plan.step || plan.integer) ? 2u : 3u)) return std::nullopt;
  if (!sh.bands && sh.flat) return std::nullopt;

  std::vector<Curve> curves = sweep_curves(plan, sh);
  std::vector<BandSample> band_samples;
  if (sh.bands) {
    for (const SweepRecord* r : sh.kept) band_samples.push_back(BandSample{r->x, r->shade_label});
  }
  std::optional<std::pair<double, double>> point;
  std::optional<double> y0;
  if (!sh.flat && !plan.slots.empty()) y0 = slot_number(ctx.answers, plan.slots.front());
  if (y0) point = std::pair{v, *y0};
  std::string point_label = point ? entry_ref_text(plan.slots.front()) + " = " + sig4(*y0) + " at " +
                                        slot_name(plan) + " = " + sig4(v)
                                  : "your " + slot_name(plan) + " = " + sig4(v);

  DrawnFigure fig;
  draw_line_chart(fig.body, curves, band_samples, input_axis_label(plan), sh.lo, sh.hi,
                  sweep_y_title(ctx, plan, curves), point, point_label, ctx.answer_summary,
                  plan.integer || plan.step.has_value(), plan.log);

  std::string subject;
  if (!plan.slots.empty() && !sh.flat) {
    subject = value_axis_label(ctx.answers, plan.slots.front());
  } else if (plan.shown_label) {
    subject = answer_label(ctx.answers, *plan.shown_label);
  }
  fig.title = capitalize_first(shorten_label(strip_paren_suffix(subject), 60)) + " as " +
              lowercase_first_word(shorten_label(plan.label, 50)) + " varies";
  fig.caption = sweep_caption(run, sh, subject, point ? y0 : std::nullopt);
  return fig;
}

}  // namespace orvane::figures
