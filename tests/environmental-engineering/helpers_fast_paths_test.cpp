// The numerical helpers' roads on doubles against their general roads: the least-squares line, the
// isotherm checks, the bisection of the settling balance and the Briggs maximum search. Each pair
// is given the same numbers, once so that the road on doubles takes them (Floats, coefficient rows
// as Tuples) and once so that it cannot (an Int among the Floats, rows as Lists), and the two are
// compared by answer or error, work steps and the limit flag, with no limit and under every limit
// that stops them part-way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pybuiltins.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "tests/environmental-engineering/work_trace.hpp"

namespace orvane::model {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Val floats(const std::vector<double>& xs) {
  std::vector<Val> items;
  for (double x : xs) items.emplace_back(x);
  return list(std::move(items));
}

// The same numbers with the last whole one after the first made an Int, which keeps every helper
// off its road on doubles without changing a value. (The first stays a Float: sum would add an Int
// there exactly, with a step of its own.)
Val with_an_int(const std::vector<double>& xs) {
  std::vector<Val> items;
  for (double x : xs) items.emplace_back(x);
  for (std::size_t i = xs.size(); i-- > 1;) {
    if (std::fabs(xs[i]) < 1e15 && std::trunc(xs[i]) == xs[i]) {
      items[i] = Val(static_cast<long long>(xs[i]));
      return list(std::move(items));
    }
  }
  ADD_FAILURE() << "no whole number after the first";
  return list(std::move(items));
}

// Compares the two roads with no limit and under every limit up to one past the steps used.
void expect_same_roads(const std::function<PyResult()>& on_doubles,
                       const std::function<PyResult()>& general) {
  const Trace whole = trace(general);
  EXPECT_EQ(trace(on_doubles), whole);
  for (long allowed = 0; allowed <= static_cast<long>(whole.steps) + 1; ++allowed) {
    SCOPED_TRACE(allowed);
    ASSERT_EQ(trace(on_doubles, allowed), trace(general, allowed));
  }
}

TEST(HelperFastPaths, LinearFitAnswersAsTheGeneralRoad) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
  } cases[] = {
      {"a line with scatter", {1.0, 2.0, 3.0, 4.0, 5.0}, {2.1, 3.9, 6.2, 7.8, 10.0}},
      {"a falling line", {2.0, 4.0, 6.0, 8.0}, {1.9, 1.4, 1.0, 0.5}},
      {"x does not vary", {4.0, 4.0, 4.0}, {1.0, 2.0, 3.0}},
      {"y does not vary", {1.0, 2.0, 3.0}, {5.0, 5.0, 5.0}},
      {"a NaN in y", {1.0, 2.0, 3.0}, {1.0, kNaN, 3.0}},
      {"an infinity in x", {1.0, kInf, 2.0}, {1.0, 2.0, 3.0}},
      {"a square that overflows", {1e200, -1e200, 0.0}, {1.0, 2.0, 3.0}},
      // The sum overflows with an infinite compensation, which the sum leaves out.
      {"a sum of y that overflows", {1.0, 2.0, 3.0}, {1e308, 1e308, 3.0}},
      // Both spreads positive but their product underflows: r2 divides by zero.
      {"r2 divides by zero", {1e-160, 0.0, 2e-160}, {1e-160, 0.0, 2e-160}},
      {"y longer than x: zip stops at x", {1.0, 2.0, 3.0}, {1.0, 4.0, 9.0, 16.0}},
      {"x longer than y", {1.0, 2.0, 3.0, 4.0}, {2.0, 1.0, 4.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Val x = floats(c.x), y = floats(c.y);
    const Val x_general = with_an_int(c.x), y_general = with_an_int(c.y);
    expect_same_roads([&] { return attempt([&] { return linear_fit(x, y); }); },
                      [&] { return attempt([&] { return linear_fit(x_general, y_general); }); });
  }
}

TEST(HelperFastPaths, IsothermChecksAnswerAsTheGeneralRoad) {
  struct Case {
    const char* name;
    std::vector<double> Ce, qe;
  } cases[] = {
      {"valid", {0.5, 1.0, 2.0, 5.0}, {28.0, 40.0, 55.0, 86.0}},
      {"two points", {1.0, 2.0}, {3.0, 4.0}},
      {"unequal lengths", {1.0, 2.0, 3.0, 4.0}, {3.0, 4.0, 5.0}},
      {"a zero loading", {1.0, 2.0, 3.0}, {3.0, 0.0, 5.0}},
      {"a negative concentration", {1.0, -2.0, 3.0}, {3.0, 4.0, 5.0}},
      {"a NaN concentration", {1.0, kNaN, 3.0}, {3.0, 4.0, 5.0}},
      {"an infinite loading", {1.0, 2.0, 3.0}, {3.0, 4.0, kInf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Val Ce = floats(c.Ce), qe = floats(c.qe);
    const Val Ce_general = with_an_int(c.Ce), qe_general = with_an_int(c.qe);
    expect_same_roads([&] { return attempt_void([&] { check_isotherm_data(Ce, qe); }); },
                      [&] { return attempt_void([&] { check_isotherm_data(Ce_general, qe_general); }); });
  }
}

TEST(HelperFastPaths, SettlingBisectionAnswersAsTheGeneralRoad) {
  struct Case {
    const char* name;
    double d, rho_p, mu;
    double low_share, high_share;  // the bracket, as shares of the Stokes velocity
    Val halvings;
  } cases[] = {
      {"a sand grain", 0.0005, 2650.0, 0.001, 1e-12, 1.0, 500},
      {"a silt grain", 0.00005, 2650.0, 0.001, 1e-12, 1.0, 500},
      {"a bracket above the root", 0.0005, 2650.0, 0.001, 1.0, 2.0, 500},
      {"a reversed bracket", 0.0005, 2650.0, 0.001, 1.0, 1e-12, 500},
      {"no halvings", 0.0005, 2650.0, 0.001, 1e-12, 1.0, 0},
      {"three halvings", 0.0005, 2650.0, 0.001, 1e-12, 1.0, 3},
      // The Stokes velocity underflows to zero: the Reynolds number is zero and 24/Re fails.
      {"a vanishing grain", 1e-170, 2650.0, 0.001, 1e-12, 1.0, 500},
  };
  // The fluid density is a whole number, so that it can be given as an Int to the general road.
  const double rho_f = 1000.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double rhs = 4.0 / 3.0 * 9.80665 * c.d * (c.rho_p - rho_f) / rho_f;
    const double vs = 9.80665 * (c.rho_p - rho_f) * c.d * c.d / (18.0 * c.mu);
    const Val on_doubles = settling_balance_closure(rhs, rho_f, c.d, c.mu);
    const Val general = settling_balance_closure(rhs, static_cast<long long>(rho_f), c.d, c.mu);
    const double low = vs * c.low_share, high = vs * c.high_share;
    expect_same_roads([&] { return attempt([&] { return bisect(on_doubles, low, high, c.halvings); }); },
                      [&] { return attempt([&] { return bisect(general, low, high, c.halvings); }); });
  }
}

TEST(HelperFastPaths, DistinctCountAnswersAsTheSet) {
  // Repeats, a zero of each sign (equal), NaNs (equal to nothing), an infinity repeated.
  const std::vector<std::vector<double>> cases = {
      {2.0, 4.0, 6.0, 8.0},   {2.0, 4.0, 2.0, 6.0}, {0.0, -0.0, 1.0, 3.0},         {kNaN, 1.0, kNaN, 3.0},
      {kInf, 1.0, kInf, 5.0}, {7.0, 7.0, 7.0, 7.0}, {1.0, 2.0, 1.0, 2.0, 1.0, 4.0},
      {-0.0, 3.0, 0.0, -kInf, 3.0, kNaN, -0.0, kInf}};
  // A long list input, unsorted, every value twice: counted in n log n, as the set counts it in n.
  std::vector<double> long_input;
  for (int i = 0; i < 40000; ++i) long_input.push_back(static_cast<double>((i * 7919) % 20000) / 8.0);
  std::vector<std::vector<double>> all = cases;
  all.push_back(long_input);
  for (const std::vector<double>& xs : all) {
    const Val items = floats(xs);
    SCOPED_TRACE(xs.size() < 100 ? str(items) : std::to_string(xs.size()) + " items");
    EXPECT_EQ(str(distinct_count(items)), str(len(set_(items))));
    EXPECT_EQ(str(distinct_count(with_an_int(xs))), str(len(set_(with_an_int(xs)))));
  }
}

// A coefficient row as a List: the same numbers, off the road on doubles.
Val as_list(const Val& row) {
  auto [a, b, p] = unpack3(row);
  return list({a, b, p});
}

TEST(HelperFastPaths, BriggsSearchAnswersAsTheGeneralRoad) {
  // Every class on both terrains, with stacks low enough to put the maximum closer than 100 m,
  // usual ones, and high enough to put it beyond 10 km.
  for (const char* terrain : {"rural", "urban"}) {
    for (const char* cls : {"a", "b", "c", "d", "e", "f"}) {
      auto [row_y, row_z] = unpack2(briggs_coefficients(cls, terrain));
      for (double H : {2.0, 20.0, 50.0, 150.0, 600.0, 5000.0}) {
        SCOPED_TRACE(std::string(terrain) + " " + cls + " H " + std::to_string(H));
        EXPECT_EQ(
            trace([&] { return attempt([&] { return briggs_maximum_distance(row_z, row_y, H); }); }),
            trace([&] {
              return attempt([&] { return briggs_maximum_distance(as_list(row_z), as_list(row_y), H); });
            }));
      }
    }
  }
}

TEST(HelperFastPaths, BriggsSearchStopsWhereTheGeneralRoadStops) {
  auto [row_y, row_z] = unpack2(briggs_coefficients("c", "rural"));
  expect_same_roads(
      [&] { return attempt([&] { return briggs_maximum_distance(row_z, row_y, 50.0); }); },
      [&] { return attempt([&] { return briggs_maximum_distance(as_list(row_z), as_list(row_y), 50.0); }); });
}

TEST(HelperFastPaths, BriggsRowsByTheirLetters) {
  // Texts are compared as texts: the class is checked before the terrain, in lower case only.
  struct Case {
    Val cls, terrain;
    const char* outcome;
  } cases[] = {
      {"c", "rural", "((0.11, 0.0001, -0.5), (0.08, 0.0002, -0.5))"},
      {"f", "urban", "((0.11, 0.0004, -0.5), (0.08, 0.0015, -0.5))"},
      {"C", "rural", "error Value(\"the stability class must be one of A to F\")"},
      {"g", "Rural", "error Value(\"the stability class must be one of A to F\")"},
      {"", "rural", "error Value(\"the stability class must be one of A to F\")"},
      {"cc", "rural", "error Value(\"the stability class must be one of A to F\")"},
      {"a", "Urban", "error Value(\"terrain must be rural or urban\")"},
      {"a", Val(1), "error Value(\"terrain must be rural or urban\")"},
      {Val(3), "rural", "error Value(\"the stability class must be one of A to F\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(str(c.cls) + " " + str(c.terrain));
    EXPECT_EQ(outcome_of(attempt([&] { return briggs_coefficients(c.cls, c.terrain); })), c.outcome);
  }
}

Val first_captured(std::span<const Val> c, const Val&) { return c[0]; }
Val second_captured(std::span<const Val> c, const Val&) { return c[1]; }

TEST(HelperFastPaths, CapturedValuesOnlyOfTheClosureAsked) {
  const Val f = make_closure({Val(1.5), Val("x")}, first_captured);
  const std::vector<Val>* captured = closure_captured(f, first_captured);
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(str(list(*captured)), "[1.5, 'x']");
  EXPECT_EQ(closure_captured(f, second_captured), nullptr);
  EXPECT_EQ(closure_captured(Val(1.5), first_captured), nullptr);
  EXPECT_EQ(
      closure_captured(Val(function_value([](std::span<const PyValue>) -> PyResult { return PyValue(); })),
                       first_captured),
      nullptr);
}

TEST(HelperFastPaths, TriplesUnpackFromTuplesAndLists) {
  for (const Val& triple : {tuple({1, 2.5, "z"}), list({1, 2.5, "z"})}) {
    auto [a, b, c] = unpack3(triple);
    EXPECT_EQ(str(tuple({a, b, c})), "(1, 2.5, 'z')");
  }
  for (const Val& wrong : {tuple({1, 2}), tuple({1, 2, 3, 4}), list({1})}) {
    SCOPED_TRACE(str(wrong));
    EXPECT_EQ(outcome_of(attempt_void([&] { unpack3(wrong); })), "error Value(\"unpack\")");
  }
}

}  // namespace
}  // namespace orvane::model
