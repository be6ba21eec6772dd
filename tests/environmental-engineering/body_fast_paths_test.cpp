// The body language's fast paths against the general ones: the inline operators against the
// runtime's own, and the BOD kernels on doubles against the same formulas on values, each compared
// by result (or error), work steps used and the work-limit flag, with no limit and under every
// limit that stops part-way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "engine/runtime/pymath.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/list_sums.hpp"
#include "tests/environmental-engineering/work_trace.hpp"

namespace orvane::model {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(BodyFastPaths, OperatorsAnswerAsTheRuntime) {
  const std::vector<PyValue> operands = {float_value(1.5),     float_value(-0.0), float_value(0.0),
                                         float_value(kNaN),    float_value(kInf), float_value(1e308),
                                         int_value(0),         int_value(3),      int_value(-7),
                                         int_value(INT64_MAX), bool_value(true),  str_value("x")};
  struct Op {
    const char* name;
    std::function<Val(const Val&, const Val&)> body;
    std::function<PyResult(const PyValue&, const PyValue&)> runtime;
  };
  auto as_result = [](PyBoolResult b) -> PyResult {
    if (!b) return std::unexpected(b.error());
    return bool_value(*b);
  };
  const Op ops[] = {
      {"+", [](const Val& a, const Val& b) { return a + b; }, binary_add},
      {"-", [](const Val& a, const Val& b) { return a - b; }, binary_sub},
      {"*", [](const Val& a, const Val& b) { return a * b; }, binary_mul},
      {"/", [](const Val& a, const Val& b) { return a / b; }, binary_div},
      {"<", [](const Val& a, const Val& b) { return Val(a < b); },
       [&](const PyValue& a, const PyValue& b) { return as_result(less_than(a, b)); }},
      {"<=", [](const Val& a, const Val& b) { return Val(a <= b); },
       [&](const PyValue& a, const PyValue& b) { return as_result(less_equal(a, b)); }},
      {"==", [](const Val& a, const Val& b) { return Val(a == b); },
       [](const PyValue& a, const PyValue& b) -> PyResult { return bool_value(value_eq(a, b)); }},
  };
  for (const Op& op : ops) {
    for (const PyValue& a : operands) {
      for (const PyValue& b : operands) {
        SCOPED_TRACE(value_repr(a) + " " + op.name + " " + value_repr(b));
        for (long allowed : {-1L, 0L}) {
          Trace body = trace([&] { return attempt([&] { return op.body(Val(a), Val(b)); }); }, allowed);
          Trace runtime = trace([&] { return op.runtime(a, b); }, allowed);
          EXPECT_EQ(body, runtime);
        }
      }
    }
  }
}

TEST(BodyFastPaths, MathOfAFloatAnswersAsTheMathModule) {
  for (double x : {0.0, -0.0, 1.0, -1.0, -1.5, 1e-20, 710.0, -800.0, kNaN, kInf, -kInf, 1e-310}) {
    SCOPED_TRACE(x);
    const PyValue v = float_value(x);
    EXPECT_EQ(trace([&] { return attempt([&] { return exp(Val(v)); }); }),
              trace([&] { return math_call("exp", v); }));
    EXPECT_EQ(trace([&] { return attempt([&] { return log(Val(v)); }); }),
              trace([&] { return math_call("log", v); }));
    EXPECT_EQ(trace([&] { return attempt([&] { return expm1(Val(v)); }); }),
              trace([&] { return math_call("expm1", v); }));
    EXPECT_EQ(trace([&] { return attempt([&] { return log1p(Val(v)); }); }),
              trace([&] { return math_call("log1p", v); }));
    EXPECT_EQ(trace([&] { return attempt([&] { return sqrt(Val(v)); }); }),
              trace([&] { return math_call("sqrt", v); }));
    EXPECT_EQ(trace([&] { return attempt([&] { return log10(Val(v)); }); }),
              trace([&] { return math_call("log10", v); }));
    EXPECT_EQ(isfinite(Val(v)), std::isfinite(x));
  }
}

TEST(BodyFastPaths, PowerOfAFloatAnswersAsTheRuntime) {
  // Positive, negative, zero, tiny, huge and non-finite bases; whole, fractional, huge and
  // non-finite exponents, as Floats and as Ints: real answers, overflows, complex answers, zero
  // to a negative power.
  const std::vector<PyValue> bases = {float_value(1.5),   float_value(-1.5),   float_value(0.0),
                                      float_value(-0.0),  float_value(2.0),    float_value(-2.0),
                                      float_value(1e308), float_value(5e-324), float_value(kNaN),
                                      float_value(kInf),  float_value(-kInf),  int_value(2)};
  const std::vector<PyValue> exponents = {
      float_value(2.0),    float_value(0.5),  float_value(-1.0),  float_value(0.0),
      float_value(-0.0),   float_value(3.0),  float_value(1e308), float_value(-1e308),
      float_value(1024.0), float_value(kNaN), float_value(kInf),  float_value(-kInf),
      int_value(0),        int_value(3),      int_value(-2),      int_value(INT64_MAX)};
  for (const PyValue& a : bases) {
    for (const PyValue& b : exponents) {
      SCOPED_TRACE(value_repr(a) + " ** " + value_repr(b));
      EXPECT_EQ(trace([&] { return attempt([&] { return pow(Val(a), Val(b)); }); }),
                trace([&] { return power(a, b); }));
    }
  }
}

// The same data as Floats (the kernels' path on doubles) and with the times as Ints (the general
// path: an Int time meets a Float rate through its double, so every operation has the same result).
Val floats(std::initializer_list<double> xs) {
  std::vector<Val> items;
  for (double x : xs) items.push_back(x);
  return list(std::move(items));
}
Val ints(std::initializer_list<int> xs) {
  std::vector<Val> items;
  for (int x : xs) items.push_back(x);
  return list(std::move(items));
}

TEST(BodyFastPaths, BodKernelsStopWhereTheFormulasStop) {
  const Val t_floats = floats({1.0, 2.0, 3.0, 5.0, 7.0, 10.0});
  const Val t_ints = ints({1, 2, 3, 5, 7, 10});
  const Val y = floats({41.0, 74.0, 98.0, 132.0, 152.0, 168.0});
  // A usual rate; a rate so small that every 1 - e^(-k t) is 0 (L0 divides by zero); a negative
  // rate whose e^(-k t) overflows in the first term.
  for (double k : {0.23, 1e-300, -1000.0}) {
    SCOPED_TRACE(k);
    const Trace whole = trace([&] { return attempt([&] { return bod_stationarity(Val(k), t_ints, y); }); });
    for (long allowed = -1; allowed <= static_cast<long>(whole.steps) + 1; ++allowed) {
      SCOPED_TRACE(allowed);
      EXPECT_EQ(
          trace([&] { return attempt([&] { return bod_stationarity(Val(k), t_floats, y); }); }, allowed),
          trace([&] { return attempt([&] { return bod_stationarity(Val(k), t_ints, y); }); }, allowed));
      EXPECT_EQ(trace([&] { return attempt([&] { return bod_best_l0(Val(k), t_floats, y); }); }, allowed),
                trace([&] { return attempt([&] { return bod_best_l0(Val(k), t_ints, y); }); }, allowed));
    }
  }
}

TEST(BodyFastPaths, BodKernelsRefuseTheirFirstStepPastTheLimit) {
  // The count already beyond the limit (steps went on after a refusal): the first step counts and
  // fails, on doubles as on values.
  const Val t_floats = floats({1.0, 2.0, 3.0});
  const Val t_ints = ints({1, 2, 3});
  const Val y = floats({41.0, 74.0, 98.0});
  auto past_limit = [](const std::function<PyResult()>& f) {
    WorkLimit& w = thread_work_limit();
    const uint64_t saved = w.work_limit;
    w.work_steps += 10;
    w.work_limit = w.work_steps - 3;
    w.work_limit_hit = false;
    const uint64_t before = w.work_steps;
    PyResult r = f();
    Trace t{outcome_of(r), w.work_steps - before, w.work_limit_hit};
    w.work_limit = saved;
    w.work_limit_hit = false;
    return t;
  };
  const Trace general =
      past_limit([&] { return attempt([&] { return bod_stationarity(Val(0.23), t_ints, y); }); });
  EXPECT_EQ(general.steps, 1u);
  EXPECT_TRUE(general.hit);
  EXPECT_EQ(past_limit([&] { return attempt([&] { return bod_stationarity(Val(0.23), t_floats, y); }); }),
            general);
  EXPECT_EQ(past_limit([&] { return attempt([&] { return bod_best_l0(Val(0.23), t_floats, y); }); }),
            general);
}

TEST(BodyFastPaths, BodScanStopsWhereEachCallStops) {
  const Val t_floats = floats({1.0, 2.0, 3.0, 5.0, 7.0, 10.0});
  const Val t_ints = ints({1, 2, 3, 5, 7, 10});
  const Val y = floats({41.0, 74.0, 98.0, 132.0, 152.0, 168.0});
  // Float rates, an Int rate among them (the general path in the middle of a scan), a rate whose
  // L0 divides by zero and one whose e^(-k t) overflows.
  const std::vector<std::vector<Val>> scans = {
      {Val(0.1), Val(0.23), Val(2), Val(0.5)}, {Val(0.23), Val(1e-300)}, {Val(0.23), Val(-1000.0)}};
  for (const std::vector<Val>& rates : scans) {
    auto each_call = [&] {
      std::vector<Val> g;
      for (const Val& k : rates) g.push_back(bod_stationarity(k, t_ints, y));
      return list(std::move(g));
    };
    const Trace whole = trace([&] { return attempt(each_call); });
    for (long allowed = -1; allowed <= static_cast<long>(whole.steps) + 1; ++allowed) {
      SCOPED_TRACE(allowed);
      EXPECT_EQ(
          trace([&] { return attempt([&] { return list(bod_stationarity_each(rates, t_floats, y)); }); },
                allowed),
          trace([&] { return attempt(each_call); }, allowed));
    }
  }
}

TEST(BodyFastPaths, CallsPassTheirArgumentsWhateverTheirNumber) {
  // A closure answers its captured value beside its argument: none, one, the few passed from the
  // stack and more than those.
  const Val f = make_closure({Val("c")}, [](std::span<const Val> c, const Val& x) {
    return tuple({c[0], x});
  });
  EXPECT_EQ(str(call(f, {})), "('c', None)");
  EXPECT_EQ(str(call(f, {Val(1.5)})), "('c', 1.5)");
  EXPECT_EQ(str(call(f, {Val(1), Val(2), Val(3), Val(4)})), "('c', 1)");
  EXPECT_EQ(str(call(f, {Val(5), Val(6), Val(7), Val(8), Val(9)})), "('c', 5)");
  EXPECT_EQ(outcome_of(attempt([] { return call(Val(1.0), {Val(2.0)}); })),
            outcome_of(call_function(float_value(1.0), std::vector<PyValue>{float_value(2.0)})));
}

TEST(BodyFastPaths, PairsWalkAsZip) {
  // Unequal lengths stop at the shorter; a text walks its characters; a number is not iterable.
  std::string walked;
  for (auto [a, b] : pairs(ints({1, 2, 3}), Val("xy"))) walked += str(a) + str(b) + " ";
  EXPECT_EQ(walked, "1x 2y ");
  EXPECT_EQ(outcome_of(attempt([] {
              for (auto [a, b] : pairs(Val(1.0), ints({1}))) (void)a;
              return Val();
            })),
            outcome_of(builtin_zip(float_value(1.0), int_value(1))));
}

// The positive and zero-or-positive checks against the same checks written with the runtime: a
// number, finite, then one counted comparison with the Int 0; by message, steps and limit flag.
TEST(BodyFastPaths, SignChecksAnswerAsTheRuntime) {
  const std::vector<PyValue> values = {
      float_value(1.5),   float_value(-0.0), float_value(0.0),    float_value(kNaN), float_value(kInf),
      float_value(-kInf), float_value(-2.0), float_value(5e-324), int_value(0),      int_value(3),
      int_value(-1),      bool_value(true),  str_value("5")};
  const auto written = [](const PyValue& v, bool positive) -> PyResult {
    const std::string message = positive ? "x must be a positive number" : "x must be zero or positive";
    const bool number = v.is(PyKind::Int) || v.is(PyKind::BigInt) || v.is(PyKind::Float);
    if (!number || (v.is(PyKind::Float) && !std::isfinite(v.float_payload())))
      return std::unexpected(PyError::value(message));
    PyBoolResult holds = positive ? less_than(int_value(0), v) : less_equal(int_value(0), v);
    if (!holds) return std::unexpected(holds.error());
    if (!*holds) return std::unexpected(PyError::value(message));
    return PyValue();
  };
  for (const PyValue& v : values) {
    SCOPED_TRACE(value_repr(v));
    for (long allowed : {-1L, 0L, 1L}) {
      EXPECT_EQ(trace([&] { return attempt_void([&] { check_positive("x", {Val(v)}); }); }, allowed),
                trace([&] { return written(v, true); }, allowed));
      EXPECT_EQ(trace([&] { return attempt_void([&] { check_nonnegative("x", {Val(v)}); }); }, allowed),
                trace([&] { return written(v, false); }, allowed));
    }
  }
}

TEST(BodyFastPaths, SumsOfFloatsAnswerAsTheRuntime) {
  // Empty (the Int start), one item, cancellation the compensation recovers, infinities of both
  // signs, a NaN, many small items; a Tuple; an Int among Floats and an Int first (the general
  // path, the second through the exact phase).
  auto tuple_of = [](std::vector<PyValue> items) { return tuple_value(std::move(items)); };
  const std::vector<PyValue> lists = {
      list_value({}),
      list_value({float_value(1.5)}),
      list_value({float_value(1e16), float_value(1.0), float_value(-1e16)}),
      list_value({float_value(kInf), float_value(1.0)}),
      list_value({float_value(kInf), float_value(-kInf)}),
      list_value({float_value(kNaN), float_value(2.0)}),
      list_value(std::vector<PyValue>(10, float_value(0.1))),
      tuple_of({float_value(0.1), float_value(0.2), float_value(0.3)}),
      list_value({float_value(0.5), int_value(3)}),
      list_value({int_value(3), float_value(0.5)})};
  for (const PyValue& items : lists) {
    SCOPED_TRACE(value_repr(items));
    EXPECT_EQ(trace([&] { return attempt([&] { return sum(Val(items)); }); }),
              trace([&] { return builtin_sum(items); }));
  }
}

// The list bodies' loops with lists of Floats (their paths on doubles) against the same loops with
// the last item of the first list an Int of the same value (the loops on values: the Int meets the
// Floats through its double, and a sum that starts with a Float adds it as a Float, so every
// operation gives the same double). Compared by the exact answer, steps and limit flag, with no
// limit and under every limit up to the whole run.
PyValue float_list(const std::vector<double>& xs) {
  std::vector<PyValue> items;
  for (double x : xs) items.push_back(float_value(x));
  return list_value(std::move(items));
}

// The same list with its last item an Int.
PyValue last_as_int(const std::vector<double>& xs) {
  std::vector<PyValue> items;
  for (double x : xs) items.push_back(float_value(x));
  items.back() = int_value(static_cast<int64_t>(xs.back()));
  return list_value(std::move(items));
}

using Loop = Val (*)(const Val& first, const Val& second);
Val pair_of(std::pair<Val, Val> p) { return tuple({p.first, p.second}); }

struct ListCase {
  const char* name;
  Loop loop;
  std::vector<double> first;   // its last item whole
  std::vector<double> second;  // a list, or none for the text
  const char* text;            // the day-night metric
};

Trace run_loop(const ListCase& c, bool floats, long allowed) {
  return trace(
      [&] {
        const Val first(floats ? float_list(c.first) : last_as_int(c.first));
        const Val second = c.text ? Val(c.text) : Val(float_list(c.second));
        return attempt([&] { return c.loop(first, second); });
      },
      allowed);
}

std::vector<double> day(double evening, double night) {
  std::vector<double> L(24, 65.0);
  for (int h : {0, 1, 2, 3, 4, 5, 6, 22, 23}) L[h] = night;
  for (int h : {19, 20, 21}) L[h] = evening;
  return L;
}

TEST(BodyFastPaths, ListLoopsStopWhereTheLoopsOnValuesStop) {
  const Loop energy = [](const Val& L, const Val&) { return decibel_energy(L); };
  const Loop weighted = [](const Val& L, const Val& t) { return pair_of(weighted_energy(L, t)); };
  const Loop day_night = [](const Val& L, const Val& metric) { return day_night_energy(L, metric); };
  const Loop dose = [](const Val& L, const Val& hours) { return noise_dose_percent(L, hours); };
  const Loop moisture = [](const Val& m, const Val& w) { return pair_of(moisture_sums(m, w)); };
  const Loop mixing = [](const Val& Q, const Val& C) { return pair_of(flow_weighted_sums(Q, C)); };
  std::vector<double> loud_day = day(60.0, 50.0);
  loud_day[12] = 250.0;
  std::vector<double> below_range = day(60.0, 50.0);
  below_range[3] = -50.000001;
  const ListCase cases[] = {
      {"two levels", energy, {85.0, 85.0}, {}, nullptr},
      {"the range's ends", energy, {-50.0, 250.0, 3.0}, {}, nullptr},
      {"levels that round apart", energy, {0.1, 0.2, 0.3, 97.3, 41.7, 12.0}, {}, nullptr},
      {"200 levels", energy, std::vector<double>(200, 88.0), {}, nullptr},
      {"one level", energy, {85.0}, {}, nullptr},
      {"a NaN level", energy, {85.0, kNaN, 80.0}, {}, nullptr},
      {"above the range", energy, {250.5, 80.0}, {}, nullptr},
      {"intervals", weighted, {70.0, 85.0, 60.0}, {4.0, 1.0, 3.0}, nullptr},
      {"no time", weighted, {70.0, 85.0, 60.0}, {0.0, 0.0, 0.0}, nullptr},
      {"times that overflow", weighted, {70.0, 85.0, 60.0}, {0.0, 1e308, 1e308}, nullptr},
      {"energies that underflow", weighted, {-50.0, -50.0}, {5e-324, 5e-324}, nullptr},
      {"a negative time", weighted, {70.0, 85.0}, {4.0, -1.0}, nullptr},
      {"one time short", weighted, {70.0, 85.0}, {4.0}, nullptr},
      {"ldn", day_night, day(60.0, 50.0), {}, "ldn"},
      {"lden", day_night, day(60.0, 50.0), {}, "lden"},
      {"lden at the range's end", day_night, loud_day, {}, "lden"},
      {"a level below the range", day_night, below_range, {}, "ldn"},
      {"a metric in capitals", day_night, day(60.0, 50.0), {}, "LDN"},
      {"23 hours", day_night, std::vector<double>(23, 60.0), {}, "ldn"},
      {"a shift", dose, {90.0, 95.0, 85.0}, {4.0, 2.0, 2.0}, nullptr},
      {"a dose that overflows", dose, {79.0, 250.0, 80.0}, {4.0, 1e308, 2.0}, nullptr},
      {"nothing above 80 dBA", dose, {70.0, 79.0}, {4.0, 4.0}, nullptr},
      {"an endless exposure", dose, {90.0, 95.0}, {4.0, kInf}, nullptr},
      {"a waste", moisture, {40.0, 25.0, 15.0, 20.0}, {0.7, 0.06, 0.02, 0.2}, nullptr},
      {"no mass", moisture, {0.0, 0.0}, {0.5, 0.5}, nullptr},
      {"a dry part that vanishes", moisture, {1e-300, 1.0}, {0.999, 0.0}, nullptr},
      {"a fraction of 1", moisture, {40.0, 25.0}, {0.7, 1.0}, nullptr},
      {"one fraction short", moisture, {40.0, 25.0}, {0.7}, nullptr},
      {"streams", mixing, {2.0, 0.5, 1.0}, {3.0, 120.0, 40.0}, nullptr},
      {"flows that overflow", mixing, {1e308, 1e308, 2.0}, {1.0, 2.0, 1.0}, nullptr},
      {"a negative concentration", mixing, {2.0, 1.0}, {3.0, -1.0}, nullptr},
      {"no flow", mixing, {2.0, 0.0}, {3.0, 1.0}, nullptr},
      {"one stream", mixing, {2.0}, {3.0}, nullptr},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Trace whole = run_loop(c, false, -1);
    for (long allowed = -1; allowed <= static_cast<long>(whole.steps) + 1; ++allowed) {
      SCOPED_TRACE(allowed);
      EXPECT_EQ(run_loop(c, true, allowed), run_loop(c, false, allowed));
    }
  }
}

// The formula reader on its usual texts (ASCII letters and digits, read on their bytes) against
// the same texts with a space after them (the reader's walk on values, which drops the space
// first): the same counts or message, steps and limit flag, with no limit and under every limit.
TEST(BodyFastPaths, FormulaReaderStopsWhereItsWalkStops) {
  for (const char* formula :
       {"C6H12O6", "CH4", "C", "H2O", "C2H5OH", "C5H7O2N", "CHON", "C10H16N5O13P3", "C6H12O06", "C0H4", "CH0",
        "C123456789H2", "C1234567890H2", "Cl2", "c6h12o6", "C6H12O6+", "CO2", "HCN", "C2H2Cl2", "O"}) {
    SCOPED_TRACE(formula);
    const Val ascii(formula);
    const Val spaced(std::string(formula) + " ");
    const Trace whole = trace([&] { return attempt([&] { return parse_formula(spaced); }); });
    for (long allowed = -1; allowed <= static_cast<long>(whole.steps) + 1; ++allowed) {
      SCOPED_TRACE(allowed);
      EXPECT_EQ(trace([&] { return attempt([&] { return parse_formula(ascii); }); }, allowed),
                trace([&] { return attempt([&] { return parse_formula(spaced); }); }, allowed));
    }
  }
}

}  // namespace
}  // namespace orvane::model
