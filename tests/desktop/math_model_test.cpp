// The typesetter on the model's records: every formula of the embedded descriptor typesets, the
// self-test's tally and its report line, and which condition trees reach the page.
#include <gtest/gtest.h>

#include "desktop/src/math/model.hpp"
#include "tests/desktop/math_fake_fonts.hpp"

namespace orvane::math {
namespace {

using testing::FixedWidthFonts;
using testing::tree;

// Typesets every formula of descriptor 0 with fonts measured from a built atlas. The expected
// counts come from walking the caps separately: a cap counts once if it has a math tree, and a
// condition entry counts if it is present and does not hold JSON null.
TEST(MathModel, EveryFormulaOfTheModelTypesets) {
  ImFontAtlas atlas;
  add_math_fonts(atlas);
  // Stops here if the atlas fails to build, since every count below depends on measured fonts.
  ASSERT_TRUE(atlas.Build());
  const desktop::ModelDescriptor& descriptor = desktop::model_descriptor(0);
  FormulaTally tally;
  tally_formulas("environmental_engineering", descriptor, AtlasFonts(atlas), tally);
  size_t with_math = 0, condition_trees = 0;
  for (const auto& [key, cap] : descriptor.caps) {
    with_math += cap.math ? 1 : 0;
    for (const auto& t : cap.cond_math) condition_trees += t && !t->is_null() ? 1 : 0;
  }
  // Each failure message is reported as its own test failure, so one bad formula names itself
  // rather than only shifting the counts.
  for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
  EXPECT_EQ(tally.typeset, with_math);
  EXPECT_EQ(tally.conditions_with_typeset_math, condition_trees);
  std::cout << math_report_line(tally) << '\n';
}

// Four caps cover the cases. good has text, a valid tree, one valid condition tree and one
// missing. bad has a tree that fails the check and a condition row that typesets to nothing.
// text_only has text but no tree. nothing has neither.
TEST(MathModel, TallyAndReportLine) {
  desktop::ModelDescriptor d;
  desktop::CapData good;
  good.eq = {{"y = x", 0}};
  good.math = tree(R"(["g",[["i","y"],["o","="],["i","x"]]])");
  good.conditions = {json::Value::string("x > 0"), json::Value::string("steady")};
  good.cond_math = {tree(R"(["g",[["i","x"],["o",">"],["n","0"]]])"), std::nullopt};
  desktop::CapData bad;
  bad.math = tree(R"(["g",[["i",1]]])");
  bad.conditions = {json::Value::string("empty")};
  bad.cond_math = {tree(R"(["g",[]])")};
  desktop::CapData text_only;
  text_only.eq = {{"Q = V/t", 0}};
  d.caps.emplace("enveng_good", good);
  d.caps.emplace("enveng_bad", bad);
  d.caps.emplace("enveng_text", text_only);
  d.caps.emplace("enveng_nothing", desktop::CapData{});

  FormulaTally t;
  tally_formulas("m", d, FixedWidthFonts(), t);
  // formulas=3 counts good, bad and text_only, so the empty cap is no formula; conditions=3 is
  // good's two plus bad's one.
  EXPECT_EQ(t.formulas, 3u);
  EXPECT_EQ(t.typeset, 1u);
  EXPECT_EQ(t.conditions, 3u);
  EXPECT_EQ(t.conditions_with_typeset_math, 1u);
  // Sorted so the comparison does not depend on the order the caps are visited.
  std::sort(t.failures.begin(), t.failures.end());
  EXPECT_EQ(t.failures, (std::vector<std::string>{"m/enveng_bad (condition): empty or not finite: 0 x 0+0",
                                                  "m/enveng_bad: i: text"}));
  // 1 of 3 typeset prints as 33.33%; shown_as_text is 3 - 1 = 2, and failed counts the two
  // messages.
  EXPECT_EQ(math_report_line(t),
            "MATH formulas=3 typeset=1 (33.33%) shown_as_text=2 conditions=3 conditions_with_typeset_math=1 "
            "failed=2");
  // With no formulas the percentage prints as 0.00.
  EXPECT_EQ(math_report_line(FormulaTally{}),
            "MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 conditions_with_typeset_math=0 "
            "failed=0");
}

// A tree reaches the page only if its index is inside cond_math, the entry is present, and it
// passes the node check; ["q"] fails because q needs arguments.
TEST(MathModel, ConditionTreesThePageShows) {
  desktop::CapData cap;
  cap.conditions = {json::Value::string("a"), json::Value::string("b"), json::Value::string("c"),
                    json::Value::string("d")};
  cap.cond_math = {tree(R"(["g",[["i","x"]]])"), std::nullopt, tree(R"(["q"])")};
  EXPECT_NE(condition_tree(cap, 0), nullptr);
  EXPECT_EQ(condition_tree(cap, 1), nullptr);  // null entry
  EXPECT_EQ(condition_tree(cap, 2), nullptr);  // fails the check
  EXPECT_EQ(condition_tree(cap, 3), nullptr);  // the list is shorter than the conditions
}

}  // namespace
}  // namespace orvane::math
