// One solve_json round trip of the Streeter-Phelps deficit (read the request, read six quantities
// with units, run the body twice, compare the runs, write the reply) beside the same road in
// CPython, measured in the same run: BM_StreeterPhelpsRoundTripCPython runs
// tools/streeter_phelps_reference.py (json.loads, a unit table, the body twice with the residual,
// 12-digit rounding, json.dumps) in 5 rounds of >= 0.2 s of thread CPU time, interleaved with 5
// rounds of ours, and reports the median round of each: its time per round trip, `ours_ns`, and
// `ratio`, its time over ours. Goal: at most 3 us, and at least 6x ahead of the reference.
// Skipped when python3 is missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/cpython_reference.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

const char* const kRequest =
    R"({"key": "enveng_streeter_phelps_deficit", "inputs": {"kd": "0.23 1/day", "ka": "0.46 1/day", )"
    R"("L0": "10 mg/L", "D0": "1 mg/L", "t": "2 day", "DOsat": "9.1 mg/L"}})";

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Our time per round trip over one round of at least 0.2 s of thread CPU time, as the reference
// script times each of its rounds.
double our_round() {
  const orvane::Pack& pack = orvane::model::MODEL();
  double start = thread_seconds();
  int n = 0;
  double elapsed = 0.0;
  do {
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(orvane::solve_json(pack, kRequest));
    n += 100;
    elapsed = thread_seconds() - start;
  } while (elapsed < 0.2);
  return elapsed / n;
}

// One round of the reference script: seconds per round trip, or 0 when it did not run.
double cpython_round() { return run_cpython_reference("streeter_phelps_reference.py", "1").seconds; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_StreeterPhelpsRoundTrip(benchmark::State& state) { round_trip(state, kRequest); }
BENCHMARK(BM_StreeterPhelpsRoundTrip);

void BM_StreeterPhelpsRoundTripCPython(benchmark::State& state) {
  // Five interleaved rounds of each side, so that a change of the machine's load weighs on both.
  std::vector<double> theirs, ours;
  for (int round = 0; round < 5; ++round) {
    double seconds = cpython_round();
    if (seconds <= 0.0) {
      state.SkipWithError("the CPython reference did not run");
      return;
    }
    theirs.push_back(seconds);
    ours.push_back(our_round());
  }
  const double reference = median(theirs);
  const double own = median(ours);
  for (auto _ : state) state.SetIterationTime(reference);
  state.counters["ratio"] = reference / own;
  state.counters["ours_ns"] = own * 1e9;
}
BENCHMARK(BM_StreeterPhelpsRoundTripCPython)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();

}  // namespace
