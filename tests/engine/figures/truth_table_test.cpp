// The truth-table figure on a fake solver: name lists rewritten in the style and case of their
// literals, rows for up to 4 names and a Karnaugh map for 5 or 6, formulas with their relevance
// solves and answer column, the ringed row, and the budget gates.
#include <gtest/gtest.h>

#include "engine/figures/budget.hpp"
#include "engine/figures/kinds.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

// The number of true literals in a text: a stand-in for a capability that counts what holds.
double trues(std::string_view s) {
  double n = 0;
  for (const char* word : {"=TRUE", "=t", "=1", "=true", "= 1", "=T", "=True"}) {
    for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) {
      size_t end = at + std::string_view(word).size();
      if (end == s.size() || !std::isalnum(static_cast<unsigned char>(s[end]))) ++n;
    }
  }
  return n;
}

struct Truth : ::testing::Test {
  Pack pack = fake::pack({fake::input("v", "text", "number"), fake::input("g", "text", "number")},
                         {{"y", "Count of true values"}, {"ok", "Whether it holds"}}, "y");
  std::vector<NamedArg> inputs;
  void SetUp() override { fake::reset(); }
  FigureContext context(std::vector<NamedArg> args, std::vector<AnswerValue> answers,
                        std::string primary = "y") {
    inputs = std::move(args);
    FigureContext ctx;
    ctx.primary = std::move(primary);
    ctx.inputs = inputs;
    ctx.answers = std::move(answers);
    ctx.answer_summary = "summary";
    ctx.declared = {fake::text_input("v"), fake::text_input("g")};
    return ctx;
  }
  SolveBudget budget(uint64_t solves) { return fake::budget(pack, solves); }
};

TEST_F(Truth, NameListKeepsStyleAndCase) {
  fake::answer = [](std::span<const NamedArg> in) {
    return std::optional(fake::Answer{{{"y", fake::num(trues(fake::text_of(in, "v")))}}});
  };
  auto ctx = context({{"v", ArgValue::of_text("A=TRUE, b=t, c=0")}},
                     {{"y", "", "Count of true values (1)", fake::num(2)}});
  SolveBudget s = budget(40);
  auto fig = draw_truth_table(s, ctx);
  ASSERT_TRUE(fig);
  ASSERT_EQ(fake::calls.size(), 7u);  // the user's row 110 comes from the base answer
  EXPECT_EQ(fake::text_of(fake::calls[0], "v"), "A=FALSE, b=f, c=0");
  EXPECT_EQ(fake::text_of(fake::calls[1], "v"), "A=FALSE, b=f, c=1");
  EXPECT_EQ(fake::text_of(fake::calls[6], "v"), "A=TRUE, b=t, c=1");
  EXPECT_EQ(fig->title, "Truth table: y for every value of A, b, c");
  EXPECT_EQ(
      fig->caption,
      "Count of true values for each of the 8 assignments of 0 and 1 to A, b, c, each computed with that "
      "assignment as v and your other inputs as entered; 7 of 8 give a nonzero value. Ringed row: your v "
      "(A=TRUE, b=t, c=0) gives y = 2.");
  EXPECT_EQ(count(fig->body, "<rect class=\"ovp-k\""), 1u);
  EXPECT_TRUE(clean(fig->body));

  // One name: two rows, the other one solved.
  fake::calls.clear();
  auto one = context({{"v", ArgValue::of_text("p: True")}}, {{"y", "", "", fake::num(1)}});
  SolveBudget t = budget(40);
  auto two_rows = draw_truth_table(t, one);
  ASSERT_TRUE(two_rows);
  ASSERT_EQ(fake::calls.size(), 1u);
  EXPECT_EQ(fake::text_of(fake::calls[0], "v"), "p: False");
}

TEST_F(Truth, KarnaughMapAndGates) {
  fake::answer = [](std::span<const NamedArg> in) {
    return std::optional(fake::Answer{{{"y", fake::num(trues(fake::text_of(in, "v")))}}});
  };
  auto ctx = context({{"v", ArgValue::of_text("a=1, b=0, c=1, d=0, e=1")}}, {{"y", "", "", fake::num(3)}});
  SolveBudget s = budget(40);
  auto fig = draw_truth_table(s, ctx);
  ASSERT_TRUE(fig);
  EXPECT_NE(fig->caption.find(" (cells ordered as a Karnaugh map)"), std::string::npos);
  EXPECT_NE(fig->caption.find("Ringed cell: your v"), std::string::npos);
  EXPECT_EQ(count(fig->body, "<rect class=\"ovp-b"), 32u);
  EXPECT_TRUE(clean(fig->body));

  // 32 rows need 31 solves; 30 left is too few.
  fake::calls.clear();
  SolveBudget short_budget = budget(30);
  EXPECT_FALSE(draw_truth_table(short_budget, ctx));
  EXPECT_TRUE(fake::calls.empty());

  // The budget runs out midway: the later cells are empty but drawn.
  fake::calls.clear();
  fake::now_us = 1000000;
  fake::microseconds_per_solve = 20000;  // the 250 ms window ends after a dozen solves
  SolveBudget timed = budget(40);
  auto cut = draw_truth_table(timed, ctx);
  ASSERT_TRUE(cut);
  EXPECT_GT(count(cut->body, "<rect class=\"ovp-f\""), 0u);

  // No number or truth value among the answers; and a base answer without a number.
  auto text_only = context({{"v", ArgValue::of_text("a=1")}}, {{"y", "", "", json::Value::string("x")}});
  SolveBudget u = budget(40);
  EXPECT_FALSE(draw_truth_table(u, text_only));
}

TEST_F(Truth, FormulasRelevanceAndRing) {
  // ok is p AND q, read from formula v; formula g has no effect.
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    std::string v = fake::text_of(in, "v");
    if (v.find("true") != std::string::npos || v.find("false") != std::string::npos) return std::nullopt;
    bool ok = v.find('0') == std::string::npos;
    return fake::Answer{{{"ok", json::Value::boolean(ok)}}};
  };
  json::Value at = json::Value::object();
  at.set("p", json::Value::boolean(true));
  at.set("q", fake::num(0));
  // clang-format off
  auto ctx = context({{"v", ArgValue::of_text("p and q")}, {"g", ArgValue::of_text("not p")}},
                     {{"ok", "", "Whether it holds", json::Value::boolean(false)}, {"where", "", "", at}}, "ok");
  // clang-format on
  SolveBudget s = budget(40);
  auto fig = draw_truth_table(s, ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "Truth table of v and g over p, q");
  EXPECT_EQ(fig->caption,
            "Every assignment of true (1) and false (0) to p, q (4 rows), each computed with the variables "
            "of v and g "
            "replaced by those values. Columns v: each formula's value in that row; column ok (whether it "
            "holds): the "
            "answer for that row's values alone; 1 of 4 rows give true. Ringed: where (p = 1, q = 0).");
  EXPECT_TRUE(clean(fig->body));

  // A single relevant formula: its column alone.
  fake::calls.clear();
  auto single =
      context({{"v", ArgValue::of_text("p and q")}}, {{"ok", "", "", json::Value::boolean(true)}}, "ok");
  SolveBudget t = budget(40);
  auto one = draw_truth_table(t, single);
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->caption.ends_with("Column v: the formula's value in that row; 1 of 4 rows make it true."))
      << one->caption;

  // A formula whose answer is a number, not a truth value: no figure.
  auto numeric = context({{"v", ArgValue::of_text("p and q")}}, {{"y", "", "", fake::num(1)}});
  SolveBudget w = budget(40);
  EXPECT_FALSE(draw_truth_table(w, numeric));
}

TEST_F(Truth, FormulaLiteralsTrueWhenOneIsRefused) {
  fake::answer = [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
    std::string v = fake::text_of(in, "v");
    if (v.find('1') != std::string::npos || v.find('0') != std::string::npos) return std::nullopt;
    return fake::Answer{{{"ok", json::Value::boolean(v.find("false") == std::string::npos)}}};
  };
  auto ctx =
      context({{"v", ArgValue::of_text("p or q")}}, {{"ok", "", "", json::Value::boolean(true)}}, "ok");
  SolveBudget s = budget(40);
  auto fig = draw_truth_table(s, ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fake::text_of(fake::calls.back(), "v"), "true or true");
}

}  // namespace
}  // namespace orvane::figures
