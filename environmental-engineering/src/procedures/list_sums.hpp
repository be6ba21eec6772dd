// The loops of the bodies that take lists of numbers: each capability's checks of its lists, in the
// body's order and with its messages, and the sum the body goes on from. Each has a path on doubles
// for the usual inputs, lists of Floats that pass every check: the loop's operations on the same
// doubles in the same order (the same IEEE operations and pow, a sum compensated where the body
// calls sum()), each work step counted just before its operation, so that results, step counts
// and the point where a work limit stops are those of the loop on values. Any other input takes
// the loop on values, which words the refusal.
#pragma once
#include <utility>

#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

// Decibel addition: at least two sound levels, and sum(10^(L/10)).
Val decibel_energy(const Val& L);
// Equivalent level: one duration per level, the durations zero or positive with a positive total
// T; (sum(t 10^(L/10)), T).
std::pair<Val, Val> weighted_energy(const Val& L, const Val& t);
// Day-night level: 24 hourly levels and the metric "ldn" or "lden"; the running total of
// 10^((L_h + penalty_h)/10) over the hours from midnight.
Val day_night_energy(const Val& L, const Val& metric);
// Occupational dose: one exposure time per level, zero or positive; the running sum of C/T over
// the levels at or above 80 dBA, T = 8/2^((L - 90)/5), in per cent.
Val noise_dose_percent(const Val& L, const Val& hours);

// Waste moisture: one moisture fraction in [0, 1) per mass, the masses zero or positive with a
// positive total; (sum(m), sum(m w)).
std::pair<Val, Val> moisture_sums(const Val& m, const Val& w);

// Mixing of streams: at least two positive flows and as many concentrations, zero or positive;
// the running totals (sum of Q, sum of Q C).
std::pair<Val, Val> flow_weighted_sums(const Val& Q, const Val& C);

}  // namespace orvane::model
