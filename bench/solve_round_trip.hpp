// One capability's request answered through solve_json again and again, the figure every topic's
// benchmark reports; the request must solve, or the benchmark is skipped with the reply.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"

inline void round_trip(benchmark::State& state, const std::string& request) {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::string reply = orvane::solve_json(pack, request);
  if (reply.find("\"SOLVED\"") == std::string::npos) {
    state.SkipWithError(reply.c_str());
    return;
  }
  uint64_t before = orvane::thread_work_limit().work_steps;
  reply = orvane::solve_json(pack, request);
  uint64_t steps = orvane::thread_work_limit().work_steps - before;
  for (auto _ : state) {
    reply = orvane::solve_json(pack, request);
    benchmark::DoNotOptimize(reply.data());
  }
  state.counters["work_steps"] = static_cast<double>(steps);
  // The verify wrapper runs the body twice; its comparison of the outputs counts no step.
  state.counters["steps_per_run"] = static_cast<double>(steps / 2);
}
