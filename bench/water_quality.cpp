// One solve_json round trip (read the request, coerce the inputs, run the body twice, vet, write
// the reply) of the two heaviest Water quality capabilities: the Streeter-Phelps deficit, a closed
// form, and the BOD rate fit, a 401-point scan of the stationarity function refined by bisection.
// Each reports the runtime work steps one request counts (both runs of the verify wrapper and its
// comparison). The pollutant load, one product, is the reference for the JSON road alone, and the
// rate fit written with plain doubles the reference for the fit's arithmetic. BM_BodRateFitCPython
// is one run of the same fit in CPython (tools/body_speed_reference.py rate_fit, run by this
// benchmark on thread CPU time): the request runs the fit twice, and is to be at least 6x faster
// than that one run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/capability_ratio.hpp"
#include "bench/cpython_reference.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

void BM_StreeterPhelpsDeficit(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_streeter_phelps_deficit", "inputs": {"kd": "0.23 1/day",
      "ka": "0.46 1/day", "L0": "10 mg/L", "D0": "1 mg/L", "t": "2 day", "DOsat": "9.1 mg/L"}})");
}
BENCHMARK(BM_StreeterPhelpsDeficit);

constexpr const char* kRateFitRequest = R"({"key": "enveng_bod_rate_fit", "inputs": {
    "t": [1.0, 2.0, 3.0, 5.0, 7.0, 10.0], "y": [41.0, 74.0, 98.0, 132.0, 152.0, 168.0]}})";

void BM_BodRateFit(benchmark::State& state) { round_trip(state, kRateFitRequest); }
BENCHMARK(BM_BodRateFit);

// One request of the fit on this side, on thread CPU time: the median of five rounds.
double rate_fit_seconds() {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::vector<double> rounds;
  for (int round = 0; round < 5; ++round) {
    timespec start{}, stop{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (int i = 0; i < 200; ++i) benchmark::DoNotOptimize(orvane::solve_json(pack, kRateFitRequest));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stop);
    rounds.push_back(((stop.tv_sec - start.tv_sec) + (stop.tv_nsec - start.tv_nsec) * 1e-9) / 200);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[2];
}

// "ratio" is one CPython run of the fit over one request here (both runs of the wrapper), both
// measured now; "ours_us" is that request.
void BM_BodRateFitCPython(benchmark::State& state) {
  CPythonFigure python = run_cpython_reference("body_speed_reference.py", "rate_fit 5");
  if (python.seconds <= 0.0) {
    state.SkipWithError("the CPython reference did not run");
    return;
  }
  // The reply's k_per_day, 0.259410833463, is the same fit rounded to 12 digits.
  if (std::fabs(python.check - 0.259410833463) > 1e-12) {
    state.SkipWithError("the CPython fit found another rate");
    return;
  }
  const double ours = rate_fit_seconds();
  for (auto _ : state) state.SetIterationTime(python.seconds);
  state.counters["ratio"] = python.seconds / ours;
  state.counters["ours_us"] = ours * 1e6;
}
BENCHMARK(BM_BodRateFitCPython)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_ReferencePollutantLoad(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_pollutant_load", "inputs": {"Q": "0.5 m^3/s",
      "C": "30 mg/L"}})");
}
BENCHMARK(BM_ReferencePollutantLoad);

// The rate fit's arithmetic on plain doubles, once: grid, scan, bisection, L0.
double stationarity(double k, const std::vector<double>& t, const std::vector<double>& y) {
  double num = 0.0, den = 0.0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    double f = 1.0 - std::exp(-k * t[i]);
    num = num + y[i] * f;
    den = den + f * f;
  }
  double L0 = num / den;
  double g = 0.0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    double f = 1.0 - std::exp(-k * t[i]);
    g = g + ((y[i] - L0 * f) * t[i]) * std::exp(-k * t[i]);
  }
  return g;
}

void BM_ReferenceRateFitInDoubles(benchmark::State& state) {
  const std::vector<double> t = {1.0, 2.0, 3.0, 5.0, 7.0, 10.0};
  const std::vector<double> y = {41.0, 74.0, 98.0, 132.0, 152.0, 168.0};
  for (auto _ : state) {
    std::vector<double> k(401), g(401);
    for (int i = 0; i <= 400; ++i) {
      k[i] = 0.001 * std::pow(20000.0, i / 400.0);
      g[i] = stationarity(k[i], t, y);
    }
    int bracket = 0;
    for (int i = 0; i < 400; ++i) {
      if ((0 < g[i]) != (0 < g[i + 1])) bracket = i;
    }
    double a = k[bracket], b = k[bracket + 1];
    double fa = stationarity(a, t, y);
    stationarity(b, t, y);
    for (int n = 0; n < 500; ++n) {
      double m = 0.5 * (a + b);
      if (m == a || m == b) break;
      double fm = stationarity(m, t, y);
      if ((0 < fm) == (0 < fa)) {
        a = m;
        fa = fm;
      } else {
        b = m;
      }
    }
    benchmark::DoNotOptimize(0.5 * (a + b));
  }
}
BENCHMARK(BM_ReferenceRateFitInDoubles);

// Two worked examples beside their CPython roads (goal: at least 4x): a list capability and the
// formula reader.
BENCHMARK_CPYTHON_RATIO(MixingSeveralStreams, "enveng_mixing_several_streams");
BENCHMARK_CPYTHON_RATIO(TheoreticalOxygenDemand, "enveng_theoretical_oxygen_demand");

}  // namespace
