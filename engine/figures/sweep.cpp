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
  auto less = [](const SweepRecord& a, const SweepRecord& b) { return a.x < b.x; };
  if (records.size() < 21) {
    for (size_t i = 1; i < records.size(); ++i) {
      SweepRecord r = std::move(records[i]);
      size_t j = i;
      while (j > 0 && less(r, records[j - 1])) {
        records[j] = std::move(records[j - 1]);
        --j;
      }
      records[j] = std::move(r);
    }
    return;
  }
  std::vector<SweepRecord> buf(records.size());
  for (size_t width = 1; width < records.size(); width *= 2) {
    for (size_t lo = 0; lo < records.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, records.size()), hi = std::min(lo + 2 * width, records.size());
      size_t a = lo, b = mid, o = lo;
      while (a < mid && b < hi) buf[o++] = less(records[b], records[a]) ? records[b++] : records[a++];
      while (a < mid) buf[o++] = records[a++];
      while (b < hi) buf[o++] = records[b++];
    }
    records.swap(buf);
  }
}

}  // namespace

std::optional<DrawnFigure> draw_sweep(SolveBudget& budget, const FigureContext& ctx, const SweepPlan& plan,
                                      size_t n) {
  const double v = plan.value;
  if (plan.slots.empty() && !plan.shown_label) return std::nullopt;
  std::vector<double> samples = sweep_samples(plan, std::max<size_t>(n, 3));
  std::vector<SweepRecord> records;
  std::vector<double> too_slow;

  // One solve at x: a solved record, a too-slow value, or an unanswered record.
  auto solve_at = [&](double x) {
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
  };

  if (plan.whole_steps) {
    records.push_back(record_of(ctx.answers, plan, v));
    uint64_t started = 0;
    const uint64_t most = 4 * std::max<uint64_t>(n, 24);
    bool stop = false;
    for (int k = 1; k <= 400 && !stop; ++k) {
      for (double x : {v - k, v + k}) {
        size_t answered = 0;
        for (const SweepRecord& r : records) answered += r.answered() ? 1 : 0;
        if (started >= most || answered > 15 || !budget_open(budget)) {
          stop = true;
          break;
        }
        if ((plan.min && x < *plan.min) || (plan.max && x > *plan.max)) continue;
        ++started;
        solve_at(x);
      }
    }
    sort_records(records);
    samples.clear();
  }

  const bool refinable = !plan.integer && !plan.step && !plan.samples;
  const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
  for (int pass = 0; pass < 2 && !samples.empty(); ++pass) {
    for (size_t i : bisection_order(samples.size())) {
      double x = samples[i];
      bool seen = std::find(too_slow.begin(), too_slow.end(), x) != too_slow.end();
      for (const SweepRecord& r : records) seen = seen || r.x == x;
      if (seen) continue;
      if (std::fabs(x - v) <= tol) {
        records.push_back(record_of(ctx.answers, plan, x));
        continue;
      }
      if (!budget_open(budget)) continue;
      solve_at(x);
    }
    sort_records(records);
    samples.clear();
    if (pass > 0 || !refinable) break;
    std::vector<size_t> answered;
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].answered()) answered.push_back(i);
    }
    if (answered.empty() || 2 * answered.size() >= records.size() || remaining_solves(budget) < 8) break;
    size_t i0 = answered.front() > 0 ? answered.front() - 1 : 0;
    size_t i1 = std::min(answered.back() + 1, records.size() - 1);
    double lo = records[i0].x, hi = records[i1].x;
    uint64_t r = remaining_solves(budget);
    uint64_t k = std::min<uint64_t>(std::max<uint64_t>(std::min<uint64_t>(r, 8), r / 2), 25);
    for (uint64_t j = 1; j < k; ++j)
      samples.push_back(lo + (static_cast<double>(j) * (hi - lo)) / static_cast<double>(k));
  }

  std::vector<const SweepRecord*> answered;
  for (const SweepRecord& r : records) {
    if (r.answered()) answered.push_back(&r);
  }
  if (answered.size() < ((plan.step || plan.integer) ? 2u : 3u)) return std::nullopt;

  std::vector<std::string> distinct;
  for (const SweepRecord* r : answered) {
    if (r->shade_label && std::find(distinct.begin(), distinct.end(), *r->shade_label) == distinct.end())
      distinct.push_back(*r->shade_label);
  }
  const bool bands = distinct.size() >= 2 && distinct.size() <= 4;
  bool any = false;
  double mn = 0, mx = 0;
  for (const SweepRecord* r : answered) {
    for (const auto& y : r->values) {
      if (!y) continue;
      if (!any || *y < mn) mn = *y;
      if (!any || *y > mx) mx = *y;
      any = true;
    }
  }
  const bool flat = !any || mx - mn <= std::max(std::fabs(mx), std::fabs(mn)) * 1e-12;
  if (!bands && flat) return std::nullopt;

  double xmin = answered.front()->x, xmax = answered.front()->x;
  for (const SweepRecord* r : answered) {
    xmin = std::min(xmin, r->x);
    xmax = std::max(xmax, r->x);
  }
  const double lo = std::min(xmin, v), hi = std::max(xmax, v);
  std::vector<const SweepRecord*> kept;
  for (const SweepRecord& r : records) {
    if (r.x >= lo && r.x <= hi) kept.push_back(&r);
  }

  std::vector<Curve> curves;
  if (!flat) {
    for (size_t s = 0; s < plan.slots.size(); ++s) {
      Curve c{entry_ref_text(plan.slots[s]), {}};
      size_t present = 0;
      for (const SweepRecord* r : kept) {
        if (s < r->values.size() && r->values[s]) {
          c.points.emplace_back(std::pair{r->x, *r->values[s]});
          ++present;
        } else {
          c.points.emplace_back(std::nullopt);
        }
      }
      if (present >= 2) curves.push_back(std::move(c));
    }
  }
  std::vector<BandSample> band_samples;
  if (bands) {
    for (const SweepRecord* r : kept) band_samples.push_back(BandSample{r->x, r->shade_label});
  }

  std::string y_title;
  if (!curves.empty()) {
    const AnswerSlot& first = plan.slots.front();
    const AnswerValue* a = find_answer(ctx.answers, first.name);
    if (plan.slots.size() == 1 || curves.size() == 1) {
      y_title = value_axis_label(ctx.answers, first);
      if (char_count(y_title) >= 35) {
        y_title = entry_ref_text(first);
        if (a && has_unit(a->unit)) y_title += " (" + a->unit + ")";
      }
    } else if (first.kind == AnswerSlot::Kind::Whole && a && has_unit(a->unit)) {
      y_title = "Value (" + a->unit + ")";
    } else {
      y_title = "Value";
    }
  }

  std::optional<std::pair<double, double>> point;
  std::optional<double> y0;
  if (!flat && !plan.slots.empty()) y0 = slot_number(ctx.answers, plan.slots.front());
  if (y0) point = std::pair{v, *y0};
  std::string point_label = point ? entry_ref_text(plan.slots.front()) + " = " + sig4(*y0) + " at " +
                                        slot_name(plan) + " = " + sig4(v)
                                  : "your " + slot_name(plan) + " = " + sig4(v);

  DrawnFigure fig;
  draw_line_chart(fig.body, curves, band_samples, input_axis_label(plan), lo, hi, y_title, point, point_label,
                  ctx.answer_summary, plan.integer || plan.step.has_value(), plan.log);

  std::string subject;
  if (!plan.slots.empty() && !flat) {
    subject = value_axis_label(ctx.answers, plan.slots.front());
  } else if (plan.shown_label) {
    subject = answer_label(ctx.answers, *plan.shown_label);
  }
  fig.title = capitalize_first(shorten_label(strip_paren_suffix(subject), 60)) + " as " +
              lowercase_first_word(shorten_label(plan.label, 50)) + " varies";

  std::string unit = unit_suffix(plan.unit);
  fig.caption = capitalize_first(strip_paren_suffix(subject)) + " as " + slot_name(plan) + " runs from " +
                sig4(xmin) + " to " + sig4(xmax) + unit + ", every other input as you entered it (" +
                std::to_string(answered.size()) + " solutions).";
  size_t unanswered = 0;
  for (const SweepRecord* r : kept) unanswered += r->answered() ? 0 : 1;
  if (unanswered > 0)
    fig.caption += " Values in this range where the inputs admit no answer (" + std::to_string(unanswered) +
                   " of " + std::to_string(kept.size()) + ") are left out.";
  size_t slow = 0;
  for (double x : too_slow) slow += (x >= lo && x <= hi) ? 1 : 0;
  if (slow > 0)
    fig.caption += " " + std::to_string(slow) + " value" + (slow == 1 ? "" : "s") +
                   " that would take too long to compute here " + (slow == 1 ? "is" : "are") + " left out.";
  if (point)
    fig.caption += " Marked: your " + slot_name(plan) + " = " + sig4(v) + unit + " gives " +
                   entry_ref_text(plan.slots.front()) + " = " + sig4(*y0) + ".";
  if (bands) {
    std::string list;
    for (size_t i = 0; i < std::min<size_t>(distinct.size(), 4); ++i) list += (i ? ", " : "") + distinct[i];
    fig.caption += " Shaded by " + lowercase_first_word(answer_label(ctx.answers, *plan.shown_label)) + ": " +
                   list + ".";
  }
  return fig;
}

}  // namespace orvane::figures
