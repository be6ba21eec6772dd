// The shared helpers against their worked values: constants, bisection, the least-squares line,
// the BOD kernels, the Briggs and plume helpers, settling and the formula reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"

namespace orvane::model {
namespace {

// Failed results print as "error " followed by the error's debug form, such as error Value("...")
// or error ZeroDivision, which is the form the case tables below spell out.
std::string repr(const PyResult& r) {
  if (!r) return "error " + py_error_debug(r.error());
  return value_repr(*r);
}

std::string repr(const Val& v) { return value_repr(v.value()); }

// Records a failure when the result is an error. It then returns NaN for an error or for a result
// that is not a Float, so an Int answer can never equal an expected double.
double number(const PyResult& r) {
  EXPECT_TRUE(r.has_value()) << repr(r);
  if (!r || !r->is(PyKind::Float)) return std::nan("");
  return r->float_payload();
}

// Only a Value error yields its bare message. Any other outcome gets a prefix, so it can never
// match an expected message.
std::string value_error(const PyResult& r) {
  if (r) return "no error: " + value_repr(*r);
  if (r.error().kind != PyErrorKind::Value) return "other error: " + py_error_debug(r.error());
  return r.error().message;
}

// Builds a List of Floats. Because the items arrive as doubles, whole numbers such as {1, 2}
// become 1.0 and 2.0, never Ints.
Val floats(std::initializer_list<double> xs) {
  std::vector<Val> items;
  for (double x : xs) items.push_back(x);
  return list(std::move(items));
}

// ---------------------------------------------------------------------------------------------

TEST(ModuleConstants, ValuesAndOrders) {
  struct Scalar {
    double value;
    const char* repr;
  } scalars[] = {
      {SECONDS_PER_HOUR, "3600.0"},
      {SECONDS_PER_DAY, "86400.0"},
      {PA_PER_ATM, "101325.0"},
      {KELVIN_AT_ZERO_C, "273.15"},
      {GAS_CONSTANT, "8.31446261815324"},
      {O2_MOLAR_MASS, "31.9988"},
      {MILLI, "0.001"},
      {STANDARD_GRAVITY, "9.80665"},
      {WATER_MOLAR_CONCENTRATION, "55344.59"},
      {SECONDS_PER_YEAR, "31557600.0"},
  };
  // Compares the printed form rather than the double, so each constant must match its table text
  // to the last digit.
  for (const Scalar& c : scalars) EXPECT_EQ(repr(Val(c.value)), c.repr);
  // clang-format off
  struct Case {
    // A reader called at check time, since these constants are runtime containers rather than
    // plain doubles.
    Val (*read)();
    const char* repr;
  } cases[] = {
      {ATOMIC_MASSES,
       "{'C': 12.0107, 'H': 1.00794, 'O': 15.9994, 'N': 14.0067, 'S': 32.065, 'Ca': 40.078, 'Mg': 24.305}"},
      {REAERATION_FORMULAS,
       "{'o_connor_dobbins': (3.93, 0.5, 1.5), 'churchill': (5.026, 1.0, 1.67), 'owens_gibbs': (5.32, 0.67, 1.85)}"},
      {BRIGGS_RURAL,
       "{'a': ((0.22, 0.0001, -0.5), (0.2, 0.0, 1.0)), 'b': ((0.16, 0.0001, -0.5), (0.12, 0.0, 1.0)), "
       "'c': ((0.11, 0.0001, -0.5), (0.08, 0.0002, -0.5)), 'd': ((0.08, 0.0001, -0.5), (0.06, 0.0015, -0.5)), "
       "'e': ((0.06, 0.0001, -0.5), (0.03, 0.0003, -1.0)), 'f': ((0.04, 0.0001, -0.5), (0.016, 0.0003, -1.0))}"},
      {BRIGGS_URBAN,
       "{'a': ((0.32, 0.0004, -0.5), (0.24, 0.001, 0.5)), 'b': ((0.32, 0.0004, -0.5), (0.24, 0.001, 0.5)), "
       "'c': ((0.22, 0.0004, -0.5), (0.2, 0.0, 1.0)), 'd': ((0.16, 0.0004, -0.5), (0.14, 0.0003, -0.5)), "
       "'e': ((0.11, 0.0004, -0.5), (0.08, 0.0015, -0.5)), 'f': ((0.11, 0.0004, -0.5), (0.08, 0.0015, -0.5))}"},
      {BRIGGS_CLASSES, "('a', 'b', 'c', 'd', 'e', 'f')"},
      {STABILITY_CONDITIONS, "('strong', 'moderate', 'slight', 'overcast', 'night_cloudy', 'night_clear')"},
      {HENRY_FORMS, "('pa_m3_per_mol', 'atm_m3_per_mol', 'dimensionless', 'atm', 'mol_per_m3_pa', 'm_per_atm')"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(repr(c.read()), c.repr);
}

// Within one thread, two reads return the same container box. A read on another thread gets a box
// of its own.
TEST(ModuleConstants, OneValuePerThread) {
  Val first = ATOMIC_MASSES();
  Val second = ATOMIC_MASSES();
  EXPECT_EQ(first.value().box(), second.value().box());
  const PyBox* other = nullptr;
  std::thread([&] { other = ATOMIC_MASSES().value().box(); }).join();
  EXPECT_NE(other, first.value().box());
  // The Briggs tables and the class tuple hold lower-case letters only, so "A" is absent from
  // both.
  EXPECT_FALSE(in("A", BRIGGS_RURAL()));
  EXPECT_FALSE(in("A", BRIGGS_CLASSES()));
  // In the urban table, classes e and f hold equal rows, as the dump above also shows.
  EXPECT_TRUE(BRIGGS_URBAN()["e"] == BRIGGS_URBAN()["f"]);
}

// ---------------------------------------------------------------------------------------------

Val identity_minus_two(std::span<const Val>, const Val& x) { return x - 2.0; }
Val square_minus_two(std::span<const Val>, const Val& x) { return x * x - 2.0; }
Val always_positive(std::span<const Val>, const Val& x) { return x * x + 1.0; }
// Negative below 1 and NaN from 1 up. With the bracket 0 to 2, neither end is positive, so the
// search reports no root.
Val nan_at_right(std::span<const Val>, const Val& x) { return x < 1.0 ? Val(-1.0) : Val(std::nan("")); }
// At x == 3 it divides by the Int 0, and at 2 it returns exactly 0. The case below shows that f(b)
// is evaluated, and fails, before the exact zero at a is accepted.
Val fails_at_three(std::span<const Val>, const Val& x) { return x == 3.0 ? 1.0 / Val(0) : x - 2.0; }

// n is a Val so that Bools, Floats and negative counts can reach bisect. For example, true counts
// as one halving: the midpoint of 1 and 2 is 1.5, f(1.5) = 0.25 > 0, so the root lies in [1, 1.5]
// and the answer is that interval's midpoint, 1.25.
TEST(Bisect, Cases) {
  struct Case {
    const char* name;
    ClosureBody f;
    double a, b;
    Val n;
    const char* repr;
  } cases[] = {
      {"exact zero at a", identity_minus_two, 2.0, 5.0, 500, "2.0"},
      {"exact zero at b", identity_minus_two, 0.0, 2.0, 500, "2.0"},
      {"exact zero at the first midpoint", identity_minus_two, 1.0, 3.0, 500, "2.0"},
      {"sqrt 2", square_minus_two, 1.0, 2.0, 500, "1.414213562373095"},
      {"reversed bracket", square_minus_two, 2.0, 1.0, 500, "1.414213562373095"},
      {"no halvings: the midpoint", square_minus_two, 1.0, 2.0, 0, "1.5"},
      {"negative count: the midpoint", square_minus_two, 1.0, 2.0, -3, "1.5"},
      {"a Bool count is an integer", square_minus_two, 1.0, 2.0, true, "1.25"},
      {"same sign", always_positive, -1.0, 1.0, 500, "error Value(\"no root in the interval\")"},
      {"NaN counts as not positive", nan_at_right, 0.0, 2.0, 500, "error Value(\"no root in the interval\")"},
      {"a failure at b wins over a zero at a", fails_at_three, 2.0, 3.0, 500, "error ZeroDivision"},
      {"a Float count", square_minus_two, 1.0, 2.0, 2.0, "error Type(\"an integer is required\")"},
  };
  // Each body runs as a closure with no captured values.
  for (const Case& c : cases) {
    Val f = make_closure({}, c.f);
    EXPECT_EQ(repr(attempt([&] { return bisect(f, c.a, c.b, c.n); })), c.repr) << c.name;
  }
}

// a and b are one ulp apart. f(a) = -1e-300 < 0 and f(b) > 0, and no double lies between them, so
// the search ends and returns a.
TEST(Bisect, AdjacentFloatsStopAtOnce) {
  double a = 1.0, b = std::nextafter(1.0, 2.0);
  Val f = make_closure({Val(a)}, [](std::span<const Val> c, const Val& x) { return x - c[0] - 1e-300; });
  EXPECT_EQ(number(attempt([&] { return bisect(f, a, b, 500); })), a);
}

TEST(Bisect, WorkLimitEndsTheSearch) {
  Val f = make_closure({}, square_minus_two);
  WorkLimit& limit = thread_work_limit();
  uint64_t saved = limit.work_limit;
  // Allows only 20 more work steps, far fewer than 500 halvings need, so the search must stop on
  // the limit.
  limit.work_limit = limit.work_steps + 20;
  PyResult r = attempt([&] { return bisect(f, 1.0, 2.0, 500); });
  // The limit and the hit flag are this thread's state. Restoring both keeps later tests on this
  // thread from being cut short.
  limit.work_limit = saved;
  limit.work_limit_hit = false;
  EXPECT_EQ(repr(r), "error Unsupported(\"work limit\")");
}

TEST(Bisect, NotCallable) {
  EXPECT_EQ(repr(attempt([] { return bisect(Val(1.0), 0.0, 1.0, 500); })),
            "error Type(\"object is not callable\")");
}

// The list is appended to after the closure is made, so its length is 3 at call time and 3 + 1
// prints as the Int 4. The copy keeps the captured values alive after f is cleared.
TEST(Closures, CapturedValuesAreSharedAndOutliveTheMaker) {
  Val items = floats({1.0, 2.0});
  Val f = make_closure({items}, [](std::span<const Val> c, const Val& x) { return len(c[0]) + x; });
  items.method("append", {3.0});  // the closure shares the list, as Python's closures do
  Val copy = f;
  f = Val();
  EXPECT_EQ(repr(attempt([&] { return call(copy, {Val(1)}); })), "4");
  // With no argument, the body still runs and fails at the addition with a TypeError.
  EXPECT_EQ(repr(attempt([&] { return call(copy, {}); })), "error Type(\"unsupported operand for +\")");
}

// ---------------------------------------------------------------------------------------------

TEST(LinearFit, Cases) {
  // For x = 1, 2, 3 and y = 1, 3, 2, the means are 2 and 2, Sxy = 1, Sxx = 2 and Syy = 2. That
  // gives a slope of 0.5, an intercept of 2 − 1 = 1 and r² = 1/(2·2) = 0.25, the second row's
  // triple. Empty lists fail on a division by the count, and a single point or a NaN fails the
  // variation check.
  struct Case {
    Val x, y;
    const char* repr;
  } cases[] = {
      {list({1, 2, 3}), list({2, 4, 6}), "(2.0, 0.0, 1.0)"},
      {list({1, 2, 3}), list({1, 3, 2}), "(0.5, 1.0, 0.25)"},
      {floats({1.0, 2.0, 3.0}), floats({2.0, 4.0, 6.0}), "(2.0, 0.0, 1.0)"},
      {list({1, 2, 3}), list({5, 5, 5}), "error Value(\"the data must vary\")"},
      {list({4, 4, 4}), list({1, 2, 3}), "error Value(\"the data must vary\")"},
      {list({1}), list({7}), "error Value(\"the data must vary\")"},
      {floats({1.0, std::nan(""), 3.0}), floats({1.0, 2.0, 3.0}), "error Value(\"the data must vary\")"},
      {list({}), list({}), "error ZeroDivision"},
      {list({1, "a"}), list({1, 2}), "error Type(\"unsupported operand for +\")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(repr(attempt([&] { return linear_fit(c.x, c.y); })), c.repr) << repr(c.x);
}

// ---------------------------------------------------------------------------------------------

TEST(BodKernels, WorkedValues) {
  // These are Floats built from whole numbers, since floats takes doubles.
  Val t = floats({1, 2, 3, 5, 7, 10});
  Val y = floats({41, 74, 98, 132, 152, 168});
  struct Case {
    double k, l0, g;
  } cases[] = {
      {0.1, 302.50350047210907, 38.92562802207415},
      {0.2594108, 181.57176218083208, 8.12886047837913e-06},
      {1.0, 125.92151439055837, -26.454552172528448},
  };
  // Exact double equality: the kernels must reproduce these values bit for bit. g changes sign
  // between k = 0.1 and k = 1.0 and is nearly zero at 0.2594108, so the closure below is a
  // bracketable stationarity function.
  for (const Case& c : cases) {
    EXPECT_EQ(number(attempt([&] { return bod_best_l0(c.k, t, y); })), c.l0) << c.k;
    EXPECT_EQ(number(attempt([&] { return bod_stationarity(c.k, t, y); })), c.g) << c.k;
  }
  Val closure = bod_stationarity_closure(t, y);
  EXPECT_EQ(number(attempt([&] { return call(closure, {0.2594108334628714}); })), -2.4951395116712405e-14);
}

TEST(BodKernels, EdgeCases) {
  Val t = floats({1, 2, 3});
  // Only the pairs up to the shorter list count.
  EXPECT_EQ(repr(attempt([&] {
              // Both calls pair t with y only up to y's length, over (1, 1) and (2, 2), so the
              // outcomes must print alike.
              return bod_best_l0(1.0, t, floats({1, 2}));
            })),
            repr(attempt([&] {
              return bod_best_l0(1.0, floats({1, 2}), floats({1, 2}));
            })));
  EXPECT_EQ(repr(attempt([&] { return bod_best_l0(0.0, t, t); })), "error ZeroDivision");
  EXPECT_EQ(repr(attempt([&] { return bod_stationarity(0.0, t, t); })), "error ZeroDivision");
  // e^(-k t) underflows to 0: f is exactly 1 and the pair still counts.
  EXPECT_EQ(number(attempt([&] { return bod_best_l0(1e6, t, floats({2, 4, 6})); })), 4.0);
  // The closure called without its argument fails at a unary minus, before any other arithmetic.
  EXPECT_EQ(repr(attempt([&] { return call(bod_stationarity_closure(t, t), {}); })),
            "error Type(\"unsupported operand for unary -\")");
}

// ---------------------------------------------------------------------------------------------

TEST(Briggs, Formula) {
  // The expected values agree with σ = a·x·(1 + b·x)^p and a log slope of 1/x + p·b/(1 + b·x). For
  // (0.08, 0.0001, -0.5) at x = 1000, these give 80/√1.1 ≈ 76.277 and 0.001 − 0.00005/1.1 ≈
  // 0.00095455.
  struct Case {
    Val triple;
    double x, sigma, slope;
  } cases[] = {
      {tuple({0.08, 0.0001, -0.5}), 1000, 76.27700713964738, 0.0009545454545454546},
      {tuple({0.06, 0.0015, -0.5}), 1000, 37.94733192202055, 0.0007},
      {tuple({0.2, 0.0, 1.0}), 1000, 200.0, 0.001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number(attempt([&] { return briggs_formula(c.triple, c.x); })), c.sigma) << repr(c.triple);
    EXPECT_EQ(number(attempt([&] { return briggs_log_slope(c.triple, c.x); })), c.slope) << repr(c.triple);
  }
}

// The slope is positive at 100 m and negative at 10 km, so the bracket [100, 10000] holds a sign
// change, and bisect finds the maximum's distance inside it.
TEST(Briggs, MaxSlope) {
  Val slope = briggs_max_slope_closure(tuple({0.06, 0.0015, -0.5}), tuple({0.08, 0.0001, -0.5}), 50);
  EXPECT_EQ(number(attempt([&] { return call(slope, {1000}); })), -0.00043926767676767675);
  EXPECT_GT(number(attempt([&] { return call(slope, {100}); })), 0);
  EXPECT_LT(number(attempt([&] { return call(slope, {10000}); })), 0);
  EXPECT_EQ(number(attempt([&] { return bisect(slope, 100.0, 10000.0, 500); })), 814.1336641264159);
}

// The order of the checks shows in the cases: a positive x comes first, then the class, then the
// terrain ("A" with "Rural" reports the class), and only then the 100 m to 10 km range. Both
// bounds of that range are inclusive.
TEST(Briggs, SigmaChecksInOrder) {
  struct Case {
    Val x, cls, terrain;
    const char* outcome;
  } cases[] = {
      {100, "d", "rural", "(7.960297521679913, 5.595028849441883)"},
      {10000, "d", "rural", "(565.685424949238, 150.0)"},
      {1000.0, "a", "urban", "(270.4493615131253, 339.4112549695428)"},
      {99.9, "d", "rural", "the Briggs coefficients hold for x between 100 m and 10 km"},
      {10000.1, "d", "rural", "the Briggs coefficients hold for x between 100 m and 10 km"},
      {0, "d", "rural", "the downwind distance x must be a positive number"},
      {-5, "d", "rural", "the downwind distance x must be a positive number"},
      {std::nan(""), "d", "rural", "the downwind distance x must be a positive number"},
      {1000, "A", "rural", "the stability class must be one of A to F"},
      {1000, "d", "Rural", "terrain must be rural or urban"},
      {1000, "A", "Rural", "the stability class must be one of A to F"},
      {50, "A", "rural", "the Briggs coefficients hold for x between 100 m and 10 km"},
  };
  for (const Case& c : cases) {
    PyResult r = attempt([&] { return briggs_sigma(c.x, c.cls, c.terrain); });
    // Successful sigma pairs are compared by repr, and failures by their Value message alone.
    EXPECT_EQ(r ? repr(r) : value_error(r), c.outcome) << repr(c.x) << " " << repr(c.cls);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(PlumeHelpers, WorkedValues) {
  // This agrees with g·vs·(d/2)²·(Ts − Ta)/Ts = 9.80665·10·1·0.25. The Stokes value below agrees
  // with g·(ρp − ρf)·d²/(18μ) = 9.80665·1650·1e-8/0.018.
  EXPECT_EQ(number(attempt([] { return buoyancy_flux(10, 2, 400, 300); })), 24.516624999999998);
  EXPECT_EQ(number(attempt([] { return plume_term(1, 1, 1, 1, 0, 0, 0); })), 0.3183098861837907);
  EXPECT_EQ(number(attempt([] { return plume_term(100, 5, 80, 40, 60, 20, 0); })), 0.0006260040601120402);
  EXPECT_EQ(number(attempt([] { return settling_velocity_stokes(1e-4, 2650, 1000, 1e-3); })),
            0.008989429166666667);
  // These agree with 24/Re + 3/√Re + 0.34: at Re = 1 that is 24 + 3 + 0.34 = 27.34, and at Re =
  // 100 it is 0.24 + 0.3 + 0.34. Re = 0 fails on the division, and a negative Re fails on the
  // root.
  struct Drag {
    Val Re;
    double cd;
  } drags[] = {{1, 27.34}, {100, 0.8800000000000001}, {1000, 0.45886832980505143}};
  for (const Drag& d : drags) EXPECT_EQ(number(attempt([&] { return drag_coefficient(d.Re); })), d.cd);
  EXPECT_EQ(repr(attempt([] { return drag_coefficient(0); })), "error ZeroDivision");
  EXPECT_EQ(repr(attempt([] { return drag_coefficient(-1.0); })), "error Value(\"math domain error\")");
  EXPECT_EQ(repr(attempt([] { return plume_term(1, 0, 1, 1, 0, 0, 0); })), "error ZeroDivision");
}

// A zero vs reports the positivity message even though Ts < Ta, so positivity is checked before
// the temperatures are compared. A NaN Ta fails positivity too.
TEST(PlumeHelpers, BuoyancyFluxChecks) {
  struct Case {
    Val vs, d, Ts, Ta;
    const char* message;
  } cases[] = {
      {10, 2, 300, 300, "the stack gas must be warmer than the air (Ts > Ta) for a buoyant plume"},
      {10, 2, 290, 300, "the stack gas must be warmer than the air (Ts > Ta) for a buoyant plume"},
      {0, 2, 290, 300, "vs, d, Ts and Ta must be a positive number"},
      {10, 2, 400, std::nan(""), "vs, d, Ts and Ta must be a positive number"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(value_error(attempt([&] { return buoyancy_flux(c.vs, c.d, c.Ts, c.Ta); })), c.message);
}

TEST(PlumeHelpers, SettlingBalance) {
  double stokes = 0.008989429166666667;
  // The right-hand side is 4/3·g·d·(ρp − ρf)/ρf for a 0.1 mm grain, printed as 0.002157463.
  Val rhs = 4.0 / 3.0 * 9.80665 * 1e-4 * (2650.0 - 1000.0) / 1000.0;
  EXPECT_EQ(value_repr(rhs.value()), "0.002157463");
  // The balance is positive at a trillionth of the Stokes velocity and negative at the Stokes
  // velocity itself. Bisection between the two therefore lands below Stokes, at about 0.0080036.
  Val balance = settling_balance_closure(rhs, 1000, 1e-4, 1e-3);
  EXPECT_GT(number(attempt([&] { return call(balance, {1e-12 * stokes}); })), 0);
  EXPECT_EQ(number(attempt([&] { return call(balance, {stokes}); })), -0.0002831686907160294);
  EXPECT_EQ(number(attempt([&] { return bisect(balance, 1e-12 * stokes, stokes, 500); })),
            0.008003641904850225);
}

// ---------------------------------------------------------------------------------------------

// A text repeated: a long formula must read in one pass, not one pass per character.
std::string repeated(const char* text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Outcomes by case: counts are summed across repeats (CH3CH2OH gives 2 C and 6 H), leading zeros
// are read, a 20-digit count stays exact, and the tuple is ordered C, H, O, N. A C0 counts as no
// carbon. Where a text holds two faults, the expected message belongs to the one met first in
// reading order: Cl before ! in CCl4!.
TEST(ParseFormula, Cases) {
  struct Case {
    std::string text;
    const char* outcome;
  } cases[] = {
      {"C6H12O6", "(6, 12, 6, 0)"},
      {"  C6 H12  O6 ", "(6, 12, 6, 0)"},
      {"C5H7O2N", "(5, 7, 2, 1)"},
      {"CH3CH2OH", "(2, 6, 1, 0)"},
      {"C06H012", "(6, 12, 0, 0)"},
      {"CH4", "(1, 4, 0, 0)"},
      {"C99999999999999999999H4", "(99999999999999999999, 4, 0, 0)"},
      {repeated("CH", 200000), "(200000, 200000, 0, 0)"},
      {repeated("C1H1 ", 100000) + "Cl", "only C, H, O and N are allowed"},
      {"", "give a molecular formula such as C6H12O6"},
      {"   ", "give a molecular formula such as C6H12O6"},
      {"c6h12o6", "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"(CH3)2CO", "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"2CH4", "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"C6H12O6\xc2\xb7H2O", "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"C\xe2\x82\x86H\xe2\x82\x81\xe2\x82\x82O\xe2\x82\x86",
       "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"C6H12\tO6", "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"C6H12O6x", "the formula may contain only element symbols and counts (C, H, O, N)"},
      {"CCl4", "only C, H, O and N are allowed"},
      {"CCl4!", "only C, H, O and N are allowed"},
      {"Ch4", "only C, H, O and N are allowed"},
      {"NaHCO3", "only C, H, O and N are allowed"},
      {"C6H12Ox", "only C, H, O and N are allowed"},
      {"Cll4", "only C, H, O and N are allowed"},
      {"H2O", "the compound must contain carbon and hydrogen"},
      {"CO2", "the compound must contain carbon and hydrogen"},
      {"NH3", "the compound must contain carbon and hydrogen"},
      {"C0H4", "the compound must contain carbon and hydrogen"},
  };
  for (const Case& c : cases) {
    PyResult r = attempt([&] { return parse_formula(c.text); });
    // The texts are cut to 40 characters so that the 400 000-character cases do not flood a
    // failure message.
    EXPECT_EQ(r ? repr(r) : value_error(r), c.outcome) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace orvane::model
