// The self-test: its counting, its report line by line, its guards, and a real run on the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "desktop/src/selftest.hpp"
#include "tests/desktop/figures_on_clock.hpp"

namespace orvane::desktop {
namespace {

TEST(Selftest, ThreadCount) {
  // The thread count keeps a parallelism from 1 to 8 as it is, caps anything larger at 8, and uses
  // 2 when the value is zero or negative.
  const std::pair<long, unsigned> cases[] = {{16, 8}, {8, 8}, {4, 4}, {1, 1}, {0, 2}, {-1, 2}};
  for (const auto& [parallelism, threads] : cases)
    EXPECT_EQ(selftest_threads(parallelism), threads) << parallelism;
}

// Builds an Answer for the counting tests. The explanation is set only when explained is true, and
// that is what counts toward "explained".
Answer answer(bool solved, const char* outcome = "SOLVED", const char* message = "", bool explained = false) {
  Answer a;
  a.solved = solved;
  a.outcome = outcome;
  a.message = message;
  if (explained) a.explanation = "because";
  return a;
}

// The image pointer is set only when drawn is true, so a null image marks a figure that was not
// drawn.
FigureImage figure(const char* slug, bool drawn) {
  FigureImage f;
  f.slug = slug;
  if (drawn) f.image = std::make_shared<FigurePixels>();
  return f;
}

// Each outcome is filed by kind. A missing item and an unsolved answer both go to not_answered:
// "m/d" is written as "key: OUTCOME message". Solved counts m/c and m/e. Figures counts both of
// m/c's figures, drawn or not, and the undrawn one is listed as "m/c#y".
TEST(Selftest, CountingOutcomes) {
  ModelReport r;
  add_outcome(r, "m/a", ItemOutcome::missing());
  add_outcome(r, "m/b", ItemOutcome::crashed());
  add_outcome(r, "m/c",
              ItemOutcome::done(answer(true, "SOLVED", "", true), {figure("x", true), figure("y", false)}));
  add_outcome(r, "m/d", ItemOutcome::done(answer(false, "INVALID_INPUT", "Q must be positive"), {}));
  add_outcome(r, "m/e", ItemOutcome::done(answer(true), {}));
  EXPECT_EQ(r.not_answered, (std::vector<std::string>{"m/a: not in the model's data",
                                                      "m/d: INVALID_INPUT Q must be positive"}));
  EXPECT_EQ(r.crashed, (std::vector<std::string>{"m/b"}));
  EXPECT_EQ(r.figures_not_drawn, (std::vector<std::string>{"m/c#y"}));
  EXPECT_EQ(r.solved, 2u);
  EXPECT_EQ(r.explained, 1u);
  EXPECT_EQ(r.figures, 2u);
  EXPECT_EQ(r.capabilities_with_figures, 1u);
}

TEST(Selftest, ReportLineByLine) {
  SelftestResult result;
  result.threads = 4;
  ModelReport r;
  r.capabilities = 3;
  r.solved = 2;
  r.figures = 5;
  r.explained = 1;
  // The total of 1234.4 ms is printed as whole milliseconds (1234), and the slowest 812.4 as
  // "812ms".
  r.total_ms = 1234.4;
  r.slowest_ms = 812.4;
  r.slowest = "environmental_engineering/enveng_box_model";
  r.not_answered = {"environmental_engineering/enveng_x: NEEDS_INPUT more"};
  r.figures_not_drawn = {"environmental_engineering/enveng_y#sweep"};
  result.reports.emplace_back(0, r);
  // The ASK line reads these as 99 questions, 90 read as their own capability and 97 in the top
  // six: 90/99 gives 90.9% and 97/99 gives 98.0%.
  result.ask = {99, 90, 97};
  // Typeset 98 of 99 formulas gives 98.99%, and shown_as_text is the remaining 1.
  result.math.formulas = 99;
  result.math.typeset = 98;
  result.math.conditions = 151;
  result.math.conditions_with_typeset_math = 69;
  result.math.failures = {"environmental_engineering/enveng_z: not a node: 3"};
  const std::vector<std::string> want = {
      "model                       caps  solved  figures  explain        ms",
      "environmental_engineering      3       2        5        1      1234",
      "  not answered: environmental_engineering/enveng_x: NEEDS_INPUT more",
      "  figure not drawn: environmental_engineering/enveng_y#sweep",
      "ASK example_questions=99 read_as_own_capability=90 (90.9%) own_in_top6=97 (98.0%)",
      "  formula not typeset: environmental_engineering/enveng_z: not a node: 3",
      "MATH formulas=99 typeset=98 (98.99%) shown_as_text=1 conditions=151 conditions_with_typeset_math=69 "
      "failed=1",
      "SUMMARY models=1 capabilities=3 solved=2 not_answered=1 crashed=0 figures=5 (capabilities with "
      "figures 0) "
      "figures_not_drawn=1 explained=1 slowest=812ms (environmental_engineering/enveng_box_model) total=2.3s "
      "threads=4 => FAIL",
  };
  // An elapsed time of 2.26 s is printed as "total=2.3s". capabilities_with_figures was never set,
  // so the summary shows 0.
  EXPECT_EQ(report_lines(result, 2.26), want);
}

TEST(Selftest, ReportLimitsAndEmptyRuns) {
  SelftestResult result;
  result.threads = 2;
  ModelReport r;
  // These lists are longer than the report prints. The test checks that not_answered and
  // figures_not_drawn stop at 40 lines and formula failures at 20, while all 50 crashes are
  // printed. The summary counts stay the full totals.
  for (int i = 0; i < 41; ++i) r.not_answered.push_back("n" + std::to_string(i));
  for (int i = 0; i < 50; ++i) r.crashed.push_back("c" + std::to_string(i));
  for (int i = 0; i < 45; ++i) r.figures_not_drawn.push_back("f" + std::to_string(i));
  result.reports.emplace_back(0, r);
  for (int i = 0; i < 21; ++i) result.math.failures.push_back("m" + std::to_string(i));
  const auto lines = report_lines(result, 0.0);
  auto count = [&](std::string_view prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(count("  not answered: "), 40);
  EXPECT_EQ(count("  crashed: "), 50);
  EXPECT_EQ(count("  figure not drawn: "), 40);
  EXPECT_EQ(count("  formula not typeset: "), 20);
  EXPECT_NE(lines.back().find(" not_answered=41 crashed=50 "), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find(" figures_not_drawn=45 "), std::string::npos) << lines.back();
  // The MATH line is always second to last, just before the SUMMARY line.
  EXPECT_NE(lines[lines.size() - 2].find(" failed=21"), std::string::npos);
  // Nothing asked and nothing checked: percentages of zero, no slowest check.
  EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                        "ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)") !=
              lines.end());
  EXPECT_NE(lines.back().find(" slowest=0ms () total=0.0s threads=2 => FAIL"), std::string::npos)
      << lines.back();

  SelftestResult empty;
  empty.threads = 2;
  // A run with no formulas prints 0.00% rather than dividing by zero.
  const auto none = report_lines(empty, 0.0);
  EXPECT_EQ(none[none.size() - 2],
            "MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 conditions_with_typeset_math=0 "
            "failed=0");
}

// Checks that answer everything, except what a test makes throw.
SelftestChecks quiet_checks() {
  // Every capability check solves with no figures, every question gets a notice, and formulas are
  // not tallied.
  SelftestChecks checks;
  checks.capability = [](const ModelEntry&, const std::string&) {
    return ItemOutcome::done(answer(true), {});
  };
  checks.question = [](std::string_view) -> AskResult { return AskNotRead{"no", {}}; };
  checks.formulas = [](std::string_view, const ModelDescriptor&, math::FormulaTally&) {};
  return checks;
}

TEST(Selftest, AbnormalEndsAreListedAndFail) {
  // The clean run still covers the model's 99 capabilities and passes, giving a baseline for the
  // crash cases below.
  const SelftestResult clean = run_checks(quiet_checks(), 3, false);
  ASSERT_EQ(clean.reports.size(), 1u);
  EXPECT_EQ(clean.reports[0].second.capabilities, 99u);
  EXPECT_TRUE(report_passes(report_lines(clean, 0.1)));

  SelftestChecks capability = quiet_checks();
  capability.capability = [](const ModelEntry&, const std::string& key) {
    if (key == "enveng_pollutant_load") throw std::runtime_error("boom");
    return ItemOutcome::done(answer(true), {});
  };
  SelftestChecks question = quiet_checks();
  // A throw while reading a capability's example question is filed under that capability with
  // "(question)" after it.
  question.question = [](std::string_view q) -> AskResult {
    if (q.starts_with("Pollutant load")) throw std::runtime_error("reader broke");
    return AskNotRead{"no", {}};
  };
  SelftestChecks formula = quiet_checks();
  // A throw while typesetting is filed under the capability whose descriptor holds the key, marked
  // "(formula)".
  formula.formulas = [](std::string_view, const ModelDescriptor& d, math::FormulaTally&) {
    if (d.caps.contains("enveng_bod_exerted")) throw std::logic_error("typesetter broke");
  };
  const std::pair<const SelftestChecks*, std::string> cases[] = {
      {&capability, "  crashed: environmental_engineering/enveng_pollutant_load"},
      {&question, "  crashed: environmental_engineering/enveng_pollutant_load (question)"},
      {&formula, "  crashed: environmental_engineering/enveng_bod_exerted (formula)"},
  };
  // Each case makes exactly one check throw. That crash alone fails the run, yet the capability is
  // still counted among the 99.
  for (const auto& [checks, line] : cases) {
    const SelftestResult result = run_checks(*checks, 2, false);
    const auto lines = report_lines(result, 0.1);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << line;
    EXPECT_NE(lines.back().find(" crashed=1 "), std::string::npos) << lines.back();
    EXPECT_FALSE(report_passes(lines)) << line;
    // The crashed check still counts as a capability.
    EXPECT_EQ(result.reports[0].second.capabilities, 99u);
  }
}

// The verdict counts answers, abnormal ends, figures that could not be drawn and formulas; which
// figures the window left time for is not among them, so the model passes on any machine.
TEST(Selftest, TheModelItself) {
  const SelftestResult result = run_checks(engine_checks(), 2, false);
  const auto lines = report_lines(result, 1.0);
  ASSERT_EQ(result.reports.size(), 1u);
  const ModelReport& r = result.reports[0].second;
  EXPECT_EQ(r.capabilities, 99u);
  EXPECT_TRUE(r.crashed.empty());
  EXPECT_EQ(result.ask.example_questions, 99u);
  EXPECT_EQ(result.math.formulas, 99u);
  // The first 31 characters stop at the first digit of the right-aligned two-digit capability
  // count. This pins both the name column and the count column.
  EXPECT_EQ(lines[1].substr(0, 31), "environmental_engineering     9");
  EXPECT_TRUE(lines.back().starts_with("SUMMARY models=1 capabilities=99 ")) << lines.back();
  EXPECT_TRUE(lines.back().ends_with(" threads=2 => PASS")) << lines.back();
}

// The self-test's own check of a capability, with its figures drawn on that clock.
ItemOutcome check_with_window_passed(const ModelEntry& model, const std::string& key) {
  // A key with no input form is reported missing. Figures are drawn only for solved answers, on
  // late_clock.
  std::optional<InputForm> form = build_input_form(key);
  if (!form) return ItemOutcome::missing();
  ComputeRun run = run_compute(model, *form);
  std::vector<FigureImage> images;
  if (run.answer.solved) {
    for (Figure& f : figures_on_clock(run.request, &late_clock)) {
      FigureImage image{f.slug, f.title, f.caption, f.svg, nullptr};
      // When rasterising fails, image.image stays null and the figure counts as not drawn.
      if (auto pixels = rasterise_figure(f.svg, false, 1.0f))
        image.image = std::make_shared<const FigurePixels>(std::move(*pixels));
      images.push_back(std::move(image));
    }
  }
  return ItemOutcome::done(std::move(run.answer), std::move(images));
}

TEST(Selftest, TheModelPassesWhenNoFigureWindowIsMet) {
  SelftestChecks checks = engine_checks();
  // Only the capability check is replaced; the question and formula checks are the engine's own.
  checks.capability = check_with_window_passed;
  const SelftestResult result = run_checks(checks, 2, false);
  const auto lines = report_lines(result, 1.0);
  ASSERT_EQ(result.reports.size(), 1u);
  const ModelReport& r = result.reports[0].second;
  // Only the answers side by side are left, which need no re-solve: every answer but the one of
  // text alone (the stability class) still has a figure.
  EXPECT_EQ(r.capabilities_with_figures, 98u);
  EXPECT_TRUE(lines.back().ends_with(" threads=2 => PASS")) << lines.back();
}

}  // namespace
}  // namespace orvane::desktop
