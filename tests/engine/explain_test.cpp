// Texts for people: value display and explanation templates.
#include <gtest/gtest.h>

#include "engine/engine.hpp"

namespace orvane {
namespace {

// Parses a test literal and reports the text on failure without stopping the test; a malformed
// literal yields a default json::Value, so the case still runs and fails on its own comparison.
json::Value parse(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(json::Value());
}

// Numbers use their shortest form, capped at six significant digits for long fractions
// (0.0012345678 gives 0.00123457), and booleans show as yes and no; a null anywhere, even nested
// in a list or object, makes the whole result nullopt.
TEST(ValueDisplayText, ByJsonType) {
  struct Case {
    const char* json;
    std::optional<std::string> text;
  };
  // An object whose only keys are re and im, both numeric, shows as a complex number in either key
  // order, with the sign of a negative zero kept; a duplicate key or an extra key falls back to
  // the plain object form, and a non-numeric part gives nullopt.
  const Case cases[] = {
      {"3", "3"},
      {"3.0", "3"},
      {"2.50", "2.5"},
      {"1e21", "1e+21"},
      {"1E2", "100"},
      {"0.0012345678", "0.00123457"},
      {"-0", "0"},
      {"-0.0", "-0"},
      {"12345678901234567890", "12345678901234567890"},
      {"1e999", "inf"},
      {"true", "yes"},
      {"false", "no"},
      {"null", std::nullopt},
      {"\"a \\\"b\\\"\"", "a \"b\""},
      {"[1, true, \"a\"]", "[1, yes, a]"},
      {"[1, null]", std::nullopt},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"({"re": 1, "im": -2})", "1 - 2i"},
      {R"({"re": 1, "im": 0})", "1 + 0i"},
      {R"({"re": 1, "im": -0.0})", "1 - 0i"},
      {R"({"re": 0.1, "im": 1234567.5})", "0.1 + 1.23457e+06i"},
      {R"({"re": "1", "im": 2})", std::nullopt},
      {R"({"im": 2, "re": 1})", "1 + 2i"},
      {R"({"re": 1, "re": 2})", "{re: 1, re: 2}"},
      {R"({"re": 1, "im": "nan"})", std::nullopt},
      {R"({"re": 1, "im": 2, "k": 3})", "{re: 1, im: 2, k: 3}"},
      {R"({"a": [1.5, {"b": false}]})", "{a: [1.5, {b: no}]}"},
      {R"({"a": null})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(value_display_text(parse(c.json)), c.text);
  }
}

TEST(RenderExplanation, Placeholders) {
  // The entries cover a missing value, a non-string unit, a null value, a non-object entry, a unit
  // of "1" and a null unit, and the name x sits in both maps.
  const json::Value result = parse(R"({
    "inputs": {"T": {"value": 20, "unit": "°C"}, "x": {"value": 1, "unit": "m"},
               "n": {"value": 3}, "bad": {"unit": "m"}, "odd": {"value": 2, "unit": 5},
               "nul": {"value": null, "unit": "m"}, "notobj": 4},
    "outputs": {"Q": {"value": 0.0012345678, "unit": "m^3/s"}, "x": {"value": 2, "unit": "km"},
                "one": {"value": 7, "unit": "1"}, "nounit": {"value": 1, "unit": null}}})");
  struct Case {
    const char* tmpl;
    std::optional<std::string> text;
  };
  // val prefers outputs, so x gives 2 km. A unit of "1" or null prints no unit, and {unit:} then
  // fails, while a numeric unit shows by its display text. Any placeholder that cannot be resolved
  // makes the whole result nullopt, even with others resolved. Tokens with a space, a leading
  // digit, an unknown prefix or no closing brace are copied verbatim, and doubled outer braces
  // stay as literal braces.
  const Case cases[] = {
      {"Flow {out:Q} at {in:T}", "Flow 0.00123457 m^3/s at 20 °C"},
      {"{val:x} and {in:x}", "2 km and 1 m"},
      {"{unit:x} / {unit:T}", "km / °C"},
      {"{val:n}", "3"},
      {"{out:one}", "7"},
      {"{unit:one}", std::nullopt},
      {"{unit:n}", std::nullopt},
      {"{unit:nounit}", std::nullopt},
      {"{in:odd}", "2 5"},
      {"{in:missing} then {out:Q}", std::nullopt},
      {"{in:bad}", std::nullopt},
      {"{in:nul}", std::nullopt},
      {"{in:notobj}", std::nullopt},
      {"{in:Q}", std::nullopt},
      {"{{out:Q}}", "{0.00123457 m^3/s}"},
      {"a {brace} and {out: Q} and {in:1x} and {foo:Q}", "a {brace} and {out: Q} and {in:1x} and {foo:Q}"},
      {"{out:Q", "{out:Q"},
      {"no placeholders", "no placeholders"},
      {"{in:_n2}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpl);
    EXPECT_EQ(render_explanation(c.tmpl, result), c.text);
  }
  // Maps that are absent or not objects count as empty.
  EXPECT_EQ(render_explanation("{in:x}", parse(R"({"inputs": [1]})")), std::nullopt);
  // A template without placeholders renders unchanged even when the result is not an object.
  EXPECT_EQ(render_explanation("plain", parse("[]")), "plain");
}

}  // namespace
}  // namespace orvane
