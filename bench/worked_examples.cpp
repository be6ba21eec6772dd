// Every capability's worked example through solve_json beside its CPython road
// (tools/capability_road_reference.py --all), measured in the same run: three interleaved rounds
// of each side, each request timed over at least 0.2 s of thread CPU time per round. Prints each
// capability's ratio (the reference's time over ours, the medians of the rounds), slowest first,
// and reports the median ratio over all capabilities, the smallest, and how many are below 4x.
// Goal: every capability at least 4x ahead, the median at least 8x. Skipped when python3 is
// missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/capability_ratio.hpp"

namespace {

using capability_ratio::median;

void BM_AllWorkedExamplesVersusCPython(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> examples;  // key, request
  for (const orvane::Procedure& p : orvane::model::MODEL().procedures) {
    std::string request = orvane::reply_requests::example_request(p.structured_example);
    if (!request.empty()) examples.emplace_back(p.key, std::move(request));
  }
  std::map<std::string, std::vector<double>> theirs, ours;
  for (int round = 0; round < 3; ++round) {
    std::istringstream lines(cpython_output("capability_road_reference.py", "--all 1"));
    std::string key;
    double seconds = 0.0;
    std::size_t bytes = 0;
    while (lines >> key >> seconds >> bytes) theirs[key].push_back(seconds);
    for (const auto& [k, request] : examples) ours[k].push_back(capability_ratio::our_round(request));
  }
  std::vector<std::pair<double, std::string>> ratios;
  for (const auto& [key, request] : examples) {
    if (theirs[key].empty()) {
      std::fprintf(stderr, "%-48s no CPython road\n", key.c_str());
      continue;
    }
    ratios.emplace_back(median(theirs[key]) / median(ours[key]), key);
  }
  if (ratios.empty()) {
    state.SkipWithError("the CPython reference did not run");
    return;
  }
  std::sort(ratios.begin(), ratios.end());
  int below = 0;
  for (const auto& [ratio, key] : ratios) {
    std::fprintf(stderr, "%-48s ours %9.0f ns  CPython %9.0f ns  %6.2fx\n", key.c_str(), median(ours[key]) * 1e9,
                 median(theirs[key]) * 1e9, ratio);
    below += ratio < 4.0 ? 1 : 0;
  }
  std::vector<double> values;
  for (const auto& r : ratios) values.push_back(r.first);
  for (auto _ : state) state.SetIterationTime(1.0);
  state.counters["capabilities"] = static_cast<double>(ratios.size());
  state.counters["median_ratio"] = median(values);
  state.counters["min_ratio"] = ratios.front().first;
  state.counters["below_4x"] = below;
}
BENCHMARK(BM_AllWorkedExamplesVersusCPython)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
