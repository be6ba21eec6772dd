// The procedure language: literals, one runtime operation per written operation, raising and its
// edges, the validators' messages and orders, and output finishing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"

namespace orvane::model {
namespace {

// Turns a result into the text the tests compare. A success gives its Python repr, and a
// Value-kind error gives its bare message, so a failed require or validator reads as its plain
// sentence. Every other kind gives "error " and its debug form, so "error ZeroDivision" and "math
// domain error" stay apart.
std::string outcome(const PyResult& r) {
  if (!r) {
    if (r.error().kind == PyErrorKind::Value) return r.error().message;
    return "error " + py_error_debug(r.error());
  }
  return value_repr(*r);
}

// The NaN and infinities that the validator and finishing cases feed in. They are never typed as
// literals.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Counts the work steps that f charges to the thread's work limit, as the counter after the call
// minus the counter before. Anything else run on the thread in between would be counted too.
uint64_t steps_of(const std::function<void()>& f) {
  uint64_t before = thread_work_limit().work_steps;
  f();
  return thread_work_limit().work_steps - before;
}

// Literals follow Python's kinds. Int times Int stays an Int ("14"), Int times float is a float
// ("14.0"), and Int divided by Int is true division ("0.5"). Strings repr with quotes, and
// booleans and None print as Python does.
TEST(Language, LiteralsKeepTheirKinds) {
  EXPECT_EQ(value_repr((Val(7) * 2).value()), "14");
  EXPECT_EQ(value_repr((Val(7) * 2.0).value()), "14.0");
  EXPECT_EQ(value_repr((Val(1) / 2).value()), "0.5");
  EXPECT_EQ(value_repr(Val("B").value()), "'B'");
  EXPECT_EQ(value_repr(Val(true).value()), "True");
  EXPECT_EQ(value_repr(Val().value()), "None");
  EXPECT_EQ(value_repr(tuple({1, 2.5, "x"}).value()), "(1, 2.5, 'x')");
  EXPECT_EQ(value_repr(list({}).value()), "[]");
}

// The cases show the charging rule. Each binary arithmetic operator or ordering comparison costs
// one step, while ==, unary minus, pow, exp and sum cost none. In "x > y && x < y" the first test
// is false for x = 2, y = 3, so && never runs the second and only 1 step is charged.
TEST(Language, OneRuntimeOperationPerWrittenOperation) {
  Val x = 2.0, y = 3.0;
  // clang-format off
  struct Case {
    const char* formula;
    std::function<void()> run;
    // Steps the run must charge. finish adds none of its own: its 2 come from x + y and x * y.
    uint64_t steps;
  } cases[] = {
      {"x + y", [&] { (void)(x + y); }, 1},
      {"(x * y) / (x - y)", [&] { (void)((x * y) / (x - y)); }, 3},
      {"0 < x and x <= y", [&] { (void)(0 < x && x <= y); }, 2},
      {"x > y (y < x) short-circuits the and", [&] { (void)(x > y && x < y); }, 1},
      {"x == 0, -x, x ** 2, exp(x)", [&] { (void)(x == 0, -x, pow(x, 2), exp(x)); }, 0},
      {"sum of a list adds without steps", [&] { (void)sum(list({x, y})); }, 0},
      {"4.0 / 3.0 * x with the first literal a value", [&] { (void)(Val(4.0) / 3.0 * x); }, 2},
      {"a finished output list", [&] { (void)finish({{"a", x + y}, {"b", x * y}}); }, 2},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(steps_of(c.run), c.steps) << c.formula;
}

// Failures surface as errors rather than as inf or NaN. 1.0 / 0 raises ZeroDivision, a Str minus
// an Int raises Type, and log of a negative or log10 of zero raise a Value error. An index past
// the end raises Index.
TEST(Language, FailuresRaiseToTheEdge) {
  EXPECT_EQ(outcome(attempt([] { return Val(1.0) / 0; })), "error ZeroDivision");
  EXPECT_EQ(outcome(attempt([] { return Val("a") - 1; })), "error Type(\"unsupported operand for -\")");
  EXPECT_EQ(outcome(attempt([] { return log(Val(-1.0)); })), "math domain error");
  EXPECT_EQ(outcome(attempt([] { return log10(Val(0.0)); })), "math domain error");
  // An Int argument still gives a float, and log10 of 1000 is exactly 3.0.
  EXPECT_EQ(outcome(attempt([] { return log10(Val(1000)); })), "3.0");
  EXPECT_EQ(outcome(attempt([] { return list({1})[Val(5)]; })), "error Index");
  EXPECT_EQ(outcome(attempt([] { return Val(1.0) + 2; })), "3.0");
  EXPECT_EQ(outcome(attempt_void([] { require(false, "x must be y"); })), "x must be y");
  EXPECT_EQ(outcome(attempt_void([] {})), "None");
}

// A body bound for the dispatcher: its raise stops at the adapter.
Val halve(Val x) {
  // The check raises before the division, so a zero or negative x never reaches x / 2.
  check_positive("the value x", {x});
  return x / 2;
}

TEST(Language, BoundBodiesAnswerValues) {
  // bind_body is constexpr and takes its arity from halve's single parameter. run takes the
  // arguments as a span of PyValue.
  constexpr BodyEntry entry = bind_body<&halve>("enveng_halve");
  EXPECT_EQ(entry.arity, 1u);
  PyValue ok[] = {int_value(3)};
  // The Int 3 is halved by true division, giving the float 1.5.
  EXPECT_EQ(outcome(entry.run(std::span<PyValue>(ok))), "1.5");
  PyValue bad[] = {int_value(0)};
  // The raise from check_positive stops at the adapter and comes back as a Value error carrying
  // the validator's sentence.
  EXPECT_EQ(outcome(entry.run(std::span<PyValue>(bad))), "the value x must be a positive number");
  // An empty span is refused with a Type error before the body runs.
  EXPECT_EQ(outcome(entry.run({})), "error Type(\"wrong number of inputs\")");
}

// ---------------------------------------------------------------------------------------------
// Validators

TEST(Validators, MessagesAndOrder) {
  // clang-format off
  struct Case {
    // Names the case in a failure. The cases fix several rules. True and -0.0 fail check_positive,
    // yet -0.0 passes check_nonnegative. A Fraction or Str is not a positive number. The first
    // failing value ends a check. check_fraction reports NaN with the finiteness message, and its
    // two flags open the ends at 0 and at 1.
    const char* what;
    std::function<void()> check;
    // The expected text, "None" when the check passes. More rules show here. check_sound_level
    // reads True as 1 and raises Type on a Str. check_isotherm_data checks lengths first, then
    // every Ce value before any qe value. A D0 equal to DOsat passes, while the next double above
    // it fails. require uses Python truthiness, so 0, None and [] fail while NaN passes.
    const char* outcome;
  } cases[] = {
      {"positive: a zero", [] { check_positive("the travel time t", {1.0, 0.0}); },
       "the travel time t must be a positive number"},
      {"positive: all positive", [] { check_positive("the travel time t", {1.0, 2.5}); }, "None"},
      {"positive: empty", [] { check_positive("x", {}); }, "None"},
      {"positive: True is not a number", [] { check_positive("x", {true}); }, "x must be a positive number"},
      {"positive: NaN", [] { check_positive("x", {kNaN}); }, "x must be a positive number"},
      {"positive: inf", [] { check_positive("x", {kInf}); }, "x must be a positive number"},
      {"positive: -inf", [] { check_positive("x", {-kInf}); }, "x must be a positive number"},
      {"positive: -0.0", [] { check_positive("x", {-0.0}); }, "x must be a positive number"},
      {"positive: an Int", [] { check_positive("x", {3}); }, "None"},
      {"positive: a Fraction is not a number here",
       [] { check_positive("x", {Val(fraction_value(mpq_class(1, 2)))}); }, "x must be a positive number"},
      {"positive: a Str", [] { check_positive("x", {"5"}); }, "x must be a positive number"},
      {"positive: a List of values", [] { check_positive("every level", list({1.0, -2.0})); },
       "every level must be a positive number"},
      {"positive: the first failing value ends it", [] { check_positive("x", {0.0, "s"}); },
       "x must be a positive number"},
      {"nonnegative: -0.0", [] { check_nonnegative("x", {-0.0}); }, "None"},
      {"nonnegative: zero", [] { check_nonnegative("the initial deficit D0", {0}); }, "None"},
      {"nonnegative: negative", [] { check_nonnegative("the initial deficit D0", {-1e-300}); },
       "the initial deficit D0 must be zero or positive"},
      {"nonnegative: True", [] { check_nonnegative("x", {false}); }, "x must be zero or positive"},
      {"nonnegative: NaN", [] { check_nonnegative("x", {kNaN}); }, "x must be zero or positive"},
      {"finite: NaN", [] { check_finite({1.0, kNaN}); }, "every input must be a finite number"},
      {"finite: inf", [] { check_finite(list({kInf})); }, "every input must be a finite number"},
      {"finite: True", [] { check_finite({true}); }, "every input must be a finite number"},
      {"finite: numbers", [] { check_finite({-5, 0.0, 1e308}); }, "None"},
      {"fraction: 0 closed", [] { check_fraction("eta", 0.0, false, false); }, "None"},
      {"fraction: 0 open", [] { check_fraction("eta", 0.0, true, false); }, "eta must be a fraction between 0 and 1"},
      {"fraction: 1 closed", [] { check_fraction("eta", 1.0, false, false); }, "None"},
      {"fraction: 1 open", [] { check_fraction("eta", 1.0, false, true); }, "eta must be a fraction between 0 and 1"},
      {"fraction: inside, both open", [] { check_fraction("eta", 0.5, true, true); }, "None"},
      {"fraction: 1.5", [] { check_fraction("eta", 1.5, false, false); }, "eta must be a fraction between 0 and 1"},
      {"fraction: -0.1", [] { check_fraction("eta", -0.1, false, false); }, "eta must be a fraction between 0 and 1"},
      {"fraction: NaN", [] { check_fraction("eta", kNaN, false, false); }, "every input must be a finite number"},
      {"sound level: both ends", [] { check_sound_level(list({-50.0, 250.0}), "every level"); }, "None"},
      {"sound level: 250.5", [] { check_sound_level(list({70.0, 250.5}), "every level"); },
       "every level must be a sound level in dB between -50 and 250"},
      {"sound level: -50.5", [] { check_sound_level(tuple({-50.5}), "Lt"); },
       "Lt must be a sound level in dB between -50 and 250"},
      {"sound level: NaN", [] { check_sound_level(list({kNaN}), "every level"); },
       "every level must be a sound level in dB between -50 and 250"},
      {"sound level: True is the number 1", [] { check_sound_level(list({true}), "L"); }, "None"},
      {"sound level: a Str", [] { check_sound_level(list({"70"}), "L"); }, "error Type(\"a number is required\")"},
      {"isotherm: unequal lengths", [] { check_isotherm_data(list({1, 2, 3}), list({1, 2, 3, 4})); },
       "give at least three points (Ce and qe of equal length)"},
      {"isotherm: two pairs", [] { check_isotherm_data(list({1, 2}), list({1, 2})); },
       "give at least three points (Ce and qe of equal length)"},
      {"isotherm: a zero loading", [] { check_isotherm_data(list({1, 2, 3}), list({1, 0, 3})); },
       "every concentration and loading must be positive"},
      {"isotherm: Ce before qe", [] { check_isotherm_data(list({1, 2, -3}), list({1, 2, "x"})); },
       "every concentration and loading must be positive"},
      {"isotherm: qe's Str after good Ce", [] { check_isotherm_data(list({1, 2, 3}), list({1, 2, "x"})); },
       "error Type(\"a number is required\")"},
      {"isotherm: True counts as 1", [] { check_isotherm_data(list({true, 2, 3}), list({1, 2, 3})); }, "None"},
      {"isotherm: not sized", [] { check_isotherm_data(Val(3), list({1, 2, 3})); }, "error Type(\"object has no len()\")"},
      {"streeter-phelps: DOsat 0", [] { check_streeter_phelps(0.2, 0.4, 0.01, 0.001, 0); },
       "kd, ka, L0 and DOsat must be a positive number"},
      {"streeter-phelps: negative D0", [] { check_streeter_phelps(0.2, 0.4, 0.01, -0.001, 0.009); },
       "the initial deficit D0 must be zero or positive"},
      {"streeter-phelps: D0 equal to DOsat", [] { check_streeter_phelps(0.2, 0.4, 0.01, 0.009, 0.009); }, "None"},
      {"streeter-phelps: D0 above DOsat",
       [] { check_streeter_phelps(0.2, 0.4, 0.01, std::nextafter(0.009, 1.0), 0.009); },
       "the initial deficit cannot exceed the saturation concentration"},
      {"require: 0", [] { require(Val(0), "m"); }, "m"},
      {"require: None", [] { require(Val(), "m"); }, "m"},
      {"require: an empty list", [] { require(list({}), "m"); }, "m"},
      {"require: NaN is true", [] { require(Val(kNaN), "m"); }, "None"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(outcome(attempt_void(c.check)), c.outcome) << c.what;
}

// In SI, k and kd are per second and SRT is 864000 s. The result equals Ks (1 + kd SRT) / (SRT (Y
// k - kd) - 1). Here kd SRT = 0.6 and SRT (Y k - kd) = 29.4, so 0.06 × 1.6 / 28.4 =
// 0.0033802816901….
TEST(Validators, Washout) {
  // Y = 0.6, k = 5/day, Ks = 60 g/m^3, kd = 0.06/day, SRT = 10 days, in SI.
  EXPECT_EQ(outcome(attempt([] { return check_washout(0.6, 5.0 / 86400, 0.06, 0.06 / 86400, 864000.0); })),
            "0.0033802816901408453");
  // SRT (Y k - kd) exactly 1 fails: the test is strict.
  EXPECT_EQ(outcome(attempt([] { return check_washout(1.0, 0.5, 1.0, 0.0, 2.0); })),
            "the SRT is below the washout limit (SRT (Y k - kd) must exceed 1)");
  // A Str k is not caught by the check itself: Y * k raises the Type error.
  EXPECT_EQ(outcome(attempt([] { return check_washout(1.0, "k", 1.0, 0.0, 2.0); })),
            "error Type(\"unsupported operand for *\")");
}

// ---------------------------------------------------------------------------------------------
// Output finishing

TEST(Finishing, CleanValue) {
  // clean_value rounds floats to 12 significant digits, as with 2/3 giving 0.666666666667.
  // 999999999999.5 rounds up to 1000000000000.0, and -0.0 becomes 0.0. Ints, booleans, Strs and
  // None pass through unchanged. A Fraction or a zero complex becomes a float, and a tuple becomes
  // a list.
  struct Case {
    Val value;
    // The repr expected after cleaning.
    const char* cleaned;
  } cases[] = {
      {0.1 + 0.2, "0.3"},
      {2.0 / 3.0, "0.666666666667"},
      {123456789.12345679, "123456789.123"},
      {123456789012345.0, "123456789012000.0"},
      {999999999999.5, "1000000000000.0"},
      {1.2345678901234567e+300, "1.23456789012e+300"},
      {3.3333333333333334e-08, "3.33333333333e-08"},
      {5e-324, "5e-324"},
      {-2.0 / 3.0, "-0.666666666667"},
      {-0.0, "0.0"},
      {0.0, "0.0"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNaN, "nan"},
      {7, "7"},
      {0, "0"},
      {true, "True"},
      {"B", "'B'"},
      {Val(), "None"},
      {Val(fraction_value(mpq_class(2, 3))), "0.666666666667"},
      {Val(fraction_value(mpq_class(0, 1))), "0.0"},
      {Val(complex_value(0.0, 0.0)), "0.0"},
      {tuple({1.23456789012345, 2}), "[1.23456789012, 2]"},
      {list({list({0.1 + 0.2})}), "[[0.3]]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(attempt([&] { return clean_value(c.value); })), c.cleaned)
        << value_repr(c.value.value());
  // A complex with a nonzero imaginary part has no real value to give, so it is refused.
  EXPECT_EQ(outcome(attempt([] { return clean_value(Val(complex_value(1.0, 2.0))); })),
            "error Type(\"a number is required\")");
  // Cleaning descends into lists, so a dict found inside one is refused as not a number.
  EXPECT_EQ(outcome(attempt([] {
              return clean_value(list({1.0, Val(dict_value({}))}));
            })),
            "error Type(\"a number is required\")");
}

// finish_outputs builds a new dict that keeps the keys in their given order rather than sorting
// them. It cleans each value and leaves the original dict unchanged.
TEST(Finishing, Outputs) {
  Val outputs =
      Val(dict_value({{str_value("b"), float_value(1.0)}, {str_value("a"), float_value(0.1 + 0.2)}}));
  EXPECT_EQ(outcome(attempt([&] { return finish_outputs(outputs); })), "{'b': 1.0, 'a': 0.3}");
  EXPECT_EQ(value_repr(outputs.value()), "{'b': 1.0, 'a': 0.30000000000000004}");  // left as it was
  EXPECT_EQ(outcome(attempt([] { return finish_outputs(Val(dict_value({}))); })), "{}");
  // finish builds the dict from name and value pairs and cleans each value the same way, so -0.0
  // is reported as 0.0.
  EXPECT_EQ(outcome(attempt([] {
              return finish({{"C", 2.0 / 3.0}, {"n", 3}, {"z", -0.0}});
            })),
            "{'C': 0.666666666667, 'n': 3, 'z': 0.0}");
  // Anything other than a dict is refused with an error.
  EXPECT_FALSE(attempt([] { return finish_outputs(list({})); }).has_value());
}

// The key Strs are shared within a thread, each with its own text, and another thread boxes its own.
TEST(Finishing, OutputKeysSharedPerThread) {
  // Asking for the same text twice on one thread gives the same boxed Str.
  const PyValue a = output_key("DO_min");
  const PyValue b = output_key("DO_min");
  EXPECT_EQ(a.box(), b.box());
  EXPECT_EQ(str_of(a), "DO_min");
  // Many keys at once (more than share a slot of the table) each answer their own text.
  const PyValue keys[] = {output_key("a"),  output_key("b"),  output_key("c"),   output_key("tc"),
                          output_key("xc"), output_key("D"),  output_key("DO"),  output_key("DO_mgL"),
                          output_key("Dc"), output_key("kd"), output_key("C_x"), output_key("")};
  // The expected texts, in the order of keys above, including the empty key.
  const char* texts[] = {"a", "b", "c", "tc", "xc", "D", "DO", "DO_mgL", "Dc", "kd", "C_x", ""};
  for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(str_of(keys[i]), texts[i]);

  const PyBox* other = nullptr;
  // A key boxed on another thread gets its own box, so the shared keys never cross threads.
  std::thread([&] { other = output_key("DO_min").box(); }).join();
  EXPECT_NE(other, a.box());

  // Successive finish calls reuse the thread's key box for "DO_min", and each call still carries
  // its own value.
  Val two = finish({{"DO_min", 1.0}});
  Val again = finish({{"DO_min", 2.0}});
  EXPECT_EQ(dict_of(two.value()).entries[0].first.box(), dict_of(again.value()).entries[0].first.box());
  EXPECT_EQ(value_repr(again.value()), "{'DO_min': 2.0}");
}

}  // namespace
}  // namespace orvane::model
