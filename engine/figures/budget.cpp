// The solve budget: the only place that sets a finite work limit on the thread, and lifts it again
// on every way out of a limited solve.
#include "engine/figures/budget.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/runtime/py/py.hpp"

namespace orvane::figures {

namespace {

// Saturates at UINT64_MAX instead of wrapping, so step sums stay at least as large as either term.
uint64_t sat_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t sat_mul(uint64_t a, uint64_t b) {
  // The division tests whether a*b would pass UINT64_MAX without forming the product; when a is 0
  // the result is 0.
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// Restores "no limit" whatever way the solve ends.
struct LimitLifted {
  // Runs on every exit from the solve's scope, including an exception from the solver, so later
  // work on this thread is never left under a stale limit.
  ~LimitLifted() { thread_work_limit().work_limit = UINT64_MAX; }
};

}  // namespace

uint64_t monotonic_microseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

SolveBudget make_budget(const Pack& pack, std::string_view key, std::optional<std::string_view> target,
                        std::optional<uint64_t> budget, std::optional<double> ms, SolveFn solver,
                        ClockFn clock) {
  SolveBudget b;
  b.start = clock();
  b.ms = ms;
  b.pack = &pack;
  b.key = key;
  b.target = target;
  // For example, no budget gives 400, 0 gives 1, 1000 gives 400 and 50 gives 50.
  b.max_solves = !budget ? 400 : *budget == 0 ? 1 : std::min<uint64_t>(*budget, 400);
  b.solver = solver;
  b.clock = clock;
  return b;
}

void calibrate_from_base(SolveBudget& b, uint64_t steps) {
  b.cost = std::max<uint64_t>(steps, 2000);
  b.calibrated = true;
}

uint64_t solve_cap(const SolveBudget& b) {
  // With a time per solve and a calibrated cost of at least 20000 steps, the count cap becomes 400
  // and the step total alone limits the solves.
  return b.ms && b.calibrated && b.cost >= 20000 ? 400 : b.max_solves;
}

uint64_t step_total(const SolveBudget& b) {
  if (b.ms) {
    // For example, ms = 3 and cost 10000 give 150 × 10000 = 1.5e6 steps. A very small ms caps the
    // factor at 400. !(p > 0) also catches NaN.
    double p = std::min(450.0 / *b.ms, 400.0) * static_cast<double>(b.cost);
    if (!(p > 0)) return 0;
    // This constant is 2^64: casting a larger double to uint64_t is undefined, so the result
    // saturates instead.
    if (p >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(p);
  }
  // For example, cost 2000 and 400 solves give 2000 × 400 × 3 / 2 = 1,200,000 steps.
  return sat_mul(sat_mul(b.cost, b.max_solves), 3) / 2;
}

uint64_t elapsed_microseconds(const SolveBudget& b) {
  uint64_t now = b.clock();
  // A clock reading before start counts as no time passed.
  return now < b.start ? 0 : now - b.start;
}

bool budget_open(const SolveBudget& b) {
  if (b.tried >= solve_cap(b)) return false;
  if (b.calibrated && b.steps_used >= step_total(b)) return false;
  return elapsed_microseconds(b) < kWindowMicroseconds;
}

std::optional<SolveResult> solve_once(SolveBudget& b, std::span<const NamedArg> inputs) {
  b.limit_hit = false;
  if (!budget_open(b)) return std::nullopt;
  b.tried += 1;
  WorkLimit& w = thread_work_limit();
  uint64_t s0 = w.work_steps;
  std::optional<SolveResult> result;
  // The first solve runs unlimited. Its step count, read from the thread counter, becomes the cost
  // of one solve.
  if (!b.calibrated) {
    result = b.solver(*b.pack, b.key, inputs, b.target);
    b.cost = std::max<uint64_t>(w.work_steps - s0, 2000);
    b.calibrated = true;
    b.steps_used = b.cost;
  } else {
    uint64_t total = step_total(b);
    uint64_t left = total > b.steps_used ? total - b.steps_used : 0;
    // For example, a total of 1.2e6 and a cost of 2000 give max(150000, 3000) = 150000, capped by
    // the steps left.
    uint64_t limit = std::min(std::max(total / 8, b.cost + b.cost / 2), left);
    limit = std::max<uint64_t>(limit, 1);
    bool hit = false;
    {
      LimitLifted lifted;
      // The limit is an absolute count because the thread's step counter keeps running across
      // solves.
      w.work_limit = sat_add(s0, limit);
      w.work_limit_hit = false;
      result = b.solver(*b.pack, b.key, inputs, b.target);
    }
    hit = w.work_limit_hit;
    w.work_limit_hit = false;
    uint64_t d = w.work_steps - s0;
    b.steps_used = sat_add(b.steps_used, d);
    b.limited_steps = sat_add(b.limited_steps, d);
    b.limit_hit = hit;
    b.limited_solves += 1;
    // A cut-off solve still counts as tried and its steps as used, but it yields nothing.
    if (hit) return std::nullopt;
  }
  if (result->outcome != kSolved) return std::nullopt;
  return result;
}

uint64_t remaining_solves(const SolveBudget& b) {
  uint64_t cap = solve_cap(b);
  uint64_t r = cap > b.tried ? cap - b.tried : 0;
  if (b.calibrated) {
    uint64_t average =
        b.limited_solves > 0 ? std::max<uint64_t>(b.limited_steps / b.limited_solves, 1) : b.cost;
    uint64_t total = step_total(b);
    uint64_t left = total > b.steps_used ? total - b.steps_used : 0;
    r = std::min(r, left / std::max<uint64_t>(average, 1));
  }
  uint64_t e = elapsed_microseconds(b);
  if (e >= kWindowMicroseconds) return 0;
  if (b.tried == 0) return r;
  // For example, 50000 µs over 5 solves is 10000 each, so 200000 µs left allows 20 more.
  uint64_t per_solve = std::max<uint64_t>(e / b.tried, 1);
  return std::min(r, (kWindowMicroseconds - e) / per_solve);
}

}  // namespace orvane::figures
