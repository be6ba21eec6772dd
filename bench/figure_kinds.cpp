// The two figure kinds that solve most: a truth table over six names (63 solves, a Karnaugh map)
// and an 11 x 11 heat map (121 solves), each through a stand-in solver that takes 1 microsecond,
// so that the figure's own work shows beside the solving.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/figures/budget.hpp"
#include "engine/figures/kinds.hpp"

namespace orvane::figures {
namespace {

void spin_one_microsecond() {
  auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Returns the text of the first input with that name, or an empty text when no input has it; later
// inputs with the same name are ignored.
std::string text_of(std::span<const NamedArg> inputs, std::string_view name) {
  for (const NamedArg& a : inputs) {
    if (a.name == name) return a.value.text;
  }
  return "";
}

SolveResult count_ones(const Pack&, std::string_view, std::span<const NamedArg> inputs,
                       std::optional<std::string_view>) {
  spin_one_microsecond();
  std::string v = text_of(inputs, "v");
  SolveResult r;
  r.outcome = "SOLVED";
  r.values.push_back(
      ResultValue{"y", json::Value::integer(static_cast<int64_t>(std::count(v.begin(), v.end(), '1'))), ""});
  return r;
}

SolveResult regime(const Pack&, std::string_view, std::span<const NamedArg> inputs,
                   std::optional<std::string_view>) {
  spin_one_microsecond();
  double s =
      std::strtod(text_of(inputs, "x").c_str(), nullptr) + std::strtod(text_of(inputs, "z").c_str(), nullptr);
  SolveResult r;
  r.outcome = "SOLVED";
  r.values.push_back(ResultValue{"cls",
                                 json::Value::string(s > 5   ? "turbulent"
                                                     : s > 4 ? "transitional"
                                                             : "laminar"),
                                 ""});
  return r;
}

Pack bench_pack() {
  Pack p;
  Procedure proc;
  proc.key = "enveng_bench";
  proc.primary = "y";
  for (const char* out : {"y", "cls"}) {
    ProcedureOutput o;
    o.symbol = out;
    proc.outputs.push_back(o);
  }
  p.procedures.push_back(proc);
  return p;
}

void BM_TruthTableSixNames(benchmark::State& state) {
  Pack pack = bench_pack();
  std::vector<NamedArg> inputs = {{"v", ArgValue::of_text("a=1, b=0, c=1, d=0, e=1, f=0")}};
  FigureContext ctx;
  ctx.primary = "y";
  ctx.inputs = inputs;
  ctx.answers = {AnswerValue{"y", "", "Count of ones", json::Value::integer(3)}};
  FigureInput f;
  f.name = "v";
  f.type = InputType::Text;
  ctx.declared = {f};
  for (auto _ : state) {
    // The budget is made anew on each iteration, so no solve count from one iteration carries into
    // the next.
    SolveBudget b = make_budget(pack, "enveng_bench", std::nullopt, 400, std::nullopt, &count_ones);
    calibrate_from_base(b, 3000);
    auto fig = draw_truth_table(b, ctx);
    if (!fig) state.SkipWithError("no truth table");
    benchmark::DoNotOptimize(fig);
  }
}
BENCHMARK(BM_TruthTableSixNames)->Unit(benchmark::kMicrosecond);

void BM_HeatMapElevenByEleven(benchmark::State& state) {
  Pack pack = bench_pack();
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("2")}, {"z", ArgValue::of_text("3")}};
  FigureContext ctx;
  ctx.primary = "cls";
  ctx.inputs = inputs;
  ctx.answers = {AnswerValue{"cls", "", "Flow regime", json::Value::string("transitional")}};
  SweepPlan a, b;
  a.name = "x";
  a.label = "Depth";
  a.value = 2;
  a.shown_label = "cls";
  b.name = "z";
  b.label = "Width";
  b.value = 3;
  for (auto _ : state) {
    SolveBudget budget = make_budget(pack, "enveng_bench", std::nullopt, 400, std::nullopt, &regime);
    calibrate_from_base(budget, 3000);
    auto fig = draw_heat_map(budget, ctx, a, b);
    // 121 solves tried means one solve for each of the 11 x 11 cells.
    if (!fig || budget.tried != 121) state.SkipWithError("no 11 x 11 heat map");
    benchmark::DoNotOptimize(fig);
  }
}
BENCHMARK(BM_HeatMapElevenByEleven)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane::figures
