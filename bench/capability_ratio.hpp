// A capability's worked example through solve_json beside its CPython road
// (tools/capability_road_reference.py: json.loads, a unit table, the body twice with the check,
// 12-digit rounding, json.dumps), measured in the same run: rounds of at least 0.2 s of thread CPU
// time on each side, interleaved so that a change of the machine's load weighs on both. The
// reported figures are the medians of the rounds: `ours_ns`, `cpython_ns` and `ratio`, the
// reference's time over ours.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "bench/cpython_reference.hpp"
#include "engine/engine.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tools/reply_requests.hpp"

namespace capability_ratio {

inline double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The worked example of KEY as a request, or an empty text when the model has none.
inline std::string worked_example(const std::string& key) {
  for (const orvane::Procedure& p : orvane::model::MODEL().procedures)
    if (p.key == key) return orvane::reply_requests::example_request(p.structured_example);
  return {};
}

// Our seconds per request over one round of at least 0.2 s of thread CPU time, as the reference
// script times each of its rounds.
inline double our_round(const std::string& request) {
  const orvane::Pack& pack = orvane::model::MODEL();
  const double start = thread_seconds();
  long n = 0;
  double elapsed = 0.0;
  do {
    for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(orvane::solve_json(pack, request));
    n += 50;
    elapsed = thread_seconds() - start;
  } while (elapsed < 0.2);
  return elapsed / static_cast<double>(n);
}

// Five interleaved rounds of KEY's worked example and of its CPython road.
inline void versus_cpython(benchmark::State& state, const std::string& key) {
  const std::string request = worked_example(key);
  const std::string reply = orvane::solve_json(orvane::model::MODEL(), request);
  if (request.empty() || reply.find("\"SOLVED\"") == std::string::npos) {
    state.SkipWithError(("the worked example does not solve: " + reply).c_str());
    return;
  }
  std::vector<double> theirs, ours;
  for (int round = 0; round < 5; ++round) {
    const double seconds = run_cpython_reference("capability_road_reference.py", (key + " 1").c_str()).seconds;
    if (seconds <= 0.0) {
      state.SkipWithError("the CPython reference did not run");
      return;
    }
    theirs.push_back(seconds);
    ours.push_back(our_round(request));
  }
  const double reference = median(theirs);
  const double own = median(ours);
  for (auto _ : state) state.SetIterationTime(own);
  state.counters["ratio"] = reference / own;
  state.counters["ours_ns"] = own * 1e9;
  state.counters["cpython_ns"] = reference * 1e9;
}

}  // namespace capability_ratio

// BENCHMARK_CPYTHON_RATIO(DayNightLevel, "enveng_day_night_level") defines and registers
// BM_DayNightLevelVersusCPython.
#define BENCHMARK_CPYTHON_RATIO(name, key)                                                       \
  void BM_##name##VersusCPython(benchmark::State& state) { capability_ratio::versus_cpython(state, key); } \
  BENCHMARK(BM_##name##VersusCPython)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime()
