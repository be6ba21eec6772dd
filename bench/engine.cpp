// The engine's road for one computation: a solve_json round trip (parse the request, read seven
// inputs with units, solve through a fixture solver, vet, write the reply), and one unit text.
// Goal: the round trip under 5 microseconds. The reference, reading the same request text as JSON
// and nothing more, shows how fast the machine ran in the same run.
#include <benchmark/benchmark.h>

#include "engine/engine.hpp"
#include "engine/units.hpp"
#include "tests/engine/fixtures/engine_fixture.hpp"

namespace {

// Seven quantities, each with a unit to read and convert to SI.
const char* kRequest =
    R"({"key":"enveng_fixture_mix","inputs":{"Q1":"0.5 m^3/s","C1":"20 mg/L","Q2":"1800 m^3/h",)"
    R"j("C2":"35 \u03BCg/m^3","J":"2 kg/(m^2*s)","T":"25 \u00B0C","k":"0.2 1/day"},"target":"C"})j";

void BM_SolveJsonRoundTrip(benchmark::State& state) {
  const orvane::Pack& pack = orvane::fixture::pack();
  if (orvane::solve_json(pack, kRequest).find("\"SOLVED\"") == std::string::npos) {
    state.SkipWithError("the request did not solve");
    return;
  }
  for (auto _ : state) {
    std::string reply = orvane::solve_json(pack, kRequest);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_SolveJsonRoundTrip);

void BM_ReferenceParseRequest(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = orvane::json::parse(kRequest);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ReferenceParseRequest);

void BM_ParseUnit(benchmark::State& state) {
  for (auto _ : state) {
    auto unit = orvane::parse_unit("kg/(m^2*s)");
    benchmark::DoNotOptimize(unit);
  }
}
BENCHMARK(BM_ParseUnit);

}  // namespace
