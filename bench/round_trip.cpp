// One solve_json round trip of the Streeter-Phelps deficit (read the request, read six quantities
// with units, run the body twice, compare the runs, write the reply) beside the same road in
// CPython, measured in the same run: BM_StreeterPhelpsRoundTripCPython runs
// tools/streeter_phelps_reference.py (json.loads, a unit table, the body twice with the residual,
// 12-digit rounding, json.dumps) in 5 rounds of >= 0.2 s of thread CPU time, interleaved with 5
// rounds of ours, and reports the median round of each: its time per round trip, `ours_ns`, and
// `ratio`, its time over ours. Goal: at most 3 us, and at least 6x ahead of the reference.
// Skipped when python3 is missing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/capability_ratio.hpp"
#include "bench/cpython_reference.hpp"
#include "bench/solve_round_trip.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

const char* const kRequest =
    R"({"key": "enveng_streeter_phelps_deficit", "inputs": {"kd": "0.23 1/day", "ka": "0.46 1/day", )"
    R"("L0": "10 mg/L", "D0": "1 mg/L", "t": "2 day", "DOsat": "9.1 mg/L"}})";

// One round of the reference script: seconds per round trip, or 0 when it did not run.
double cpython_round() { return run_cpython_reference("streeter_phelps_reference.py", "1").seconds; }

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
    ours.push_back(capability_ratio::our_round(kRequest));
  }
  const double reference = capability_ratio::median(theirs);
  const double own = capability_ratio::median(ours);
  for (auto _ : state) state.SetIterationTime(reference);
  state.counters["ratio"] = reference / own;
  state.counters["ours_ns"] = own * 1e9;
}
BENCHMARK(BM_StreeterPhelpsRoundTripCPython)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();

}  // namespace
