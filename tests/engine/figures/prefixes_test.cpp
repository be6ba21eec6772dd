// The prefixes figure on a fake solver: which inputs count as letter texts, the prefix lengths and
// labels, the line over one text and the grid over two, and the counts, flat lines and budgets that
// refuse a figure.
#include <gtest/gtest.h>

#include "engine/figures/budget.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/prefixes.hpp"
#include "engine/runtime/lib.hpp"
#include "tests/engine/figures/fake_solver.hpp"

namespace orvane::figures {
namespace {

TEST(PrefixLengths, Table) {
  struct Case {
    uint64_t n, m;
    std::vector<uint64_t> want;
  } cases[] = {
      {10, 4, {1, 4, 7, 10}},
      {5, 9, {1, 2, 3, 4, 5}},
      {7, 1, {7}},
      {7, 0, {7}},
      {11, 3, {1, 6, 11}},
      {100, 10, {1, 12, 23, 34, 45, 56, 67, 78, 89, 100}},
      {0, 5, {}},
      {6, 20, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(prefix_lengths(c.n, c.m), c.want) << c.n << " " << c.m;
}

TEST(PrefixLabels, ShortPrefixesWholeLongOnesFromTheirEnd) {
  std::u32string text = utf8_decode("abcdefghi");
  std::vector<uint64_t> lengths = {1, 5, 6, 8, 9};
  EXPECT_EQ(prefix_labels(lengths, text),
            (std::vector<std::string>{"a", "abcde", "abcdef", "..efgh", "..fghi"}));
  std::u32string accented = utf8_decode("ééééééé");
  std::vector<uint64_t> seven = {7};
  EXPECT_EQ(prefix_labels(seven, accented), (std::vector<std::string>{"..éééé"}));
}

TEST(LetterTextInputs, WhichTextsQualify) {
  std::vector<FigureInput> declared(2);
  declared[0].name = "word";
  declared[0].type = InputType::Text;
  declared[1].name = "pick";
  declared[1].type = InputType::Choice;
  // clang-format off
  struct Case {
    std::string text;
    bool qualifies;
  } cases[] = {
      {"banana", true},
      {"two words", true},
      {"abc", true},
      {"ab", false},           // too short
      {std::string(400, 'a'), true},
      {std::string(401, 'a'), false},
      {"C6H12O6", false},      // digits
      {"well-known", false},   // hyphen
      {"don't", false},        // apostrophe
      {"tab\there", false},    // other white space
      {"caf\u00e9", true},     // accented letter
      {"no\u00a0break", false},  // non-breaking space
      {"\u00aaabc", true},     // the first letter above the signs block
      {"\u00a9abc", false},    // a sign below it
      {"\xff\xfe\x41", false},   // not UTF-8
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<NamedArg> args = {{"word", ArgValue::of_text(c.text)}};
    auto got = letter_text_inputs(args, declared, 2);
    EXPECT_EQ(got.size(), c.qualifies ? 1u : 0u) << c.text;
  }
  // A choice input never yields; an input that is not declared is skipped; at most `most` come back.
  std::vector<NamedArg> args = {{"pick", ArgValue::of_text("banana")},
                                {"other", ArgValue::of_text("banana")},
                                {"word", ArgValue::of_text("banana")}};
  auto got = letter_text_inputs(args, declared, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "word");
  std::vector<NamedArg> json_arg = {{"word", ArgValue::of_json(json::Value::number(3))}};
  EXPECT_TRUE(letter_text_inputs(json_arg, declared, 2).empty());
}

// The answer is a vowel count, scaled, so that a prefix of growing length gives growing values.
double vowels(std::string_view s) {
  double n = 0;
  for (char c : s) n += (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') ? 1 : 0;
  return n;
}

struct Prefixes : ::testing::Test {
  // clang-format off
  Pack pack = fake::pack({fake::input("word", "text", "length", "Word"), fake::input("other", "text", "length")},
                         {{"y", "Vowel count"}}, "y");
  // clang-format on
  void SetUp() override {
    fake::reset();
    fake::units = {{"y", "m"}};
  }
  FigureContext context(std::vector<NamedArg>& inputs, double base) {
    FigureContext ctx;
    ctx.inputs = inputs;
    ctx.answers = {AnswerValue{"y", "m", "Vowel count", fake::num(base)}};
    ctx.slots = {AnswerSlot::whole("y")};
    ctx.answer_summary = "y = " + std::to_string(static_cast<int>(base)) + " m";
    ctx.declared = {fake::text_input("word"), fake::text_input("other")};
    return ctx;
  }
  SolveBudget budget(uint64_t solves) { return fake::budget(pack, solves); }
};

TEST_F(Prefixes, BananaLineReusesTheFullAnswer) {
  fake::answer = [](std::span<const NamedArg> in) {
    return fake::Answer{{{"y", fake::num(vowels(fake::text_of(in, "word")))}}};
  };
  std::vector<NamedArg> inputs = {{"word", ArgValue::of_text("banana")}};
  FigureContext ctx = context(inputs, 3);
  SolveBudget b = budget(20);
  auto fig = draw_prefixes(b, ctx);
  ASSERT_TRUE(fig);
  ASSERT_EQ(fake::calls.size(), 5u);
  const char* sent[] = {"b", "ba", "ban", "bana", "banan"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(fake::text_of(fake::calls[i], "word"), sent[i]);
  EXPECT_EQ(fig->title, "Vowel count for growing prefixes of word");
  EXPECT_EQ(
      fig->caption,
      "Vowel count for the first 1, 2, ... letters of word; the last point is your full input (y = 3).");
  EXPECT_NE(fig->body.find("Length of the prefix of word"), std::string::npos);
  EXPECT_NE(fig->body.find("your full input"), std::string::npos);
  EXPECT_EQ(fig->body.find("nan"), std::string::npos);
  EXPECT_EQ(fig->body.find("inf"), std::string::npos);
}

TEST_F(Prefixes, LineRefusals) {
  // clang-format off
  struct Case {
    const char* why;
    std::function<std::optional<fake::Answer>(std::span<const NamedArg>)> answer;
    std::optional<double> base;
    uint64_t solves;
  } cases[] = {
      // Only "banan" and the full text carry a value.
      {"two points", [](std::span<const NamedArg> in) -> std::optional<fake::Answer> {
         if (fake::text_of(in, "word").size() < 5) return std::nullopt;
         return fake::Answer{{{"y", fake::num(2)}}};
       }, 3.0, 20},
      {"flat", [](std::span<const NamedArg>) { return std::optional(fake::Answer{{{"y", fake::num(3)}}}); }, 3.0, 20},
      {"no base", [](std::span<const NamedArg> in) {
         return std::optional(fake::Answer{{{"y", fake::num(vowels(fake::text_of(in, "word")))}}});
       }, std::nullopt, 20},
      // Two solves left: lengths 1 and 6, one point from a solve and the full answer.
      {"short budget", [](std::span<const NamedArg> in) {
         return std::optional(fake::Answer{{{"y", fake::num(vowels(fake::text_of(in, "word")))}}});
       }, 3.0, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    fake::reset();
    fake::units = {{"y", "m"}};
    fake::answer = c.answer;
    std::vector<NamedArg> inputs = {{"word", ArgValue::of_text("banana")}};
    FigureContext ctx = context(inputs, 3);
    if (!c.base) ctx.answers[0].value = json::Value::string("three");
    SolveBudget b = budget(c.solves);
    EXPECT_FALSE(draw_prefixes(b, ctx)) << c.why;
  }
}

TEST_F(Prefixes, GridOverTwoTexts) {
  fake::answer = [](std::span<const NamedArg> in) {
    return fake::Answer{
        {{"y", fake::num(vowels(fake::text_of(in, "word")) + 10 * vowels(fake::text_of(in, "other")))}}};
  };
  std::vector<NamedArg> inputs = {{"word", ArgValue::of_text("abcdefgh")},
                                  {"other", ArgValue::of_text("aeiou")}};
  FigureContext ctx = context(inputs, 52);
  SolveBudget b = budget(30);
  auto fig = draw_prefixes(b, ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fake::calls.size(), 24u);  // 5 x 5 cells, the last one the user's own answer
  EXPECT_EQ(fig->title, "Vowel count for the prefixes of word and other");
  EXPECT_EQ(fig->caption,
            "Each cell: vowel count for the first letters of word (row, its last letters shown) and of other "
            "(column); the bottom-right cell is your full input.");
  EXPECT_NE(fig->body.find("..efgh"), std::string::npos);
  EXPECT_NE(fig->body.find(">aeiou<"), std::string::npos);

  // floor(sqrt(8)) = 2 is too few prefixes for a grid: nothing is solved.
  fake::calls.clear();
  SolveBudget small = budget(8);
  EXPECT_FALSE(draw_prefixes(small, ctx));
  EXPECT_TRUE(fake::calls.empty());

  // Every solve refused: only the user's own cell holds a number, fewer than 4.
  fake::answer = nullptr;
  SolveBudget refused = budget(30);
  EXPECT_FALSE(draw_prefixes(refused, ctx));
}

}  // namespace
}  // namespace orvane::figures
