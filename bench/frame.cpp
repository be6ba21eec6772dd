// One headless frame of the application: the whole per-frame update (results, palette, shortcuts,
// panels, About frame) on a context without a window. Goal: under 4 ms a frame.
#include <benchmark/benchmark.h>

#include "desktop/src/app/headless.hpp"
#include "desktop/src/app/launch.hpp"
#include "desktop/src/app/state.hpp"
#include "desktop/src/app/update.hpp"

namespace {

using namespace orvane::desktop;

void run_frames(benchmark::State& bench, bool solved_page) {
  HeadlessFrames frames;
  auto state = create_app({}, frames.host());
  if (solved_page) {
    // Workers run at once here: the answer is waiting for the first frame.
    open_capability(*state, "environmental_engineering", "enveng_streeter_phelps_deficit", true);
  }
  auto body = [&](const Shortcuts& s) { update(*state, s); };
  frames.frame({}, body);
  if (solved_page && (!capability_page(*state) || !capability_page(*state)->answer)) {
    bench.SkipWithError("the page was not solved");
    return;
  }
  for (auto _ : bench) frames.frame({}, body);
}

void BM_FrameHome(benchmark::State& bench) { run_frames(bench, false); }
void BM_FrameSolvedPage(benchmark::State& bench) { run_frames(bench, true); }

}  // namespace

BENCHMARK(BM_FrameHome)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSolvedPage)->Unit(benchmark::kMicrosecond);
