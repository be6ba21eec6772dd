// solve itself: the number reading of plain numbers and quantities, the inputs as used, and the
// fields a result keeps for callers in the same process.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.hpp"
#include "engine/solve_internal.hpp"
#include "engine/units.hpp"
#include "tests/engine/fixtures/engine_fixture.hpp"

namespace orvane {
namespace {

using fixture::pack;

SolveResult solve_types(std::vector<NamedArg> args) {
  args.insert(args.begin(), NamedArg{"N", ArgValue::of_int(4)});
  return solve(pack(), "enveng_fixture_types", args, std::nullopt);
}

TEST(Solve, PlainNumbers) {
  struct Case {
    ArgValue arg;
    std::optional<double> si;  // none: "is not a number"
  };
  const Case cases[] = {
      {ArgValue::of_text("1/4"), 0.25},
      {ArgValue::of_text(" 1 000 "), 1000.0},
      {ArgValue::of_text("1\u00A0000"), 1000.0},
      {ArgValue::of_text("1e-3"), 0.001},
      {ArgValue::of_text("-.5E+1"), -5.0},
      {ArgValue::of_text("0.25"), 0.25},
      {ArgValue::of_int(-3), -3.0},
      {ArgValue::of_float(2.5), 2.5},
      {ArgValue::of_json(json::Value::boolean(true)), 1.0},
      {ArgValue::of_json(json::Value::boolean(false)), 0.0},
      {ArgValue::of_text("1/0"), std::nullopt},
      {ArgValue::of_text("1/"), std::nullopt},
      {ArgValue::of_text("inf"), std::nullopt},
      {ArgValue::of_text("inf/2"), std::nullopt},
      {ArgValue::of_text("nan"), std::nullopt},
      {ArgValue::of_float(std::nan("")), std::nullopt},
      {ArgValue::of_text("2x"), std::nullopt},
      {ArgValue::of_text("5e"), std::nullopt},
      {ArgValue::of_text("1,000"), std::nullopt},
      {ArgValue::of_text("1_000"), std::nullopt},
      {ArgValue::of_text("\u00E9"), std::nullopt},
      {ArgValue::of_text(""), std::nullopt},
      {ArgValue::of_json(json::Value()), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(arg_repr(c.arg));
    SolveResult r = solve_types({NamedArg{"x", c.arg}});
    if (c.si) {
      ASSERT_EQ(r.outcome, "SOLVED") << r.message;
      ASSERT_EQ(r.si.size(), 1u);
      EXPECT_EQ(r.si[0].second, *c.si);
    } else {
      EXPECT_EQ(r.outcome, "INVALID_INPUT");
      EXPECT_EQ(r.message, "x=" + arg_repr(c.arg) + " is not a number.");
    }
  }
}

// A number past the double range is refused where it is read, naming the input: written with
// digits, made so by a "/", arriving as a JSON number or from a caller's infinity, or taken there
// by its unit. No body ever receives an infinity.
TEST(Solve, NumbersBeyondTheRangeAreRefusedWhereRead) {
  struct Case {
    const char* input;  // x: a plain number; Q: a flow rate
    ArgValue arg;
    const char* message;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const Case cases[] = {
      {"x", ArgValue::of_text("1e400"), "x: '1e400' is beyond the floating-point range."},
      {"x", ArgValue::of_text("-1e999"), "x: '-1e999' is beyond the floating-point range."},
      {"x", ArgValue::of_text("1e300/1e-300"), "x: '1e300/1e-300' is beyond the floating-point range."},
      {"x", arg_from_json(*json::parse("1e400")), "x: 1e400 is beyond the floating-point range."},
      {"x", ArgValue::of_float(-inf), "x: -inf is beyond the floating-point range."},
      {"Q", ArgValue::of_text("1e400 m^3/s"), "Q: '1e400 m^3/s' is beyond the floating-point range."},
      {"Q", ArgValue::of_text("-1e999"), "Q: '-1e999' is beyond the floating-point range."},
      {"Q", arg_from_json(*json::parse("-1e400")), "Q: -1e400 is beyond the floating-point range."},
      {"Q", ArgValue::of_float(inf), "Q: inf is beyond the floating-point range."},
      {"Q", ArgValue::of_text("1e308 m^3/ms"),
       "Q: '1e308 m^3/ms' is beyond the floating-point range once converted to m^3/s."},
      {"Q", ArgValue::of_float(std::nan("")),
       "cannot read Q=nan: give a number and a unit of flow rate (e.g. '3 m^3/s')."},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + "=" + arg_repr(c.arg));
    SolveResult r =
        std::string(c.input) == "x"
            ? solve_types({NamedArg{"x", c.arg}})
            : solve(pack(), "enveng_fixture_load",
                    std::vector<NamedArg>{{"Q", c.arg}, {"C", ArgValue::of_int(1)}}, std::nullopt);
    EXPECT_EQ(r.outcome, "INVALID_INPUT");
    EXPECT_EQ(r.message, c.message);
  }
  // Below the range a number reads as the nearest double, zero at the last: a finite number.
  SolveResult tiny = solve_types({NamedArg{"x", ArgValue::of_text("1e-400")}});
  ASSERT_EQ(tiny.outcome, "SOLVED") << tiny.message;
  EXPECT_EQ(tiny.si[0].second, 0.0);
}

TEST(Solve, QuantitiesWithUnits) {
  struct Case {
    const char* text;
    std::optional<double> si;  // none: the cannot-read message
  };
  const Case cases[] = {
      {"0.25", 0.25},
      {"3 m^3/day", 3.0 * (1.0 / 86400)},
      {"-2.5e-3m^3/s", -0.0025},
      {".5 L/s", 0.0005},
      {"5. m^3/s", 5.0},
      {"  7  ", 7.0},
      {"5e", std::nullopt},
      {"abc", std::nullopt},
      {"   ", std::nullopt},
      {"3 furlongs", std::nullopt},
      {"+-3 m^3/s", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SolveResult r = solve(pack(), "enveng_fixture_load",
                          std::vector<NamedArg>{{"Q", ArgValue::of_text(c.text)}, {"C", ArgValue::of_int(1)}},
                          std::nullopt);
    if (c.si) {
      ASSERT_EQ(r.outcome, "SOLVED") << r.message;
      EXPECT_EQ(r.si[0].second, *c.si);
    } else {
      EXPECT_EQ(r.outcome, "INVALID_INPUT");
      EXPECT_EQ(r.message, "cannot read Q=" + arg_repr(ArgValue::of_text(c.text)) +
                               ": give a number and a unit of flow rate (e.g. '3 m^3/s').");
    }
  }
}

TEST(Solve, ResultFieldsAndInputsAsUsed) {
  std::vector<NamedArg> args{{"C", ArgValue::of_text("0.02 kg/m^3")},
                             {"mode", ArgValue::of_text("Solved")},
                             {"Q", ArgValue::of_float(0.5)},
                             {"C", ArgValue::of_text("40 mg/L")}};
  SolveResult r = solve(pack(), "enveng_fixture_load", args, "anything");
  ASSERT_EQ(r.outcome, "SOLVED");
  EXPECT_EQ(r.target, "W");
  EXPECT_EQ(r.solved_for, "W");
  EXPECT_EQ(r.unit, "kg/s");
  EXPECT_EQ(r.phrase, "concentration in mg/L");
  // A name given twice keeps its first place and its last value.
  ASSERT_EQ(r.si.size(), 2u);
  EXPECT_EQ(r.si[0], (std::pair<std::string, double>{"C", 0.04}));
  EXPECT_EQ(r.si[1].first, "Q");
  ASSERT_EQ(r.inputs.size(), 3u);
  EXPECT_EQ(r.inputs[0].name, "C");
  EXPECT_EQ(r.inputs[0].unit, "kg/m^3");
  EXPECT_EQ(r.inputs[0].value, 0.04);
  EXPECT_EQ(r.inputs[1].name, "Q");
  EXPECT_EQ(r.inputs[2].name, "mode");
  EXPECT_EQ(r.inputs[2].text, "solved");
  EXPECT_TRUE(std::isnan(r.inputs[2].value));
  ASSERT_EQ(r.values.size(), 3u);
  EXPECT_EQ(r.values[2].unit, "");  // an output the procedure does not declare

  SolveResult copy = clone_solve_result(r);
  EXPECT_EQ(copy.inputs.size(), 3u);
  EXPECT_EQ(copy.values[0].value, r.values[0].value);

  // Without inputs read as numbers, si is empty and every input is a text.
  SolveResult t = solve(
      pack(), "enveng_fixture_types",
      std::vector<NamedArg>{{"N", ArgValue::of_int(3)}, {"cls", ArgValue::of_text("rural")}}, std::nullopt);
  ASSERT_EQ(t.outcome, "SOLVED");
  EXPECT_TRUE(t.si.empty());
  ASSERT_EQ(t.inputs.size(), 1u);
  EXPECT_EQ(t.inputs[0].text, "Rural");
}

// What a thread keeps from one solve to the next (the place of the capability) must follow the pack
// each solve is asked of: copies that differ, a pack that gains or loses a kind, a list of procedures
// that grows and moves, other capabilities in between.
SolveResult solve_flow(const Pack& p, const char* flow) {
  return solve(p, "enveng_fixture_load",
               std::vector<NamedArg>{{"Q", ArgValue::of_text(flow)}, {"C", ArgValue::of_int(2)}}, std::nullopt);
}

TEST(SolveAgain, CopiesOfAPackKeepTheirOwnKinds) {
  Pack lengths = pack();
  lengths.kinds["flow_rate"] = QuantityKind{"flow_rate", "m", parse_unit("m")->dimension, false};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SolveResult own = solve_flow(pack(), "3 m^3/s");
    ASSERT_EQ(own.outcome, "SOLVED") << own.message;
    EXPECT_EQ(own.si[0].second, 3.0);
    EXPECT_EQ(own.inputs[0].unit, "m^3/s");
    SolveResult other = solve_flow(lengths, "3 m^3/s");
    EXPECT_EQ(other.outcome, "INVALID_INPUT");
    EXPECT_EQ(other.message, "Q is a flow rate: its unit must be like m, not 'm^3/s'.");
    SolveResult metres = solve_flow(lengths, "3 km");
    ASSERT_EQ(metres.outcome, "SOLVED") << metres.message;
    EXPECT_EQ(metres.si[0].second, 3000.0);
    EXPECT_EQ(metres.inputs[0].unit, "m");
  }
}

TEST(SolveAgain, APackThatGainsAKindReadsItsUnits) {
  Pack p = pack();
  p.kinds.erase("flow_rate");  // before any solve asks of p
  SolveResult plain = solve_flow(p, "3 m^3/s");
  EXPECT_EQ(plain.outcome, "INVALID_INPUT");
  EXPECT_EQ(plain.message, "Q='3 m^3/s' is not a number.");
  EXPECT_EQ(solve_flow(p, "3").outcome, "SOLVED");
  p.kinds["flow_rate"] = pack().kinds.at("flow_rate");
  SolveResult quantity = solve_flow(p, "3 m^3/s");
  ASSERT_EQ(quantity.outcome, "SOLVED") << quantity.message;
  EXPECT_EQ(quantity.inputs[0].unit, "m^3/s");
}

TEST(SolveAgain, APackThatLosesAKindNoLongerReadsItsUnits) {
  Pack p = pack();
  ASSERT_EQ(solve_flow(p, "3 m^3/s").outcome, "SOLVED");
  p.kinds.erase("flow_rate");  // after a solve asked of p
  SolveResult plain = solve_flow(p, "3 m^3/s");
  EXPECT_EQ(plain.outcome, "INVALID_INPUT");
  EXPECT_EQ(plain.message, "Q='3 m^3/s' is not a number.");
  EXPECT_EQ(solve_flow(p, "3").outcome, "SOLVED");
}

TEST(SolveAgain, ProceduresThatMoveAreFoundAgain) {
  Pack p = pack();
  const SolveResult before = solve_flow(p, "3 m^3/s");
  ASSERT_EQ(before.outcome, "SOLVED");
  // The list grows past its room, so that every procedure moves; the one asked for keeps its key.
  for (int i = 0; i < 64; ++i) {
    Procedure extra = p.procedures.front();
    extra.key = "enveng_fixture_extra_" + std::to_string(i);
    p.procedures.push_back(std::move(extra));
  }
  const SolveResult after = solve_flow(p, "3 m^3/s");
  ASSERT_EQ(after.outcome, "SOLVED") << after.message;
  EXPECT_EQ(after.values[0].value, before.values[0].value);
  // The place kept now holds another capability: the key is looked for again.
  std::swap(p.procedures.front(), p.procedures.back());
  EXPECT_EQ(solve_flow(p, "3 m^3/s").values[0].value, before.values[0].value);
}

TEST(SolveAgain, OtherCapabilitiesInBetween) {
  const SolveResult first = solve_flow(pack(), "3 m^3/s");
  SolveResult types = solve_types({NamedArg{"x", ArgValue::of_text("0.25")}});
  ASSERT_EQ(types.outcome, "SOLVED") << types.message;
  const SolveResult again = solve_flow(pack(), "3 m^3/s");
  EXPECT_EQ(solve_result_json(again), solve_result_json(first));
  EXPECT_EQ(solve(pack(), "enveng_fixture_missing", std::vector<NamedArg>{}, std::nullopt).message,
            "unknown capability 'enveng_fixture_missing'");
  EXPECT_EQ(solve_result_json(solve_flow(pack(), "3 m^3/s")), solve_result_json(first));
}

// An output of a procedure described by expressions that comes out as zero or subnormal while its
// order of magnitude is known is refused with that magnitude, every digit of it written.
TEST(Solve, ExpressionOutputsBelowTheSmallestDouble) {
  static const Pack tiny = [] {
    auto p = load_pack(R"({"distribution": "d", "model": "m", "version": "1", "relations": [],
      "kinds": {"length": {"unit": "m", "dim": ["0", "1"]}},
      "procedures": [{"key": "enveng_tiny", "name": "Tiny", "method": "y = 10^-a", "primary": "y",
        "inputs": [{"symbol": "a", "kind": "number", "meaning": "decades"}],
        "outputs": [{"symbol": "y", "kind": "length", "meaning": "a power of ten",
                     "expr": {"^": [{"n": 10}, {"*": [{"n": -1}, {"s": "a"}]}]}}]}]})");
    if (!p) std::abort();
    return std::move(*p);
  }();
  struct Case {
    double a;
    const char* exponent;  // none: solved
  };
  // clang-format off
  const Case cases[] = {
      {300, nullptr},
      {310, "-310"},  // subnormal
      {400, "-400"},
      {400.5, "-401"},
      {1e40, "-10000000000000000303786028427003666890752"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    SolveResult r =
        solve(tiny, "enveng_tiny", std::vector<NamedArg>{{"a", ArgValue::of_float(c.a)}}, std::nullopt);
    if (!c.exponent) {
      EXPECT_EQ(r.outcome, "SOLVED") << r.message;
      continue;
    }
    EXPECT_EQ(r.outcome, "INVALID_INPUT");
    EXPECT_EQ(r.message, std::string("Tiny: with these inputs, y comes out at about 1e") + c.exponent +
                             ", smaller than the smallest number this program can represent (about "
                             "1e-308): it is effectively zero.");
  }
}

// Each condition op against the value of its diff; NaN (a failed or complex diff) never holds.
TEST(Solve, ConditionOps) {
  static const Pack ops = [] {
    std::string procedures;
    for (const char* op : {">", "<", ">=", "<=", "!=", "=="}) {
      if (!procedures.empty()) procedures += ",";
      procedures += std::string(R"({"key": "op )") + op + R"(", "name": "Op", "method": "y = a",
        "primary": "y", "inputs": [{"symbol": "a", "kind": "number", "meaning": "value"},
                                   {"symbol": "b", "kind": "number", "meaning": "offset", "required": false}],
        "outputs": [{"symbol": "y", "kind": "number", "meaning": "the value", "expr": {"s": "a"}}],
        "conditions": [{"text": "the test", "op": ")" +
                    op + R"(",
                        "diff": {"+": [{"^": [{"s": "a"}, {"q": [1, 2]}]}, {"s": "b"}]}}]})";
    }
    auto p = load_pack(R"({"distribution": "d", "model": "m", "version": "1", "relations": [],
                           "kinds": {}, "procedures": [)" +
                       procedures + "]}");
    if (!p) std::abort();
    return std::move(*p);
  }();
  struct Case {
    const char* op;
    double a;  // the diff is sqrt(a) + b
    double b;
    bool holds;
  };
  const double nan = std::nan("");
  // clang-format off
  const Case cases[] = {
      {">", 4, -2, false},     {">", 4, -1.9, true},   {"<", 4, -2.1, true},  {"<", 4, -2, false},
      {">=", 4, -2, true},     {"<=", 4, -2, true},    {"<=", 4, -1.9, false},
      {"!=", 4, -2, false},    {"!=", 4, -2 + 5e-13, false}, {"!=", 4, -2 + 2e-12, true},
      {"==", 4, -2, false},    {"==", 4, 0, false},
      {">", -1, 5, false},     {"!=", -1, 5, false},  // sqrt(-1): complex, never holds
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " a=" + std::to_string(c.a) + " b=" + std::to_string(c.b));
    SolveResult r = solve(
        ops, std::string("op ") + c.op,
        std::vector<NamedArg>{{"a", ArgValue::of_float(c.a)}, {"b", ArgValue::of_float(c.b)}}, std::nullopt);
    if (c.holds) {
      EXPECT_EQ(r.outcome, "SOLVED") << r.message;
    } else {
      EXPECT_EQ(r.outcome, "INVALID_INPUT");
      EXPECT_EQ(r.message, "Op: the condition the test does not hold for these inputs.");
    }
  }
  // A NaN never reaches a condition: it is refused where it is read.
  for (const char* op : {">=", "!="}) {
    SCOPED_TRACE(op);
    SolveResult r = solve(ops, std::string("op ") + op,
                          std::vector<NamedArg>{{"a", ArgValue::of_float(4)}, {"b", ArgValue::of_float(nan)}},
                          std::nullopt);
    EXPECT_EQ(r.outcome, "INVALID_INPUT");
    EXPECT_EQ(r.message, "b=nan is not a number.");
  }
}

TEST(Solve, OutcomesFillOnlyTheirFields) {
  SolveResult unknown = solve(pack(), "enveng_nothing", {}, "x");
  EXPECT_EQ(unknown.message, "unknown capability 'enveng_nothing'");
  EXPECT_FALSE(unknown.target.has_value());
  EXPECT_FALSE(unknown.solved_for.has_value());
  EXPECT_TRUE(unknown.name.empty());

  // clang-format off
  SolveResult invalid = solve(pack(), "enveng_fixture_load",
                              std::vector<NamedArg>{{"Q", ArgValue::of_int(1)},
                                                    {"C", ArgValue::of_int(1)},
                                                    {"mode", ArgValue::of_text("invalid")}},
                              std::nullopt);
  // clang-format on
  EXPECT_EQ(invalid.outcome, "INVALID_INPUT");
  EXPECT_EQ(invalid.solved_for, "W");
  EXPECT_EQ(invalid.si.size(), 2u);
  EXPECT_FALSE(invalid.unit.has_value());
  EXPECT_FALSE(invalid.target.has_value());
  EXPECT_TRUE(invalid.name.empty());
  EXPECT_TRUE(invalid.equation.empty());
  EXPECT_TRUE(invalid.inputs.empty());

  SolveResult failed = solve(pack(), "enveng_fixture_load",
                             std::vector<NamedArg>{{"Q", ArgValue::of_int(1)},
                                                   {"C", ArgValue::of_int(1)},
                                                   {"mode", ArgValue::of_text("residual_nan")}},
                             std::nullopt);
  EXPECT_EQ(failed.outcome, "INTERNAL_ERROR");
  EXPECT_EQ(failed.message.size(), 74u);
  EXPECT_TRUE(failed.values.empty());
  EXPECT_EQ(failed.inputs.size(), 3u);

  EXPECT_EQ(internal_error_result().message.size(), 116u);
}

}  // namespace
}  // namespace orvane
