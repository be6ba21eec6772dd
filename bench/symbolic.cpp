// Speed of the symbolic algebra on a canonical sum of 200 distinct terms (rational coefficients
// times powers of x, y and z): building it at once with sym_add and printing it, and adding the
// same terms one at a time through the runtime's + (each addition re-canonicalises the growing
// sum). The same work in SymPy, for comparison: tools/sympy_reference.py.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/py.hpp"
#include "engine/sym/sym.hpp"

namespace orvane {
namespace {

// The k-th term: (k + 1)/(k + 2) x**a y**b z**c with (a, b, c) the digits of k in bases 7, 6, 5.
std::vector<SymExpr> terms() {
  std::vector<SymExpr> out;
  const SymExpr x = sym_symbol("x"), y = sym_symbol("y"), z = sym_symbol("z");
  for (long k = 0; k < 200; ++k) {
    const long a = k % 7, b = (k / 7) % 6, c = k / 42;
    out.push_back(sym_mul({sym_number(make_rational(k + 1, k + 2)), sym_pow(x, sym_number(a)),
                           sym_pow(y, sym_number(b)), sym_pow(z, sym_number(c))}));
  }
  return out;
}

void BM_SumOf200TermsAndItsText(benchmark::State& state) {
  const std::vector<SymExpr> parts = terms();
  size_t length = 0;
  for (auto _ : state) {
    SymExpr sum = sym_add(parts);
    std::string text = sym_to_str(sum);
    length = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_SumOf200TermsAndItsText)->Unit(benchmark::kMillisecond);

void BM_AddTheTermsOneByOne(benchmark::State& state) {
  std::vector<PyValue> values;
  for (SymExpr& t : terms()) values.push_back(sym_to_value(std::move(t)));
  bool failed = false;
  for (auto _ : state) {
    PyValue sum = int_value(0);
    for (const PyValue& v : values) {
      PyResult r = binary_add(sum, v);
      if (!r) {
        failed = true;
        break;
      }
      sum = std::move(*r);
    }
    benchmark::DoNotOptimize(sum);
  }
  if (failed) state.SkipWithError("an addition failed");
}
BENCHMARK(BM_AddTheTermsOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
