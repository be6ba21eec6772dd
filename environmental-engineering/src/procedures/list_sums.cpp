// The list bodies' loops, on values and on doubles.
#include "environmental-engineering/src/procedures/list_sums.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/pybuiltins.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"

namespace orvane::model {
namespace {

using detail::StepCounter;

// (index, item) pairs of a list, the index an Int from 0.
Val enumerate(const Val& items) {
  // builtin_enumerate reports failure as an error result rather than throwing, so it is raised
  // here the same way the procedures raise.
  PyResult pairs = builtin_enumerate(items.value());
  if (!pairs) raise(std::move(pairs.error()));
  return Val(std::move(*pairs));
}

// Every level one that check_sound_level accepts.
bool sound_levels(const FloatItems& L) {
  for (std::size_t i = 0; i < L.size(); ++i) {
    const double x = L[i];
    // The negated form returns false for NaN and infinities as well as out-of-range numbers, so
    // any level the value path would reject sends the caller there.
    if (!(std::isfinite(x) && -50.0 <= x && x <= 250.0)) return false;
  }
  return true;
}

// check_sound_level's steps over n accepted levels: two comparisons each.
[[gnu::always_inline]] inline void sound_level_steps(StepCounter& steps, std::size_t n) {
  // This must match the number of steps the value path takes when check_sound_level passes, so
  // both paths count the same on accepted input.
  for (std::size_t i = 0; i < n; ++i) {
    steps.step();
    steps.step();
  }
}

// Every item finite and zero or positive.
bool nonnegative_items(const FloatItems& xs) {
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (!(std::isfinite(xs[i]) && 0.0 <= xs[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// On doubles

std::optional<Val> decibel_energy_floats(const Val& L) {
  const FloatItems levels(L);
  // Any list that is not all numbers, is too short or holds a rejected level returns nullopt, and
  // decibel_energy then reruns on values, where the matching require raises its message.
  if (!levels.ok() || levels.size() < 2 || !sound_levels(levels)) return std::nullopt;
  StepCounter steps;
  steps.step();  // 2 <= len(L)
  sound_level_steps(steps, levels.size());
  // The value path adds these terms with sum over a list, while loops that use += add with plain
  // doubles. Here CompensatedSum follows sum, so change the two together. Example: levels 60 and
  // 70 give 1e6 + 1e7 = 1.1e7.
  CompensatedSum energy(0.0);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    steps.step();
    energy.add(std::pow(10.0, levels[i] / 10.0));
  }
  return Val(energy.result());
}

std::optional<std::pair<Val, Val>> weighted_energy_floats(const Val& L, const Val& t) {
  const FloatItems levels(L);
  const FloatItems durations(t);
  if (!levels.ok() || !durations.ok() || levels.size() != durations.size() || levels.size() < 1 ||
      !sound_levels(levels) || !nonnegative_items(durations))
    return std::nullopt;
  // The durations are totalled before any step is counted, because a zero total must fall back to
  // the value path, which raises "the total duration must be positive".
  const double T = float_sum(durations);
  // Every duration is already zero or positive, so this rejects only all-zero durations, such as
  // [0, 0].
  if (!(0.0 < T)) return std::nullopt;
  const std::size_t n = levels.size();
  StepCounter steps;
  steps.step();  // 1 <= len(L)
  sound_level_steps(steps, n);
  for (std::size_t i = 0; i < n; ++i) steps.step();  // 0 <= t_i
  steps.step();                                       // 0 < T
  CompensatedSum energy(0.0);
  for (std::size_t i = 0; i < n; ++i) {
    steps.step();
    const double power = std::pow(10.0, levels[i] / 10.0);
    steps.step();
    energy.add(durations[i] * power);
  }
  // Example: L = [70, 80] and t = [1, 1] give energy 1e7 + 1e8 = 1.1e8 and T = 2.
  return std::pair{Val(energy.result()), Val(T)};
}

std::optional<Val> day_night_energy_floats(const Val& L, const Val& metric) {
  const FloatItems levels(L);
  // A metric that is not a string falls through to day_night_energy, whose require on the metric
  // raises.
  if (!levels.ok() || levels.size() != 24 || !sound_levels(levels) || !metric.is(PyKind::Str)) return std::nullopt;
  const std::string& text = str_of(metric.value());
  const bool ldn = text == "ldn";
  // Any text other than the two metrics is left to the value path, so the else branch below can
  // treat every non-ldn text as lden.
  if (!ldn && text != "lden") return std::nullopt;
  StepCounter steps;
  sound_level_steps(steps, 24);
  double total = 0.0;
  for (int h = 0; h < 24; ++h) {
    // hour_penalty's comparisons, each counted as it is made.
    double penalty = 0.0;
    // The steps follow hour_penalty's short-circuit order. The first comparison is h < 7. For ldn
    // the only other one is 22 <= h. For lden it is 23 <= h, then 19 <= h only when the hour is
    // before 23.
    steps.step();
    if (h < 7) {
      penalty = 10.0;
    } else if (ldn) {
      steps.step();
      if (22 <= h) penalty = 10.0;
    } else {
      steps.step();
      if (23 <= h) {
        penalty = 10.0;
      } else {
        steps.step();
        if (19 <= h) penalty = 5.0;
      }
    }
    steps.step();
    // Example: hour 20 at 60 dB adds 10^6 under ldn (no penalty) and 10^6.5 under lden (5 dB
    // evening penalty).
    const double level = levels[h] + penalty;
    steps.step();
    const double exponent = level / 10.0;
    const double power = std::pow(10.0, exponent);
    steps.step();
    total = total + power;
  }
  return Val(total);
}

std::optional<Val> noise_dose_floats(const Val& L, const Val& hours) {
  const FloatItems levels(L);
  const FloatItems times(hours);
  if (!levels.ok() || !times.ok() || levels.size() != times.size() || levels.size() < 1 || !sound_levels(levels) ||
      !nonnegative_items(times))
    return std::nullopt;
  const std::size_t n = levels.size();
  StepCounter steps;
  steps.step();  // 1 <= len(L)
  sound_level_steps(steps, n);
  for (std::size_t i = 0; i < n; ++i) steps.step();  // 0 <= x
  double D = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // A level below 80 dB adds nothing to the dose but still costs this one comparison step.
    steps.step();  // 80.0 <= Li
    if (80.0 <= levels[i]) {
      steps.step();
      const double above = levels[i] - 90.0;
      steps.step();
      const double halvings = above / 5.0;
      // Levels of at most 250 dB keep the power finite and T positive.
      const double power = std::pow(2.0, halvings);
      steps.step();
      // Example: 95 dB gives halvings 1, so T = 8 / 2 = 4 hours, and 2 hours of exposure add a
      // share of 0.5, which is 50 percent.
      const double T = 8.0 / power;
      steps.step();
      const double share = times[i] / T;
      steps.step();
      D = D + share;
    }
  }
  // This step counts the final multiplication by 100.
  steps.step();
  return Val(D * 100.0);
}

std::optional<std::pair<Val, Val>> moisture_sums_floats(const Val& m, const Val& w) {
  const FloatItems masses(m);
  const FloatItems fractions(w);
  if (!masses.ok() || !fractions.ok() || masses.size() != fractions.size() || masses.size() < 1 ||
      !nonnegative_items(masses))
    return std::nullopt;
  // A moisture fraction must be below 1, so 1.0 itself is rejected, as the value path's require
  // does.
  for (std::size_t i = 0; i < fractions.size(); ++i)
    if (!(std::isfinite(fractions[i]) && 0.0 <= fractions[i] && fractions[i] < 1.0)) return std::nullopt;
  const double total = float_sum(masses);
  if (!(0.0 < total)) return std::nullopt;
  const std::size_t n = masses.size();
  StepCounter steps;
  steps.step();                                       // 1 <= len(m)
  for (std::size_t i = 0; i < n; ++i) steps.step();  // 0 <= x
  for (std::size_t i = 0; i < n; ++i) {
    steps.step();  // 0 <= f
    steps.step();  // f < 1
  }
  steps.step();  // 0 < total
  CompensatedSum water(0.0);
  for (std::size_t i = 0; i < n; ++i) {
    steps.step();
    water.add(masses[i] * fractions[i]);
  }
  // Example: masses [10, 30] with fractions [0.5, 0.2] give total 40 and water 5 + 6 = 11.
  return std::pair{Val(total), Val(water.result())};
}

std::optional<std::pair<Val, Val>> flow_weighted_sums_floats(const Val& Q, const Val& C) {
  const FloatItems flows(Q);
  const FloatItems concentrations(C);
  if (!flows.ok() || !concentrations.ok() || flows.size() != concentrations.size() || flows.size() < 2 ||
      !nonnegative_items(concentrations))
    return std::nullopt;
  // Flows must be strictly positive, unlike concentrations, so a zero flow goes to the value
  // path's "every flow must be positive".
  for (std::size_t i = 0; i < flows.size(); ++i)
    if (!(std::isfinite(flows[i]) && 0.0 < flows[i])) return std::nullopt;
  const std::size_t n = flows.size();
  StepCounter steps;
  steps.step();                                           // 2 <= len(Q)
  // The value path checks all flows and then all concentrations, which is one step for each of its
  // 2n comparisons.
  for (std::size_t i = 0; i < 2 * n; ++i) steps.step();  // 0 < q, then 0 <= c
  double Q_total = 0.0;
  double load = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    steps.step();
    Q_total = Q_total + flows[i];
    steps.step();
    const double carried = flows[i] * concentrations[i];
    steps.step();
    load = load + carried;
  }
  // Example: Q = [1, 3] and C = [10, 2] give Q_total 4 and load 10 + 6 = 16.
  return std::pair{Val(Q_total), Val(load)};
}

// The penalty of hour h (h:00 to h+1:00): Ldn adds 10 dB from 22:00 to 07:00; Lden adds 10 dB
// from 23:00 to 07:00 and 5 dB in the evening from 19:00 to 23:00.
Val hour_penalty(const Val& h, const Val& metric) {
  // This is reached only after day_night_energy's require, so metric is ldn or lden, and
  // everything after this branch is lden.
  if (metric == "ldn") {
    bool night = h < 7 || 22 <= h;
    return night ? Val(10.0) : Val(0.0);
  }
  bool night = h < 7 || 23 <= h;
  if (night) return Val(10.0);
  if (19 <= h) return Val(5.0);
  return Val(0.0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// On values

Val decibel_energy(const Val& L) {
  // On plain float lists the float path gives the result. Otherwise the checks below run in order,
  // and the first failing one decides which message is raised.
  if (std::optional<Val> fast = decibel_energy_floats(L)) return std::move(*fast);
  require(2 <= len(L), "give at least two levels");
  check_sound_level(L, "every level");
  std::vector<Val> energies;
  // Each level becomes its energy 10^(L/10). For example, 80 dB gives 1e8, and sum then adds the
  // whole list.
  for (Val x : iterate(L)) energies.push_back(pow(10.0, x / 10.0));
  return sum(list(std::move(energies)));
}

std::pair<Val, Val> weighted_energy(const Val& L, const Val& t) {
  if (auto fast = weighted_energy_floats(L, t)) return std::move(*fast);
  require(len(L) == len(t) && 1 <= len(L), "give one duration per level");
  check_sound_level(L, "every level");
  // The durations are checked one by one before they are totalled, so a negative duration raises
  // its own message rather than a misleading total.
  for (Val x : iterate(t)) require(isfinite(x) && 0 <= x, "durations must be zero or positive");
  Val T = sum(t);
  require(0 < T, "the total duration must be positive");
  std::vector<Val> weighted;
  // pairs walks L and t together, and the require above has already made their lengths equal.
  for (auto [Li, ti] : pairs(L, t)) {
    weighted.push_back(ti * pow(10.0, Li / 10.0));
  }
  return {sum(list(std::move(weighted))), T};
}

Val day_night_energy(const Val& L, const Val& metric) {
  if (std::optional<Val> fast = day_night_energy_floats(L, metric)) return std::move(*fast);
  require(len(L) == 24, "give 24 hourly levels, starting with the hour from midnight to 01:00");
  check_sound_level(L, "every level");
  // The engine admits only the two choices; this guards calls with any other text.
  require(in(metric, tuple({"ldn", "lden"})), "metric: ldn or lden");
  Val total = 0.0;
  // enumerate supplies h as an Int from 0, so hour_penalty compares the position in the list and
  // not a clock value taken from the data.
  for (Val pair : iterate(enumerate(L))) {
    auto [h, Lh] = unpack2(pair);
    Val penalty = hour_penalty(h, metric);
    total += pow(10.0, (Lh + penalty) / 10.0);
  }
  return total;
}

Val noise_dose_percent(const Val& L, const Val& hours) {
  if (std::optional<Val> fast = noise_dose_floats(L, hours)) return std::move(*fast);
  require(len(L) == len(hours) && 1 <= len(L), "give one exposure time per level");
  check_sound_level(L, "every level");
  for (Val x : iterate(hours)) {
    require(isfinite(x) && 0 <= x, "exposure times must be zero or positive");
  }
  Val D = 0.0;
  // Levels under 80 dB are skipped and do not count toward the dose.
  for (auto [Li, Ci] : pairs(L, hours)) {
    if (80.0 <= Li) {
      // The permissible time halves with every 5 dB above 90: 8 hours at 90, 32 hours at 80.
      Val T = 8.0 / pow(2.0, (Li - 90.0) / 5.0);
      D += Ci / T;
    }
  }
  return D * 100.0;
}

std::pair<Val, Val> moisture_sums(const Val& m, const Val& w) {
  if (auto fast = moisture_sums_floats(m, w)) return std::move(*fast);
  require(len(m) == len(w) && 1 <= len(m), "give one moisture fraction per component mass");
  // Every mass is checked before any fraction.
  for (Val x : iterate(m)) require(isfinite(x) && 0 <= x, "every mass must be zero or positive");
  for (Val f : iterate(w)) {
    require(isfinite(f) && 0 <= f && f < 1, "every moisture fraction must lie between 0 and 1");
  }
  // The total is taken only after every mass and fraction has passed, so a bad entry raises its
  // own message first.
  Val total = sum(m);
  require(0 < total, "the total mass must be positive");
  std::vector<Val> water_of;
  for (auto [m_i, w_i] : pairs(m, w)) {
    water_of.push_back(m_i * w_i);
  }
  return {total, sum(list(std::move(water_of)))};
}

std::pair<Val, Val> flow_weighted_sums(const Val& Q, const Val& C) {
  if (auto fast = flow_weighted_sums_floats(Q, C)) return std::move(*fast);
  require(len(Q) == len(C) && 2 <= len(Q), "give at least two flows and as many concentrations");
  for (Val q : iterate(Q)) require(isfinite(q) && 0 < q, "every flow must be positive");
  for (Val c : iterate(C)) {
    require(isfinite(c) && 0 <= c, "every concentration must be zero or positive");
  }
  Val Q_total = 0.0;
  Val load = 0.0;
  // Both totals are built with += in one pass, which the float path repeats with plain double
  // additions in the same order.
  for (auto [q, c] : pairs(Q, C)) {
    Q_total += q;
    load += q * c;
  }
  return {Q_total, load};
}

}  // namespace orvane::model
