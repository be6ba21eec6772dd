// The solve budget of one figures call: every re-solve a figure needs goes through solve_once,
// bounded at once by a count of solves, a total of the runtime's work steps (each solve cut by a
// per-solve step limit) and 250 ms of wall time from the moment the call began.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/figures/figures.hpp"

namespace orvane::figures {

// The solver and the clock a budget uses: the engine's solve and the monotonic clock, or stand-ins
// in tests.
// SolveFn and ClockFn are declared with the entry.
uint64_t monotonic_microseconds();

inline constexpr uint64_t kWindowMicroseconds = 250000;

struct SolveBudget {
  std::optional<double> ms;  // time one solve took, finite and > 0
  bool calibrated = false;
  uint64_t cost = 0;  // work steps of one solve, at least 2000 once calibrated
  uint64_t start = 0;
  const Pack* pack = nullptr;
  std::string_view key;
  std::optional<std::string_view> target;
  uint64_t tried = 0;
  uint64_t max_solves = 400;
  uint64_t limited_steps = 0;
  uint64_t limited_solves = 0;
  uint64_t steps_used = 0;
  bool limit_hit = false;
  SolveFn solver = &solve;
  ClockFn clock = &monotonic_microseconds;
};

// A new budget, its clock started: at most min(budget, 400) solves, 1 for a budget of 0, 400 when
// none is given.
SolveBudget make_budget(const Pack& pack, std::string_view key, std::optional<std::string_view> target,
                        std::optional<uint64_t> budget, std::optional<double> ms, SolveFn solver = &solve,
                        ClockFn clock = &monotonic_microseconds);
// Takes a solved result's work steps as the cost of one solve.
void calibrate_from_base(SolveBudget& b, uint64_t steps);

uint64_t solve_cap(const SolveBudget& b);
uint64_t step_total(const SolveBudget& b);
uint64_t elapsed_microseconds(const SolveBudget& b);
// Whether another solve may start: under the cap, steps left, inside the window.
bool budget_open(const SolveBudget& b);
// One budgeted solve: the result only when it was solved.
std::optional<SolveResult> solve_once(SolveBudget& b, std::span<const NamedArg> inputs);
// How many more solves fit, by count, by steps and by time.
uint64_t remaining_solves(const SolveBudget& b);

}  // namespace orvane::figures
