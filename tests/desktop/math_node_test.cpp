// The math-tree check: every message, the order in which failures are found, and what passes.
#include <gtest/gtest.h>

#include "desktop/src/math/node.hpp"
#include "tests/desktop/math_fake_fonts.hpp"

namespace orvane::math {
namespace {

using testing::tree;

// An empty message means the node must pass. The cases fix the order of checks: shape first ("not
// a node"), then name and argument count ("unknown node", the count leaving out the name), then
// arguments left to right with the first failure reported. L checks its text before its child
// nodes, while m checks its rows' nodes before its delimiter texts. Some nodes (g, i, m, q, f)
// accept extra trailing arguments, and ^_ passes with three but not two.
TEST(MathNodeCheck, Messages) {
  struct Case {
    const char* node;
    const char* message;  // empty: the node passes
  };
  const Case cases[] = {
      {R"([])", "not a node: []"},
      {R"(5)", "not a node: 5"},
      {R"("x")", "not a node: \"x\""},
      {R"([5, 1])", "not a node: [5,1]"},
      {R"({"a":1})", "not a node: {\"a\":1}"},
      {R"(["x", 1])", "unknown node x with 1 arguments"},
      {R"(["x"])", "unknown node x with 0 arguments"},
      {R"(["^_", ["i","x"], ["n","2"]])", "unknown node ^_ with 2 arguments"},
      {R"(["^_", ["i","x"], ["n","2"], ["n","3"]])", ""},
      {R"(["^_", ["i","x"], ["n","2"], []])", "not a node: []"},
      {R"(["∑"])", "unknown node ∑ with 0 arguments"},
      {R"(["gg", []])", "unknown node gg with 1 arguments"},
      {R"(["g"])", "g: row"},
      {R"(["g", 5])", "g: row"},
      {R"(["g", []])", ""},
      {R"(["g", [], "extra"])", ""},
      {R"(["i", 5])", "i: text"},
      {R"(["i"])", "i: text"},
      {R"(["i", "x", 7])", ""},
      {R"(["n", null])", "n: text"},
      {R"(["o", 1])", "o: text"},
      {R"(["p", []])", "p: text"},
      {R"(["r", true])", "r: text"},
      {R"(["k", 2])", "k: text"},
      {R"(["t", 3])", "t: text"},
      {R"(["s", "1"])", "s: em"},
      {R"(["s"])", "s: em"},
      {R"(["s", 1e400])", "s: em"},
      {R"(["s", -0.25])", ""},
      {R"(["f", ["i","a"], ["i","b"], "anything"])", ""},
      {R"(["f", ["i","a"]])", "unknown node f with 1 arguments"},
      {R"(["f", ["i","a"], ["i",1]])", "i: text"},
      {R"(["^", ["i","a"]])", "unknown node ^ with 1 arguments"},
      {R"(["_", ["i","a"], ["i","b"], ["i","c"]])", "unknown node _ with 3 arguments"},
      {R"(["_", ["i","a"], 5])", "not a node: 5"},
      {R"(["a", "dot", ["i","m"]])", ""},
      {R"(["a", 1, ["i","m"]])", "a: text"},
      {R"(["a", "dot"])", "unknown node a with 1 arguments"},
      {R"~(["d", "(", ")", ["i","x"]])~", ""},
      {R"(["d", "(", 1, ["i","x"]])", "d: text"},
      {R"~(["d", "(", ")"])~", "unknown node d with 2 arguments"},
      {R"(["q"])", "unknown node q with 0 arguments"},
      {R"(["q", ["n","2"], ["n","3"], 9])", ""},
      {R"(["q", ["n","2"], null])", "not a node: null"},
      {R"(["L", "∑", null, null])", ""},
      {R"(["L", 5, null, null])", "L: text"},
      {R"(["L", 5, [], null])", "L: text"},
      {R"(["L", "∑", [], null])", "not a node: []"},
      {R"(["L", "∑", null, ["x"]])", "unknown node x with 0 arguments"},
      {R"(["L", "∑", null])", "unknown node L with 2 arguments"},
      {R"~(["m", [[["i","a"]], 5], "(", ")"])~", "m: row"},
      {R"(["m", [], "(", 3])", "m: text"},
      {R"~(["m", 5, "(", ")"])~", "m: rows"},
      {R"~(["m", [[["i",1]]], 1, ")"])~", "i: text"},
      {R"~(["m", [], "(", ")", 7])~", ""},
      {R"(["m", [], "("])", "unknown node m with 2 arguments"},
      {R"(["z", 1])", "unknown node z with 1 arguments"},
      {R"(["g", [["i", 1], ["x"]]])", "i: text"},
  };
  for (const Case& c : cases) {
    auto result = check_math_node(tree(c.node));
    // A message is empty when its first character is the terminator.
    if (*c.message == '\0') {
      // error() is read only when the result holds one, so a passing case prints nothing after the
      // arrow.
      EXPECT_TRUE(result.has_value()) << c.node << " -> " << (result ? "" : result.error());
    } else {
      // ASSERT ends the case before error() would be read from a passing result.
      ASSERT_FALSE(result.has_value()) << c.node;
      EXPECT_EQ(result.error(), c.message) << c.node;
    }
  }
  // The shared message matches the one the s cases expect, including a value like 1e400 that is
  // out of double range.
  EXPECT_EQ(space_error_text(), "s: em");
}

// The row must hold its own copies: replacing a source node afterwards leaves the written row
// unchanged.
TEST(MathNodeCheck, RowNodeCopiesItsNodes) {
  std::vector<MathNode> nodes = {tree(R"(["i","x"])"), tree(R"(["n","2"])")};
  MathNode row = row_node(nodes);
  // json::write gives compact output with no spaces, so the expected strings are written the same
  // way.
  EXPECT_EQ(json::write(row), R"(["g",[["i","x"],["n","2"]]])");
  nodes[0] = tree(R"(["i","y"])");
  EXPECT_EQ(json::write(row), R"(["g",[["i","x"],["n","2"]]])");
  // An empty list still makes a g node with an empty row, which the check above accepts.
  EXPECT_EQ(json::write(row_node({})), R"(["g",[]])");
}

}  // namespace
}  // namespace orvane::math
