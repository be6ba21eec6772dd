// One solve_json round trip (read the request, coerce the inputs, run the body twice, vet, write
// the reply) of two Wastewater capabilities: the KLa regression over 60 readings (a logarithm per
// reading, a set of the times and the least-squares line with its compensated sums) and the
// complete-mix activated-sludge design, a closed form behind six checks. Each reports the runtime
// work steps one request counts (both runs of the verify wrapper and its comparison). The pollutant
// load, one product, is the reference for the JSON road alone. The regression's worked example
// is also timed beside its CPython road.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/capability_ratio.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

// A reaeration test read every minute for an hour: C = 9.1 - 8.1 e^(-0.1 t) mg/L, written to
// four decimals, toward a saturation of 9.1 mg/L.
std::string regression_request() {
  std::string t = "[";
  std::string C = "[";
  for (int minute = 1; minute <= 60; ++minute) {
    char reading[32];
    std::snprintf(reading, sizeof reading, "%.4f", 9.1 - 8.1 * std::exp(-0.1 * minute));
    t += (minute > 1 ? ", " : "") + std::to_string(minute);
    C += (minute > 1 ? ", " : "") + std::string(reading);
  }
  return R"({"key": "enveng_kla_regression", "inputs": {"t": )" + t + "], \"C\": " + C +
         R"(], "Cs": "9.1 mg/L"}})";
}

void BM_KlaRegressionSixtyReadings(benchmark::State& state) { round_trip(state, regression_request()); }
BENCHMARK(BM_KlaRegressionSixtyReadings);

void BM_KlaRegression(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_kla_regression", "inputs": {"t": [2.0, 4.0, 6.0, 8.0, 10.0, 12.0],
      "C": [2.5, 4.1, 5.4, 6.3, 7.0, 7.6], "Cs": "0.0091 kg/m^3"}})");
}
BENCHMARK(BM_KlaRegression);

void BM_ActivatedSludgeDesign(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_activated_sludge_cstr_design", "inputs": {"Y": 0.5,
      "k": "5 1/day", "Ks": "60 mg/L", "kd": "0.06 1/day", "SRT": "10 day", "HRT": "6 h",
      "S0": "250 mg/L"}})");
}
BENCHMARK(BM_ActivatedSludgeDesign);

void BM_ReferencePollutantLoad(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_pollutant_load", "inputs": {"Q": "0.5 m^3/s",
      "C": "30 mg/L"}})");
}
BENCHMARK(BM_ReferencePollutantLoad);

// The worked example beside its CPython road, in the same run.
BENCHMARK_CPYTHON_RATIO(KlaRegression, "enveng_kla_regression");

}  // namespace
