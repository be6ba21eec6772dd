// The sweep: ranges, samples, the bisection order, plans that name network nodes, and the figure a
// fake solver draws: gaps where no answer exists, too-slow values, flat answers, the zoom into the
// answered region, and the captions of each.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/figures/sweep.hpp"
#include "engine/figures/texts.hpp"
#include "tests/engine/figures/fake_solver.hpp"

namespace orvane::figures {
namespace {

// Builds a plan for the number input x, labelled Length, at the given value; each test then
// changes only the fields it checks.
SweepPlan plan_at(double v) {
  SweepPlan p;
  p.name = "x";
  p.label = "Length";
  p.value = v;
  return p;
}

// Each case pairs a plan with the bounds sweep_range must return exactly. For a plain value of 2
// that is 0.5 to 3.5, a quarter to seven quarters of it, and for -2 the mirror, -3.5 to -0.5.
TEST(SweepPlan, Ranges) {
  struct Case {
    SweepPlan plan;
    double lo, hi;
  };
  // Starts from plan_at(v) and applies one change, so a case can set a flag or bound without a
  // named helper.
  auto with = [](double v, auto change) {
    SweepPlan p = plan_at(v);
    change(p);
    return p;
  };
  const Case cases[] = {
      {plan_at(2), 0.5, 3.5},
      {plan_at(-2), -3.5, -0.5},
      {plan_at(0), -1, 1},
      {with(3, [](SweepPlan& p) { p.integer = true; }), 0, 7},
      {with(12, [](SweepPlan& p) { p.integer = true; }), -8, 32},
      {with(-12, [](SweepPlan& p) { p.integer = true; }), -21, -3},
      {with(5, [](SweepPlan& p) { p.min = 6; }), 6, 8.75},
      {with(5, [](SweepPlan& p) { p.max = 1; }), 1.25, 2.25},
      {with(1, [](SweepPlan& p) { p.step = 0.5; }), -3, 5},
      {with(10, [](SweepPlan& p) { p.log = true; }), 1, 100},
      {with(0, [](SweepPlan& p) { p.wide = true; }), -3, 3},
      {with(-4, [](SweepPlan& p) { p.wide = true; }), -12, 4},
  };
  // The plan's value is streamed with any failure, so a failing case can be told apart from the
  // others.
  for (const Case& c : cases) {
    auto [lo, hi] = sweep_range(c.plan);
    EXPECT_EQ(lo, c.lo) << c.plan.value;
    EXPECT_EQ(hi, c.hi) << c.plan.value;
  }
}

// With step 0.5 about the value 1 the range is -3 to 5, so the samples are (5 - -3) / 0.5 + 1 =
// 17, whatever count is asked for.
TEST(SweepPlan, SamplesAndBisectionOrder) {
  SweepPlan integer = plan_at(3);
  integer.integer = true;
  EXPECT_EQ(sweep_samples(integer, 3), (std::vector<double>{0, 3, 6}));
  SweepPlan step = plan_at(1);
  step.step = 0.5;
  std::vector<double> stepped = sweep_samples(step, 41);
  ASSERT_EQ(stepped.size(), 17u);
  EXPECT_EQ(stepped.front(), -3);
  EXPECT_EQ(stepped.back(), 5);
  SweepPlan log = plan_at(10);
  log.log = true;
  // On a log plan the five samples lie evenly in the exponent from 1 to 100: 10^0, 10^0.5 (about
  // 3.1623), 10^1 and so on.
  std::vector<double> decades = sweep_samples(log, 5);
  ASSERT_EQ(decades.size(), 5u);
  EXPECT_EQ(decades[0], 1);
  EXPECT_NEAR(decades[1], 3.1623, 1e-4);
  EXPECT_EQ(decades[2], 10);
  SweepPlan plain = plan_at(1);
  // Four samples from 0.25 to 1.75 fall 0.5 apart and miss the value 1, which is then put in its
  // sorted place.
  EXPECT_EQ(sweep_samples(plain, 4),
            (std::vector<double>{0.25, 0.75, 1, 1.25, 1.75}));  // the user's value added
  SweepPlan given = plan_at(4);
  // Given samples are kept as listed, except the NaN, which is dropped.
  given.samples = std::vector<double>{5.2, NAN, 2.8, 4};
  EXPECT_EQ(sweep_samples(given, 3), (std::vector<double>{5.2, 2.8, 4}));  // kept in their order
  // With a value this large, only an upper bound on the count is checked: at most 11 samples for 9
  // asked.
  SweepPlan unbounded = plan_at(1e308);
  unbounded.integer = true;
  EXPECT_LE(sweep_samples(unbounded, 9).size(), 11u);

  // Both ends come first, then each midpoint of the spans already taken, so a cut-short sweep
  // still covers the whole range.
  EXPECT_EQ(bisection_order(5), (std::vector<size_t>{0, 4, 2, 1, 3}));
  EXPECT_EQ(bisection_order(9), (std::vector<size_t>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
  EXPECT_EQ(bisection_order(1), (std::vector<size_t>{0}));
  EXPECT_TRUE(bisection_order(0).empty());
  // Sorted, the order for 41 must be exactly 0 to 40, each index once.
  std::vector<size_t> all = bisection_order(41);
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], i);
}

// Only the number input x at 2, a value equal to a node name, is dropped; the values 2.5 and 4,
// the text input t and a name no input declares all keep their plans.
TEST(SweepPlan, NetworkNodesAreNotSwept) {
  std::vector<std::string> nodes = {"1", "2", "3"};
  std::vector<FigureInput> declared(2);
  declared[0].name = "x";
  declared[0].type = InputType::Number;
  declared[1].name = "t";
  declared[1].type = InputType::Text;
  EXPECT_FALSE(keep_plan(nodes, declared, plan_at(2)));
  EXPECT_TRUE(keep_plan(nodes, declared, plan_at(2.5)));
  EXPECT_TRUE(keep_plan(nodes, declared, plan_at(4)));
  SweepPlan t = plan_at(2);
  t.name = "t";
  EXPECT_TRUE(keep_plan(nodes, declared, t));
  SweepPlan unknown = plan_at(2);
  unknown.name = "nobody";
  EXPECT_TRUE(keep_plan(nodes, declared, unknown));
}

// Each draw builds a fresh budget, so the solve counts of one test never carry into the next;
// SetUp clears the fake solver's recorded calls and answers.
struct DrawSweep : ::testing::Test {
  void SetUp() override { fake::reset(); }
  Pack pack = fake::pack({fake::input("x", "number", "length", "Length")}, {{"y", "Height"}}, "y");
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("2 m")}};
  FigureContext context() {
    FigureContext c;
    c.answers = {{"y", "m", "Height", fake::num(4)}};
    c.inputs = inputs;
    c.answer_summary = "y = 4 m";
    return c;
  }
  SweepPlan plan() {
    SweepPlan p = plan_at(2);
    p.typed_unit = "m";
    p.unit = "m";
    p.slots = {AnswerSlot::whole("y")};
    return p;
  }
  // The optional count is passed to make_budget as a solve limit; no test here sets it.
  std::optional<DrawnFigure> draw(const SweepPlan& p, size_t n,
                                  std::optional<uint64_t> count = std::nullopt) {
    SolveBudget b =
        make_budget(pack, "enveng_fake", std::nullopt, count, std::nullopt, &fake::solve, &fake::clock);
    // Calibrated at 3000 steps, the same number the slow test below gives every sample outside its
    // slow band.
    calibrate_from_base(b, 3000);
    return draw_sweep(b, context(), p, n);
  }
};

// Nine samples from 0.5 to 3.5 fall 0.375 apart, so the fifth is the user's 2, whose y = 4 comes
// from the context.
TEST_F(DrawSweep, CurveMarkedPointAndCaption) {
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x");
    return fake::Answer{{{"y", fake::num(x * x)}}};
  };
  fake::units = {{"y", "m"}};
  auto fig = draw(plan(), 9);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "Height as length varies");
  EXPECT_EQ(fig->caption,
            "Height as x runs from 0.5 to 3.5 m, every other input as you entered it (9 solutions). "
            "Marked: your x = 2 m gives y = 4.");
  EXPECT_NE(fig->body.find("<path class=\"ovp-c\""), std::string::npos);
  EXPECT_NE(fig->body.find(">y = 4 at x = 2<"), std::string::npos);
  // The first two calls are the range ends, as the bisection order puts them first, and each
  // carries the typed unit after the number.
  EXPECT_EQ(fake::calls.size(), 8u);  // the user's own value is not solved again
  EXPECT_EQ(fake::calls[0][0].value.text, "0.5 m");
  EXPECT_EQ(fake::calls[1][0].value.text, "3.5 m");
}

TEST_F(DrawSweep, GapsTooSlowValuesAndTheZoom) {
  // No answer below 3: the first pass answers 3 of its 9 samples, so a second pass fills the
  // region between the answered ones' outer neighbours.
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    double x = fake::number_of(in, "x");
    if (x < 3) return std::nullopt;
    return fake::Answer{{{"y", fake::num(x * 3)}}};
  };
  auto fig = draw(plan(), 9);
  ASSERT_TRUE(fig);
  // The first pass answers only 3, 3.375 and 3.5 of its nine samples.
  EXPECT_EQ(fake::calls.size(), 8u + 20u);  // 24 new samples, 4 of them already solved
  EXPECT_NE(fig->caption.find("as x runs from 2 to 3.5 m"), std::string::npos) << fig->caption;

  fake::reset();
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    double x = fake::number_of(in, "x");
    if (x > 1.2 && x < 1.4) return std::nullopt;  // one gap inside the range
    return fake::Answer{{{"y", fake::num(x)}}};
  };
  // Of the samples 0.375 apart, only 1.25 lies strictly between 1.2 and 1.4, hence "1 of 9".
  fig = draw(plan(), 9);
  ASSERT_TRUE(fig);
  EXPECT_NE(
      fig->caption.find(" Values in this range where the inputs admit no answer (1 of 9) are left out."),
      std::string::npos)
      << fig->caption;
}

TEST_F(DrawSweep, TooSlowValuesAreCounted) {
  // Samples between 1.2 and 1.7 run past their step limit.
  fake::answer = [](std::span<const NamedArg> in) {
    return fake::Answer{{{"y", fake::num(fake::number_of(in, "x"))}}};
  };
  // Wraps the fake solve so the step count depends on the sample; a solve far past the calibrated
  // 3000 steps is counted as too slow, not as unanswered.
  SolveFn slow = [](const Pack& p, std::string_view k, std::span<const NamedArg> in,
                    std::optional<std::string_view> t) {
    double x = fake::number_of(in, "x");
    fake::steps_per_solve = x > 1.2 && x < 1.7 ? 10000000 : 3000;
    return fake::solve(p, k, in, t);
  };
  SolveBudget b =
      make_budget(pack, "enveng_fake", std::nullopt, std::nullopt, std::nullopt, slow, &fake::clock);
  calibrate_from_base(b, 3000);
  auto fig = draw_sweep(b, context(), plan(), 9);
  ASSERT_TRUE(fig);
  // The samples 1.25 and 1.625 lie in the slow band, hence two values; the caption keeps the full
  // range, unlike a gap at an end.
  EXPECT_NE(fig->caption.find(" 2 values that would take too long to compute here are left out."),
            std::string::npos)
      << fig->caption;
  EXPECT_NE(fig->caption.find("runs from 0.5 to 3.5 m"), std::string::npos) << fig->caption;
}

TEST_F(DrawSweep, FlatAnswersAndTooFewPoints) {
  fake::answer = [](std::span<const NamedArg>) { return fake::Answer{{{"y", fake::num(4)}}}; };
  // Every sample gives y = 4, so there is no curve to draw and no figure.
  EXPECT_FALSE(draw(plan(), 9));
  // Two answers are enough for whole-number plans, not for plain ones.
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    double x = fake::number_of(in, "x");
    if (x != 0.5) return std::nullopt;
    return fake::Answer{{{"y", fake::num(x)}}};
  };
  // Three samples are 0.5, 2 and 3.5; only 0.5 answers, and with the user's own point that makes
  // two, too few for a plain plan.
  EXPECT_FALSE(draw(plan(), 3));
  SweepPlan integer = plan();
  integer.integer = true;
  integer.value = 2;
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    double x = fake::number_of(in, "x");
    if (x != 0) return std::nullopt;
    return fake::Answer{{{"y", fake::num(9)}}};
  };
  EXPECT_TRUE(draw(integer, 3));
  // No slots and nothing to shade by: nothing at all, not even a solve.
  SweepPlan none = plan();
  none.slots.clear();
  fake::calls.clear();
  // The plan has no slots and no shown_label, so draw_sweep returns nothing before it solves
  // anything.
  EXPECT_FALSE(draw(none, 9));
  EXPECT_TRUE(fake::calls.empty());
}

TEST_F(DrawSweep, ShadedBandsOfATextAnswer) {
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x");
    return fake::Answer{
        {{"y", fake::num(4)}, {"regime", json::Value::string(x < 2 ? "laminar" : "turbulent")}}};
  };
  SweepPlan p = plan();
  // Naming the text answer regime makes the figure shade bands by its values instead of tracing y.
  p.shown_label = "regime";
  FigureContext c = context();
  c.answers.push_back({"regime", "", "Flow regime", json::Value::string("turbulent")});
  SolveBudget b =
      make_budget(pack, "enveng_fake", std::nullopt, std::nullopt, std::nullopt, &fake::solve, &fake::clock);
  calibrate_from_base(b, 3000);
  auto fig = draw_sweep(b, c, p, 9);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "Flow regime as length varies");
  EXPECT_NE(fig->caption.find(" Shaded by flow regime: laminar, turbulent."), std::string::npos)
      << fig->caption;
  // A shaded figure neither marks the user's point nor draws any path.
  EXPECT_EQ(fig->caption.find("Marked"), std::string::npos);
  EXPECT_EQ(fig->body.find("<path"), std::string::npos);
}

TEST_F(DrawSweep, WalkInWholeSteps) {
  fake::answer = [](std::span<const NamedArg> in) {
    return fake::Answer{{{"y", fake::num(fake::number_of(in, "x") * 2)}}};
  };
  SweepPlan p = plan();
  p.integer = true;
  p.whole_steps = true;
  // The min of 95 bounds the walk from below; the caption shows it running up to 110.
  p.value = 100;
  p.min = 95;
  auto fig = draw(p, 9);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fake::calls.size(), 15u);  // 16 answered records end the walk; 94 and below are skipped
  EXPECT_NE(fig->caption.find("runs from 95 to 110"), std::string::npos) << fig->caption;
}

}  // namespace
}  // namespace orvane::figures
