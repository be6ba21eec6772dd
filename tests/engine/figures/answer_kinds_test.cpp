// The figures read straight from the answer values, without re-solving: computed lists (against
// figure and entries figure), matrix cells and letter shifts.
#include <gtest/gtest.h>

#include "engine/figures/kinds.hpp"
#include "engine/runtime/json.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

json::Value list(std::vector<double> xs) {
  json::Array a;
  for (double x : xs) a.push_back(json::Value::number(x));
  return json::Value::array(std::move(a));
}

json::Value parsed(const char* text) { return *json::parse(text); }

// No attribute may carry a number that is not finite.
FigureContext answers_only(std::vector<AnswerValue> answers) {
  FigureContext ctx;
  ctx.answers = std::move(answers);
  ctx.answer_summary = "summary";
  return ctx;
}

TEST(ComputedList, NoNumericList) {
  const char* values[] = {"3", "[4]", "[1, \"a\"]", "[]", "{\"a\": 1}", "\"text\""};
  for (const char* v : values) {
    EXPECT_FALSE(draw_computed_list(answers_only({{"y", "m", "", parsed(v)}}))) << v;
  }
}

TEST(ComputedList, AgainstFigureWithStemsAndDots) {
  // clang-format off
  auto fig = draw_computed_list(answers_only({{"x", "m", "Position", list({1, 2, 3, 4})},
                                              {"y", "m", "Concentration", list({0.5, 1.5, 2.5, 3.5})}}));
  // clang-format on
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "Concentration against position");
  EXPECT_EQ(fig->caption, "The computed y plotted against x (4 points, from your inputs).");
  // Stems come after the curve (the axes draw their grid lines with the same class before it).
  std::string marks = fig->body.substr(fig->body.find("<path class=\"ovp-c\""));
  EXPECT_EQ(count(marks, "<line class=\"ovp-g\""), 4u);
  EXPECT_EQ(count(fig->body, "<circle class=\"ovp-d\""), 4u);
  EXPECT_TRUE(clean(fig->body));

  // An x that does not strictly increase never serves, so the lists are drawn as entries.
  auto flat = draw_computed_list(
      answers_only({{"x", "m", "", list({1, 2, 2, 3})}, {"y", "m", "", list({0.5, 1.5, 2.5, 3.5})}}));
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->title.find("against"), std::string::npos);

  // Three partners get a legend; a fourth is left out.
  // clang-format off
  auto many = draw_computed_list(answers_only({{"t", "s", "", list({1, 2, 3, 4})},
                                              {"a", "m", "", list({0.5, 1, 1, 1})},
                                              {"b", "m", "", list({0.5, 2, 1, 1})},
                                              {"c", "m", "", list({0.5, 3, 1, 1})},
                                              {"d", "m", "", list({0.5, 4, 1, 1})}}));
  // clang-format on
  ASSERT_TRUE(many);
  EXPECT_EQ(many->title, "Value against T");
  EXPECT_EQ(many->caption, "The computed a and b and c plotted against t (4 points, from your inputs).");
  EXPECT_EQ(count(many->body, "<circle class=\"ovp-d3\""), 4u);
  EXPECT_NE(many->body.find("ovp-b3"), std::string::npos);
}

TEST(ComputedList, EntriesFigure) {
  // A whole y is no partner: both lists are drawn as bars, grouped (short names, same unit).
  auto whole = draw_computed_list(
      answers_only({{"x", "m", "", list({1, 2, 3, 4})}, {"y", "m", "", list({1, 2, 3, 4})}}));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->title, "The computed x, y");
  EXPECT_EQ(whole->caption,
            "Every entry of x, y as computed for your inputs (4 entries, x first: 1, 2, 3, 4).");
  EXPECT_NE(whole->body.find("Value (m)"), std::string::npos);

  // Names sharing three leading characters group; a fourth similar list is left out.
  // clang-format off
  auto conc = draw_computed_list(answers_only({{"conc_a", "m", "", list({1.5, 2})},
                                              {"conc_b", "m", "", list({1.5, 3})},
                                              {"other", "m", "", list({1.5, 3})},
                                              {"conc_c", "m", "", list({1.5, 4})},
                                              {"conc_d", "m", "", list({1.5, 5})}}));
  // clang-format on
  ASSERT_TRUE(conc);
  EXPECT_EQ(conc->title, "The computed conc_a, conc_b, conc_c");

  // One list of nine entries, labelled by a text list of the same length.
  std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9.5};
  // clang-format off
  auto one = draw_computed_list(answers_only({{"q", "m", "Flow per day", list(nine)},
                                             {"day", "", "", parsed(R"(["mon","tue","wed","thu","fri","sat","sun","monday2345678","x"])")}}));
  // clang-format on
  ASSERT_TRUE(one);
  EXPECT_EQ(one->title, "The computed flow per day");
  EXPECT_EQ(one->caption,
            "Every entry of q as computed for your inputs (9 entries: 1, 2, 3, 4, 5, 6, 7, 8, ...).");
  EXPECT_NE(one->body.find(">tue<"), std::string::npos);
  EXPECT_EQ(one->body.find("monday23"), std::string::npos);

  // 41 entries are drawn as a line, 40 as bars.
  std::vector<double> long_list, forty;
  for (int i = 0; i < 41; ++i) long_list.push_back(i * 1.5);
  forty.assign(long_list.begin(), long_list.end() - 1);
  auto line = draw_computed_list(answers_only({{"q", "m", "", list(long_list)}}));
  auto bars = draw_computed_list(answers_only({{"q", "m", "", list(forty)}}));
  ASSERT_TRUE(line && bars);
  EXPECT_NE(line->body.find("<path"), std::string::npos);
  EXPECT_EQ(line->body.find("<rect class=\"ovp-b\""), std::string::npos);
  EXPECT_NE(bars->body.find("<rect class=\"ovp-b\""), std::string::npos);
  EXPECT_TRUE(clean(line->body) && clean(bars->body));
}

TEST(MatrixCells, Table) {
  struct Case {
    const char* name;
    const char* label;
    const char* value;
    const char* title;  // empty: no figure
  } cases[] = {
      {"k", "stiffness matrix", "[[1, 2], [3, 4]]", "The computed stiffness matrix (2 x 2)"},
      {"k", "", "[[1, 2, 3]]", "The computed k (1 x 3)"},
      {"k", "The load table", "[[1], [2]]", "The load table, as computed (2 x 1)"},
      {"k", "", "[[5]]", ""},
      {"edges", "", "[[0, 1], [1, 2]]", ""},
      {"k", "", "[[1, \"a\"]]", ""},
      {"k", "", "[1, 2]", ""},
  };
  for (const Case& c : cases) {
    auto fig = draw_matrix_cells(answers_only({{c.name, "", c.label, parsed(c.value)}}));
    if (!*c.title) {
      EXPECT_FALSE(fig) << c.value;
      continue;
    }
    ASSERT_TRUE(fig) << c.value;
    EXPECT_EQ(fig->title, c.title);
    EXPECT_EQ(fig->caption, "Each cell is one entry of " + std::string(c.name) +
                                " for your inputs (row by row; shade by size and sign).");
    EXPECT_TRUE(clean(fig->body));
  }
  // Only the first table that qualifies is drawn.
  auto two = draw_matrix_cells(answers_only({{"a", "", "", parsed("[[5]]")},
                                             {"b", "", "", parsed("[[1, 2]]")},
                                             {"c", "", "", parsed("[[1, 2, 3]]")}}));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->title, "The computed b (1 x 2)");
}

struct Shifts : ::testing::Test {
  std::vector<NamedArg> inputs;
  FigureContext context(std::vector<std::pair<std::string, std::string>> texts,
                        std::vector<AnswerValue> answers) {
    inputs.clear();
    FigureContext ctx = answers_only(std::move(answers));
    for (auto& [name, text] : texts) {
      inputs.push_back({name, ArgValue::of_text(text)});
      ctx.declared.push_back(fake::text_input(name));
    }
    ctx.inputs = inputs;
    return ctx;
  }
};

TEST_F(Shifts, HelloWorld) {
  // clang-format off
  auto fig = draw_letter_shifts(context({{"message", "Hello, World!"}},
                                        {{"n", "", "", fake::num(3)}, {"cipher", "", "", json::Value::string("Khoor, Zruog!")}}));
  // clang-format on
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "How far each letter of message moves");
  EXPECT_EQ(fig->caption,
            "For each letter of message and the same position of cipher: how many places along the alphabet "
            "(A to Z, "
            "wrapping round) it moved.");
  EXPECT_EQ(count(fig->body, "<rect class=\"ovp-b\""), 10u);
  for (const char* label : {">HK<", ">eh<", ">lo<", ">WZ<", ">dg<"})
    EXPECT_NE(fig->body.find(label), std::string::npos) << label;
  EXPECT_TRUE(clean(fig->body));
}

TEST_F(Shifts, WhichPairsTakePart) {
  // clang-format off
  struct Case {
    std::vector<std::pair<std::string, std::string>> texts;
    std::string answer;
    bool drawn;
  } cases[] = {
      {{{"m", "abc"}}, "ab", false},                 // letter counts differ
      {{{"m", "a"}}, "b", false},                    // one letter
      {{{"m", std::string(401, 'a')}}, std::string(401, 'b'), false},
      {{{"m", "Z\u00fcrich"}}, "Abcde", true},        // the u with diaeresis is not counted
      {{{"m", "x"}, {"w", "zd"}}, "ca", true},          // a one-letter input passed over for the next
  };
  // clang-format on
  for (const Case& c : cases) {
    auto fig = draw_letter_shifts(context(c.texts, {{"out", "", "", json::Value::string(c.answer)}}));
    EXPECT_EQ(fig.has_value(), c.drawn) << c.texts[0].second;
  }
  // z to c is 3, D to A is 23.
  auto wrap = draw_letter_shifts(context({{"m", "zD"}}, {{"out", "", "", json::Value::string("cA")}}));
  ASSERT_TRUE(wrap);
  EXPECT_NE(wrap->body.find(">23<"), std::string::npos);

  // 45 letters give 40 bars and the note in the caption.
  auto long_one = draw_letter_shifts(
      context({{"m", std::string(45, 'a')}}, {{"out", "", "", json::Value::string(std::string(45, 'c'))}}));
  ASSERT_TRUE(long_one);
  EXPECT_EQ(count(long_one->body, "<rect class=\"ovp-b\""), 40u);
  EXPECT_TRUE(long_one->caption.ends_with(" it moved (first 40 letters)."));

  // A text input that is not text at all ends the attempt.
  std::vector<NamedArg> json_input = {{"m", ArgValue::of_json(parsed("[1]"))},
                                      {"w", ArgValue::of_text("ab")}};
  FigureContext ctx = context({{"m", ""}, {"w", "ab"}}, {{"out", "", "", json::Value::string("cd")}});
  ctx.inputs = json_input;
  EXPECT_FALSE(draw_letter_shifts(ctx));
}

}  // namespace
}  // namespace orvane::figures
