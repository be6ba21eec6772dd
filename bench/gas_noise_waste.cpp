// One solve_json round trip (read the request, coerce the inputs, run the body twice, vet, write
// the reply) of the two time-weighted noise levels: the equivalent continuous level of 200
// intervals, a compensated energy sum over the zipped levels and durations, and the day-night
// level, a plain running sum over 24 hours with a penalty chosen per hour. Each reports the runtime
// work steps one request counts (both runs of the verify wrapper and its comparison). The native
// solver alone (both runs, no JSON) gives the bodies' share, and the same arithmetic on plain
// doubles the floor under it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/capability_ratio.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

// 200 intervals of a working shift: levels from 60 to 99 dB, durations of 1 to 5 minutes.
std::vector<double> levels_200() {
  std::vector<double> L;
  for (int i = 0; i < 200; ++i) L.push_back(60.0 + (i * 7) % 40);
  return L;
}
std::vector<double> durations_200() {
  std::vector<double> t;
  for (int i = 0; i < 200; ++i) t.push_back(1.0 + (i * 3) % 5);
  return t;
}

std::string list_text(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(static_cast<int>(values[i]));
  }
  return text + "]";
}

const std::vector<double> kDay = {50, 50, 50, 50, 50, 50, 50, 65, 65, 65, 65, 65,
                                  65, 65, 65, 65, 65, 65, 65, 60, 60, 60, 55, 55};

void BM_EquivalentSoundLevel200(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_equivalent_sound_level", "inputs": {"L": )" + list_text(levels_200()) +
                        R"(, "t": )" + list_text(durations_200()) + "}}");
}
BENCHMARK(BM_EquivalentSoundLevel200);

void BM_DayNightLevel(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_day_night_level", "inputs": {"L": )" + list_text(kDay) +
                        R"(, "metric": "ldn"}})");
}
BENCHMARK(BM_DayNightLevel);

// The model's share of the round trip: the body run twice by the verify wrapper, from inputs
// already read (no JSON, no coercion).
void native(benchmark::State& state, const char* key, const orvane::InputMap& inputs) {
  orvane::NativeOutcome out = orvane::model::solve_native(key, inputs);
  if (out.kind != orvane::NativeOutcome::Kind::Solved) {
    state.SkipWithError(out.message.c_str());
    return;
  }
  for (auto _ : state) {
    out = orvane::model::solve_native(key, inputs);
    benchmark::DoNotOptimize(out.items.data());
  }
}

void BM_EquivalentSoundLevel200Native(benchmark::State& state) {
  native(state, "enveng_equivalent_sound_level",
         {{"L", orvane::InputValue::of_vector(levels_200())},
          {"t", orvane::InputValue::of_vector(durations_200())}});
}
BENCHMARK(BM_EquivalentSoundLevel200Native);

void BM_DayNightLevelNative(benchmark::State& state) {
  native(state, "enveng_day_night_level",
         {{"L", orvane::InputValue::of_vector(kDay)}, {"metric", orvane::InputValue::of_text("ldn")}});
}
BENCHMARK(BM_DayNightLevelNative);

// The two bodies' arithmetic on plain doubles, once each.
void BM_ReferenceEquivalentInDoubles(benchmark::State& state) {
  const std::vector<double> L = levels_200();
  const std::vector<double> t = durations_200();
  for (auto _ : state) {
    double T = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < L.size(); ++i) {
      T = T + t[i];
      energy = energy + t[i] * std::pow(10.0, L[i] / 10.0);
    }
    benchmark::DoNotOptimize(10.0 * std::log10(energy / T));
  }
}
BENCHMARK(BM_ReferenceEquivalentInDoubles);

void BM_ReferenceDayNightInDoubles(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0.0;
    for (int h = 0; h < 24; ++h) {
      double penalty = (h < 7 || 22 <= h) ? 10.0 : 0.0;
      total = total + std::pow(10.0, (kDay[h] + penalty) / 10.0);
    }
    benchmark::DoNotOptimize(10.0 * std::log10(total / 24.0));
  }
}
BENCHMARK(BM_ReferenceDayNightInDoubles);

// The worked examples of the list capabilities beside their CPython roads (goal: at least 4x).
BENCHMARK_CPYTHON_RATIO(DayNightLevel, "enveng_day_night_level");
BENCHMARK_CPYTHON_RATIO(DecibelAddition, "enveng_decibel_addition");
BENCHMARK_CPYTHON_RATIO(EquivalentSoundLevel, "enveng_equivalent_sound_level");
BENCHMARK_CPYTHON_RATIO(OccupationalNoiseDose, "enveng_occupational_noise_dose");
BENCHMARK_CPYTHON_RATIO(WasteMoistureContent, "enveng_waste_moisture_content");

}  // namespace
