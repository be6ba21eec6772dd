// Speed of the runtime operators on the pairs that dominate the procedures: a million float steps
// c = a*b + c, and a million small-integer additions, both through the counted operators (the work
// step included). One iteration is a million steps, so its time in milliseconds is the time of one
// step in nanoseconds. Compare with the same loops in CPython:
//   python3 -m timeit -s "a=1.0000001; b=0.9999999; c=0.0" "for _ in range(1000000): c = a*b + c"
//   python3 -m timeit -s "one=1" "s = 0" "for _ in range(1000000): s = s + one"
#include <benchmark/benchmark.h>

#include "engine/py.hpp"

namespace orvane {
namespace {

constexpr int kSteps = 1000000;

void BM_FloatMulAdd(benchmark::State& state) {
  const PyValue a = float_value(1.0000001);
  const PyValue b = float_value(0.9999999);
  for (auto _ : state) {
    PyValue c = float_value(0.0);
    for (int i = 0; i < kSteps; ++i) {
      PyResult p = binary_mul(a, b);
      PyResult s = binary_add(*p, c);
      c = std::move(*s);
    }
    benchmark::DoNotOptimize(c.float_payload());
  }
}
BENCHMARK(BM_FloatMulAdd)->Unit(benchmark::kMillisecond);

void BM_SmallIntAdd(benchmark::State& state) {
  const PyValue one = int_value(1);
  for (auto _ : state) {
    PyValue s = int_value(0);
    for (int i = 0; i < kSteps; ++i) s = std::move(*binary_add(s, one));
    benchmark::DoNotOptimize(s.int_payload());
  }
}
BENCHMARK(BM_SmallIntAdd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
