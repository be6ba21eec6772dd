// Roots in the complex plane on a fake solver: the markers of the user's roots, the equal-scale
// view, the dashed unit circle, the traces over a plan in bisection order and the budget that
// stops them.
#include <gtest/gtest.h>

#include "engine/figures/budget.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/runtime/json.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

json::Value complex(double re, double im) {
  json::Value v = json::Value::object();
  v.set("re", json::Value::number(re));
  v.set("im", json::Value::number(im));
  return v;
}

struct Roots : ::testing::Test {
  Pack pack = fake::pack({fake::input("x", "number", "length", "Gain")}, {{"z", "Root"}}, "z");
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("2")}};
  void SetUp() override { fake::reset(); }
  FigureContext context(std::vector<AnswerValue> answers) {
    FigureContext ctx;
    ctx.inputs = inputs;
    ctx.answers = std::move(answers);
    ctx.answer_summary = "summary";
    return ctx;
  }
  SolveBudget budget(uint64_t solves) { return fake::budget(pack, solves); }
  static SweepPlan plan() {
    SweepPlan p;
    p.name = "x";
    p.label = "Gain";
    p.value = 2;
    return p;
  }
};

TEST_F(Roots, OneRootNoPlan) {
  SolveBudget b = budget(40);
  auto fig = draw_roots(b, context({{"z", "", "", complex(1, 2)}}), {});
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "The roots in the complex plane");
  EXPECT_EQ(fig->caption, "Your inputs give z = 1 + 2i.");
  EXPECT_EQ(count(fig->body, "<circle class=\"ovp-m\""), 1u);
  EXPECT_NE(fig->body.find(">z = 1 + 2i</text>"), std::string::npos);
  EXPECT_EQ(fig->body.find("<path class=\"ovp-c"), std::string::npos);
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_TRUE(clean(fig->body));
}

TEST_F(Roots, FourRootsAtMostUnitCircleAndOrigin) {
  SolveBudget b = budget(40);
  std::vector<AnswerValue> five;
  for (int i = 0; i < 5; ++i) five.push_back({"r" + std::to_string(i), "", "", complex(i, -i)});
  five.push_back({"radius", "", "", fake::num(4)});
  auto fig = draw_roots(b, context(five), {});
  ASSERT_TRUE(fig);
  EXPECT_EQ(count(fig->body, "<circle class=\"ovp-m\""), 4u);
  EXPECT_EQ(fig->body.find("r4 = "), std::string::npos);
  EXPECT_NE(fig->body.find("<circle class=\"ovp-c4\" stroke-dasharray=\"5 4\""), std::string::npos);
  EXPECT_TRUE(fig->caption.ends_with(" Dashed: the unit circle.")) << fig->caption;

  // Every point at the origin: spans of 0, still finite ranges.
  auto origin = draw_roots(b, context({{"z", "", "spectral radius", complex(0, 0)}}), {});
  ASSERT_TRUE(origin);
  EXPECT_TRUE(clean(origin->body));
  auto tiny = draw_roots(b, context({{"z", "", "", complex(0, 0)}}), {});
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(clean(tiny->body));
  EXPECT_EQ(tiny->body.find("ovp-c4"), std::string::npos);
}

TEST_F(Roots, TracesOverThePlan) {
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x");
    return std::optional(fake::Answer{{{"z", complex(-x, 1)}, {"w", complex(x, -1)}}});
  };
  SolveBudget b = budget(40);
  // The user's w has no finite im: it gets a trace but no marker, and no clause of its own.
  json::Value broken = json::Value::object();
  broken.set("re", json::Value::number(1));
  broken.set("im", json::Value::string("x"));
  auto fig = draw_roots(b, context({{"z", "", "", complex(-2, 1)}, {"w", "", "", broken}}), {plan()});
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "The roots in the complex plane as x varies");
  EXPECT_EQ(fig->caption,
            "Your inputs give z = -2 + 1i. The lines trace each root as x runs from 0.5 to 3.5 (the other "
            "inputs as "
            "entered).");
  EXPECT_EQ(fake::calls.size(), 13u);  // max(min(40, 9), floor(0.3 x 40)) = 12 samples and the user's 2
  EXPECT_EQ(fake::number_of(fake::calls[0], "x"), 0.5);
  EXPECT_EQ(fake::number_of(fake::calls[1], "x"), 3.5);
  EXPECT_NE(fig->body.find("<path class=\"ovp-c\""), std::string::npos);
  EXPECT_NE(fig->body.find("<path class=\"ovp-c2\""), std::string::npos);
  EXPECT_EQ(count(fig->body, "<circle class=\"ovp-m\""), 1u);
  EXPECT_TRUE(clean(fig->body));

  // No solve left: tracing starts and stops at once; without a user point the caption has no
  // empty "Your inputs give ." clause.
  fake::calls.clear();
  SolveBudget none = budget(0);
  while (budget_open(none)) (void)solve_once(none, inputs);
  fake::calls.clear();
  auto cut = draw_roots(none, context({{"z", "", "", broken}}), {plan()});
  ASSERT_TRUE(cut);
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_EQ(cut->caption,
            "The lines trace each root as x runs from 0.5 to 3.5 (the other inputs as entered).");
}

}  // namespace
}  // namespace orvane::figures
