// Speed of the symbolic algebra on a canonical sum of 200 distinct terms (rational coefficients
// times powers of x, y and z): building it at once with sym_add and printing it, and adding the
// same terms one at a time through the runtime's + (each addition re-canonicalises the growing
// sum); reading four long texts as people type them; expanding (x + y + z)**20; a third
// derivative; a numeric value. The same work in SymPy, for comparison: tools/sympy_reference.py.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pymethods/pymethods.hpp"
#include "engine/runtime/pysym/functions.hpp"
#include "engine/runtime/sym/sym.hpp"
#include "engine/runtime/symparse/symparse.hpp"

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

// About 250 characters each, weight 120 to 140: long decimals, implicit products, functions.
const char* const kTexts[] = {
    "3.141592653590x^2 + 2.71828182845905xy - 1.4142135623731y^2 + 0.57721566490153sin(x) - "
    "1.61803398874989cos(y) + 2.30258509299405exp(0.5x) - 0.69314718055995log(x + 1) + "
    "1.73205080756888sqrt(x^2 + 1) + 0.3183098861838(x + 2)(y - 3) - 4.669201609103tan(x) + 0.2z",
    "0.1234567890123456(x+1)(x+2) + 9.876543210987654x^3y - 5.555555555555556sin(2x)cos(3y) + "
    "7.777777777777778(2x + 3y - z)^2 + 3.333333333333333exp(-x^2/2) - 1.111111111111111log(1 + y^2) + "
    "4.44444444444444atan(x/(1 + z)) - 2.22222222222222z^3",
    "1.00000000000001x + 2.00000000000002y + 3.00000000000003z + 4.00000000000004t + 5.00000000000005xy + "
    "6.00000000000006yz + 7.00000000000007zt + 8.0000000000008tx + 9.0000000000009sin(xy) + "
    "1.23456789012346cos(zt) + 6.54321098765432exp(x - t) + 0.5(x + y)(z + t)",
    "2.5000000000001x^4 - 3.7500000000002x^3y + 1.1250000000003x^2y^2 + 0.015625y^4 + "
    "12.3456789012345sinh(x)cosh(y) - 0.000123456789012tanh(z) + 98.7654321098765sqrt(1 + x^2 + y^2) - "
    "43.210987654321log(2 + sin(t)) + 0.99999999999999(1 - x)(1 - y)"};

PyValue S(std::string_view text) {
  const PyValue arg = str_value(text);
  return *sympy_call("S", std::span<const PyValue>(&arg, 1));
}

void BM_ReadFourTexts(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* t : kTexts) {
      auto e = parse_expression(t);
      if (!e) state.SkipWithError(e.error().c_str());
      benchmark::DoNotOptimize(e);
    }
  }
}
BENCHMARK(BM_ReadFourTexts)->Unit(benchmark::kMicrosecond);

void BM_ExpandCubeToTheTwentieth(benchmark::State& state) {
  const PyValue e = S("(x + y + z)**20");
  size_t terms = 0;
  for (auto _ : state) {
    PyResult r = call_method(e, "expand", {});
    if (!r) state.SkipWithError("expand failed");
    terms = sym_items(expr_of(*r)).size();
  }
  state.counters["terms"] = static_cast<double>(terms);
}
BENCHMARK(BM_ExpandCubeToTheTwentieth)->Unit(benchmark::kMillisecond);

void BM_ThirdDerivative(benchmark::State& state) {
  const std::vector<PyValue> args = {S("sin(x**2)*exp(x)/(x**2 + 1)"), S("x"), int_value(3)};
  for (auto _ : state) {
    PyResult r = sympy_call("diff", args);
    if (!r) state.SkipWithError("diff failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ThirdDerivative)->Unit(benchmark::kMicrosecond);

void BM_NumericValue(benchmark::State& state) {
  const PyValue e = S("sqrt(2) + pi*sin(3/7) + log(5) + exp(-1/3)*atan(2)");
  double v = 0;
  for (auto _ : state) {
    PyResult r = sympy_call("N", std::span<const PyValue>(&e, 1));
    v = r->float_payload();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_NumericValue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane
