// Speed of the runtime operators on the pairs that dominate the procedures: a million float steps
// c = a*b + c, and a million small-integer additions, both through the counted operators with the
// work step live (a finite limit is set, as the figures' budgeted solves do, and the counter is
// reported). One iteration is a million steps, so its time in milliseconds is the time of one step
// in nanoseconds. Compare with the same loops in CPython:
//   python3 -m timeit -s "a=1.0000001; b=0.9999999" "c = 0.0" "for _ in range(1000000): c = a*b + c"
//   python3 -m timeit -s "one=1" "s = 0" "for _ in range(1000000): s = s + one"
#include <benchmark/benchmark.h>

#include "engine/runtime/py/py.hpp"

namespace orvane {
namespace {

constexpr int kSteps = 1000000;

// A limit far above what the loop uses: every operator still counts and compares its step.
struct LiveWorkLimit {
  uint64_t start;
  LiveWorkLimit() : start(thread_work_limit().work_steps) {
    thread_work_limit().work_limit = start + (uint64_t{1} << 50);
  }
  ~LiveWorkLimit() { thread_work_limit().work_limit = UINT64_MAX; }
  uint64_t used() const { return thread_work_limit().work_steps - start; }
};

void BM_FloatMulAdd(benchmark::State& state) {
  const PyValue a = float_value(1.0000001);
  const PyValue b = float_value(0.9999999);
  LiveWorkLimit work;
  bool failed = false;
  for (auto _ : state) {
    PyValue c = float_value(0.0);
    for (int i = 0; i < kSteps; ++i) {
      PyResult p = binary_mul(a, b);
      PyResult s = p ? binary_add(*p, c) : std::move(p);
      if (!s) [[unlikely]] {
        failed = true;
        break;
      }
      c = std::move(*s);
    }
    benchmark::DoNotOptimize(c.float_payload());
  }
  if (failed) state.SkipWithError("an operator failed");
  state.counters["work_steps_per_iteration"] =
      static_cast<double>(work.used()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FloatMulAdd)->Unit(benchmark::kMillisecond);

void BM_SmallIntAdd(benchmark::State& state) {
  const PyValue one = int_value(1);
  LiveWorkLimit work;
  bool failed = false;
  for (auto _ : state) {
    PyValue s = int_value(0);
    for (int i = 0; i < kSteps; ++i) {
      PyResult r = binary_add(s, one);
      if (!r) [[unlikely]] {
        failed = true;
        break;
      }
      s = std::move(*r);
    }
    benchmark::DoNotOptimize(s.int_payload());
  }
  if (failed) state.SkipWithError("an operator failed");
  state.counters["work_steps_per_iteration"] =
      static_cast<double>(work.used()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SmallIntAdd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
