// The verify wrapper with fake bodies: every way the first run can end, every residual rule of the
// re-check, and the OV_DEBUG lines on standard error.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/json.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "environmental-engineering/src/procedures/verify.hpp"
#include "tests/environmental-engineering/fixtures/input_slots.hpp"

namespace orvane::model {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

PyValue dict(std::vector<std::pair<const char*, PyValue>> pairs) {
  std::vector<DictEntry> entries;
  for (auto& [k, v] : pairs) entries.emplace_back(str_value(k), std::move(v));
  return dict_value(std::move(entries));
}

PyResult fail(PyError e) { return std::unexpected(std::move(e)); }

// The fake body's answer to the second run, and the arguments it received.
thread_local std::optional<PyResult> second_answer;
thread_local std::vector<std::string> second_args;
thread_local int second_runs = 0;
// The floating-point exceptions the fake body raises on its second run.
thread_local int second_raises = 0;

PyResult scripted_body(std::span<PyValue> args) {
  ++second_runs;
  if (second_raises) std::feraiseexcept(second_raises);
  second_args.clear();
  for (const PyValue& a : args) second_args.push_back(value_repr(a));
  return *second_answer;
}

std::string describe(const NativeOutcome& o) {
  switch (o.kind) {
    case NativeOutcome::Kind::Invalid: return "Invalid: " + o.message;
    case NativeOutcome::Kind::NotComputed: return "NotComputed";
    case NativeOutcome::Kind::Solved: {
      std::string s = "Solved {";
      for (size_t i = 0; i < o.items.size(); ++i)
        s += (i ? ", " : "") + o.items[i].symbol + ": " + json::write(o.items[i].value);
      return s + "} residual " + residual_text(o.residual);
    }
  }
  return "?";
}

// OV_DEBUG unset, set to the empty text, or set to a value.
enum class Debug { Unset, Empty, Set };

struct Observed {
  std::string outcome;
  std::string stderr_text;
};

Observed run(Debug debug, PyResult first, std::optional<PyResult> second, const InputMap& inputs = {},
             std::string_view input_list = "", bool first_overflowed = false) {
  if (debug == Debug::Unset) unsetenv("OV_DEBUG");
  if (debug == Debug::Empty) setenv("OV_DEBUG", "", 1);
  if (debug == Debug::Set) setenv("OV_DEBUG", "1", 1);
  second_answer = second ? std::move(second) : std::optional<PyResult>(fail(PyError::other("not run")));
  second_runs = 0;
  testing::internal::CaptureStderr();
  NativeOutcome o =
      run_verified(FirstRun(std::move(first), first_overflowed), inputs, scripted_body, slots_of(input_list));
  Observed r{describe(o), testing::internal::GetCapturedStderr()};
  unsetenv("OV_DEBUG");
  return r;
}

TEST(Verify, FirstRun) {
  // clang-format off
  struct Case {
    const char* what;
    PyResult first;
    Debug debug;
    const char* outcome;
    const char* stderr_text;
  } cases[] = {
      {"a Value error is the message", fail(PyError::value("the times must be distinct")), Debug::Set,
       "Invalid: the times must be distinct", ""},
      // Arithmetic that refused the numbers the inputs led to is the question's failure; the line
      // still shows the runtime's own failure.
      {"ZeroDivision", fail(PyError::zero_division()), Debug::Set,
       "Invalid: the inputs lie outside what its formula can compute (a division by zero)",
       "internal error: ZeroDivision\n"},
      {"ZeroDivision, OV_DEBUG empty", fail(PyError::zero_division()), Debug::Empty,
       "Invalid: the inputs lie outside what its formula can compute (a division by zero)",
       "internal error: ZeroDivision\n"},
      {"ZeroDivision, no OV_DEBUG", fail(PyError::zero_division()), Debug::Unset,
       "Invalid: the inputs lie outside what its formula can compute (a division by zero)", ""},
      {"Overflow", fail(PyError::overflow()), Debug::Set,
       "Invalid: the inputs lie outside what its formula can compute (a number beyond the floating-point "
       "range)",
       "internal error: Overflow\n"},
      // A Value failure writes no line, the runtime's as the body's own.
      {"a math domain error", fail(PyError::math_domain()), Debug::Set,
       "Invalid: the inputs lie outside what its formula can compute (a function given a value outside "
       "its domain)",
       ""},
      {"Type", fail(PyError::type("a \"number\" is required")), Debug::Set, "NotComputed",
       "internal error: Type(\"a \\\"number\\\" is required\")\n"},
      // A work budget that ran out is no answer about the inputs.
      {"Unsupported", fail(PyError::unsupported("work limit")), Debug::Set, "NotComputed",
       "internal error: Unsupported(\"work limit\")\n"},
      {"Key, its message escaped", fail(PyError::key("'a\tb\x01\\ \xc3\xa9'")), Debug::Set, "NotComputed",
       "internal error: Key(\"'a\\tb\\u{1}\\\\ \xc3\xa9'\")\n"},
      {"Index", fail(PyError::index()), Debug::Empty, "NotComputed", "internal error: Index\n"},
      {"not a Dict", float_value(1.0), Debug::Set, "NotComputed", ""},
  };
  // clang-format on
  for (Case& c : cases) {
    Observed r = run(c.debug, std::move(c.first), std::nullopt);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_EQ(r.stderr_text, c.stderr_text) << c.what;
    EXPECT_EQ(second_runs, 0) << c.what;
  }
}

TEST(Verify, ResidualRules) {
  PyValue huge = int_from_big(mpz_class(1) << 2000);
  // clang-format off
  struct Case {
    const char* what;
    PyValue first;
    PyResult second;
    std::string outcome;
    const char* stderr_text;
  } cases[] = {
      {"an empty Dict", dict({}), dict({}), "Solved {} residual 0", ""},
      {"equal runs", dict({{"x", float_value(1.5)}, {"n", int_value(2)}}),
       dict({{"x", float_value(1.5)}, {"n", int_value(2)}}), "Solved {x: 1.5, n: 2} residual 0", ""},
      {"about 1e-10 passes quietly", dict({{"x", float_value(1.0)}}), dict({{"x", float_value(1.0000000001)}}),
       "Solved {x: 1.0} residual 0.0000000001000000082640371", ""},
      {"about 1e-8 fails the check", dict({{"x", float_value(1.0)}}), dict({{"x", float_value(1.00000001)}}),
       "Solved {x: 1.0} residual 0.000000009999999839225292",
       "check failed: residual 0.000000009999999839225292\n"},
      {"a whole residual has no fraction", dict({{"x", float_value(1.0)}}), dict({{"x", float_value(-1.0)}}),
       "Solved {x: 1.0} residual 2", "check failed: residual 2\n"},
      {"the largest output counts", dict({{"a", float_value(2.0)}, {"b", float_value(4.0)}}),
       dict({{"a", float_value(1.0)}, {"b", float_value(4.0)}}), "Solved {a: 2.0, b: 4.0} residual 0.5",
       "check failed: residual 0.5\n"},
      {"a key the first run lacks", dict({{"x", float_value(1.0)}}),
       dict({{"x", float_value(1.0)}, {"y", float_value(1.0)}}), "Solved {x: 1.0} residual inf",
       "check failed: residual inf\n"},
      {"an output the second run lacks is not compared", dict({{"x", float_value(1.0)}, {"y", float_value(2.0)}}),
       dict({{"x", float_value(1.0)}}), "Solved {x: 1.0, y: 2.0} residual 0", ""},
      {"a second run that raises Value", dict({{"x", float_value(1.0)}}), fail(PyError::value("no")),
       "Solved {x: 1.0} residual inf", "check failed: residual inf\n"},
      {"a second run that fails with Type", dict({{"x", float_value(1.0)}}), fail(PyError::type("t")),
       "Solved {x: 1.0} residual inf", "check failed: residual inf\n"},
      {"a second run over the work limit", dict({{"x", float_value(1.0)}}),
       fail(PyError::unsupported("work limit")), "Solved {x: 1.0} residual NaN",
       "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
      {"an integer beyond the double range", dict({{"n", huge}}), dict({{"n", huge}}),
       "Solved {n: " + value_repr(huge) + "} residual NaN",
       "check error: Overflow\ncheck failed: residual NaN\n"},
      {"a second run that is not a Dict", dict({{"x", float_value(1.0)}}), list_value({}),
       "Solved {x: 1.0} residual NaN", nullptr},
      {"texts and lists", dict({{"s", str_value("B")}, {"v", list_value({float_value(1.0), int_value(2)})}}),
       dict({{"s", str_value("B")}, {"v", tuple_value({float_value(1.0), float_value(2.0)})}}),
       "Solved {s: \"B\", v: [1.0,2]} residual 0", ""},
  };
  // clang-format on
  for (Case& c : cases) {
    for (Debug debug : {Debug::Set, Debug::Empty, Debug::Unset}) {
      Observed r = run(debug, c.first, c.second);
      EXPECT_EQ(r.outcome, c.outcome) << c.what;
      if (debug == Debug::Unset)
        EXPECT_EQ(r.stderr_text, "") << c.what;
      else if (c.stderr_text)
        EXPECT_EQ(r.stderr_text, c.stderr_text) << c.what;
      else
        EXPECT_TRUE(r.stderr_text.starts_with("check error: ") &&
                    r.stderr_text.ends_with("\ncheck failed: residual NaN\n"))
            << c.what << ": " << r.stderr_text;
    }
  }
}

// An output that overflowed is no answer, even when both runs agree on it: the check fails (and
// the engine answers its check-failure message) instead of a SOLVED with a null value. The second
// run still happens, so a work budget is spent as for any other result.
TEST(Verify, NonFiniteOutputsFailTheCheck) {
  // clang-format off
  struct Case {
    const char* what;
    PyValue first;
    PyResult second;
    const char* outcome;
    const char* stderr_text;
  } cases[] = {
      {"infinity", dict({{"L", float_value(kInf)}, {"L_kg_per_day", float_value(kInf)}}),
       dict({{"L", float_value(kInf)}, {"L_kg_per_day", float_value(kInf)}}),
       "Solved {L: null, L_kg_per_day: null} residual inf", "check failed: residual inf\n"},
      {"NaN", dict({{"x", float_value(kNaN)}}), dict({{"x", float_value(kNaN)}}), "Solved {x: null} residual inf",
       "check failed: residual inf\n"},
      {"-infinity in a list", dict({{"v", list_value({float_value(1.0), float_value(-kInf)})}}),
       dict({{"v", list_value({float_value(1.0), float_value(-kInf)})}}), "Solved {v: [1.0,null]} residual inf",
       "check failed: residual inf\n"},
      {"infinity in a complex", dict({{"z", complex_value(kInf, 0.0)}}), dict({{"z", complex_value(kInf, 0.0)}}),
       "Solved {z: {\"re\":null,\"im\":0.0}} residual inf", "check failed: residual inf\n"},
      {"a finite second run does not rescue it", dict({{"x", float_value(kInf)}}), dict({{"x", float_value(1.0)}}),
       "Solved {x: null} residual inf", "check failed: residual inf\n"},
      {"a check that fails stays NaN", dict({{"x", float_value(kInf)}}), fail(PyError::unsupported("work limit")),
       "Solved {x: null} residual NaN", "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
  };
  // clang-format on
  for (Case& c : cases) {
    for (Debug debug : {Debug::Set, Debug::Empty, Debug::Unset}) {
      Observed r = run(debug, c.first, c.second);
      EXPECT_EQ(r.outcome, c.outcome) << c.what;
      EXPECT_EQ(r.stderr_text, debug == Debug::Unset ? "" : c.stderr_text) << c.what;
      EXPECT_EQ(second_runs, 1) << c.what;
    }
  }
}

// A failed check is the question's only when the first run's outputs hold an infinity or NaN and
// that run overflowed: the inputs carried the formula past the largest double. Any other failed
// check (runs that disagree, whatever they raised; an infinity no overflow made; a check that
// could not be made) stays a failed check, for the engine to answer as its own fault, and an
// overflow or underflow the answer came back from leaves a sound answer alone.
TEST(Verify, AnOverflowToANonFiniteAnswerIsTheInputs) {
  const std::string beyond =
      "Invalid: the inputs lie outside what its formula can compute (a number beyond the floating-point "
      "range)";
  // clang-format off
  struct Case {
    const char* what;
    PyValue first;
    PyResult second;
    bool first_overflowed;
    int second_raised;
    std::string outcome;
  } cases[] = {
      {"both runs overflowed to infinity", dict({{"x", float_value(kInf)}}), dict({{"x", float_value(kInf)}}),
       true, FE_OVERFLOW, beyond},
      {"the first run overflowed to infinity", dict({{"x", float_value(kInf)}}), dict({{"x", float_value(kInf)}}),
       true, 0, beyond},
      {"an overflow to NaN in a list", dict({{"v", list_value({float_value(kNaN)})}}),
       dict({{"v", list_value({float_value(kNaN)})}}), true, 0, beyond},
      {"an infinity no overflow made", dict({{"x", float_value(kInf)}}), dict({{"x", float_value(kInf)}}),
       false, FE_OVERFLOW, "Solved {x: null} residual inf"},
      {"the first run overflowed, finite and disagreeing", dict({{"x", float_value(1.0)}}),
       dict({{"x", float_value(2.0)}}), true, 0, "Solved {x: 1.0} residual 0.5"},
      {"the second run overflowed and disagrees", dict({{"x", float_value(1.0)}}), dict({{"x", float_value(2.0)}}),
       false, FE_OVERFLOW, "Solved {x: 1.0} residual 0.5"},
      {"an underflow and a disagreement", dict({{"x", float_value(1.0)}}), dict({{"x", float_value(0.5)}}),
       false, FE_UNDERFLOW, "Solved {x: 1.0} residual 0.5"},
      {"a harmless underflow keeps the answer", dict({{"x", float_value(0.0)}}), dict({{"x", float_value(0.0)}}),
       false, FE_UNDERFLOW, "Solved {x: 0.0} residual 0"},
      {"an overflow the answer survived", dict({{"x", float_value(1.0)}}), dict({{"x", float_value(1.0)}}),
       true, FE_OVERFLOW, "Solved {x: 1.0} residual 0"},
      {"a check over the work limit stays failed", dict({{"x", float_value(kInf)}}),
       fail(PyError::unsupported("work limit")), true, FE_OVERFLOW, "Solved {x: null} residual NaN"},
  };
  // clang-format on
  for (Case& c : cases) {
    second_raises = c.second_raised;
    Observed r = run(Debug::Unset, c.first, c.second, {}, "", c.first_overflowed);
    second_raises = 0;
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_EQ(second_runs, 1) << c.what;
  }
}

// Bodies run by the dispatcher: a product that may leave the double range, and an infinity that
// is no arithmetic's.
Val product_body(Val a, Val b) { return finish({{"p", a * b}}); }
Val infinity_body(Val, Val) { return finish({{"p", Val(kInf)}}); }

// The exceptions of the first run are the dispatcher's to watch, cleared before it starts: those
// left over from earlier work on the thread explain nothing. A product that underflows to zero is
// an answer.
TEST(Verify, TheDispatcherWatchesTheFirstRun) {
  const std::string beyond =
      "Invalid: the inputs lie outside what its formula can compute (a number beyond the floating-point "
      "range)";
  struct Case {
    BodyFn body;
    double a, b;
    std::string outcome;
  } cases[] = {
      {bind_body<&product_body>("enveng_product").run, 1e200, 1e200, beyond},
      {bind_body<&product_body>("enveng_product").run, -1e200, 1e200, beyond},
      {bind_body<&product_body>("enveng_product").run, 1e-200, 1e-200, "Solved {p: 0.0} residual 0"},
      {bind_body<&product_body>("enveng_product").run, 2.0, 3.0, "Solved {p: 6.0} residual 0"},
      {bind_body<&infinity_body>("enveng_infinity").run, 1.0, 1.0, "Solved {p: null} residual inf"},
  };
  unsetenv("OV_DEBUG");
  for (const Case& c : cases) {
    InputMap inputs;
    inputs["a"] = InputValue::of_number(c.a);
    inputs["b"] = InputValue::of_number(c.b);
    std::feraiseexcept(FE_OVERFLOW | FE_UNDERFLOW);
    EXPECT_EQ(describe(dispatch(slots_of("a b"), c.body, inputs)), c.outcome) << c.a << ", " << c.b;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// A body of a hundred additions.
Val hundred_steps(Val x) {
  Val total = 0.0;
  for (int i = 0; i < 100; ++i) total = total + x;
  return finish({{"total", total}});
}

// A figure's work budget that runs out during the check: the residual is NaN, the answer stands.
TEST(Verify, WorkLimitDuringTheCheck) {
  BodyFn body = bind_body<&hundred_steps>("enveng_hundred").run;
  InputMap inputs;
  inputs["x"] = InputValue::of_number(0.5);
  PyValue args[] = {float_value(0.5)};
  PyResult first = body(std::span<PyValue>(args));
  WorkLimit& limit = thread_work_limit();
  uint64_t saved = limit.work_limit;
  limit.work_limit = limit.work_steps + 50;
  setenv("OV_DEBUG", "", 1);
  testing::internal::CaptureStderr();
  NativeOutcome o = run_verified(FirstRun(std::move(first), false), inputs, body, slots_of("x"));
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("OV_DEBUG");
  bool hit = limit.work_limit_hit;
  limit.work_limit = saved;
  limit.work_limit_hit = false;
  EXPECT_EQ(describe(o), "Solved {total: 50.0} residual NaN");
  EXPECT_EQ(err, "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n");
  EXPECT_TRUE(hit);
}

TEST(Verify, SecondRunReadsFreshInputsInPackOrder) {
  InputMap inputs;
  inputs["c"] = InputValue::of_text("x");
  inputs["a"] = InputValue::of_number(2.0);
  inputs["v"] = InputValue::of_vector({1.0, 2.0});
  inputs["unused"] = InputValue::of_integer(9);
  PyValue out = dict({{"y", float_value(1.0)}});
  Observed r = run(Debug::Unset, out, out, inputs, "a b? c v");
  EXPECT_EQ(r.outcome, "Solved {y: 1.0} residual 0");
  EXPECT_EQ(second_args, (std::vector<std::string>{"2.0", "None", "'x'", "[1.0, 2.0]"}));
  // A required input missing from the map fails the second run's reading: residual infinity.
  r = run(Debug::Unset, out, out, inputs, "a missing");
  EXPECT_EQ(r.outcome, "Solved {y: 1.0} residual inf");
  EXPECT_EQ(second_runs, 0);
}

TEST(Verify, ItemsUseTheTextOfTheKey) {
  PyValue first = dict_value({{int_value(1), float_value(0.5)}, {str_value("k"), none_value()}});
  Observed r = run(Debug::Unset, first, first);
  EXPECT_EQ(r.outcome, "Solved {1: 0.5, k: null} residual inf");  // None cannot be compared
}

// An item carries the number its text was written from only for a finite Float, and then the text
// reads back to it (-0.0 is written and carried as 0.0); the engine takes the number for the text.
TEST(Verify, ItemsCarryTheNumberOfTheirText) {
  unsetenv("OV_DEBUG");
  struct Case {
    const char* what;
    PyValue value;
    std::optional<double> number;
  } cases[] = {
      {"a Float", float_value(7199.99424), 7199.99424},
      {"a Float of 17 digits", float_value(0.1 + 0.2), 0.1 + 0.2},
      {"negative zero", float_value(-0.0), 0.0},
      {"a tiny Float", float_value(5e-324), 5e-324},
      {"an Int", int_value(3), std::nullopt},
      {"a Bool", bool_value(true), std::nullopt},
      {"a list of Floats", list_value({float_value(1.0)}), std::nullopt},
      {"an infinity", float_value(kInf), std::nullopt},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PyValue out = dict({{"y", c.value}});
    second_answer = PyResult(out);
    NativeOutcome o = run_verified(FirstRun(out, false), InputMap{}, scripted_body, slots_of(""));
    ASSERT_EQ(o.kind, NativeOutcome::Kind::Solved);
    ASSERT_EQ(o.items.size(), 1u);
    const OutputItem& item = o.items[0];
    ASSERT_EQ(item.number.has_value(), c.number.has_value());
    if (!c.number) continue;
    EXPECT_EQ(std::signbit(*item.number), std::signbit(*c.number));
    EXPECT_EQ(*item.number, *c.number);
    EXPECT_EQ(item.value.to_double(), item.number);
  }
}

TEST(RelativeResidual, Cases) {
  // clang-format off
  struct Case {
    PyValue a, b;
    const char* residual;
  } cases[] = {
      {float_value(0.0), float_value(1e-16), "0.0"},
      {float_value(0.0), float_value(2e-15), "1.0"},
      {float_value(2.0), float_value(1.0), "0.5"},
      {int_value(1), float_value(1.0), "0.0"},
      {bool_value(true), int_value(1), "0.0"},
      {str_value("yes"), str_value("yes"), "0.0"},
      {str_value("yes"), str_value("no"), "inf"},
      {list_value({float_value(1.0), float_value(2.0)}), tuple_value({float_value(1.0), float_value(2.0)}), "0.0"},
      {list_value({float_value(1.0)}), list_value({float_value(1.0), float_value(2.0)}), "inf"},
      {list_value({float_value(1.0)}), float_value(1.0), "inf"},
      {list_value({}), list_value({}), "0.0"},
      {list_value({list_value({float_value(4.0)})}), list_value({list_value({float_value(2.0)})}), "0.5"},
      {none_value(), none_value(), "inf"},
      {float_value(kNaN), float_value(kNaN), "nan"},
      {float_value(kInf), float_value(kInf), "nan"},
      {float_value(kInf), float_value(1.0), "nan"},
  };
  // clang-format on
  for (const Case& c : cases) {
    PyResult r = relative_residual(c.a, c.b);
    EXPECT_EQ(r ? value_repr(*r) : py_error_debug(r.error()), c.residual)
        << value_repr(c.a) << " vs " << value_repr(c.b);
  }
  PyValue huge = int_from_big(mpz_class(1) << 2000);
  EXPECT_EQ(py_error_debug(relative_residual(huge, huge).error()), "Overflow");
}

TEST(ResidualText, PlainDecimal) {
  // clang-format off
  struct Case {
    double r;
    const char* text;
  } cases[] = {{0.0, "0"}, {2.0, "2"}, {2.5e-9, "0.0000000025"}, {0.5, "0.5"}, {1e20, "100000000000000000000"},
               {kInf, "inf"}, {kNaN, "NaN"}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(residual_text(c.r), c.text);
}

}  // namespace
}  // namespace orvane::model
