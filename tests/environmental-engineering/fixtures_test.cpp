// The shared suites every topic's cases run in, and the checks the shared fixtures make, on cases
// of their own. A solved case gives every output to its 12 digits, a refused case answers the first
// failing check (or the engine's own message) and no values, a body case answers as the body
// decides, and a topic's forms are generated, ordered, shipped and counted as its test says; the
// cases themselves are instantiated in each topic's test files.
#include <string>
#include <utility>
#include <vector>

#include "tests/environmental-engineering/body_fixtures.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"
#include "tests/environmental-engineering/math_tree_fixtures.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace orvane::test {
namespace {

TEST_P(CapabilitySolved, GivesEveryOutputToTwelveDigits) { expect_case(GetParam()); }

TEST_P(CapabilityRefused, AnswersTheFirstFailingCheck) { expect_case(GetParam()); }

TEST_P(CapabilityBody, AnswersAsTheBodyDecides) { expect_body(GetParam()); }

TEST_P(TopicForms, AreTheFormsTheTemplatesDerive) { expect_generated_forms(GetParam().file); }

TEST_P(TopicForms, CoverEveryQuestionWithItsOutcome) {
  const Value& topic = topic_file(GetParam().file);
  ASSERT_TRUE(topic.is_object());
  EXPECT_EQ(tally_forms(forms_of(topic)).outcomes, GetParam().outcomes);
  expect_forms_follow_questions(topic, forms_of(topic));
}

TEST_P(TopicForms, ShipInTheEmbeddedPack) { expect_forms_shipped(forms_of(topic_file(GetParam().file))); }

// The check of formula trees finds the first fault, depth first, on trees that must fail and pass.
TEST(MathTreeCheck, FindsTheFirstFault) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[]", "not a node: []"},
      {R"(["x", 1])", "unknown node x with 1 arguments"},
      {R"(["^_", ["i", "x"], ["n", "2"]])", "unknown node ^_ with 2 arguments"},
      {R"(["g"])", "g: row"},
      {R"(["g", 5])", "g: row"},
      {R"(["g", []])", ""},
      {R"(["i", 5])", "i: text"},
      {R"(["s", "1"])", "s: em"},
      {R"(["f", ["i", "a"]])", "unknown node f with 1 arguments"},
      {R"(["g", [["i", 1], ["x"]]])", "i: text"},
      {R"(["L", 5, null, null])", "L: text"},
      {R"(["L", "min", null, ["i", 1]])", "i: text"},
      {R"j(["m", [[["i","a"]], 5], "(", ")"])j", "m: row"},
      {R"j(["m", [], "(", 3])j", "m: text"},
      {R"(["_", ["a", "dot", ["i", "m"]], ["g", [["i", "O"], ["s", 0.17]]]])", ""},
      {R"j(["g", [["a", "dot", ["i", "m"]], ["d", "(", ")", ["g", []]], ["q", ["n", "2"]]]])j", ""},
  };
  for (const auto& [tree, fault] : cases) {
    auto node = json::parse(tree);
    ASSERT_TRUE(node.has_value()) << tree;
    EXPECT_EQ(math_node_fault(*node), fault) << tree;
  }
}

// Every node of a tree is visited, depth first and the root first, inside rows and matrix cells.
TEST(MathTreeCheck, VisitsEveryNode) {
  auto tree = json::parse(
      R"j(["g", [["f", ["i", "a"], ["m", [[["n", "1"], ["n", "2"]]], "(", ")"]], ["s", 0.17]]])j");
  ASSERT_TRUE(tree.has_value());
  std::string tags;
  for_each_math_node(*tree, [&](const std::string& tag, const json::Array&) { tags += tag + " "; });
  EXPECT_EQ(tags, "g f i m n n s ");
}

}  // namespace
}  // namespace orvane::test
