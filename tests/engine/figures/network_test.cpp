// The network figure: edges from an input or from an edge list of the answer, the ellipse or the
// given coordinates, weights up to 30 edges, filled, ringed and valued nodes, and the limits.
#include <gtest/gtest.h>

#include "engine/figures/kinds.hpp"
#include "engine/runtime/json.hpp"
#include "tests/engine/figures/fake_solver.hpp"
#include "tests/engine/figures/svg_checks.hpp"

namespace orvane::figures {
namespace {

// The result of the parse is dereferenced without a check, so every text passed here must be valid
// JSON.
json::Value parsed(const std::string& text) { return *json::parse(text); }

// The declarations and arguments are held next to the context so that the context built from them
// keeps them alive.
struct Graph {
  std::vector<ProcedureInput> declarations;
  std::vector<NamedArg> args;
  FigureContext ctx;
  Graph(std::vector<std::tuple<std::string, std::string, std::string>> inputs,
        std::vector<AnswerValue> answers) {
    declarations.reserve(inputs.size());
    for (auto& [name, type, json_text] : inputs) {
      // Every input is declared with kind "number", and its input type is taken from the type
      // string.
      ProcedureInput in = fake::input(name, type, "number");
      in.input_type = input_type_of(type);
      declarations.push_back(in);
      auto j = json::parse(json_text);
      // Arrays and objects go in as JSON; JSON strings and numbers, and texts that do not parse at
      // all, such as "A, C" or "h", go in as text.
      args.push_back({name, j && !j->is_string() && !j->is_number() ? ArgValue::of_json(*j)
                                                                    : ArgValue::of_text(json_text)});
    }
    // fake::declare fills the context's declared inputs from the kept declarations.
    fake::declare(ctx, declarations);
    ctx.inputs = args;
    ctx.answers = std::move(answers);
    ctx.answer_summary = "summary";
  }
};

// Edge i runs from n(i mod 20) to n(i+1 mod 20), so nodes wrap after 20: with 31 edges, edge 19 is
// n19 to n0 and edge 20 repeats n0 to n1, keeping the graph at 20 nodes.
std::string chain(size_t edges, bool weighted) {
  std::string s = "[";
  for (size_t i = 0; i < edges; ++i) {
    s += (i ? ", " : "") + std::string("[\"n") + std::to_string(i % 20) + "\", \"n" +
         std::to_string((i + 1) % 20) + "\"" + (weighted ? ", 1.5" : "") + "]";
  }
  return s + "]";
}

TEST(Network, WeightedEdgesOnTheEllipse) {
  // Three nodes A, B and C, and two edges carrying the weights 4 and 2.
  Graph g({{"G", "edges", R"([["A", "B", 4], ["B", "C", 2]])"}}, {});
  auto fig = draw_network(g.ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "The network of G (3 nodes, 2 edges)");
  EXPECT_EQ(fig->caption,
            "The 2 edges as given (weights written on them), drawn with the nodes on a circle.");
  // A at the top, B lower right, C lower left.
  EXPECT_NE(fig->body.find("<circle class=\"ovp-d4\" cx=\"300.0\" cy=\"56.0\" r=\"13\"/><text "
                           "class=\"ovp-bt\" x=\"300.0\" y=\"60.5\" text-anchor=\"middle\">A</text>"),
            std::string::npos)
      << fig->body;
  EXPECT_NE(fig->body.find(">4</text>"), std::string::npos);
  EXPECT_NE(fig->body.find(">2</text>"), std::string::npos);
  EXPECT_TRUE(clean(fig->body));

  // 31 weighted edges are past the 30-edge limit for weights, so no weight text is drawn and the
  // caption drops the weights clause.
  Graph many({{"G", "edges", chain(31, true)}}, {});
  auto unweighted = draw_network(many.ctx);
  ASSERT_TRUE(unweighted);
  EXPECT_EQ(count(unweighted->body, "ovp-vt"), 0u);
  EXPECT_EQ(unweighted->caption, "The 31 edges as given, drawn with the nodes on a circle.");
}

TEST(Network, EdgesFromTheAnswerAndLimits) {
  // The input's edge list is empty, so the edges come from the answer path_edges instead.
  Graph empty({{"G", "edges", "[]"}}, {{"path_edges", "", "", parsed(R"([["A", "B"], ["B", "C"]])")}});
  auto fig = draw_network(empty.ctx);
  ASSERT_TRUE(fig);
  EXPECT_EQ(fig->title, "The computed path_edges as a graph");

  std::string hundred = "[";
  // Entries pair a digit with true, so there are 100 edges over the nodes 0 to 9 and true; only
  // the first 60 are drawn as lines.
  for (int i = 0; i < 100; ++i)
    hundred += (i ? ", " : "") + std::string("[") + std::to_string(i % 10) + ", true]";
  hundred += "]";
  Graph long_list({}, {{"edges", "", "", parsed(hundred)}});
  auto first60 = draw_network(long_list.ctx);
  ASSERT_TRUE(first60);
  EXPECT_EQ(count(first60->body, "<line class=\"ovp-k\""), 60u);
  EXPECT_NE(first60->body.find(">true</text>"), std::string::npos);

  // One entry with a single end is enough for the whole list to be refused.
  Graph broken({}, {{"edges", "", "", parsed(R"([["A"], ["B", "C"]])")}});
  EXPECT_FALSE(draw_network(broken.ctx));

  // A hub and 31 others make 32 nodes, still drawn; one more node is too many.
  std::string wide = "[";
  // The hub h joined to the names 0 to 30 gives 32 nodes.
  for (int i = 0; i < 31; ++i)
    wide += (i ? ", " : "") + std::string("[\"h\", \"") + std::to_string(i) + "\"]";
  Graph most({{"G", "edges", wide + "]"}}, {});
  EXPECT_TRUE(draw_network(most.ctx));
  // Adding node x raises the count to 33, one past the limit.
  Graph over({{"G", "edges", wide + ", [\"h\", \"x\"]]"}}, {});
  EXPECT_FALSE(draw_network(over.ctx));

  // Hub h and 16 leaves make 17 nodes; the text input "at" names h.
  Graph seventeen({{"G", "edges",
                    "[[\"h\",\"a\"],[\"h\",\"b\"],[\"h\",\"c\"],[\"h\",\"d\"],[\"h\",\"e\"],[\"h\",\"f\"],["
                    "\"h\",\"g\"],[\"h\",\"i\"],"
                    "[\"h\",\"j\"],[\"h\",\"k\"],[\"h\",\"l\"],[\"h\",\"m\"],[\"h\",\"n\"],[\"h\",\"o\"],["
                    "\"h\",\"p\"],[\"h\",\"q\"]]"},
                   {"at", "text", "h"}},
                  {});
  auto small = draw_network(seventeen.ctx);
  ASSERT_TRUE(small);
  // At 17 nodes the node radius is 9 rather than the 13 drawn for three nodes, and a radius of
  // 14.0 appears when h is named by an input.
  EXPECT_NE(small->body.find("r=\"9\""), std::string::npos);
  EXPECT_NE(small->body.find("r=\"14.0\""), std::string::npos);
}

TEST(Network, CoordinatesFilledRingedValued) {
  // Node names 0 to 3 match the four rows of P, so each node is placed at its row.
  const std::string square = R"([["0", "1"], ["1", "2"], ["2", "3"]])";
  Graph at({{"G", "edges", square}, {"P", "matrix", "[[0, 0], [1, 0], [1, 1], [0, 1]]"}}, {});
  auto placed = draw_network(at.ctx);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->caption.ends_with("at the given coordinates."));
  // Node 7 has no row in the four-row matrix, so the layout falls back to the ellipse.
  Graph beyond({{"G", "edges", R"([["0", "7"]])"}, {"P", "matrix", "[[0, 0], [1, 0], [1, 1], [0, 1]]"}}, {});
  EXPECT_TRUE(draw_network(beyond.ctx)->caption.ends_with("with the nodes on a circle."));
  // Names A and B are not row numbers, so the coordinates are not used.
  Graph named({{"G", "edges", R"([["A", "B"]])"}, {"P", "matrix", "[[0, 0], [1, 0]]"}}, {});
  EXPECT_TRUE(draw_network(named.ctx)->caption.ends_with("with the nodes on a circle."));

  // Five nodes; Alpha is too long for its label and is shown cut as "A...".
  const std::string abc = R"([["A", "B"], ["B", "C"], ["C", "D"], ["D", "Alpha"]])";
  struct Case {
    std::vector<AnswerValue> answers;
    std::string ending;
  } cases[] = {
      {{{"best_node", "", "", json::Value::string("C")}, {"nearest_node", "", "", json::Value::string("C")}},
       " Filled: nodes named by the answer (C)."},
      {{{"total", "", "", json::Value::string("C")}}, "on a circle."},
      {{{"tour", "", "", parsed(R"(["A", "B", "C", "D", "Alpha"])")}}, "on a circle."},
      {{{"route", "", "", parsed(R"(["A", "C"])")}}, " Filled: nodes named by the answer (A, C)."},
      {{{"level", "", "", parsed("[1, 2.5, 3, 4, 5]")}}, " Under each node: its level."},
  };
  for (const Case& c : cases) {
    Graph g({{"G", "edges", abc}}, c.answers);
    auto fig = draw_network(g.ctx);
    ASSERT_TRUE(fig);
    EXPECT_TRUE(fig->caption.ends_with(c.ending)) << fig->caption;
    EXPECT_NE(fig->body.find(">A...</text>"), std::string::npos);
  }
  Graph filled({{"G", "edges", abc}}, {{"best_node", "", "", json::Value::string("C")}});
  // Exactly one filled node circle, for C.
  EXPECT_EQ(count(draw_network(filled.ctx)->body, "<circle class=\"ovp-d\" "), 1u);
  Graph valued({{"G", "edges", abc}}, {{"level", "", "", parsed("[1, 2.5, 3, 4, 5]")}});
  EXPECT_NE(draw_network(valued.ctx)->body.find("<text class=\"ovp-vt\""), std::string::npos);

  // Whole numbers that name every node are a node list, not values: nothing filled.
  Graph numbered({{"G", "edges", R"([["1", "2"], ["2", "3"], ["3", "4"], ["4", "5"]])"}},
                 {{"order", "", "", parsed("[1, 2, 3, 4, 5]")}});
  EXPECT_EQ(draw_network(numbered.ctx)->caption, "The 4 edges as given, drawn with the nodes on a circle.");

  // The text input "from" names A and C, so those two are ringed.
  Graph ring({{"G", "edges", R"([["A", "B"], ["B", "C"]])"}, {"from", "text", "A, C"}}, {});
  EXPECT_TRUE(draw_network(ring.ctx)->caption.ends_with(" Ringed: nodes named in the inputs (A, C)."));
  // Naming every node rings none, so the caption has no Ringed clause.
  Graph all({{"G", "edges", R"([["A", "B"], ["B", "C"]])"}, {"from", "text", "A, B, C"}}, {});
  EXPECT_EQ(draw_network(all.ctx)->caption.find("Ringed"), std::string::npos);
}

}  // namespace
}  // namespace orvane::figures
