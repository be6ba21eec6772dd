// One solve_json round trip (read the request, coerce the inputs, run the body twice, vet, write
// the reply) of the two Water treatment capabilities that iterate: the terminal settling velocity
// of the worked example, a bisection of the drag balance below the Stokes velocity (about seventy
// halvings per run), and the Freundlich fit on fifty points, two passes of logarithms and the
// compensated sums of the least-squares line. Each reports the runtime work steps one request
// counts (both runs of the verify wrapper and its comparison). The ideal basin removal, two
// operations and a min, is the reference for the JSON road alone. The worked examples of the
// settling velocity and the two isotherm fits are also timed beside their CPython roads.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/capability_ratio.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

void BM_TerminalSettlingVelocity(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_terminal_settling_velocity", "inputs": {"d": "0.0005 m",
      "rho_p": "2650 kg/m^3", "rho_f": "998.2 kg/m^3", "mu": "0.001002 Pa*s"}})");
}
BENCHMARK(BM_TerminalSettlingVelocity);

// Fifty equilibrium points, the most a vector holds: concentrations 1.5 to 50.5 mg/L and loadings
// that rise with them.
std::string fifty_point_fit() {
  std::string ce;
  std::string qe;
  for (int i = 1; i <= 50; ++i) {
    if (i > 1) {
      ce += ", ";
      qe += ", ";
    }
    ce += std::to_string(i) + ".5";
    qe += std::to_string(20 + 3 * i + i % 5);
  }
  return R"({"key": "enveng_freundlich_fit", "inputs": {"Ce": [)" + ce + R"(], "qe": [)" + qe + "]}}";
}

void BM_FreundlichFitFiftyPoints(benchmark::State& state) { round_trip(state, fifty_point_fit()); }
BENCHMARK(BM_FreundlichFitFiftyPoints);

void BM_FreundlichFit(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_freundlich_fit", "inputs": {"Ce": [0.5, 1.0, 2.0, 5.0, 10.0],
      "qe": [28.0, 40.0, 55.0, 86.0, 120.0]}})");
}
BENCHMARK(BM_FreundlichFit);

void BM_LangmuirFit(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_langmuir_fit", "inputs": {"Ce": [0.5, 1.0, 2.0, 5.0, 10.0],
      "qe": [40.0, 66.0, 97.0, 133.0, 152.0]}})");
}
BENCHMARK(BM_LangmuirFit);

void BM_ReferenceIdealBasinRemoval(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_ideal_basin_removal", "inputs": {"vs": "0.5 m/h",
      "Q": "10000 m^3/day", "A": "400 m^2"}})");
}
BENCHMARK(BM_ReferenceIdealBasinRemoval);

// The worked examples beside their CPython roads, in the same run.
BENCHMARK_CPYTHON_RATIO(TerminalSettlingVelocity, "enveng_terminal_settling_velocity");
BENCHMARK_CPYTHON_RATIO(FreundlichFit, "enveng_freundlich_fit");
BENCHMARK_CPYTHON_RATIO(LangmuirFit, "enveng_langmuir_fit");

}  // namespace
