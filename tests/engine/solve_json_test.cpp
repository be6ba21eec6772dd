// The JSON request and reply of one computation: every outcome with its exact message and the
// reply's key order, the reading of requests, and the thread's last solved result that the
// figures of the same request start from.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "engine/coerce.hpp"
#include "engine/engine.hpp"
#include "engine/figures/figures.hpp"
#include "engine/runtime/json.hpp"
#include "engine/request_reply.hpp"
#include "tests/engine/fixtures/engine_fixture.hpp"

namespace orvane {
namespace {

using fixture::pack;

// These are the trailing members of every reply for the load capability, closing brace included,
// so they are always appended last.
const std::string kLoadTexts =
    R"("target":"W","phrase":"concentration in mg/L","assumptions":["steady flow","complete mixing"],"name":"Pollutant load","equation":"W = Q C"})";
// These are the inputs in SI units: 0.5 m^3/s stays 0.5, and 20 mg/L becomes 0.02 kg/m^3.
const std::string kLoadSi = R"("si":[["Q",0.5],["C",0.02]])";
// The reply for a defect has no solved_for, si or texts, only the four base members.
const std::string kInternal =
    R"({"outcome":"INTERNAL_ERROR","message":"Internal error: this is a defect in the engine, not a property of your question. Please report it with the question.","value":null,"unit":null})";
// A value that fails its checks keeps the unit, the SI inputs and the texts, but is given neither
// a value nor a values list.
const std::string kFailedChecks =
    R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, so I am not showing it.","value":null,"unit":"kg/s","solved_for":"W",)" +
    kLoadSi + "," + kLoadTexts;

// The mode input chooses which outcome the fixture model produces, so each row can reach one
// branch of the reply.
std::string load_request(const std::string& mode) {
  return R"({"key":"enveng_fixture_load","inputs":{"Q":0.5,"C":0.02,"mode":")" + mode + R"("}})";
}

// The message is spliced in unescaped, so it must contain no double quote and no backslash.
std::string invalid(const std::string& message) {
  return R"({"outcome":"INVALID_INPUT","message":")" + message + R"(","value":null,"unit":null})";
}

struct ReplyCase {
  const char* what;
  std::string request;
  std::string reply;
};

// Replies are compared byte for byte, so the key order, the number formatting (0.01, 20.0, 1e+16)
// and every message are all part of the check. The rows also pin which error wins when several
// apply: whichever input comes first in the request decides the message.
TEST(SolveJson, EveryOutcomeWithItsMessageAndKeyOrder) {
  // clang-format off
  const ReplyCase cases[] = {
      {"solved, units converted, the target ignored",
       R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5 m^3/s","C":"20 mg/L"},"target":"Q"})",
       R"({"outcome":"SOLVED","message":"","value":0.01,"unit":"kg/s","solved_for":"W",)" + kLoadSi +
           R"(,"values":[["W",0.01,"kg/s"],["C_mgL",20.0,""],["note","undeclared",""]],)" + kLoadTexts},
      {"residual exactly 1e-9 passes", load_request("residual_edge"),
       R"({"outcome":"SOLVED","message":"","value":0.01,"unit":"kg/s","solved_for":"W",)" + kLoadSi +
           R"(,"values":[["W",0.01,"kg/s"],["C_mgL",20.0,""],["note","undeclared",""]],)" + kLoadTexts},
      {"the next residual above fails", load_request("residual_over"), kFailedChecks},
      {"a NaN residual fails", load_request("residual_nan"), kFailedChecks},
      {"an infinite residual fails", load_request("residual_inf"), kFailedChecks},
      {"a null primary keeps its rows", load_request("null_primary"),
       R"({"outcome":"SOLVED","message":"","value":null,"unit":"kg/s","solved_for":"W",)" + kLoadSi +
           R"(,"values":[["W",null,"kg/s"],["C_mgL",20.0,""],["note","undeclared",""]],)" + kLoadTexts},
      {"a text primary has no value", load_request("text_primary"),
       R"({"outcome":"SOLVED","message":"","value":null,"unit":"kg/s","solved_for":"W",)" + kLoadSi +
           R"(,"values":[["W","W","kg/s"],["C_mgL",20.0,""],["note","undeclared",""]],)" + kLoadTexts},
      {"a missing primary", load_request("no_primary"),
       R"({"outcome":"SOLVED","message":"","value":null,"unit":"kg/s","solved_for":"W",)" + kLoadSi +
           R"(,"values":[["C_mgL",20.0,""],["note","undeclared",""]],)" + kLoadTexts},
      {"the model's domain message", load_request("invalid"),
       R"({"outcome":"INVALID_INPUT","message":"Pollutant load: the flow must be positive.","value":null,"unit":null,"solved_for":"W",)" +
           kLoadSi + "}"},
      {"the model did not compute", load_request("not_computed"), kInternal},
      {"one required input missing", R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5"}})",
       R"({"outcome":"NEEDS_INPUT","message":"enveng_fixture_load needs C (concentration). Example: solve('enveng_fixture_load', Q='0.5 m^3/s', C='0.02 kg/m^3').","value":null,"unit":null})"},
      {"two required missing, optional ones not named", R"({"key":"enveng_fixture_load"})",
       R"({"outcome":"NEEDS_INPUT","message":"enveng_fixture_load needs Q, C (flow rate; concentration). Example: solve('enveng_fixture_load', Q='0.5 m^3/s', C='0.02 kg/m^3').","value":null,"unit":null})"},
      {"an unknown key", R"({"key":"enveng_nothing","inputs":{"Q":1}})",
       invalid("unknown capability 'enveng_nothing'")},
      {"JSON that is not an object", "[1, 2]", invalid("unknown capability ''")},
      {"a name in other letter case",
       R"({"key":"enveng_fixture_load","inputs":{"q":1}})",
       invalid("'q' is not an input of enveng_fixture_load. It takes: Q (flow rate), C (concentration), "
               "T (water temperature), dT (temperature rise), mode (how the model answers).")},
      {"a capability without inputs", R"({"key":"enveng_fixture_empty","inputs":{"a":1}})",
       invalid("'a' is not an input of enveng_fixture_empty. It takes: .")},
      {"a typed input without the native flag", R"({"key":"enveng_fixture_expr","inputs":{"flag":true}})",
       invalid("flag: a boolean input is not supported by this build.")},
      {"an unknown unit", R"({"key":"enveng_fixture_load","inputs":{"Q":"3 furlongs"}})",
       invalid("cannot read Q='3 furlongs': give a number and a unit of flow rate (e.g. '3 m^3/s').")},
      {"a quantity given as true", R"({"key":"enveng_fixture_load","inputs":{"Q":true}})",
       invalid("cannot read Q=True: give a number and a unit of flow rate (e.g. '3 m^3/s').")},
      {"a unit of the wrong dimension", R"({"key":"enveng_fixture_load","inputs":{"Q":"3 m"}})",
       invalid("Q is a flow rate: its unit must be like m^3/s, not 'm'.")},
      {"the malformed value before an unknown name",
       R"({"key":"enveng_fixture_load","inputs":{"Q":"abc","zz":1}})",
       invalid("cannot read Q='abc': give a number and a unit of flow rate (e.g. '3 m^3/s').")},
      {"an unknown name before a malformed value",
       R"({"key":"enveng_fixture_load","inputs":{"zz":1,"Q":"abc"}})",
       invalid("'zz' is not an input of enveng_fixture_load. It takes: Q (flow rate), C (concentration), "
               "T (water temperature), dT (temperature rise), mode (how the model answers).")},
      {"a plain number that is not one", R"({"key":"enveng_fixture_types","inputs":{"x":"2x"}})",
       invalid("x='2x' is not a number.")},
      {"a list for a plain number", R"({"key":"enveng_fixture_types","inputs":{"x":[1,"a"]}})",
       invalid("x=[1, 'a'] is not a number.")},
      {"coercion's own message", R"({"key":"enveng_fixture_types","inputs":{"N":"2.5"}})",
       invalid("N: expected a whole number written exactly, got '2.5'.")},
      {"an argument without a list form", R"({"key":"enveng_fixture_types","inputs":{"N":4,"v":5}})",
       invalid("v: expected a vector, got 5.")},
      {"a declared type that is none of the seven", R"({"key":"enveng_fixture_types","inputs":{"odd":1}})",
       invalid("odd: unknown input type 'colour'.")},
      {"a bound", R"({"key":"enveng_fixture_types","inputs":{"N":"1,000"}})",
       invalid("N: must be at most 200, got 1000.")},
      {"a wrong input before a missing one", R"({"key":"enveng_fixture_types","inputs":{"v":"1"}})",
       invalid("v: needs at least 2 entries, got 1.")},
      {"an input of kind integer that is not whole",
       R"({"key":"enveng_fixture_types","inputs":{"N":4,"m":"2.5"}})",
       R"({"outcome":"INVALID_INPUT","message":"Typed inputs: m must be a whole number.","value":null,"unit":null,"solved_for":"echo","si":[["m",2.5]]})"},
      {"a condition that does not hold", R"({"key":"enveng_fixture_expr","inputs":{"a":-1,"b":"3 m"}})",
       R"({"outcome":"INVALID_INPUT","message":"Expression capability: the condition a > 0 does not hold for these inputs.","value":null,"unit":null,"solved_for":"y","si":[["a",-1.0],["b",3.0]]})"},
      {"a != condition at zero", R"({"key":"enveng_fixture_expr","inputs":{"a":1,"b":"7 m"}})",
       R"({"outcome":"INVALID_INPUT","message":"Expression capability: the condition b != 7 m does not hold for these inputs.","value":null,"unit":null,"solved_for":"y","si":[["a",1.0],["b",7.0]]})"},
      {"an output without a real value", R"({"key":"enveng_fixture_expr","inputs":{"a":0.5,"b":3}})",
       R"({"outcome":"INVALID_INPUT","message":"Expression capability: r has no real value for these inputs.","value":null,"unit":null,"solved_for":"y","si":[["a",0.5],["b",3.0]]})"},
      {"an output below the smallest double", R"({"key":"enveng_fixture_expr","inputs":{"a":4,"b":3}})",
       R"({"outcome":"INVALID_INPUT","message":"Expression capability: with these inputs, tiny comes out at about 1e-400, smaller than the smallest number this program can represent (about 1e-308): it is effectively zero.","value":null,"unit":null,"solved_for":"y","si":[["a",4.0],["b",3.0]]})"},
      {"expressions solved and checked against the equations",
       R"({"key":"enveng_fixture_expr","inputs":{"b":"300 cm","a":2}})",
       R"({"outcome":"SOLVED","message":"","value":6.0,"unit":"m","solved_for":"y","si":[["b",3.0],["a",2.0]],"values":[["y",6.0,"m"],["r",1.0,""],["tiny",1e-200,""]],"target":"y","phrase":"scaled distance","name":"Expression capability","equation":"y = a b"})"},
      {"expressions that break their equation", R"({"key":"enveng_fixture_expr_bad","inputs":{"a":1}})",
       R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, so I am not showing it.","value":null,"unit":"","solved_for":"y","si":[["a",1.0]],"target":"y","phrase":"shifted","name":"Inconsistent expressions","equation":"y = a + 1"})"},
      {"an output without an expression", R"({"key":"enveng_fixture_expr_missing","inputs":{"a":1}})",
       kInternal},
      {"a request holding 1e999 is refused where it is read", R"({"key":"enveng_fixture_types","inputs":{"N":4,"x":1e999}})",
       R"({"outcome":"INVALID_INPUT","message":"x: 1e999 is beyond the floating-point range.","value":null,"unit":null})"},
      {"seven quantities, each with its own unit",
       R"j({"key":"enveng_fixture_mix","inputs":{"Q1":"0.5 m^3/s","C1":"20 mg/L","Q2":"1800 m^3/h","C2":"35 \u03BCg/m^3","J":"2 kg/(m^2*s)","T":"25 \u00B0C","k":"0.2 1/day"}})j",
       R"j({"outcome":"SOLVED","message":"","value":0.0100000175,"unit":"kg/m^3","solved_for":"C","si":[["Q1",0.5],["C1",0.02],["Q2",0.5],["C2",3.5e-08],["J",2.0],["T",298.15],["k",2.3148148148148148e-06]],"values":[["C",0.0100000175,"kg/m^3"]],"target":"C","phrase":"mixed concentration","name":"Two streams mixed","equation":"C = (Q1 C1 + Q2 C2) / (Q1 + Q2)"})j"},
      {"a whole float keeps its point", R"({"key":"enveng_fixture_load","inputs":{"Q":"1e12","C":1}})",
       R"({"outcome":"SOLVED","message":"","value":1000000000000.0,"unit":"kg/s","solved_for":"W","si":[["Q",1000000000000.0],["C",1.0]],"values":[["W",1000000000000.0,"kg/s"],["C_mgL",1000.0,""],["note","undeclared",""]],)" +
           kLoadTexts},
      {"a large float in exponent form", R"({"key":"enveng_fixture_load","inputs":{"Q":"1e16 m^3/s","C":1}})",
       R"({"outcome":"SOLVED","message":"","value":1e+16,"unit":"kg/s","solved_for":"W","si":[["Q",1e+16],["C",1.0]],"values":[["W",1e+16,"kg/s"],["C_mgL",1000.0,""],["note","undeclared",""]],)" +
           kLoadTexts},
      {"inputs given as a list of pairs",
       R"({"key":"enveng_fixture_load","inputs":[["Q","0.5"],["C",0.02],["mode","SOLVED "]]})",
       R"({"outcome":"SOLVED","message":"","value":0.01,"unit":"kg/s","solved_for":"W",)" + kLoadSi +
           R"(,"values":[["W",0.01,"kg/s"],["C_mgL",20.0,""],["note","undeclared",""]],)" + kLoadTexts},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The row's description labels any failure inside the loop.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(solve_json(pack(), c.request), c.reply);
  }
}

// The common request is read without building its JSON tree; whatever that quick reading takes,
// it must give what the JSON reader gives. A member the quick reading does not know ("budget", last
// so that a text the JSON reader refuses is refused at the same place) sends the same request to
// the JSON reader. The texts are long, so that what needs the JSON
// reader sits well past their first sixteen bytes.
TEST(SolveJson, TheQuickReadingOfARequestAgreesWithTheJsonReader) {
  // Each label holds something that could push a fast string scan onto a slower path: an escape, a
  // control or delete byte, a multi-byte or invalid UTF-8 sequence, or a trailing backslash.
  const std::string labels[] = {
      "a plain label of some thirty bytes",
      "a label with an escaped \\u0041 letter",
      "a label with an escaped \\\" quote",
      "a label with an escaped \\\\ backslash",
      "a label with a delete \x7f byte",
      "a label with an accented \xc3\xa9 letter",
      "a label with a raw \t tab",
      "a label with a lone \xff byte",
      "a label ending in a backslash \\",
  };
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    // The label sits between N and x, so whatever is after it must still be read correctly.
    const std::string request =
        R"({"key":"enveng_fixture_types","inputs":{"N":4,"label":")" + label + R"(","x":"0.25"}})";
    // This is the same request with an unknown "budget" member added at the end, which makes the
    // reading go through the JSON reader.
    const std::string through_json =
        R"({"key":"enveng_fixture_types","inputs":{"N":4,"label":")" + label + R"(","x":"0.25"},"budget":1})";
    // Both replies must match exactly, whether the text is accepted or refused.
    EXPECT_EQ(solve_json(pack(), request), solve_json(pack(), through_json));
  }
}

// A thread keeps the lists of the results it solved for the next ones to fill: each reply is the
// same after larger or smaller results as on a thread that solved nothing before.
TEST(SolveJson, EachReplyIsTheSameWhateverWasSolvedBefore) {
  // The requests differ in size and outcome (several inputs, a few inputs, a refusal, no inputs),
  // so the per-thread lists are left in different states between calls.
  const std::string requests[] = {
      R"j({"key":"enveng_fixture_mix","inputs":{"Q1":"0.5 m^3/s","C1":"20 mg/L","Q2":"1800 m^3/h","C2":"35 ug/m^3","J":"2 kg/(m^2*s)","T":"25 degC","k":"0.2 1/day"}})j",
      R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5 m^3/s","C":"20 mg/L"},"target":"W"})",
      R"({"key":"enveng_fixture_types","inputs":{"N":4,"cls":"rural"}})",
      R"({"key":"enveng_fixture_expr","inputs":{"b":"300 cm","a":2}})",
      R"({"key":"enveng_fixture_load","inputs":{"Q":"3 m"}})",
      R"({"key":"enveng_fixture_empty","inputs":{}})",
  };
  // Each request is first solved on a thread of its own, which gives the reply of a thread that
  // solved nothing before.
  std::vector<std::string> alone;
  for (const std::string& request : requests)
    std::thread([&] { alone.push_back(solve_json(pack(), request)); }).join();
  // The first round runs forward and the second backward, so each request follows both a larger
  // and a smaller predecessor on the test thread.
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < std::size(requests); ++k) {
      const size_t i = round == 0 ? k : std::size(requests) - 1 - k;
      EXPECT_EQ(solve_json(pack(), requests[i]), alone[i]) << requests[i];
    }
  }
}

// The types fixture echoes its coerced inputs as the value of its first row, which lets the test
// see exactly what reached the model.
TEST(SolveJson, TypedInputsReachTheModel) {
  const ReplyCase cases[] = {
      {"forgiving texts",
       R"({"key":"enveng_fixture_types","inputs":{"N":" 1,2 ","v":"[1, 2, 3]","flag":"Yes","cls":" urban ","label":"a","M":"1 2; 3 4","E":"A-B 4, B–C 2"}})",
       R"({"E":[["A","B",4.0],["B","C",2.0]],"M":[[1.0,2.0],[3.0,4.0]],"N":12,"cls":"Urban","flag":true,"label":"a","v":[1.0,2.0,3.0]})"},
      {"JSON structures",
       R"({"key":"enveng_fixture_types","inputs":{"N":12.0,"v":[1,"2"],"flag":false,"M":[[1,2],[3,4]],"E":[["A","B"],["B","C"]]}})",
       R"({"E":[["A","B"],["B","C"]],"M":[[1.0,2.0],[3.0,4.0]],"N":12,"flag":false,"v":[1.0,2.0]})"},
      {"a name given twice keeps the later value",
       R"({"key":"enveng_fixture_types","inputs":[["N",3],["x","1/4"],["N",5]]})", R"({"N":5,"x":0.25})"},
  };
  // Inputs left out of a request do not appear in the echo, as the second row shows with cls and
  // label.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply = solve_json(pack(), c.request);
    auto parsed = json::parse(reply);
    ASSERT_TRUE(parsed.has_value()) << reply;
    ASSERT_EQ(parsed->find("outcome")->text(), "SOLVED") << reply;
    // This takes values[0][1], the value cell of the first row.
    const json::Value& echo = parsed->find("values")->items()[0].items()[1];
    EXPECT_EQ(json::write(echo), c.reply);
  }
}

// A JSON number too large for a double has no value a message could show: every message that
// quotes an argument holding one writes the number as the request wrote it, bare or deep inside a
// list or an object, and a node named by one is named by its digits. Read as a double, it would
// show as nan, which the user never typed.
TEST(SolveJson, ANumberPastTheRangeIsQuotedAsWritten) {
  // This is the shared tail of the message for an unreadable flow rate.
  const std::string q_unit = ": give a number and a unit of flow rate (e.g. '3 m^3/s').";
  // clang-format off
  const struct { const char* input; const char* value; std::string message; } cases[] = {
      {"cls",   "1e400",                  "cls: one of Rural, Urban; got 1e400."},
      {"cls",   "-1e999",                 "cls: one of Rural, Urban; got -1e999."},
      {"cls",   "[1, 1e400]",             "cls: one of Rural, Urban; got [1, 1e400]."},
      {"cls",   R"({"a": [-1e999]})",     "cls: one of Rural, Urban; got {'a': [-1e999]}."},
      {"label", "1e400",                  "label: expected text, got 1e400."},
      {"label", "-2.5E+999",              "label: expected text, got -2.5E+999."},
      {"label", R"([["x", 1E400]])",      "label: expected text, got [['x', 1E400]]."},
      {"flag",  "1e400",                  "flag: expected true or false, got 1e400."},
      {"flag",  "[-1e999]",               "flag: expected true or false, got [-1e999]."},
      {"v",     "1e400",                  "v: expected a vector, got 1e400."},
      {"v",     "-1e999",                 "v: expected a vector, got -1e999."},
      {"v",     "[1, [1e400]]",           "v: [1e400] is not a number."},
      {"v",     R"([{"k": -1e999}])",     "v: {'k': -1e999} is not a number."},
      {"M",     "1e400",                  "M: expected a matrix, got 1e400."},
      {"M",     "[1e400]",                "M: expected a matrix, got [1e400]."},
      {"M",     "[[1, [-1e999]]]",        "M: [-1e999] is not a number."},
      {"E",     "-1e999",                 "E: expected a edges, got -1e999."},
      {"E",     "[[1e400]]",              "E: each edge is (u, v) or (u, v, weight); got [1e400]."},
      {"E",     R"([["A", " ", 1e400]])",  "E: an edge needs two node names; got ['A', ' ', 1e400]."},
      {"E",     R"([["A", "B", [1e400]]])", "E: [1e400] is not a number."},
      {"N",     "[1e400]",                "N: [1e400] is not a number."},
      {"N",     R"({"k": -1e999})",       "N: {'k': -1e999} is not a number."},
      {"x",     "[1e400]",                "x=[1e400] is not a number."},
      {"x",     R"({"k": [-1e999]})",     "x={'k': [-1e999]} is not a number."},
      {"Q",     "[1e400]",                "cannot read Q=[1e400]" + q_unit},
      {"Q",     R"({"k": [-1e999]})",     "cannot read Q={'k': [-1e999]}" + q_unit},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Q belongs to the load capability; every other input belongs to the types capability.
    const std::string key = std::string(c.input) == "Q" ? "enveng_fixture_load" : "enveng_fixture_types";
    // A required input is placed first, so the message comes from the tested input and not from a
    // missing one. N is itself the required input of the types capability, so it gets nothing in
    // front of it.
    const std::string first = key == "enveng_fixture_load" ? R"("C":1,)" : R"("N":4,)";
    // The value is spliced in raw, so an out-of-range number reaches the JSON reader exactly as
    // written.
    const std::string request = R"({"key":")" + key + R"(","inputs":{)" +
                                (std::string(c.input) == "N" ? "" : first) + "\"" + c.input +
                                "\":" + c.value + "}}";
    SCOPED_TRACE(request);
    auto reply = json::parse(solve_json(pack(), request));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->find("outcome")->text(), "INVALID_INPUT");
    EXPECT_EQ(reply->find("message")->text(), c.message);
  }
  // Edge nodes named by out-of-range numbers come back as strings of their digits, in the case the
  // request used.
  std::string reply =
      solve_json(pack(), R"({"key":"enveng_fixture_types","inputs":{"N":4,"E":[["A",1e400],["B",-1E999]]}})");
  EXPECT_NE(reply.find(R"("E":[["A","1e400"],["B","-1E999"]])"), std::string::npos) << reply;
}

// T given in degC is an absolute temperature and becomes 298.15 K. dT is flagged as a difference,
// so 5 degrees C becomes 5.0 and is not offset.
TEST(SolveJson, TemperaturesWithAndWithoutTheDifferenceFlag) {
  std::string reply = solve_json(
      pack(), R"({"key":"enveng_fixture_load","inputs":{"Q":1,"C":1,"T":"25 degC","dT":"5 \u00B0C"}})");
  EXPECT_NE(reply.find(R"("si":[["Q",1.0],["C",1.0],["T",298.15],["dT",5.0]])"), std::string::npos) << reply;
}

TEST(SolveJson, TextThatIsNotJson) {
  // The three texts are a truncated object, an empty text, and an object written with single
  // quotes.
  for (const char* text : {R"({"key": "enveng_fixture_load", "inputs": {)", "", "{'key': 1}"}) {
    SCOPED_TRACE(text);
    std::string reply = solve_json(pack(), text);
    auto parsed = json::parse(reply);
    ASSERT_TRUE(parsed.has_value());
    // A text that is not JSON gets exactly two members, outcome and message, in that order.
    ASSERT_EQ(parsed->members().size(), 2u);
    EXPECT_EQ(parsed->members()[0].first, "outcome");
    EXPECT_EQ(parsed->members()[0].second.text(), "UNRECOGNIZED_FORMAT");
    EXPECT_EQ(parsed->members()[1].first, "message");
    // The message must name a line and a column; the pattern accepts any description before them.
    EXPECT_TRUE(std::regex_match(parsed->members()[1].second.text(),
                                 std::regex("not a JSON request: .+ at line 1 column [0-9]+")))
        << parsed->members()[1].second.text();
  }
}

// A pack loaded from the bare pack text is asked to solve a known key, and the reply is the
// internal-error reply, not a refusal of the input.
TEST(SolveJson, NoSolverRegisteredIsAnInternalError) {
  auto bare = load_pack(fixture::pack_text());
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(solve_json(*bare, R"({"key":"enveng_fixture_load","inputs":{"Q":1,"C":1}})"), kInternal);
}

TEST(SolveJson, CacheKeyIsKeyInputsAndTarget) {
  struct Case {
    const char* request;
    const char* key;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"key":"k","inputs":{"a":4.0, "b":"x\u0041"},"target":"t","budget":3})", R"(["k",{"a":4.0,"b":"xA"},"t"])"},
      {R"({ "inputs" : [1, 2e5] })", R"([null,[1,2e5],null])"},
      {R"({"key":5,"target":null})", R"([5,null,null])"},
      {R"([1])", R"([null,null,null])"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto parsed = json::parse(c.request);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(request_cache_key(*parsed), c.key);
  }
}

// ---------------------------------------------------------------------------------------------
// The last solved result, per thread

const char* kSolvedRequest =
    R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5 m^3/s","C":"20 mg/L"},"target":"W"})";

// This is true when a figures request finds the solved result kept on this thread for the same
// request.
bool has_base(const std::string& figures_request) {
  auto r = read_figures_request(figures_request);
  return r && r->base.has_value();
}

// The figures request adds budget and ms and moves key after budget, yet it still finds the result
// solved from kSolvedRequest. The kept inputs are in SI, so C's unit reads as kg/m^3.
TEST(FiguresRequest, TheSameRequestOnTheSameThreadReusesTheSolvedResult) {
  ASSERT_NE(solve_json(pack(), kSolvedRequest).find("SOLVED"), std::string::npos);
  auto r = read_figures_request(
      R"({"budget":40,"key":"enveng_fixture_load","ms":2.5,"inputs":{"Q":"0.5 m^3/s","C":"20 mg/L"},"target":"W"})");
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->base.has_value());
  EXPECT_EQ(r->base->result.outcome, "SOLVED");
  EXPECT_EQ(r->base->result.value, 0.01);
  ASSERT_EQ(r->base->result.inputs.size(), 2u);
  EXPECT_EQ(r->base->result.inputs[1].name, "C");
  EXPECT_EQ(r->base->result.inputs[1].unit, "kg/m^3");
  EXPECT_EQ(r->budget, 40u);
  EXPECT_EQ(r->ms, 2.5);
  EXPECT_EQ(r->key, "enveng_fixture_load");
  EXPECT_EQ(r->target, "W");
  // The entry stays for the next figures request.
  EXPECT_TRUE(has_base(kSolvedRequest));
}

// Reordered inputs, a missing target, or an extra space inside a value each make a different
// request. None of these texts finds the kept result.
TEST(FiguresRequest, OtherInputsOrAnotherThreadFindNoBase) {
  ASSERT_NE(solve_json(pack(), kSolvedRequest).find("SOLVED"), std::string::npos);
  const char* others[] = {
      R"({"key":"enveng_fixture_load","inputs":{"C":"20 mg/L","Q":"0.5 m^3/s"},"target":"W"})",
      R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5 m^3/s","C":"20 mg/L"}})",
      R"({"key":"enveng_fixture_load","inputs":{"Q":"0.5 m^3/s","C":"20  mg/L"},"target":"W"})",
  };
  for (const char* other : others) EXPECT_FALSE(has_base(other)) << other;
  // The flag starts as true, so the check fails unless the other thread actually ran has_base and
  // got false.
  bool seen_elsewhere = true;
  std::thread([&] { seen_elsewhere = has_base(kSolvedRequest); }).join();
  EXPECT_FALSE(seen_elsewhere);
  // Reading from another thread leaves this thread's entry in place.
  EXPECT_TRUE(has_base(kSolvedRequest));
}

TEST(FiguresRequest, NumbersWrittenDifferentlyAreOtherRequests) {
  const char* solved = R"({"key":"enveng_fixture_types","inputs":{"N":4}})";
  ASSERT_NE(solve_json(pack(), solved).find("SOLVED"), std::string::npos);
  // Whitespace between JSON tokens does not separate requests.
  EXPECT_TRUE(has_base(R"({"key": "enveng_fixture_types", "inputs": {"N": 4}})"));
  // 4.0 and 4 are kept apart, because numbers are compared as written.
  EXPECT_FALSE(has_base(R"({"key":"enveng_fixture_types","inputs":{"N":4.0}})"));
}

// Only a request that is read as JSON and fails replaces the entry. A text that cannot be read at
// all does not count as a solve.
TEST(FiguresRequest, AFailedSolveEmptiesTheEntry) {
  ASSERT_NE(solve_json(pack(), kSolvedRequest).find("SOLVED"), std::string::npos);
  ASSERT_TRUE(has_base(kSolvedRequest));
  // Text that is not JSON leaves the entry alone; a failed solve empties it.
  solve_json(pack(), "{");
  EXPECT_TRUE(has_base(kSolvedRequest));
  solve_json(pack(), R"({"key":"enveng_fixture_load","inputs":{"Q":"3 m"}})");
  EXPECT_FALSE(has_base(kSolvedRequest));
}

TEST(FiguresRequest, Fields) {
  std::string many = R"({"key":"k","inputs":{)";
  // This builds 70 inputs, x0 to x69, with a comma before every one but the first.
  for (int i = 0; i < 70; ++i) many += (i ? ",\"x" : "\"x") + std::to_string(i) + "\":" + std::to_string(i);
  many += "}}";
  auto r = read_figures_request(many);
  ASSERT_TRUE(r.has_value());
  // Only the first 64 inputs are read, in request order.
  ASSERT_EQ(r->inputs.size(), 64u);
  EXPECT_EQ(r->inputs[63].name, "x63");
  // A list element without a value, or that is no pair at all, is read as null.
  auto listed = read_figures_request(R"({"inputs":[["Q","3 m"],["n"],5,[7,1]]})");
  ASSERT_TRUE(listed.has_value());
  std::string read;
  for (const NamedArg& a : listed->inputs) read += "<" + a.name + "=" + arg_repr(a.value) + ">";
  // A lone name gives None. The number 5 gives an empty name with None. The pair [7, 1] gives an
  // empty name with the value 1, so only a text first element becomes a name.
  EXPECT_EQ(read, "<Q='3 m'><n=None><=None><=1>");

  struct Case {
    const char* request;
    std::optional<uint64_t> budget;
    std::optional<double> ms;
  };
  // A budget is kept only as a whole number from 0 up to UINT64_MAX, and one past that is dropped.
  // ms is kept only as a finite positive number: 0, -3, the text "2" and 1e999 are all dropped.
  const Case cases[] = {
      {R"({"budget":0,"ms":0.25})", 0, 0.25},
      {R"({"budget":18446744073709551615})", UINT64_MAX, std::nullopt},
      {R"({"budget":10.5,"ms":0})", std::nullopt, std::nullopt},
      {R"({"budget":-1,"ms":-3})", std::nullopt, std::nullopt},
      {R"({"budget":18446744073709551616,"ms":"2"})", std::nullopt, std::nullopt},
      {R"({"budget":"5","ms":1e999})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto f = read_figures_request(c.request);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->budget, c.budget);
    EXPECT_EQ(f->ms, c.ms);
  }
  EXPECT_FALSE(read_figures_request("not json").has_value());
  // When the figures request cannot be read, the figures reply is an empty list instead of an
  // error.
  EXPECT_EQ(figures_json(pack(), "not json"), "[]");
  // A request that solves gets its figures, in the reply's key order. Solved first, as the compute
  // request does, the figures start from its kept result, so one is drawn whatever the clock says.
  ASSERT_NE(solve_json(pack(), kSolvedRequest).find("SOLVED"), std::string::npos);
  std::string figures = figures_json(pack(), kSolvedRequest);
  EXPECT_TRUE(figures.starts_with(R"([{"slug":"enveng-fixture-load-live-1","title":")")) << figures;
  // A key with no capability gives an empty list, and so does JSON that is not an object.
  EXPECT_EQ(figures_json(pack(), R"({"key":"no_such_key","inputs":{}})"), "[]");
  EXPECT_EQ(figures_json(pack(), "[1, 2]"), "[]");
}

// The reply of figures writes each text as the JSON writer does, whichever way the text is copied:
// short or long, plain or with a byte to escape, at its start, middle or end.
TEST(FiguresReply, EachTextIsWrittenAsTheJsonWriterWritesIt) {
  // The lengths sit around sixteen bytes, and bytes to escape appear at the start, in the middle
  // and at the end, so every copy path of the writer is exercised.
  const std::vector<std::string> texts = {
      "",
      "deficit",
      "fifteen bytes!!",
      "sixteen bytes!!!",
      "\"quoted\"",
      "back\\slash",
      "tab\there",
      std::string("nul\0byte", 8),
      "\x1f control first",
      "line one\nline two of a longer caption",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\"><text>mg/L \xC2\xB5g</text></svg>",
      "\xE2\x80\xA8 past ASCII and del \x7f",
  };
  for (const std::string& text : texts) {
    // The text is tried in every field except the slug, and then as the slug itself.
    std::vector<Figure> figures = {Figure{"slug-1", text, text, text}, Figure{text, "t", "<svg/>", ""}};
    // The expected reply is built field by field with json::write_string, in the order slug,
    // title, svg, caption.
    std::string expected = "[";
    for (size_t i = 0; i < figures.size(); ++i) {
      const Figure& f = figures[i];
      if (i) expected += ',';
      expected += "{\"slug\":";
      json::write_string(expected, f.slug);
      expected += ",\"title\":";
      json::write_string(expected, f.title);
      expected += ",\"svg\":";
      json::write_string(expected, f.svg);
      expected += ",\"caption\":";
      json::write_string(expected, f.caption);
      expected += '}';
    }
    expected += ']';
    EXPECT_EQ(figures_reply_json(figures), expected) << text;
  }
  // An empty list of figures writes as "[]".
  EXPECT_EQ(figures_reply_json({}), "[]");
}

}  // namespace
}  // namespace orvane
