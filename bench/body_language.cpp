// Speed of one float step of the procedures' language, `c = a * b + c` on values, with the work
// limit live (a finite limit is set, as the figures' budgeted solves do), beside the same loop in
// CPython (tools/body_speed_reference.py float_step, run in the same process run on thread CPU
// time). One iteration is a million steps, so its time in milliseconds is the time of one step in
// nanoseconds. BM_FloatMulAdd in bench_runtime is the same loop on the runtime's operators.
#include <benchmark/benchmark.h>

#include "bench/cpython_reference.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"

namespace {

using orvane::model::Val;

constexpr int kSteps = 1000000;

void BM_BodyFloatMulAdd(benchmark::State& state) {
  orvane::WorkLimit& work = orvane::thread_work_limit();
  const uint64_t start = work.work_steps;
  work.work_limit = start + (uint64_t{1} << 50);
  const Val a = 1.0000001;
  const Val b = 0.9999999;
  double last = 0.0;
  for (auto _ : state) {
    Val c = 0.0;
    for (int i = 0; i < kSteps; ++i) c = a * b + c;
    benchmark::DoNotOptimize(c);
    last = c.value().float_payload();
  }
  work.work_limit = UINT64_MAX;
  state.counters["work_steps_per_iteration"] =
      static_cast<double>(work.work_steps - start) / static_cast<double>(state.iterations());
  if (state.iterations() > 0 && last != 999999.9999999999)
    state.SkipWithError("the loop's sum differs from CPython's");
}
BENCHMARK(BM_BodyFloatMulAdd)->Unit(benchmark::kMillisecond);

void BM_FloatMulAddCPython(benchmark::State& state) {
  CPythonFigure python = run_cpython_reference("body_speed_reference.py", "float_step 5");
  if (python.seconds <= 0.0) {
    state.SkipWithError("the CPython reference did not run");
    return;
  }
  if (python.check != 999999.9999999999) {
    state.SkipWithError("the CPython loop's sum differs");
    return;
  }
  for (auto _ : state) state.SetIterationTime(python.seconds * kSteps);
}
BENCHMARK(BM_FloatMulAddCPython)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
