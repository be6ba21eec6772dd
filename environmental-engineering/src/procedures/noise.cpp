// The seven capabilities of the Noise topic: decibel addition and background correction, sound
// power to pressure and distance attenuation, and the time-weighted levels (Leq, the day-night
// levels Ldn and Lden, the occupational dose and 8-hour TWA).
//
// Levels are plain numbers in dB and every one passes the shared level check before any
// arithmetic. The energy sums differ on purpose: decibel addition and Leq use the compensated
// sum, the day-night total and the dose plain additions in order; the two differ in the last bits.
// Where both operands of a step do work, each is its own statement, so that the order of
// operations is the formula's.
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

#include "engine/pybuiltins.hpp"

namespace orvane::model {
namespace {

// (index, item) pairs of a list, the index an Int from 0.
Val enumerate(const Val& items) {
  PyResult pairs = builtin_enumerate(items.value());
  if (!pairs) raise(std::move(pairs.error()));
  return Val(std::move(*pairs));
}

// ---------------------------------------------------------------------------------------------
// Decibel arithmetic

// Combined level of incoherent sources, added on an energy basis.
Result decibel_addition(Val L) {
  require(2 <= len(L), "give at least two levels");
  check_sound_level(L, "every level");
  std::vector<Val> energies;
  for (Val x : iterate(L)) energies.push_back(pow(10.0, x / 10.0));
  Val L_total = 10.0 * log10(sum(list(std::move(energies))));
  return finish({{"L_total", L_total}});
}

// Level of a source alone, from the total measured level and the background.
Result background_noise_correction(Val Lt, Val Lb) {
  check_sound_level(list({Lt, Lb}), "Lt and Lb");
  require(Lb < Lt, "the total level must exceed the background level");
  Val total = pow(10.0, Lt / 10.0);
  Val background = pow(10.0, Lb / 10.0);
  // Levels so close that both powers are the same double leave 0.0: log10 refuses it with its
  // own domain message.
  Val L_source = 10.0 * log10(total - background);
  return finish({{"L_source", L_source}});
}

// ---------------------------------------------------------------------------------------------
// Propagation

// Sound pressure level at a distance from a source of given power level and directivity.
Result sound_power_to_pressure(Val Lw, Val r, Val Qd) {
  check_sound_level(list({Lw}), "Lw");
  // Any positive directivity is taken as given, not only 1, 2, 4 or 8.
  check_positive("r and the directivity Qd", {r, Qd});
  const Val pi = kPi;
  // The square of r as two multiplications, not a power.
  Val sphere = ((4.0 * pi) * r) * r;
  Val Lp = Lw + (10.0 * log10(Qd / sphere));
  return finish({{"Lp", Lp}});
}

// Level at a second distance from a point source (20 log10) or a line source (10 log10).
Result noise_distance_attenuation(Val L1, Val r1, Val r2, Val source) {
  check_sound_level(list({L1}), "L1");
  check_positive("r1 and r2", {r1, r2});
  // The engine admits only the two choices; this guards calls with any other text.
  require(in(source, tuple({"point", "line"})), "source: point or line");
  Val factor = source == "point" ? Val(20.0) : Val(10.0);
  Val L2 = L1 - (factor * log10(r2 / r1));
  return finish({{"L2", L2}});
}

// ---------------------------------------------------------------------------------------------
// Time-weighted levels

// Equivalent continuous level of intervals at different levels: the energy average weighted by
// duration. Only the ratios of the durations matter, so any one unit serves.
Result equivalent_sound_level(Val L, Val t) {
  require(len(L) == len(t) && 1 <= len(L), "give one duration per level");
  check_sound_level(L, "every level");
  for (Val x : iterate(t)) require(isfinite(x) && 0 <= x, "durations must be zero or positive");
  Val T = sum(t);
  require(0 < T, "the total duration must be positive");
  std::vector<Val> weighted;
  for (auto [Li, ti] : pairs(L, t)) {
    weighted.push_back(ti * pow(10.0, Li / 10.0));
  }
  // Products that all underflow leave a zero sum, which log10 refuses with its domain message.
  Val Leq = 10.0 * log10(sum(list(std::move(weighted))) / T);
  return finish({{"Leq", Leq}});
}

// The penalty of hour h (h:00 to h+1:00): Ldn adds 10 dB from 22:00 to 07:00; Lden adds 10 dB
// from 23:00 to 07:00 and 5 dB in the evening from 19:00 to 23:00.
Val hour_penalty(const Val& h, const Val& metric) {
  if (metric == "ldn") {
    bool night = h < 7 || 22 <= h;
    return night ? Val(10.0) : Val(0.0);
  }
  bool night = h < 7 || 23 <= h;
  if (night) return Val(10.0);
  if (19 <= h) return Val(5.0);
  return Val(0.0);
}

// Day-night level Ldn or day-evening-night level Lden from 24 hourly equivalent levels, the
// first for the hour from midnight.
Result day_night_level(Val L, Val metric) {
  require(len(L) == 24, "give 24 hourly levels, starting with the hour from midnight to 01:00");
  check_sound_level(L, "every level");
  // The engine admits only the two choices; this guards calls with any other text.
  require(in(metric, tuple({"ldn", "lden"})), "metric: ldn or lden");
  Val total = 0.0;
  for (Val pair : iterate(enumerate(L))) {
    auto [h, Lh] = unpack2(pair);
    Val penalty = hour_penalty(h, metric);
    total += pow(10.0, (Lh + penalty) / 10.0);
  }
  // The divisor is 24 whatever the metric.
  Val level = 10.0 * log10(total / 24.0);
  return finish({{"L", level}});
}

// Daily noise dose in per cent of the permissible exposure and the 8-hour time-weighted average:
// 90 dBA criterion, 5 dB exchange rate, levels below the 80 dBA threshold not counted.
Result occupational_noise_dose(Val L, Val hours) {
  require(len(L) == len(hours) && 1 <= len(L), "give one exposure time per level");
  check_sound_level(L, "every level");
  for (Val x : iterate(hours)) {
    require(isfinite(x) && 0 <= x, "exposure times must be zero or positive");
  }
  Val D = 0.0;
  for (auto [Li, Ci] : pairs(L, hours)) {
    if (80.0 <= Li) {
      // The permissible time halves with every 5 dB above 90: 8 hours at 90, 32 hours at 80.
      Val T = 8.0 / pow(2.0, (Li - 90.0) / 5.0);
      D += Ci / T;
    }
  }
  D = D * 100.0;
  require(0 < D, "no exposure at or above 80 dBA: the dose is zero");
  // 16.61 as written, not 5/log10 2: 8 hours at 80 dBA give 79.999783544, not 80.
  Val TWA = (16.61 * log10(D / 100.0)) + 90.0;
  return finish({{"dose_percent", D}, {"TWA", TWA}});
}

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(background_noise_correction),
    ENVENG_BODY(day_night_level),
    ENVENG_BODY(decibel_addition),
    ENVENG_BODY(equivalent_sound_level),
    ENVENG_BODY(noise_distance_attenuation),
    ENVENG_BODY(occupational_noise_dose),
    ENVENG_BODY(sound_power_to_pressure),
};

}  // namespace

const BodyTable kNoiseBodies = kEntries;

}  // namespace orvane::model
