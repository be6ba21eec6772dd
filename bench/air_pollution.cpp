// One solve_json round trip (read the request, coerce the inputs, run the body twice, vet, write
// the reply) of the heaviest Air pollution capability, the maximum ground-level concentration on
// Briggs' curves (a 401-point log-spaced scan of d ln C/dx, then a bisection of the first bracket),
// beside the Gaussian plume at a receptor, a closed form. Each reports the runtime work steps one
// request counts (both runs of the verify wrapper) and those of one run of the body; the search
// written with plain doubles is the reference for its arithmetic alone. The worked examples of the
// search and of the dispersion coefficients are also timed beside their CPython roads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench/capability_ratio.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

void BM_MaxGroundConcentrationBriggs(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_max_ground_concentration_briggs", "inputs": {
      "Q": "0.1 kg/s", "u": "5 m/s", "H": "50 m", "cls": "c", "terrain": "rural"}})");
}
BENCHMARK(BM_MaxGroundConcentrationBriggs);

void BM_GaussianPlumeConcentration(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_gaussian_plume_concentration", "inputs": {
      "Q": "0.1 kg/s", "u": "4 m/s", "sigma_y": "60 m", "sigma_z": "30 m", "H": "50 m",
      "y": "20 m", "z": "0 m"}})");
}
BENCHMARK(BM_GaussianPlumeConcentration);

void BM_BriggsDispersionCoefficients(benchmark::State& state) {
  round_trip(state, R"({"key": "enveng_briggs_dispersion_coefficients", "inputs": {"x": "1000 m",
      "cls": "d", "terrain": "rural"}})");
}
BENCHMARK(BM_BriggsDispersionCoefficients);

// The maximum search on plain doubles, once: grid, scan, bisection, the concentration there
// (rural class c: sigma_y = 0.11 x (1 + 0.0001 x)^-0.5, sigma_z = 0.08 x (1 + 0.0002 x)^-0.5).
double sigma(double a, double b, double p, double x) { return (a * x) * std::pow(1.0 + b * x, p); }
double log_slope(double b, double p, double x) { return 1.0 / x + (p * b) / (1.0 + b * x); }
double slope(double H, double x) {
  double sz = sigma(0.08, 0.0002, -0.5, x);
  return -log_slope(0.0001, -0.5, x) + log_slope(0.0002, -0.5, x) * ((H * H) / (sz * sz) - 1.0);
}

void BM_ReferenceMaximumSearchInDoubles(benchmark::State& state) {
  const double H = 50.0, Q = 0.1, u = 5.0;
  for (auto _ : state) {
    double xs[401];
    for (int i = 0; i <= 400; ++i) xs[i] = 100.0 * std::pow(100.0, i / 400.0);
    int found = -1;
    if (0 < slope(H, xs[0])) {
      for (int i = 0; i < 400; ++i) {
        if (slope(H, xs[i + 1]) <= 0) {
          found = i;
          break;
        }
      }
    }
    double a = xs[found], b = xs[found + 1];
    double fa = slope(H, a);
    slope(H, b);
    for (int n = 0; n < 500; ++n) {
      double m = 0.5 * (a + b);
      if (m == a || m == b) break;
      double fm = slope(H, m);
      if ((0 < fm) == (0 < fa)) {
        a = m;
        fa = fm;
      } else {
        b = m;
      }
    }
    double x = 0.5 * (a + b);
    double sy = sigma(0.11, 0.0001, -0.5, x), sz = sigma(0.08, 0.0002, -0.5, x);
    benchmark::DoNotOptimize(Q / (3.141592653589793 * u * sy * sz) * std::exp(-H * H / (2 * sz * sz)));
  }
}
BENCHMARK(BM_ReferenceMaximumSearchInDoubles);

// The worked examples beside their CPython roads, in the same run.
BENCHMARK_CPYTHON_RATIO(MaxGroundConcentrationBriggs, "enveng_max_ground_concentration_briggs");
BENCHMARK_CPYTHON_RATIO(BriggsDispersionCoefficients, "enveng_briggs_dispersion_coefficients");

}  // namespace
