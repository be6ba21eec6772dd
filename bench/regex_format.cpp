// Speed of a compiled pattern's search and sub on a question-sized text, and of formatting a float
// with ".12g" (the procedures' output rounding). The reference is CPython's re and format on the
// same machine, measured with:
//
//   python3 - <<'EOF'
//   import re, timeit
//   text = <kQuestion below>
//   p = re.compile(r"(\d+(?:\.\d+)?)\s*(mg/L|m3/s|kg|m/s|°C|days?)\b")
//   q = re.compile(r"\s+")
//   n = 200000
//   for name, f in [("search", lambda: p.search(text)), ("sub", lambda: q.sub(" ", text)),
//                   ("format", lambda: format(0.1 + 0.2, ".12g"))]:
//       print(name, min(timeit.repeat(f, number=n, repeat=5)) / n * 1e9, "ns")
//   EOF
#include <benchmark/benchmark.h>

#include <string>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pyfmt.hpp"
#include "engine/runtime/pyre.hpp"

namespace {

using namespace orvane;

// About 400 characters of a question as users type them, the numbers near the end.
constexpr const char* kQuestion =
    "A river downstream of a small town receives treated wastewater from the municipal plant. "
    "The engineers want to know how the dissolved oxygen in the stream changes over the next few "
    "kilometres, because the fish survey last summer found stressed populations below the outfall. "
    "Upstream the water is at 20 \xc2\xb0"
    "C with a flow of 8.7 m3/s, the effluent carries "
    "BOD at 35 mg/L and the decay rate is 0.23 per day over 2.5 days of travel.";

void BM_PatternSearch(benchmark::State& state) {
  PyValue text = str_value(kQuestion);
  PyValue pattern = *compile_pattern(
      "(\\d+(?:\\.\\d+)?)\\s*(mg/L|m3/s|kg|m/s|\xc2\xb0"
      "C|days?)\\b");
  // The first quantity lies 300 of the 426 characters in, so the search walks most of the text.
  PyResult first = re_match(pattern, "search", text, 0);
  if (!first || !first->is(PyKind::Match) ||
      value_repr(*first).find("match='20 \xc2\xb0"
                              "C'") == std::string::npos) {
    state.SkipWithError("the search does not find the first quantity");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(re_match(pattern, "search", text, 0));
}
BENCHMARK(BM_PatternSearch);

void BM_PatternSub(benchmark::State& state) {
  PyValue text = str_value(kQuestion);
  PyValue pattern = *compile_pattern("\\s+");
  PyValue space = str_value(" ");
  PyResult once = re_sub(pattern, space, text);
  if (!once || str_of(*once) != kQuestion) {  // every run of white space is one space already
    state.SkipWithError("the substitution does not rewrite the text as expected");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(re_sub(pattern, space, text));
}
BENCHMARK(BM_PatternSub);

void BM_Format12g(benchmark::State& state) {
  PyValue x = float_value(0.1 + 0.2);
  PyResult once = format_value(x, ".12g");
  if (!once || str_of(*once) != "0.3") {
    state.SkipWithError("format_value(0.1 + 0.2, \".12g\") is not 0.3");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(format_value(x, ".12g"));
}
BENCHMARK(BM_Format12g);

}  // namespace
