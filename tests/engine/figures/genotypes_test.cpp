// Genotype figures on a fake solver: which texts are genotypes, the three genotypes of a gene, the
// bars over the last genotype input and the 3 x 3 grid over the first gene of the first two.
#include <gtest/gtest.h>

#include "engine/figures/budget.hpp"
#include "engine/figures/kinds.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

// Share of dominant letters over both parents: a stand-in for an offspring probability.
double dominant(std::span<const NamedArg> in) {
  double n = 0, all = 0;
  for (const char* name : {"p1", "p2", "p3"}) {
    for (char c : fake::text_of(in, name)) {
      all += 1;
      n += c >= 'A' && c <= 'Z';
    }
  }
  return all == 0 ? 0 : n / all;
}

struct Genotypes : ::testing::Test {
  Pack pack = fake::pack({fake::input("p1", "text"), fake::input("p2", "text"), fake::input("p3", "text")},
                         {{"prob", "Probability of the dominant trait (1)"}}, "prob");
  std::vector<NamedArg> inputs;
  void SetUp() override {
    fake::reset();
    fake::answer = [](std::span<const NamedArg> in) {
      return std::optional(fake::Answer{{{"prob", fake::num(dominant(in))}}});
    };
  }
  FigureContext context(std::vector<std::pair<std::string, std::string>> texts, json::Value base) {
    inputs.clear();
    FigureContext ctx;
    for (auto& [name, text] : texts) {
      inputs.push_back({name, ArgValue::of_text(text)});
      ctx.declared.push_back(fake::text_input(name));
    }
    ctx.inputs = inputs;
    ctx.answers = {AnswerValue{"prob", "", "Probability of the dominant trait (1)", std::move(base)}};
    ctx.slots = {AnswerSlot::whole("prob")};
    ctx.answer_summary = "summary";
    return ctx;
  }
  SolveBudget budget(uint64_t solves) { return fake::budget(pack, solves); }
};

TEST_F(Genotypes, ParentsAaAndaa) {
  auto ctx = context({{"p1", "Aa"}, {"p2", " aa "}}, fake::num(0.25));
  SolveBudget s = budget(40);
  auto figs = draw_genotypes(s, ctx);
  ASSERT_EQ(figs.size(), 2u);
  EXPECT_EQ(figs[0]->title, "Probability of the dominant trait for each genotype of each gene of p2");
  EXPECT_EQ(figs[0]->caption,
            "Each bar: probability of the dominant trait with one gene of p2 changed to the genotype under "
            "it, every "
            "other gene and input as you entered them. Highlighted: your p2 = aa, which gives prob = 0.25.");
  for (const char* label : {">AA<", ">Aa<", ">aa<"})
    EXPECT_NE(figs[0]->body.find(label), std::string::npos) << label;
  EXPECT_EQ(figs[1]->title,
            "Probability of the dominant trait for every genotype of the first gene of p1 and p2");
  EXPECT_EQ(
      figs[1]->caption,
      "Each cell: probability of the dominant trait with the first gene of p1 (row) and of p2 (column) as "
      "labelled, every other gene and input as you entered them (your p1 = Aa, p2 = aa; prob = 0.25).");
  EXPECT_NE(figs[1]->body.find("p1 Aa"), std::string::npos);
  EXPECT_EQ(fake::calls.size(), 2u + 8u);  // two bars and eight cells; the user's own come from the base
  for (const auto& f : figs) EXPECT_TRUE(clean(f->body));

  // A base answer without a number: the clauses that would name it are left out.
  fake::calls.clear();
  auto unnamed = context({{"p1", "Aa"}, {"p2", "aa"}}, json::Value::string("n/a"));
  SolveBudget t = budget(40);
  auto again = draw_genotypes(t, unnamed);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(again[0]->caption.ends_with("Highlighted: your p2 = aa.")) << again[0]->caption;
  EXPECT_TRUE(again[1]->caption.ends_with("(your p1 = Aa, p2 = aa).")) << again[1]->caption;
}

TEST_F(Genotypes, WhichInputsTakePart) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> texts;
    size_t figures;
  } cases[] = {
      {{{"p1", "AaBb"}}, 0},
      {{{"p1", "AaBb"}, {"p2", "AaCc"}}, 0},
      {{{"p1", "AaBb"}, {"p2", "BbAa"}}, 0},
      {{{"p1", "Aa"}, {"p2", "Bb"}}, 0},
      {{{"p1", "AaB"}, {"p2", "Aa"}}, 0},
      {{{"p1", "Aab b"}, {"p2", "AaBb"}}, 0},
      {{{"p1", "AaBc"}, {"p2", "AaBb"}}, 0},
      {{{"p1", "A1"}, {"p2", "Aa"}}, 0},
      {{{"p1", "AaBbCcDdEeFfGgHhIi"}, {"p2", "AaBbCcDdEeFfGgHhIi"}}, 0},
      {{{"p1", "aA"}, {"p2", "AA"}}, 2},
  };
  for (const Case& c : cases) {
    fake::calls.clear();
    auto ctx = context(c.texts, fake::num(0.5));
    SolveBudget s = budget(40);
    EXPECT_EQ(draw_genotypes(s, ctx).size(), c.figures) << c.texts[0].second;
  }
  // aA: the typed pair is the heterozygous one.
  fake::calls.clear();
  auto ctx = context({{"p1", "AA"}, {"p2", "aA"}}, fake::num(0.5));
  SolveBudget s = budget(40);
  auto figs = draw_genotypes(s, ctx);
  ASSERT_FALSE(figs.empty());
  EXPECT_NE(figs[0]->body.find(">aA<"), std::string::npos);

  // Three inputs: the bars vary the third, the grid the first two.
  auto three = context({{"p1", "Aa"}, {"p2", "aa"}, {"p3", "AA"}}, fake::num(0.5));
  SolveBudget t = budget(40);
  auto by_three = draw_genotypes(t, three);
  ASSERT_EQ(by_three.size(), 2u);
  EXPECT_TRUE(by_three[0]->title.ends_with(" of p3"));
  EXPECT_TRUE(by_three[1]->title.ends_with(" of p1 and p2"));
}

TEST_F(Genotypes, BudgetGates) {
  // Seven solves: the bars (2 needed) are drawn, the grid (8 needed) is not.
  auto ctx = context({{"p1", "Aa"}, {"p2", "aa"}}, fake::num(0.25));
  SolveBudget s = budget(9);
  auto figs = draw_genotypes(s, ctx);
  ASSERT_EQ(figs.size(), 1u);
  EXPECT_NE(figs[0]->title.find("each gene"), std::string::npos);
  // One solve: nothing at all.
  SolveBudget t = budget(1);
  EXPECT_TRUE(draw_genotypes(t, ctx).empty());
  // Every solve refused: the bars have only the user's value, the grid only one cell.
  fake::answer = nullptr;
  SolveBudget u = budget(40);
  EXPECT_TRUE(draw_genotypes(u, ctx).empty());
}

}  // namespace
}  // namespace orvane::figures
