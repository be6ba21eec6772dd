// Every number input of every worked example taken in turn to an extreme a user can type: zero,
// the largest magnitudes of either sign, the smallest normal scale and a subnormal. Whatever the
// formula makes of them (a check refuses them, a product underflows and a division by zero
// follows, an exponential overflows), the reply is a sound answer: solved, refused with a message
// that names the capability, or a result held back because it failed the two-run check. The
// engine's own defect answer is never one of them: these are properties of the question.
#include <gtest/gtest.h>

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
const char* const kExtremes[] = {"0", "1e300", "-1e300", "1e-300", "1e-320"};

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
  std::string text;
};

// The worked example of each capability with one number input changed, for every number input it
// declares (an optional one the example leaves out is added) and every extreme.
std::vector<ExtremeRequest> extreme_requests() {
  std::vector<ExtremeRequest> out;
  for (const Procedure& p : model::MODEL().procedures) {
    const std::string example = reply_requests::example_request(p.structured_example);
    EXPECT_FALSE(example.empty()) << p.key << ": the worked example does not read";
    if (example.empty()) continue;
    const json::Value request = *json::parse(example);
    for (const ProcedureInput& input : p.inputs) {
      if (input.type != "number") continue;
      for (const char* extreme : kExtremes) {
        json::Value inputs = *request.find("inputs");
        inputs.set(input.symbol, with_number(inputs.find(input.symbol), extreme));
        out.push_back({&p, reply_requests::request_of(p.key, inputs)});
      }
    }
  }
  return out;
}

// Why a reply is not a sound answer to a question; empty when it is one.
std::string unsound(const Procedure& p, const json::Value& reply) {
  const std::string outcome = text_of(reply.find("outcome"));
  const std::string message = text_of(reply.find("message"));
  if (outcome == "SOLVED") return {};
  if (outcome == "INTERNAL_ERROR" && message == kFailedCheck) return {};
  if (outcome != "INVALID_INPUT") return "answered " + outcome + " \"" + message + "\"";
  if (!message.starts_with(p.name + ": ") || !message.ends_with("."))
    return "refused without the capability's name: \"" + message + "\"";
  // The runtime's own texts are Python's, not a sentence for the user.
  if (message.find("math domain error") != std::string::npos)
    return "refused with the runtime's text: \"" + message + "\"";
  return {};
}

TEST(ExtremeInputs, EveryNumberInputAtEachExtremeGetsASoundAnswer) {
  const std::vector<ExtremeRequest> requests = extreme_requests();
  ASSERT_FALSE(requests.empty());
  int unsound_replies = 0;
  for (const ExtremeRequest& r : requests) {
    const std::string reply_text = solve_json(model::MODEL(), r.text);
    auto reply = json::parse(reply_text);
    ASSERT_TRUE(reply.has_value()) << reply_text;
    const std::string why = unsound(*r.procedure, *reply);
    if (why.empty()) continue;
    ++unsound_replies;
    ADD_FAILURE() << r.text << "\n  " << why;
  }
  EXPECT_EQ(unsound_replies, 0) << "of " << requests.size() << " requests";
}

}  // namespace
}  // namespace orvane::test
