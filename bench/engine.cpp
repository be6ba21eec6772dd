// The engine's road for one computation: a solve_json round trip (parse the request, read seven
// inputs with units, solve through a fixture solver, vet, write the reply), and one unit text.
// Goal: the round trip under 5 microseconds. The reference, reading the same request text as JSON
// and nothing more, shows how fast the machine ran in the same run.
#include <benchmark/benchmark.h>

#include "engine/engine.hpp"
#include "engine/units.hpp"
#include "tests/engine/fixtures/engine_fixture.hpp"

namespace {

const char* kRequest =
    R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5 m^3/s","C":"20 mg/L","T":"25 degC",)"
    R"("dT":"5 K","mode":"solved","Q":"1800 m^3/h","C":"0.02 kg/m^3"},"target":"W"})";

void BM_SolveJsonRoundTrip(benchmark::State& state) {
  const orvane::Pack& pack = orvane::fixture::pack();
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
