// The points and vectors figure: a matrix of two columns as coloured dots with the line
// w.x + b = 0, squares and stars, the equal-scale view, and the vectors figure of 2-entry inputs and
// answers; and, through the entry, which structure candidates are offered.
#include <gtest/gtest.h>

#include "engine/figures/kinds.hpp"
#include "engine/runtime/json.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

ProcedureInput typed(std::string symbol, std::string type, std::string kind = "length") {
  ProcedureInput in = fake::input(std::move(symbol), type, std::move(kind));
  in.input_type = input_type_of(type);
  return in;
}

json::Value parsed(const std::string& text) { return *json::parse(text); }

std::string rows_text(size_t n, double x = -1) {
  std::string s = "[";
  for (size_t i = 0; i < n; ++i) {
    double v = x >= 0 ? x : static_cast<double>(i);
    s += (i ? ", [" : "[") + std::to_string(v) + ", " + std::to_string(x >= 0 ? x : v * 0.5) + "]";
  }
  return s + "]";
}

// Inputs and their declarations, held together so that the context's spans stay valid.
struct Plane {
  std::vector<ProcedureInput> declarations;
  std::vector<NamedArg> args;
  FigureContext ctx;
  Plane(std::vector<std::tuple<std::string, std::string, ArgValue>> inputs,
        std::vector<AnswerValue> answers) {
    for (auto& [name, type, value] : inputs) {
      declarations.push_back(typed(name, type, type == "number" ? "length" : "number"));
      args.push_back({name, value});
    }
    fake::declare(ctx, declarations);
    ctx.inputs = args;
    ctx.answers = std::move(answers);
    ctx.answer_summary = "summary";
  }
};

ArgValue json_arg(const std::string& text) { return ArgValue::of_json(parsed(text)); }

TEST(Points, RowCountsAndColouring) {
  {
    Plane two({{"X", "matrix", json_arg(rows_text(2))}}, {});
    EXPECT_FALSE(draw_points(two.ctx));  // too few rows, and no answer vector for the vectors figure
    Plane many({{"X", "matrix", json_arg(rows_text(401))}}, {});
    EXPECT_FALSE(draw_points(many.ctx));
  }
  Plane three({{"X", "matrix", json_arg(rows_text(6))}},
              {{"cls", "", "", parsed(R"(["a", "b", "c", "a", 1, 1.0])")}});
  auto fig = draw_points(three.ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "The points of X in the plane");
  EXPECT_EQ(fig->caption, "The 6 rows of X as points (first column across, second up), coloured by cls.");
  EXPECT_EQ(count(fig->body, "<circle class=\"ovp-d\" "), 2u);
  EXPECT_EQ(count(fig->body, "<circle class=\"ovp-d4\" "), 2u);  // 1 and 1.0 are one label
  EXPECT_NE(fig->body.find("cls b"), std::string::npos);
  EXPECT_TRUE(clean(fig->body));

  Plane five({{"X", "matrix", json_arg(rows_text(6))}}, {{"cls", "", "", parsed(R"([1, 2, 3, 4, 5, 1])")}});
  auto cycled = draw_points(five.ctx);
  ASSERT_TRUE(cycled);
  EXPECT_EQ(count(cycled->body, "<circle class=\"ovp-d\" "), 3u);  // labels 1 and 5 share the first colour
  EXPECT_EQ(cycled->body.find("cls 1"), std::string::npos);        // no legend past 4 labels

  // An input declared as edges leaves this figure to the network.
  Plane edges({{"X", "matrix", json_arg(rows_text(6))}, {"E", "edges", json_arg(R"([["A", "B"]])")}}, {});
  EXPECT_FALSE(draw_points(edges.ctx));
}

TEST(Points, LineStarsSquaresAndView) {
  Plane p({{"X", "matrix", json_arg(rows_text(4))},
           {"w", "vector", json_arg("[1, 1]")},
           {"b", "number", ArgValue::of_text("\u22121")},
           {"q", "vector", json_arg("[50, 60]")},
           {"S", "matrix", json_arg("[[1, 1], [2, 2]]")}},
          {{"centres", "", "", parsed("[[0, 0], [3, 1.5]]")}});
  auto fig = draw_points(p.ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->caption,
            "The 4 rows of X as points (first column across, second up). Squares: centres (2 points). "
            "Squares: S (2 "
            "points). Star: q = (50, 60). Line: where w.x + b = 0.");
  EXPECT_NE(fig->body.find("<line class=\"ovp-c4\" stroke-dasharray=\"6 4\""), std::string::npos);
  EXPECT_EQ(count(fig->body, "<rect class=\"ovp-k\""), 4u);
  EXPECT_EQ(count(fig->body, "<path class=\"ovp-m\""), 1u);
  EXPECT_TRUE(clean(fig->body));

  Plane flat({{"X", "matrix", json_arg(rows_text(4))},
              {"w", "vector", json_arg("[0, 0]")},
              {"b", "number", ArgValue::of_text("1")}},
             {});
  auto no_line = draw_points(flat.ctx);
  ASSERT_TRUE(no_line);
  EXPECT_EQ(no_line->body.find("stroke-dasharray"), std::string::npos);
  EXPECT_EQ(no_line->caption.find("Line:"), std::string::npos);

  // Every point at (5, 5): the view is 4.5 to 5.5 both ways, so the point sits in the middle.
  Plane same({{"X", "matrix", json_arg(rows_text(3, 5))}}, {});
  auto centred = draw_points(same.ctx);
  ASSERT_TRUE(centred);
  EXPECT_NE(centred->body.find("cx=\"300.0\" cy=\"161.0\""), std::string::npos);
  EXPECT_TRUE(clean(centred->body));
}

TEST(Vectors, ArrowsFromTheOrigin) {
  Plane p({{"u", "vector", json_arg("[1, 0]")}}, {{"v", "", "", parsed("[0, 2]")}});
  p.declarations[0].kind = "length";
  auto fig = draw_points(p.ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "The vectors in the plane");
  EXPECT_EQ(fig->caption, "Each vector drawn from the origin: u = (1, 0), v = (0, 2) (answers drawn bold).");
  EXPECT_NE(fig->body.find("<line class=\"ovp-c4\""), std::string::npos);
  EXPECT_NE(fig->body.find("<circle class=\"ovp-d4\""), std::string::npos);
  EXPECT_NE(fig->body.find("<line class=\"ovp-c2\""), std::string::npos);
  EXPECT_NE(fig->body.find("<circle class=\"ovp-d2\""), std::string::npos);
  EXPECT_TRUE(clean(fig->body));

  Plane inputs_only({{"u", "vector", json_arg("[1, 0]")}, {"t", "vector", json_arg("[1, 3]")}}, {});
  EXPECT_FALSE(draw_points(inputs_only.ctx));

  Plane zero({{"u", "vector", json_arg("[1, 0]")}, {"t", "vector", json_arg("[1, 3]")}},
             {{"z", "", "", parsed("[0, 0]")}});
  EXPECT_FALSE(draw_points(zero.ctx));  // the only answer vector is zero

  std::vector<AnswerValue> seven;
  for (int i = 1; i <= 7; ++i)
    seven.push_back({"a" + std::to_string(i), "", "", parsed("[" + std::to_string(i) + ", 1]")});
  seven.push_back({"z", "", "", parsed("[0, 0]")});
  Plane many({}, seven);
  auto five = draw_points(many.ctx);
  ASSERT_TRUE(five);
  EXPECT_EQ(count(five->body, "<text class=\"ovp-bt\""), 5u);
  EXPECT_EQ(
      five->caption,
      "Each vector drawn from the origin: a1 = (1, 1), a2 = (2, 1), a3 = (3, 1), a4 = (4, 1), a5 = (5, 1) "
      "(answers drawn bold). Zero (not drawn): z.");
}

}  // namespace
}  // namespace orvane::figures

namespace orvane::figures {
namespace {

// Of the structure candidates only the first two that exist are offered: the points and the
// computed list, not the matrix cells.
TEST(StructureCandidates, OnlyTheFirstTwoAreOffered) {
  fake::reset();
  Pack pack = fake::pack({typed("X", "matrix", "number")}, {{"y", "Height"}, {"k", "Stiffness"}}, "y");
  std::vector<NamedArg> inputs = {{"X", ArgValue::of_json(parsed("[[0, 0], [1, 2], [2, 1]]"))}};
  FiguresBase base;
  base.result.outcome = "SOLVED";
  base.result.values = {ResultValue{"y", parsed("[1.5, 2.5, 3.5]"), ""},
                        ResultValue{"k", parsed("[[1, 2], [3, 4]]"), ""}};
  base.steps = 3000;
  auto figs = fake::figures(pack, inputs, 0, std::nullopt, std::move(base));
  ASSERT_EQ(figs.size(), 2u);
  EXPECT_EQ(figs[0].title, "The points of X in the plane");
  EXPECT_EQ(figs[1].title, "The computed height");
}

}  // namespace
}  // namespace orvane::figures
