// The solve budget on a fake clock and a fake solver: caps, step totals, the per-solve limit
// (always lifted afterwards), too-slow solves, the 250 ms window and the estimate of what is left.
#include <gtest/gtest.h>

#include "engine/figures/budget.hpp"
#include "tests/engine/figures/fake_solver.hpp"

namespace orvane::figures {
namespace {

struct BudgetTest : ::testing::Test {
  void SetUp() override {
    fake::reset();
    fake::answer = [](std::span<const NamedArg>) { return fake::Answer{{{"x", fake::num(1)}}}; };
  }
  Pack pack = fake::pack({}, {{"x", ""}}, "x");
  SolveBudget make(std::optional<uint64_t> count, std::optional<double> ms = std::nullopt) {
    return make_budget(pack, "enveng_fake", std::nullopt, count, ms, &fake::solve, &fake::clock);
  }
};

TEST_F(BudgetTest, CapsAndStepTotals) {
  EXPECT_EQ(make(0).max_solves, 1u);
  EXPECT_EQ(make(std::nullopt).max_solves, 400u);
  EXPECT_EQ(make(1000).max_solves, 400u);
  EXPECT_EQ(make(7).max_solves, 7u);
  struct Case {
    std::optional<double> ms;
    uint64_t cost;
    uint64_t max_solves;
    uint64_t cap;
    uint64_t total;
  };
  const Case cases[] = {
      {9.0, 50000, 10, 400, 2500000},
      {1.0, 5000, 400, 400, 2000000},
      {9.0, 5000, 5, 5, 250000},
      {std::nullopt, 2000, 10, 10, 30000},
      {std::nullopt, 2000, 400, 400, 1200000},
      {std::nullopt, UINT64_MAX / 2, 400, 400, UINT64_MAX / 2},
      {1e-300, 1u << 30, 400, 400, 429496729600},
      {1e300, 20000, 1, 400, 0},
  };
  for (const Case& c : cases) {
    SolveBudget b = make(c.max_solves, c.ms);
    calibrate_from_base(b, c.cost);
    EXPECT_EQ(solve_cap(b), c.cap);
    EXPECT_EQ(step_total(b), c.total);
  }
  SolveBudget b = make(std::nullopt);
  calibrate_from_base(b, 1500);
  EXPECT_EQ(b.cost, 2000u);
  EXPECT_EQ(b.tried, 0u);
}

TEST_F(BudgetTest, SolveOnceCalibratesThenLimitsEachSolve) {
  SolveBudget b = make(std::nullopt);
  fake::steps_per_solve = 150;
  ASSERT_TRUE(solve_once(b, {}));
  EXPECT_EQ(b.cost, 2000u);  // a cheap calibrating solve still costs 2000
  EXPECT_EQ(b.steps_used, 2000u);
  EXPECT_EQ(b.tried, 1u);
  EXPECT_EQ(remaining_solves(b), 399u);  // no time has passed

  // The first limited solve may take max(1 200 000 / 8, 3000) steps; one more is refused.
  fake::steps_per_solve = 150001;
  EXPECT_FALSE(solve_once(b, {}));
  EXPECT_TRUE(b.limit_hit);
  EXPECT_EQ(thread_work_limit().work_limit, UINT64_MAX);
  EXPECT_FALSE(thread_work_limit().work_limit_hit);
  EXPECT_EQ(b.limited_solves, 1u);
  EXPECT_EQ(b.steps_used, 2000u + 150001u);
  fake::steps_per_solve = 150000;
  EXPECT_TRUE(solve_once(b, {}));
  EXPECT_FALSE(b.limit_hit);

  // A refusal by the model is no answer but not too slow.
  fake::steps_per_solve = 10;
  fake::answer = nullptr;
  EXPECT_FALSE(solve_once(b, {}));
  EXPECT_FALSE(b.limit_hit);
  EXPECT_EQ(thread_work_limit().work_limit, UINT64_MAX);
}

TEST_F(BudgetTest, CountStepsAndTimeEachEndTheBudget) {
  SolveBudget by_count = make(2);
  EXPECT_TRUE(solve_once(by_count, {}));
  EXPECT_TRUE(solve_once(by_count, {}));
  EXPECT_FALSE(budget_open(by_count));
  EXPECT_FALSE(solve_once(by_count, {}));
  EXPECT_EQ(by_count.tried, 2u);  // a refused call is no try
  EXPECT_EQ(remaining_solves(by_count), 0u);

  SolveBudget by_steps = make(400, 45.0);  // 10 solves of 3000 steps: a total of 30 000
  fake::steps_per_solve = 3000;
  int solved = 0;
  while (solve_once(by_steps, {})) ++solved;
  EXPECT_EQ(solved, 10);
  EXPECT_EQ(by_steps.steps_used, 30000u);
  fake::reset();
  fake::answer = [](std::span<const NamedArg>) { return fake::Answer{{{"x", fake::num(1)}}}; };

  SolveBudget by_time = make(std::nullopt);
  fake::microseconds_per_solve = 50000;
  EXPECT_TRUE(solve_once(by_time, {}));
  EXPECT_EQ(remaining_solves(by_time), 4u);  // (250 000 - 50 000) / 50 000
  fake::now_us += 200000;
  EXPECT_EQ(remaining_solves(by_time), 0u);
  EXPECT_FALSE(solve_once(by_time, {}));

  SolveBudget backwards = make(std::nullopt);
  fake::now_us -= 500000;  // a clock read before the start counts as no time
  EXPECT_TRUE(budget_open(backwards));
  EXPECT_EQ(elapsed_microseconds(backwards), 0u);
}

}  // namespace
}  // namespace orvane::figures
