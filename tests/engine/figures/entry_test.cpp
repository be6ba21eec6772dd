// The figures entry on a fake solver: the base result and its calibration, the answer slots and
// summary, the plans built from each kind of input, the probes and their ranking, the short-budget
// samples, the first sweep, the choices figure and the fallbacks, and the cap of four figures.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/figures/texts.hpp"
#include "tests/engine/figures/fake_solver.hpp"

namespace orvane::figures {
namespace {

// Collects each figure's title in order, so a whole list of figures can be checked in one
// equality.
std::vector<std::string> titles(const std::vector<Figure>& figs) {
  std::vector<std::string> out;
  for (const Figure& f : figs) out.push_back(f.title);
  return out;
}

// The answer text drawn at the top left; one too wide for the picture is drawn as its two answers,
// each on a line of its own, joined back here as they were built.
std::string summary_of(const Figure& f) {
  // Returns the text between a given opening tag and the next closing text tag, or nothing when
  // that opening tag is absent; if no closing tag follows, substr's count is clamped and the rest
  // of the svg is returned.
  const auto line = [&f](std::string_view start) -> std::optional<std::string> {
    size_t at = f.svg.find(start);
    if (at == std::string::npos) return std::nullopt;
    at += start.size();
    return f.svg.substr(at, f.svg.find("</text>", at) - at);
  };
  // The first answer line sits at y 20; when it is missing the summary starts empty rather than
  // failing.
  std::string text = line("<text class=\"ovp-mt\" x=\"96\" y=\"20\">").value_or("");
  // A second line at y 38 appears only when the summary was split. The joining ";  " with two
  // spaces matches the separator expected in every test summary, so one-line and two-line
  // summaries compare alike.
  if (auto second = line("<text class=\"ovp-mt\" x=\"96\" y=\"38\">")) text += ";  " + *second;
  return text;
}

struct Entry : ::testing::Test {
  // Every test starts from the fake's reset state, so answers, units and recorded calls set by one
  // test are not seen by the next.
  void SetUp() override { fake::reset(); }
  // Builds a solved base whose values carry units looked up by name in fake::units at call time,
  // empty when a name is absent. A test must therefore set fake::units before calling this. The
  // default of 3000 steps is used unless a test passes its own.
  static FiguresBase base_of(std::vector<std::pair<std::string, json::Value>> values, uint64_t steps = 3000) {
    FiguresBase b;
    b.result.outcome = "SOLVED";
    for (auto& [n, v] : values) {
      std::string unit;
      for (const auto& [name, u] : fake::units) {
        if (name == n) unit = u;
      }
      b.result.values.push_back(ResultValue{n, v, unit});
    }
    b.steps = steps;
    return b;
  }
};

TEST_F(Entry, BaseResultAndCalibration) {
  Pack pack = fake::pack({fake::input("x", "number", "length", "Length")}, {{"y", "Height"}}, "y");
  fake::answer = [](std::span<const NamedArg> in) {
    // The answer is three times x, so the entered 2 gives 6, matching the base's y.
    return fake::Answer{{{"y", fake::num(3 * fake::number_of(in, "x"))}}};
  };
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("2")}};

  // A solved base is not solved again: every call is a probe or a sample.
  auto with_base = fake::figures(pack, inputs, std::nullopt, std::nullopt, base_of({{"y", fake::num(6)}}));
  ASSERT_FALSE(with_base.empty());
  // Had the base been solved again, the first call would carry the entered "2".
  EXPECT_NE(fake::calls.at(0)[0].value.text, "2");
  EXPECT_EQ(with_base[0].title, "Height as length varies");

  // A base that was not solved is ignored: the request is solved first.
  fake::calls.clear();
  FiguresBase unsolved = base_of({{"y", fake::num(6)}});
  unsolved.result.outcome = "NEEDS_INPUT";
  auto again = fake::figures(pack, inputs, std::nullopt, std::nullopt, std::move(unsolved));
  // With the outcome set to NEEDS_INPUT, the first call is the request itself, x = 2.
  EXPECT_EQ(fake::calls.at(0)[0].value.text, "2");
  // Solving the request yields the same y = 6, so the figure count matches the run that used the
  // base.
  EXPECT_EQ(again.size(), with_base.size());

  // Inputs that do not solve, or a base without values, give no figure.
  fake::answer = nullptr;
  EXPECT_TRUE(fake::figures(pack, inputs).empty());
  // An empty base_of gives a solved outcome with no values, and that alone is enough to give no
  // figure.
  EXPECT_TRUE(fake::figures(pack, inputs, std::nullopt, std::nullopt, base_of({})).empty());
}

TEST_F(Entry, BudgetZeroGivesOneSideBySideFigure) {
  Pack pack =
      fake::pack({fake::input("x", "number"), fake::input("z", "number")}, {{"y", ""}, {"w", ""}}, "y");
  fake::units = {{"y", "m"}, {"w", "m"}};
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x");
    return fake::Answer{{{"y", fake::num(x)}, {"w", fake::num(2 * x)}}};
  };
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("2 m")}, {"z", ArgValue::of_text("1")}};
  // A budget of 0 must yield the same single figure whether or not a base is given.
  for (bool with_base : {false, true}) {
    std::optional<FiguresBase> base;
    if (with_base) base = base_of({{"y", fake::num(2)}, {"w", fake::num(4)}});
    auto figs = fake::figures(pack, inputs, 0, std::nullopt, std::move(base));
    ASSERT_EQ(titles(figs), std::vector<std::string>{"The computed values side by side"});
    // x = 2 gives y = 2 and w = 4. The inputs are echoed as entered, unit text included.
    EXPECT_EQ(figs[0].caption,
              "Every answer of one unit for your inputs: y (y) = 2; w (w) = 4. Your inputs: x = 2 m, z = 1.");
  }
}

TEST_F(Entry, SlotsFollowAnswersOfOneUnitAndSimilarSize) {
  Pack pack = fake::pack({fake::input("x", "number", "length", "Length")},
                         {{"a", "First"}, {"b", "Second"}, {"c", "Third"}, {"d", "Fourth"}}, "a");
  // With x = 5 the values are a 5 m, b 15 m, c 600 m and d 5 s, so only a and b share a unit and
  // lie within a small factor of each other.
  fake::units = {{"a", "m"}, {"b", "m"}, {"c", "m"}, {"d", "s"}};
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x");
    return fake::Answer{
        {{"a", fake::num(x)}, {"b", fake::num(3 * x)}, {"c", fake::num(120 * x)}, {"d", fake::num(x)}}};
  };
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("5 m")}};
  auto figs = fake::figures(pack, inputs);
  ASSERT_FALSE(figs.empty());
  const std::string& svg = figs[0].svg;
  EXPECT_NE(svg.find("<path class=\"ovp-c\""), std::string::npos);
  EXPECT_NE(svg.find("<path class=\"ovp-c2\""), std::string::npos);  // b: same unit, 3 times a
  EXPECT_EQ(svg.find("<path class=\"ovp-c3\""), std::string::npos);  // c is 120 times a; d is in s
  EXPECT_NE(svg.find(">Value (m)<"), std::string::npos);
  // The two slotted answers make the summary; c and d are not listed.
  EXPECT_EQ(summary_of(figs[0]), "a = 5 m;  b = 15 m");
}

TEST_F(Entry, AnswerSummaries) {
  struct Case {
    std::vector<std::pair<std::string, json::Value>> values;
    std::string summary;
  };
  json::Value list = json::Value::array();
  // The values run 1234.5 to 1239.5. The expected text rounds 1234.5 to 1234, 1235.5 to 1236,
  // 1236.5 to 1236 and 1237.5 to 1238, keeps four items and ends with "...".
  for (int i = 0; i < 6; ++i) list.push_back(fake::num(1234.5 + i));
  const std::string long_text(40, 'q');
  // The cases cover plain numbers with units, a 40-character string kept whole, and a list cut to
  // four items. They also cover a long answer name that moves the other answer first and cuts the
  // list, and a 48-character string answer that is left out.
  const Case cases[] = {
      {{{"y", fake::num(5)}, {"t", fake::num(2)}}, "y = 5 m;  t = 2 s"},
      {{{"y", json::Value::string(long_text)}, {"t", fake::num(2)}}, "y = " + long_text + ";  t = 2 s"},
      {{{"y", list}, {"t", fake::num(2)}}, "y = [1234, 1236, 1236, 1238, ...] m;  t = 2 s"},
      {{{"y", list}, {"temperature_of_the_water", fake::num(2)}},
       "temperature_of_the_water = 2;  y = [1234, 1236, 1236, 1238, ...."},  // other first, then cut
      {{{"y", fake::num(5)}, {"label", json::Value::string(std::string(48, 'z'))}}, "y = 5 m"},
  };
  fake::units = {{"y", "m"}, {"t", "s"}};
  Pack pack = fake::pack({fake::input("x", "number")}, {{"y", ""}, {"t", ""}}, "y");
  for (const Case& c : cases) {
    // The lambda captures c by reference, so each loop pass re-points the fake at that case's
    // values.
    fake::answer = [&](std::span<const NamedArg>) { return fake::Answer{c.values}; };
    // A budget of 0 keeps the run to the single side-by-side figure whose summary is read.
    auto figs = fake::figures(pack, {{"x", ArgValue::of_text("1")}}, 0);
    ASSERT_FALSE(figs.empty()) << c.summary;
    EXPECT_EQ(summary_of(figs[0]), c.summary);
  }
}

TEST_F(Entry, PlansFromEachKindOfInput) {
  ProcedureInput bounded = fake::input("n", "integer", "number", "Count");
  bounded.min = Bound{1, "1"};
  bounded.max = Bound{5, "5"};
  Pack pack = fake::pack({bounded, fake::input("t", "text", "number", "Note"), fake::input("v", "vector")},
                         {{"y", "Answer"}}, "y");
  fake::answer = [](std::span<const NamedArg> in) {
    double n = fake::number_of(in, "n");
    std::string t = fake::text_of(in, "t");
    // The text is 37 characters, so n = 3 gives 337 as in the base. Putting 7 in place of 12
    // shortens the text by one, so that number in t moves the answer.
    return fake::Answer{{{"y", fake::num(n * 100 + static_cast<double>(t.size()))}}};
  };
  std::vector<NamedArg> inputs = {{"n", ArgValue::of_int(3)},
                                  {"t", ArgValue::of_text("pump 12 runs 3.5 h at 0012 or 1234567")},
                                  {"v", ArgValue::of_text("1, 2")}};
  auto figs = fake::figures(pack, inputs, std::nullopt, std::nullopt, base_of({{"y", fake::num(337)}}));
  // The integer at 3 within 1..5 is probed at 2 and 4 first.
  ASSERT_GE(fake::calls.size(), 2u);
  EXPECT_EQ(fake::calls[0][0].value.text, "2");
  EXPECT_EQ(fake::calls[1][0].value.text, "4");
  ASSERT_FALSE(figs.empty());
  EXPECT_EQ(figs[0].title, "Answer as count varies");
  bool number_in_text = false;
  for (const auto& call : fake::calls)
    number_in_text = number_in_text || call[1].value.text == "pump 7 runs 3.5 h at 0012 or 1234567";
  EXPECT_TRUE(number_in_text);
  if (figs.size() > 1) {
    EXPECT_EQ(figs[1].title, "Answer as the number 12 in t (pump 12 runs 3.5 h at...) varies");
  }
}

TEST_F(Entry, AnInputThatChangesNothingIsDroppedAfterItsProbes) {
  Pack pack = fake::pack({fake::input("x", "number")}, {{"y", "Answer"}}, "y");
  fake::units = {{"y", "m"}};
  fake::answer = [](std::span<const NamedArg>) { return fake::Answer{{{"y", fake::num(7)}}}; };
  auto figs = fake::figures(pack, {{"x", ArgValue::of_text("0")}}, std::nullopt, std::nullopt,
                            base_of({{"y", fake::num(7)}}));
  std::vector<std::string> probed;
  for (const auto& call : fake::calls) probed.push_back(call[0].value.text);
  // The answer is always 7, so every probe around 0 leaves it flat. The ten probes are ±0.5,
  // ±0.05, ±0.5, ±1.0 and ±3.0, after which x is dropped and only the fallback figure remains.
  EXPECT_EQ(probed, (std::vector<std::string>{"-0.5", "0.5", "-0.05", "0.05", "-0.5", "0.5", "-1.0", "1.0",
                                              "-3.0", "3.0"}));
  EXPECT_EQ(titles(figs), std::vector<std::string>{"The computed answer"});
}

TEST_F(Entry, ShortBudgetsSampleWithoutProbes) {
  Pack pack = fake::pack({fake::input("x", "number")}, {{"y", "Answer"}}, "y");
  fake::answer = [](std::span<const NamedArg> in) {
    return fake::Answer{{{"y", fake::num(fake::number_of(in, "x"))}}};
  };
  auto figs =
      fake::figures(pack, {{"x", ArgValue::of_text("4")}}, 5, std::nullopt, base_of({{"y", fake::num(4)}}));
  std::vector<std::string> sent;
  for (const auto& call : fake::calls) sent.push_back(call[0].value.text);
  // A budget of 5 sends only two samples, 4 ∓ 1.2, and no probes.
  EXPECT_EQ(sent, (std::vector<std::string>{"2.8", "5.2"}));
  ASSERT_FALSE(figs.empty());
  EXPECT_EQ(figs[0].title, "Answer as x varies");
  // Only two calls were made, yet the caption counts three solutions, so the base's value is
  // counted with the samples.
  EXPECT_NE(figs[0].caption.find("(3 solutions)"), std::string::npos);
}

TEST_F(Entry, ChoicesFigure) {
  ProcedureInput cls = fake::input("cls", "choice", "number", "Stability class");
  cls.choices = {"A", "B", "C", "D", "E", "F"};
  Pack pack = fake::pack({cls}, {{"y", "Concentration (ground level)"}}, "y");
  fake::units = {{"y", "kg/m^3"}};
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    std::string c = fake::text_of(in, "cls");
    // F gets no answer and shows as "no answer" in the caption, with no bar drawn.
    if (c == "F") return std::nullopt;
    // A gives 1 through E gives 5; the 9 for an empty choice is not reached by any choice listed
    // here.
    return fake::Answer{{{"y", fake::num(static_cast<double>(c.empty() ? 9 : c[0] - 'A' + 1))}}};
  };
  // The entered " d " is matched to choice D and highlighted, while the caption echoes it with its
  // spaces.
  auto figs = fake::figures(pack, {{"cls", ArgValue::of_text(" d ")}}, std::nullopt, std::nullopt,
                            base_of({{"y", fake::num(4)}}));
  ASSERT_FALSE(figs.empty());
  EXPECT_EQ(figs[0].title, "Concentration (ground level) for each choice of stability class");
  EXPECT_EQ(figs[0].caption,
            "Concentration (ground level) for every choice of cls, every other input as you entered it "
            "(highlighted: your "
            "choice). A: 1; B: 2; C: 3; D: 4; E: 5; F: no answer. Your inputs: cls =  d .");
  // Solves A, B, C, E and F only; D comes from the base.
  EXPECT_EQ(fake::calls.size(), 5u);  // the user's own choice is not solved again
  size_t grey = 0;
  for (size_t at = figs[0].svg.find("class=\"ovp-b4\""); at != std::string::npos;
       at = figs[0].svg.find("class=\"ovp-b4\"", at + 1))
    ++grey;
  // A, B, C and E are grey; D uses another class and F has no bar.
  EXPECT_EQ(grey, 4u);  // five bars, the fourth highlighted, F missing

  // All choices equal: no choices figure, the fallback instead.
  fake::answer = [](std::span<const NamedArg>) { return fake::Answer{{{"y", fake::num(4)}}}; };
  figs = fake::figures(pack, {{"cls", ArgValue::of_text("D")}}, std::nullopt, std::nullopt,
                       base_of({{"y", fake::num(4)}}));
  // The fallback title uses the output title in lower case.
  EXPECT_EQ(titles(figs), std::vector<std::string>{"The computed concentration (ground level)"});
}

TEST_F(Entry, SameRequestSameBytes) {
  Pack pack = fake::pack({fake::input("x", "number"), fake::input("z", "number")}, {{"y", "Answer"}}, "y");
  fake::answer = [](std::span<const NamedArg> in) {
    return fake::Answer{{{"y", fake::num(fake::number_of(in, "x") / fake::number_of(in, "z"))}}};
  };
  std::vector<NamedArg> inputs = {{"x", ArgValue::of_text("3")}, {"z", ArgValue::of_text("-2")}};
  // x = 3 and z = -2 with a budget of 60 must give two figures, byte for byte equal across runs.
  auto first = fake::figures(pack, inputs, 60);
  auto second = fake::figures(pack, inputs, 60);
  ASSERT_EQ(first.size(), second.size());
  ASSERT_EQ(first.size(), 2u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].svg, second[i].svg);
}

TEST_F(Entry, ValuesAtTheDoubleLimits) {
  Pack pack = fake::pack({fake::input("x", "number"), fake::input("z", "number")}, {{"y", "Answer"}}, "y");
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    double x = fake::number_of(in, "x"), z = fake::number_of(in, "z");
    // Non-finite inputs get no answer, and an overflowing product is replaced by 1.0, so the
    // figures see only finite values.
    if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
    double y = x * z;
    return fake::Answer{{{"y", fake::num(std::isfinite(y) ? y : 1.0)}}};
  };
  // Each x is paired with each z, giving 15 runs near the largest finite double, the smallest
  // subnormals and 1.5e308.
  for (const char* x : {"1.7976931348623157e308", "-1.7976931348623157e308", "5e-324", "1e-310", "1.5e308"}) {
    for (const char* z : {"1", "1e308", "4.9e-324"}) {
      fake::calls.clear();
      auto figs = fake::figures(pack, {{"x", ArgValue::of_text(x)}, {"z", ArgValue::of_text(z)}});
      for (const Figure& f : figs) {
        SCOPED_TRACE(std::string(x) + " " + z + " " + f.title);
        // No drawn value may print as nan or inf, whatever the extremes reached while sampling.
        EXPECT_EQ(f.svg.find("nan"), std::string::npos);
        EXPECT_EQ(f.svg.find("inf"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace orvane::figures

namespace orvane::figures {
namespace {

TEST_F(Entry, AFirstSweepThatDrawsNothingIsTriedAgainWithOtherSamples) {
  // The answer moves only at the probe 1.2 and between 0.6 and 0.62: the first sweep's 41
  // samples (steps of 0.075) miss that band and are flat; the second try's 29 samples (steps of
  // 3/28) hit 0.607.
  Pack pack = fake::pack({fake::input("x", "number")}, {{"y", "Answer"}}, "y");
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x");
    // The test uses exact equality with 1.2, so only a probe landing exactly on it moves the
    // answer.
    return fake::Answer{{{"y", fake::num(x == 1.2 || (x > 0.6 && x < 0.62) ? 2 : 1)}}};
  };
  auto figs = fake::figures(pack, {{"x", ArgValue::of_text("2")}}, std::nullopt, std::nullopt,
                            base_of({{"y", fake::num(1)}}));
  // The probe at 1.2 keeps x, and the retried sweep draws its single figure.
  ASSERT_EQ(titles(figs), std::vector<std::string>{"Answer as x varies"});
  // 29 is the second try's sample count. Steps of 3/28 from 0.5 reach 0.607, inside the band,
  // while steps of 0.075 go from 0.575 to 0.65 and skip it.
  EXPECT_NE(figs[0].caption.find("(29 solutions)"), std::string::npos) << figs[0].caption;
}

TEST_F(Entry, TwoSweepsLeaveNoRoomForTheFallbacks) {
  Pack pack = fake::pack({fake::input("x", "number"), fake::input("z", "number")},
                         {{"y", "Answer"}, {"w", "Other"}}, "y");
  fake::units = {{"y", "m"}, {"w", "m"}};
  fake::answer = [](std::span<const NamedArg> in) {
    double x = fake::number_of(in, "x"), z = fake::number_of(in, "z");
    // Both inputs move both answers, so each gets a sweep of its own.
    return fake::Answer{{{"y", fake::num(x * z)}, {"w", fake::num(x + z)}}};
  };
  auto figs = fake::figures(pack, {{"x", ArgValue::of_text("2")}, {"z", ArgValue::of_text("3")}});
  // Two sweep figures are made and no fallback figure is added after them.
  ASSERT_EQ(figs.size(), 2u);
  EXPECT_TRUE(figs[0].title.ends_with(" varies"));
  EXPECT_TRUE(figs[1].title.ends_with(" varies"));
  // The second figure's slug ends in 2.
  EXPECT_EQ(figs[1].slug, "enveng-fake-live-2");
}

}  // namespace
}  // namespace orvane::figures
