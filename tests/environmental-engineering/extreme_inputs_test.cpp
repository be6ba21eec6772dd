// Every number input of every worked example taken in turn to an extreme a user can type: zero,
// the largest magnitudes of either sign, the smallest normal scale and a subnormal. Whatever the
// formula makes of them (a check refuses them, a product underflows and a division by zero
// follows, an exponential overflows), the reply is a sound answer: solved, or refused with a
// message that names the capability. Neither the engine's own defect answer nor a result held back
// by the two-run check is one of them: these are properties of the question. Numbers past the
// double range are refused where they are read, naming the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"
#include "tools/reply_requests.hpp"

namespace orvane::test {
namespace {

// Each extreme as the number part of the input: the example's unit text follows it when the
// example gives one, and a bare number is read in SI.
const std::vector<std::string> kExtremes = {"0", "1e300", "-1e300", "1e-300", "1e-320"};

// The edges of the double range, either sign: the largest double, the smallest normal one, the
// smallest subnormal one, and a scale on each side where products and quotients leave the range.
const std::vector<std::string> kRangeEdges = {
    "1.7976931348623157e308",  "-1.7976931348623157e308",  "1e300",  "-1e300", "1e-300", "-1e-300",
    "2.2250738585072014e-308", "-2.2250738585072014e-308", "5e-324", "-5e-324"};

// The example's value with its number part replaced by `number` ("0.0005 m" -> "1e-300 m"); a
// plain number becomes the bare number.
json::Value with_number(const json::Value* given, const std::string& number) {
  if (given && given->is_string()) {
    double ignored = 0;
    std::string unit;
    if (reply_requests::split_number(given->text(), ignored, unit)) return json::Value::string(number + unit);
  }
  return *json::parse(number);
}

struct ExtremeRequest {
  const Procedure* procedure;
  const ProcedureInput* input;
  std::string text;
};

// The worked example of each capability with one input changed, for every input of the given
// types it declares (an optional one the example leaves out is added) and every value `change`
// makes of the example's.
std::vector<ExtremeRequest> changed_requests(
    const std::vector<std::string>& types,
    const std::function<std::vector<json::Value>(const ProcedureInput&, const json::Value*)>& change) {
  std::vector<ExtremeRequest> out;
  for (const Procedure& p : model::MODEL().procedures) {
    const std::string example = reply_requests::example_request(p.structured_example);
    EXPECT_FALSE(example.empty()) << p.key << ": the worked example does not read";
    if (example.empty()) continue;
    const json::Value request = *json::parse(example);
    for (const ProcedureInput& input : p.inputs) {
      if (std::find(types.begin(), types.end(), input.type) == types.end()) continue;
      const json::Value& example_inputs = *request.find("inputs");
      for (json::Value value : change(input, example_inputs.find(input.symbol))) {
        json::Value inputs = example_inputs;
        inputs.set(input.symbol, std::move(value));
        out.push_back({&p, &input, reply_requests::request_of(p.key, inputs)});
      }
    }
  }
  return out;
}

// Every number input set to each of `extremes`.
std::vector<ExtremeRequest> extreme_requests(const std::vector<std::string>& extremes) {
  return changed_requests({"number"}, [&](const ProcedureInput&, const json::Value* given) {
    std::vector<json::Value> values;
    for (const std::string& extreme : extremes) values.push_back(with_number(given, extreme));
    return values;
  });
}

// Why a reply is not a sound answer to a question; empty when it is one.
std::string unsound(const Procedure& p, const json::Value& reply) {
  const std::string outcome = text_of(reply.find("outcome"));
  const std::string message = text_of(reply.find("message"));
  // The SI values of the inputs as read, pairs of name and number: an infinity or a NaN there (a
  // null) reached the body.
  if (const json::Value* si = reply.find("si"))
    for (const json::Value& pair : si->items())
      if (pair.items().size() != 2 || !pair.items()[1].is_number()) return "read " + json::write(pair);
  if (outcome == "SOLVED") return {};
  if (outcome != "INVALID_INPUT") return "answered " + outcome + " \"" + message + "\"";
  if (!message.starts_with(p.name + ": ") || !message.ends_with("."))
    return "refused without the capability's name: \"" + message + "\"";
  // The runtime's own texts are Python's, not a sentence for the user.
  if (message.find("math domain error") != std::string::npos)
    return "refused with the runtime's text: \"" + message + "\"";
  return {};
}

// Each request solved and judged by `why_not`: a failure per reply it finds fault with, and the
// count of them, with the number of capabilities they fall in, over all the requests.
void expect_all_sound(const std::vector<ExtremeRequest>& requests,
                      const std::function<std::string(const ExtremeRequest&, const json::Value&)>& why_not) {
  ASSERT_FALSE(requests.empty());
  int unsound_replies = 0;
  std::set<std::string> capabilities;
  for (const ExtremeRequest& r : requests) {
    const std::string reply_text = solve_json(model::MODEL(), r.text);
    auto reply = json::parse(reply_text);
    ASSERT_TRUE(reply.has_value()) << reply_text;
    const std::string why = why_not(r, *reply);
    if (why.empty()) continue;
    ++unsound_replies;
    capabilities.insert(r.procedure->key);
    ADD_FAILURE() << r.text << "\n  " << why;
  }
  EXPECT_EQ(unsound_replies, 0) << "of " << requests.size() << " requests, in " << capabilities.size()
                                << " capabilities";
}

std::string unsound_reply(const ExtremeRequest& r, const json::Value& reply) {
  return unsound(*r.procedure, reply);
}

TEST(ExtremeInputs, EveryNumberInputAtEachExtremeGetsASoundAnswer) {
  expect_all_sound(extreme_requests(kExtremes), unsound_reply);
}

// A result that leaves the double range on the way (a product past the largest double, a quotient
// below the smallest) is refused as outside what the formula computes, naming what happened; it is
// never held back as a failed check, nor solved with an infinity read from an input.
TEST(ExtremeInputs, EveryNumberInputAtTheEdgeOfTheRangeGetsASoundAnswer) {
  expect_all_sound(extreme_requests(kRangeEdges), unsound_reply);
}

// Numbers past the double range, as a number text with the example's unit, as a bare text and as
// a JSON number, in every number input, every whole-number input and every list input: refused
// where they are read, with a message that names the input and says why.
TEST(ExtremeInputs, NumbersBeyondTheRangeAreRefusedNamingTheInput) {
  const auto beyond = [](const ProcedureInput& input, const json::Value* given) {
    if (input.type == "vector")
      return std::vector<json::Value>{*json::parse("[1, 1e400]"), json::Value::string("2 -1e999")};
    return std::vector<json::Value>{with_number(given, "1e400"), json::Value::string("-1e999"),
                                    *json::parse("1e400")};
  };
  expect_all_sound(changed_requests({"number", "integer", "vector"}, beyond),
                   [](const ExtremeRequest& r, const json::Value& reply) -> std::string {
                     const std::string outcome = text_of(reply.find("outcome"));
                     const std::string message = text_of(reply.find("message"));
                     if (outcome == "INVALID_INPUT" && message.starts_with(r.input->symbol + ": ") &&
                         message.find(" is beyond the floating-point range") != std::string::npos)
                       return {};
                     return "answered " + outcome + " \"" + message + "\"";
                   });
}

}  // namespace
}  // namespace orvane::test
