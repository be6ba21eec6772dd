// The seven capabilities of the Noise topic: decibel addition and background correction, sound
// power to pressure and distance attenuation, and the time-weighted levels (Leq, the day-night
// levels Ldn and Lden, the occupational dose and 8-hour TWA).
//
// Levels are plain numbers in dB and every one passes the shared level check before any
// arithmetic. The energy sums differ on purpose: decibel addition and Leq use the compensated
// sum, the day-night total and the dose plain additions in order; the two differ in the last bits.
// The list bodies' checks and sums are in list_sums.cpp, beside their paths on doubles.
// Where both operands of a step do work, each is its own statement, so that the order of
// operations is the formula's.
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/list_sums.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {
namespace {

// ---------------------------------------------------------------------------------------------
// Decibel arithmetic

// Combined level of incoherent sources, added on an energy basis.
Result decibel_addition(Val L) {
  Val L_total = 10.0 * log10(decibel_energy(L));
  return finish({{"L_total", L_total}});
}

// Level of a source alone, from the total measured level and the background.
Result background_noise_correction(Val Lt, Val Lb) {
  check_sound_level(list({Lt, Lb}), "Lt and Lb");
  require(Lb < Lt, "the total level must exceed the background level");
  Val total = pow(10.0, Lt / 10.0);
  Val background = pow(10.0, Lb / 10.0);
  // Levels so close that both powers are the same double leave 0.0: log10 refuses it, and the
  // verify wrapper answers that as inputs outside what the formula can compute.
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
  auto [energy, T] = weighted_energy(L, t);
  // Products that all underflow leave a zero sum: log10 refuses it, and the verify wrapper
  // answers that as inputs outside what the formula can compute.
  Val Leq = 10.0 * log10(energy / T);
  return finish({{"Leq", Leq}});
}

// Day-night level Ldn or day-evening-night level Lden from 24 hourly equivalent levels, the
// first for the hour from midnight.
Result day_night_level(Val L, Val metric) {
  Val total = day_night_energy(L, metric);
  // The divisor is 24 whatever the metric.
  Val level = 10.0 * log10(total / 24.0);
  return finish({{"L", level}});
}

// Daily noise dose in per cent of the permissible exposure and the 8-hour time-weighted average:
// 90 dBA criterion, 5 dB exchange rate, levels below the 80 dBA threshold not counted.
Result occupational_noise_dose(Val L, Val hours) {
  Val D = noise_dose_percent(L, hours);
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
