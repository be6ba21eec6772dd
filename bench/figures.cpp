// figures_json of each water quality worked example, without and with the result its compute
// request kept (no calibrating solve), each against the 250 ms window a figures call may take; the
// 17 in one run for the total; figure_document of one 41-point sweep chart alone; and a line chart
// whose user's point's label searches for its place, found at once, on two lines, or on a plate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "engine/engine.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

const char* const kWaterQuality[] = {
    "enveng_bod_dilution_test",
    "enveng_bod_exerted",
    "enveng_bod_rate_fit",
    "enveng_do_saturation",
    "enveng_lake_steady_state",
    "enveng_lake_transient",
    "enveng_mixing_several_streams",
    "enveng_mixing_two_streams",
    "enveng_oxygen_sag_distance",
    "enveng_pollutant_load",
    "enveng_rate_constant_temperature",
    "enveng_reaeration_coefficient",
    "enveng_river_first_order_decay",
    "enveng_streeter_phelps_critical_point",
    "enveng_streeter_phelps_deficit",
    "enveng_theoretical_oxygen_demand",
    "enveng_ultimate_bod",
};
constexpr int kExamples = sizeof kWaterQuality / sizeof kWaterQuality[0];

std::string request_of(int i) {
  auto form = orvane::desktop::build_input_form(kWaterQuality[i]);
  return form ? orvane::desktop::compute_request_text(*form) : std::string();
}

// range(0): the example; range(1): 1 when the compute request's result is kept as the base.
void BM_WorkedExampleFigures(benchmark::State& state) {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::string request = request_of(static_cast<int>(state.range(0)));
  const bool kept = state.range(1) == 1;
  size_t figures = 0;
  for (auto _ : state) {
    if (kept) {
      state.PauseTiming();
      orvane::solve_json(pack, request);
      state.ResumeTiming();
    }
    std::string reply = orvane::figures_json(pack, request);
    figures = 0;
    for (size_t at = reply.find("\"slug\""); at != std::string::npos; at = reply.find("\"slug\"", at + 1))
      ++figures;
    benchmark::DoNotOptimize(reply.data());
  }
  state.SetLabel(kWaterQuality[state.range(0)]);
  state.counters["figures"] = static_cast<double>(figures);
}
BENCHMARK(BM_WorkedExampleFigures)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kExamples - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_AllWorkedExampleFigures(benchmark::State& state) {
  const orvane::Pack& pack = orvane::model::MODEL();
  std::vector<std::string> requests;
  for (int i = 0; i < kExamples; ++i) requests.push_back(request_of(i));
  const bool kept = state.range(0) == 1;
  for (auto _ : state) {
    for (const std::string& r : requests) {
      if (kept) {
        state.PauseTiming();
        orvane::solve_json(pack, r);
        state.ResumeTiming();
      }
      std::string reply = orvane::figures_json(pack, r);
      benchmark::DoNotOptimize(reply.data());
    }
  }
}
BENCHMARK(BM_AllWorkedExampleFigures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FigureDocumentOf41PointSweep(benchmark::State& state) {
  using namespace orvane::figures;
  Curve curve{"C", {}};
  for (int i = 0; i < 41; ++i) {
    double x = 0.5 + (i * 3.0) / 40;
    curve.points.emplace_back(std::pair{x, std::exp(-x) * 10});
  }
  std::string body;
  // clang-format off
  draw_line_chart(body, std::span<const Curve>(&curve, 1), {}, "Distance (m)", 0.5, 3.5, "Concentration (mg/L)",
                  std::pair{2.0, std::exp(-2.0) * 10}, "C = 1.353 at x = 2", "C = 1.353 mg/L", false, false);
  // clang-format on
  for (auto _ : state) {
    std::vector<orvane::Figure> list;
    figure_document(list, DrawnFigure{"Concentration as distance varies", body, "A caption."}, "enveng-key",
                    " Your inputs: x = 2.");
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_FigureDocumentOf41PointSweep);

// A 41-point curve through the user's point, with 0, 1 or 30 more level curves in the way: the
// label stands at its usual place, searches further, or searches every place and takes a plate.
void BM_LineChartPointLabel(benchmark::State& state) {
  using namespace orvane::figures;
  std::vector<Curve> curves(1);
  for (int i = 0; i < 41; ++i) {
    double x = i * 0.25;
    curves[0].points.emplace_back(std::pair{x, 10 - x});
  }
  for (int64_t k = 0; k < state.range(0); ++k) {
    Curve level{"", {}};
    for (int i = 0; i < 41; ++i) level.points.emplace_back(std::pair{i * 0.25, static_cast<double>(k) / 3});
    curves.push_back(std::move(level));
  }
  const std::string label = state.range(0) == 0 ? "y = 7.5 at x = 2.5" : "S = 0.004103 at Y = 0.5";
  for (auto _ : state) {
    std::string body;
    draw_line_chart(body, curves, {}, "x", 0, 10, "y", std::pair{2.5, 7.5}, label, "y = 7.5", false, false);
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_LineChartPointLabel)->Arg(0)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
