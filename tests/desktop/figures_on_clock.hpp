// The figures of a request as figures_json draws them, on a clock a test chooses instead of the
// monotonic clock: one that stands still, so that a loaded machine (or a sanitizer build) never
// cuts them short and only their count of solves and work steps bounds them, or one on which the
// figures' window has always passed, as on a machine too busy to give them any time.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "engine/figures/budget.hpp"
#include "engine/figures/figures.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::desktop {

inline uint64_t frozen_clock() { return 0; }

// Every reading after the first is a whole window later.
inline uint64_t late_clock() {
  static std::atomic<uint64_t> now{0};
  return now.fetch_add(figures::kWindowMicroseconds);
}

// Uses the solve this thread kept for the same request, as figures_json does.
inline std::vector<Figure> figures_on_clock(const std::string& request, figures::ClockFn clock) {
  std::optional<FiguresRequest> r = read_figures_request(request);
  if (!r) return {};
  std::optional<std::string_view> target;
  if (r->target) target = *r->target;
  return figures::draw_figures_with(model::MODEL(), r->key, r->inputs, target, r->budget, r->ms,
                                    std::move(r->base), &solve, clock);
}

}  // namespace orvane::desktop
