// The heat map on a fake solver: the grid follows the budget left, each cell takes the category
// its solve gives, a fifth category abandons the figure, and too few categories or cells give none.
#include <gtest/gtest.h>

#include "engine/figures/budget.hpp"
#include "engine/figures/kinds.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

// Each test starts from the pack with number inputs x and y and one answer cls labelled "Flow
// regime"; the user's own inputs are x = 2 and y = 3, the centres of the two sweeps below.
struct HeatMap : ::testing::Test {
  Pack pack =
      fake::pack({fake::input("x", "number"), fake::input("y", "number")}, {{"cls", "Flow regime"}}, "cls");
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("2")}, {"y", ArgValue::of_text("3")}};
  SweepPlan a, b;
  // The reset runs before each test, so the call counts checked later start from zero.
  void SetUp() override {
    fake::reset();
    a.name = "x";
    a.label = "Depth";
    a.value = 2;
    // Only the plan for x carries shown_label; the plan for y leaves it unset.
    a.shown_label = "cls";
    b.name = "y";
    b.label = "Width";
    b.value = 3;
  }
  // Unlike the genotype fixture, this context sets no slots and no declared inputs.
  FigureContext context(json::Value base) {
    FigureContext ctx;
    ctx.inputs = inputs;
    ctx.answers = {AnswerValue{"cls", "", "flow regime", std::move(base)}};
    ctx.answer_summary = "cls = low";
    return ctx;
  }
  SolveBudget budget(uint64_t solves) { return fake::budget(pack, solves); }
  // The regime at the user's point: 2 + 3 = 5 is not above 5, so it is "low", which matches the
  // base answer the tests pass in.
  static std::optional<fake::Answer> regime(std::span<const NamedArg> in) {
    double s = fake::number_of(in, "x") + fake::number_of(in, "y");
    return fake::Answer{{{"cls", json::Value::string(s > 5 ? "high" : "low")}}};
  }
};

TEST_F(HeatMap, FiveByFiveWithThirtySolves) {
  fake::answer = regime;
  SolveBudget s = budget(30);
  auto fig = draw_heat_map(s, context(json::Value::string("low")), a, b);
  ASSERT_TRUE(fig);
  // One solve per cell of the 5 x 5 grid, so 5 of the 30 solves go unused.
  EXPECT_EQ(fake::calls.size(), 25u);
  EXPECT_EQ(fig->title, "Flow regime over x and y");
  EXPECT_EQ(fig->caption,
            "Flow regime for 25 5 x 5 combinations of x and y around your inputs (the other inputs as "
            "entered); the "
            "ring marks your inputs, which give low. Blank cells admit no answer.");
  // The two swatches are one each for the two categories regime gives, low and high.
  EXPECT_EQ(count(fig->body, "<rect class=\"ovp-b"), 25u + 2u);  // the cells and the legend's swatches
  EXPECT_NE(fig->body.find("r=\"8\"/><circle class=\"ovp-m\""), std::string::npos);
  EXPECT_TRUE(clean(fig->body));

  // A base answer without a label: the ring clause names nothing.
  fake::calls.clear();
  SolveBudget again = budget(30);
  // The base is the number 1.5 rather than a label string, so the caption has nothing to name.
  auto unnamed = draw_heat_map(again, context(json::Value::number(1.5)), a, b);
  ASSERT_TRUE(unnamed);
  EXPECT_NE(unnamed->caption.find("; the ring marks your inputs. Blank cells"), std::string::npos)
      << unnamed->caption;
}

TEST_F(HeatMap, Refusals) {
  // clang-format off
  struct Case {
    const char* why;
    uint64_t solves;
    // Each case installs its own answer function in place of the fake solver's.
    std::function<std::optional<fake::Answer>(std::span<const NamedArg>)> answer;
  } cases[] = {
      {"20 solves give 4 samples", 20, regime},
      {"one category", 30, [](std::span<const NamedArg>) { return std::optional(fake::Answer{{{"cls", json::Value::string("low")}}}); }},
      {"a fifth category in the last cell", 30,
       [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
         double x = fake::number_of(in, "x"), y = fake::number_of(in, "y");
         // The sum thresholds 3, 4, 5 and 6.5 split the cells into five labels a to e; four would
         // still be drawn, and the case name puts the fifth, e, in the last cell.
         std::string label = x + y >= 6.5 ? "e" : x + y > 5 ? "d" : x + y > 4 ? "c" : x + y > 3 ? "b" : "a";
         return fake::Answer{{{"cls", json::Value::string(label)}}};
       }},
      {"seven labelled cells", 30,
       [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
         // The call in progress is already counted in fake::calls, so calls 1 to 7 get a label and
         // every later one is refused, which leaves seven labelled cells.
         if (fake::calls.size() > 7) return std::nullopt;
         return fake::Answer{{{"cls", json::Value::string(fake::number_of(in, "x") > 2 ? "high" : "low")}}};
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A full reset, not just a cleared call list, so that the counting answers see each case's
    // calls from one.
    fake::reset();
    fake::answer = c.answer;
    SolveBudget s = budget(c.solves);
    EXPECT_FALSE(draw_heat_map(s, context(json::Value::string("low")), a, b)) << c.why;
  }
  // Eight labelled cells are enough; the rest stay blank.
  fake::reset();
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    // The same counting as above, one call later: the first eight calls are labelled and the rest
    // refused.
    if (fake::calls.size() > 8) return std::nullopt;
    return fake::Answer{{{"cls", json::Value::string(fake::number_of(in, "x") > 2 ? "high" : "low")}}};
  };
  SolveBudget s = budget(30);
  auto eight = draw_heat_map(s, context(json::Value::string("low")), a, b);
  ASSERT_TRUE(eight);
  EXPECT_EQ(count(eight->body, "<rect class=\"ovp-b"), 8u + 2u);
}

}  // namespace
}  // namespace orvane::figures
