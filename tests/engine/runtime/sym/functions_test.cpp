// The symbolic module functions and the methods of expressions and polynomials: what each answers,
// every refusal, the numeric evaluation, the derivatives of every function kind, expansion, and the
// calls that would run without end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/pymethods/pymethods.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/functions.hpp"
#include "engine/runtime/pysym/poly.hpp"
#include "tests/engine/runtime/sym/sym_fixtures.hpp"

namespace orvane::sym_test {
namespace {

// Checks the symbolic module functions, called by name through sympy_call, and the methods of
// expressions and polynomials, called through call_method, by comparing each result's repr or
// error text with an expected string. Each table computes all its results while it is being built,
// in the order listed, and the loop after it compares them. Derivatives, numeric evaluation and
// the rounding of 200-bit numbers to double are also tested directly through sym_diff,
// sym_eval_f64 and mpf_to_f64. The last tests use the thread's WorkLimit counters to check that
// runaway calls stop with a work-limit error and that prod counts its steps. S parses text with
// the module's own S; if that fails, the test records the failure and S returns an empty PyValue
// so the remaining checks can still run.
PyValue S(std::string_view text) {
  const PyValue arg = str_value(text);
  PyResult r = sympy_call("S", std::span<const PyValue>(&arg, 1));
  EXPECT_TRUE(r.has_value()) << text;
  return r ? *r : PyValue();
}

// Errors become "error <kind name> <message>", so each expected string checks both the error kind
// and its exact wording; successes are shown by their repr.
std::string shown(const PyResult& r) {
  if (!r) return "error " + std::string(py_error_kind_name(r.error().kind)) + " " + r.error().message;
  return value_repr(*r);
}

// The vector is passed as the argument list and must stay alive for the whole call, which it does
// as a by-value parameter.
PyResult call(std::string_view name, std::vector<PyValue> args) { return sympy_call(name, args); }
PyResult method(const PyValue& receiver, std::string_view name, std::vector<PyValue> args) {
  return call_method(receiver, name, args);
}

TEST(SymFunctions, ModuleFunctions) {
  const PyValue x = S("x");
  // Used for sign(nan), which must be refused as a type error rather than answered as 0 or ±1.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const struct {
    // Label printed when a check fails, so a broken row can be found in the table.
    const char* name;
    // Each result is computed once, while the table is built; the loop below only formats and
    // compares it.
    PyResult result;
    const char* shown;
  } cases[] = {
      {"N(2)", call("N", {int_value(2)}), "2.0"},
      {"N(True)", call("N", {bool_value(true)}), "1.0"},
      {"N(1/3)", call("N", {fraction_value(Rational(1, 3))}), "0.3333333333333333"},
      {"N(1/10)", call("N", {fraction_value(Rational(1, 10))}), "0.1"},
      {"N(pi)", call("N", {S("pi")}), "3.141592653589793"},
      {"N(x)", call("N", {x}), "nan"},
      {"N(log(-1))", call("N", {S("log(-1)")}), "(nan+nanj)"},
      {"N((-2)**(1/2))", call("N", {S("(-2)**(1/2)")}), "(nan+nanj)"},
      {"N('a')", call("N", {str_value("a")}), "error Type cannot use str as an expression"},
      {"N(sqrt(2)+pi sin(3/7)...)", call("N", {S("sqrt(2) + pi*sin(3/7) + log(5) + exp(-1/3)*atan(2)")}),
       "5.12251568325314"},
      {"S(2)", call("S", {int_value(2)}), "2"},
      {"S('')", call("S", {str_value("")}), "error Value the expression is missing or too long"},
      {"sqrt(4)", call("sqrt", {int_value(4)}), "2"},
      {"sqrt(8)", call("sqrt", {int_value(8)}), "2*sqrt(2)"},
      {"sqrt(x)", call("sqrt", {x}), "sqrt(x)"},
      {"sin(pi/6)", call("sin", {S("pi/6")}), "1/2"},
      {"Abs(-x)", call("Abs", {S("-x")}), "Abs(x)"},
      {"sign(-3)", call("sign", {int_value(-3)}), "-1"},
      {"sign(0.0)", call("sign", {float_value(0.0)}), "0"},
      {"sign(pi - 4)", call("sign", {S("pi - 4")}), "-1"},
      {"sign(x)", call("sign", {x}), "error Unsupported sign"},
      {"sign('a')", call("sign", {str_value("a")}), "error Type sign() of this value"},
      {"sign(nan)", call("sign", {float_value(nan)}), "error Type sign() of this value"},
      {"prod([])", call("prod", {list_value({})}), "1"},
      {"prod([2, 3])", call("prod", {list_value({int_value(2), int_value(3)})}), "6"},
      {"prod([x, x])", call("prod", {list_value({x, x})}), "x**2"},
      {"prod([2, 'a'])", call("prod", {list_value({int_value(2), str_value("a")})}),
       "error Type unsupported operand for *"},
      {"prod()", call("prod", {}), "error Type sympy.prod() missing an argument"},
      {"diff(x**3, x)", call("diff", {S("x**3"), x}), "3*x**2"},
      {"diff(x**3, x, 2)", call("diff", {S("x**3"), x, int_value(2)}), "6*x"},
      {"diff(x**3, x, 2.9)", call("diff", {S("x**3"), x, float_value(2.9)}), "6*x"},
      {"diff(x**3, x, 0)", call("diff", {S("x**3"), x, int_value(0)}), "x**3"},
      {"diff(x**3, x, -1)", call("diff", {S("x**3"), x, int_value(-1)}), "x**3"},
      {"diff(x*y, x, y)", call("diff", {S("x*y"), x, S("y")}), "1"},
      {"diff(x**3, 'x')", call("diff", {S("x**3"), str_value("x")}), "3*x**2"},
      {"diff(x**3)", call("diff", {S("x**3")}), "error Type diff() needs a variable"},
      {"diff(x**3, 2)", call("diff", {S("x**3"), int_value(2)}), "error Type a variable is expected"},
      {"diff()", call("diff", {}), "error Type sympy.diff() missing an argument"},
      {"diff(x**x, x)", call("diff", {S("x**x"), x}), "(log(x) + 1)*x**x"},
      {"diff(sin(x**2), x)", call("diff", {S("sin(x**2)"), x}), "2*x*cos(x**2)"},
      {"diff(exp(2x), x)", call("diff", {S("exp(2*x)"), x}), "2*exp(2*x)"},
      {"diff(y, x)", call("diff", {S("y"), x}), "0"},
      {"Poly(x**2 + 1, x)", call("Poly", {S("x**2 + 1"), x}), "Poly(x**2 + 1, x, domain='QQ')"},
      {"Poly(x**2 + 1, 'x')", call("Poly", {S("x**2 + 1"), str_value("x")}), "Poly(x**2 + 1, x, domain='QQ')"},
      {"Poly(x**2 + 1)", call("Poly", {S("x**2 + 1")}), "error Unsupported Poly without a generator"},
      {"Poly(sin(x), x)", call("Poly", {S("sin(x)"), x}), "error Other PolynomialError"},
      {"Poly(sqrt(2) x, x)", call("Poly", {S("sqrt(2)*x"), x}), "Poly(x*sqrt(2), x, domain='QQ')"},
      {"foo", call("foo", {x}), "error Unsupported sympy.foo"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(shown(c.result), c.shown) << c.name;
  // A polynomial in x read in y is a constant with the coefficient x**2 + 1, not y**2 + 1.
  PyResult relabelled = call("Poly", {*call("Poly", {S("x**2 + 1"), x}), S("y")});
  // The outer Poly takes an existing polynomial in x and makes y its generator, so x**2 + 1
  // becomes one constant coefficient.
  ASSERT_TRUE(relabelled.has_value());
  EXPECT_EQ(value_repr(*relabelled), "Poly(x**2 + 1, y, domain='QQ')");
  // The degree is 0 because, in y, the whole of x**2 + 1 is the constant term.
  EXPECT_EQ(shown(method(*relabelled, "degree", {})), "0");
  // S of a Poly is that Poly.
  const PyValue p = *call("Poly", {S("x + 1"), x});
  // Compares box() of the two values rather than their text, checking that S hands back the same
  // Poly and does not rebuild an equal one.
  EXPECT_EQ(call("S", {p})->box(), p.box());
  // The coefficients of sqrt(2)*x are kept as expressions.
  EXPECT_EQ(shown(method(*call("Poly", {S("sqrt(2)*x"), x}), "degree", {})), "1");
}

TEST(SymFunctions, EveryDerivative) {
  const PyValue x = S("x");
  const struct {
    const char* f;
    const char* d;
  } cases[] = {
      {"sin(2*x)", "2*cos(2*x)"},
      {"cos(x)", "-sin(x)"},
      {"tan(x)", "tan(x)**2 + 1"},
      {"sec(x)", "tan(x)*sec(x)"},
      {"csc(x)", "-csc(x)*cot(x)"},
      {"cot(x)", "-cot(x)**2 - 1"},
      {"asin(x)", "1/sqrt(-x**2 + 1)"},
      {"acos(x)", "-1/sqrt(-x**2 + 1)"},
      {"atan(x)", "1/(x**2 + 1)"},
      {"sinh(x)", "cosh(x)"},
      {"cosh(x)", "sinh(x)"},
      {"tanh(x)", "-tanh(x)**2 + 1"},
      {"exp(x)", "exp(x)"},
      {"log(x)", "1/x"},
      {"x**3 + 2*x", "3*x**2 + 2"},
  };
  // Each function is parsed from text and differentiated in x through the module's diff, so
  // parsing, the chain rule and the printed order of terms are all tested together.
  for (const auto& c : cases) EXPECT_EQ(shown(call("diff", {S(c.f), x})), c.d) << c.f;
  // Abs cannot be reached from the text table, so sym_diff is called directly on a function node
  // built with sym_func.
  EXPECT_EQ(sym_to_str(sym_diff(sym_func(SymFunc::Abs, sym_symbol("x")), "x")), "x/Abs(x)");
  // A constant does not depend on x, yet the derivative of ComplexInfinity is nan rather than 0.
  EXPECT_EQ(sym_to_str(sym_diff(sym_constant(SymKind::ComplexInfinity), "x")), "nan");
}

TEST(SymFunctions, NumericEvaluation) {
  // Builds a lookup that gives the same value for every name: the heap-allocated double is the
  // context, and find ignores the name it is asked for.
  auto at = [](double value) {
    SymLookup lookup;
    lookup.context = new double(value);
    lookup.find = [](const void* ctx, std::string_view) -> std::optional<double> {
      return *static_cast<const double*>(ctx);
    };
    return lookup;
  };
  // Turns a number into std::to_string's six-decimal text and each EvalFailure into its name, so
  // one string comparison covers both successes and failures.
  auto eval = [](const char* text, const SymLookup& lookup) -> std::string {
    auto v = sym_eval_f64(expr_of(S(text)), lookup);
    if (v) return std::to_string(*v);
    switch (v.error()) {
      case EvalFailure::DivideByZero: return "DivideByZero";
      case EvalFailure::NotNumeric: return "NotNumeric";
      case EvalFailure::NotReal: return "NotReal";
    }
    // Reached only if the failure value is outside the three listed enumerators.
    return "?";
  };
  // The three lookups stand for x = 0, x = -4 and x = 2.
  const SymLookup zero = at(0.0), minus4 = at(-4.0), two = at(2.0);
  EXPECT_EQ(eval("x**(-1)", zero), "DivideByZero");
  EXPECT_EQ(eval("csc(x)", zero), "DivideByZero");
  EXPECT_EQ(eval("cot(x)", zero), "DivideByZero");
  // log(0) is not a failure: it evaluates to -inf, unlike 1/0, csc(0) and cot(0), which report
  // DivideByZero.
  EXPECT_EQ(eval("log(x)", zero), "-inf");
  // A negative base with a fractional exponent is NotReal even when the exponent is 3/2; the
  // integer exponent 2 on the next lines gives the real 16.
  EXPECT_EQ(eval("x**(1/2)", minus4), "NotReal");
  EXPECT_EQ(eval("x**(3/2)", minus4), "NotReal");
  EXPECT_EQ(eval("x**2", minus4), "16.000000");
  // asin(2) is outside the real domain [-1, 1], so it fails with NotReal rather than returning
  // nan.
  EXPECT_EQ(eval("asin(x)", two), "NotReal");
  // A default-constructed lookup yields NotNumeric for a free symbol.
  EXPECT_EQ(eval("x", {}), "NotNumeric");
  // Frees the double that at allocated for each of the three lookups; the default lookup above
  // allocated none.
  for (const SymLookup* l : {&zero, &minus4, &two}) delete static_cast<const double*>(l->context);
}

TEST(SymFunctions, ArbitraryPrecisionToDouble) {
  // Parses decimal text into a 200-bit MPFR number with round-to-nearest, then converts it with
  // mpf_to_f64, so these checks test only the final rounding to double.
  auto mpf = [](const char* text) {
    MpfNumber m(200);
    mpfr_set_str(m.get(), text, 10, MPFR_RNDN);
    return mpf_to_f64(m);
  };
  // -0 comes out as +0.0: the sign bit of the result is clear.
  EXPECT_FALSE(std::signbit(mpf("-0")));
  EXPECT_EQ(mpf("0.1"), 0.1);
  // 1 + 2**-53 is a tie: to even (1.0); any lower bit breaks it upward.
  EXPECT_EQ(mpf("1.00000000000000011102230246251565404236316680908203125"), 1.0);
  // The extra final digit puts the value just above the halfway point, so it rounds up to the next
  // double after 1.0.
  EXPECT_EQ(mpf("1.000000000000000111022302462515654042363166809082031251"), 1.0000000000000002);
  // Values beyond the double range become ±infinity rather than an error.
  EXPECT_EQ(mpf("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(mpf("-1e400"), -std::numeric_limits<double>::infinity());
}

// Table of expression methods: subs in both its argument forms, has, expand, evalf, diff and
// as_expr, with the refusal of each malformed call.
TEST(SymMethods, Expressions) {
  const PyValue x = S("x"), y = S("y");
  // clang-format off
  const struct {
    const char* name;
    PyResult result;
    const char* shown;
  } cases[] = {
      {"(x + y).subs(x, 2)", method(S("x + y"), "subs", {x, int_value(2)}), "y + 2"},
      {"(x + y).subs({x: 1, y: 2})", method(S("x + y"), "subs", {dict_value({{x, int_value(1)}, {y, int_value(2)}})}), "3"},
      // Simultaneous: y for x and x for y give 2*x + y, printed in the canonical order of its terms.
      {"simultaneous", method(S("x + 2*y"), "subs", {dict_value({{str_value("x"), y}, {str_value("y"), x}})}), "y + 2*x"},
      {"x.subs(y, 1)", method(x, "subs", {y, int_value(1)}), "x"},
      {"sin(x).subs(x, 0)", method(S("sin(x)"), "subs", {x, int_value(0)}), "0"},
      {"(1/x).subs(x, 0)", method(S("1/x"), "subs", {x, int_value(0)}), "zoo"},
      // 2**zoo has no value, so neither has a product with a zero factor.
      {"(x*2^(1/x)).subs(x, 0)", method(S("x*2^(1/x)"), "subs", {x, int_value(0)}), "nan"},
      {"((x-1)*2**(1/(x-1))).subs(x, 1)", method(S("(x-1)*2**(1/(x-1))"), "subs", {x, int_value(1)}), "nan"},
      {"N((x*2^(1/x)).subs(x, 0))", call("N", {*method(S("x*2^(1/x)"), "subs", {x, int_value(0)})}), "nan"},
      {"x.subs()", method(x, "subs", {}), "error Type .subs() missing an argument"},
      {"x.subs(x)", method(x, "subs", {x}), "error Type subs() arguments"},
      {"x.subs(1, 2)", method(x, "subs", {int_value(1), int_value(2)}), "error Type a variable is expected"},
      {"x.subs(x, 'a')", method(x, "subs", {x, str_value("a")}), "error Type cannot use str as an expression"},
      {"(x + 1).has(x)", method(S("x + 1"), "has", {x}), "True"},
      {"(2x).has(S(2))", method(S("2*x"), "has", {S("2")}), "True"},
      {"(2x).has(2)", method(S("2*x"), "has", {int_value(2)}), "False"},
      {"(x + y + z).has(x + y)", method(S("x + y + z"), "has", {S("x + y")}), "False"},
      {"x.has('x')", method(x, "has", {str_value("x")}), "False"},
      {"x.has()", method(x, "has", {}), "False"},
      {"sin(x**2).has(x)", method(S("sin(x**2)"), "has", {x}), "True"},
      {"expand((x + 1)**2)", method(S("(x + 1)**2"), "expand", {}), "x**2 + 2*x + 1"},
      {"expand(x(y + z))", method(S("x*(y + z)"), "expand", {}), "x*y + x*z"},
      {"expand((x + y)(x - y))", method(S("(x + y)*(x - y)"), "expand", {}), "-y**2 + x**2"},
      {"expand(sin((x + 1)**2))", method(S("sin((x + 1)**2)"), "expand", {}), "sin(x**2 + 2*x + 1)"},
      {"(x + 1)**(-2)", method(S("(x + 1)**(-2)"), "expand", {}), "(x + 1)**(-2)"},
      {"(x + 1)**(1/2)", method(S("(x + 1)**(1/2)"), "expand", {}), "sqrt(x + 1)"},
      {"2**(x(y + 1))", method(S("2**(x*(y + 1))"), "expand", {}), "2**(x*(y + 1))"},
      {"x.evalf()", method(x, "evalf", {}), "nan"},
      {"(x**2).diff(x)", method(S("x**2"), "diff", {x}), "2*x"},
      {"x.as_expr()", method(x, "as_expr", {}), "x"},
      {"x.foo()", method(x, "foo", {}), "error Unsupported expression method .foo"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(shown(c.result), c.shown) << c.name;
  // (x + 1)**64 expands by the binomial theorem into terms of degree 0 to 64, which is 65 items at
  // the top of the sum.
  PyResult e64 = method(S("(x + 1)**64"), "expand", {});
  ASSERT_TRUE(e64.has_value());
  EXPECT_EQ(sym_items(expr_of(*e64)).size(), 65u);
}

// Polynomial methods on x**2 + 1, on the zero polynomial, and on sqrt(2)*x, whose coefficient is
// an expression and not a rational.
TEST(SymMethods, Polynomials) {
  const PyValue x = S("x");
  // Worked value used below: at 2 this gives 4 + 1 = 5, and at 1/2 it gives 1/4 + 1 = 5/4.
  const PyValue p = *call("Poly", {S("x**2 + 1"), x});
  // Its degree is -inf, and eval keeps the type of the point: 0 for an int, 0.0 for a float.
  const PyValue zero = *call("Poly", {int_value(0), x});
  const PyValue irrational = *call("Poly", {S("sqrt(2)*x"), x});
  const struct {
    const char* name;
    PyResult result;
    const char* shown;
  } cases[] = {
      {"degree", method(p, "degree", {}), "2"},
      {"eval(2)", method(p, "eval", {int_value(2)}), "5"},
      {"eval(1/2)", method(p, "eval", {fraction_value(Rational(1, 2))}), "5/4"},
      {"eval(True)", method(p, "eval", {bool_value(true)}), "2"},
      {"eval(0.5)", method(p, "eval", {float_value(0.5)}), "1.25"},
      {"eval()", method(p, "eval", {}), "error Type eval() needs a point"},
      {"eval('a')", method(p, "eval", {str_value("a")}), "error Type a number is required"},
      {"diff", method(p, "diff", {}), "Poly(2*x, x, domain='QQ')"},
      {"as_expr", method(p, "as_expr", {}), "x**2 + 1"},
      {"zero degree", method(zero, "degree", {}), "-inf"},
      {"zero eval(3)", method(zero, "eval", {int_value(3)}), "0"},
      {"zero eval(3.0)", method(zero, "eval", {float_value(3.0)}), "0.0"},
      {"monic", method(*call("Poly", {S("2*x + 4"), x}), "monic", {}), "Poly(x + 2, x, domain='QQ')"},
      {"irrational degree", method(irrational, "degree", {}), "1"},
      {"irrational as_expr", method(irrational, "as_expr", {}), "x*sqrt(2)"},
      {"irrational monic", method(irrational, "monic", {}),
       "error Unsupported method .monic of a polynomial with irrational coefficients"},
  };
  // The results were computed while the table was built, so these checks follow all of the calls.
  for (const auto& c : cases) EXPECT_EQ(shown(c.result), c.shown) << c.name;
}

// Calls whose exact answer would take without end stop at once or meet the bound on symbolic work.
TEST(SymFunctions, RunawayCallsEnd) {
  // The symbolic functions used below exceed the work bound or stop early instead of repeating a
  // step 10**18 times.
  const PyValue x = S("x");
  // 10**18 derivatives, far too many to take one at a time.
  const PyValue huge = int_value(1000000000000000000);
  // The first derivative of x is 1 and every later one is 0, so the answer comes at once.
  EXPECT_EQ(shown(call("diff", {x, x, huge})), "0");
  // exp(x) is its own derivative, so any count returns exp(x) unchanged.
  EXPECT_EQ(shown(call("diff", {S("exp(x)"), x, huge})), "exp(x)");
  // The derivatives of sin repeat with period 4, yet the count is not reduced, so the steps are
  // counted until the bound stops them.
  EXPECT_EQ(shown(call("diff", {S("sin(x)"), x, huge})),
            "error Unsupported symbolic work limit exceeded in diff()");
  // Forty derivatives of x**x grow too large and meet the bound even though the count is small.
  EXPECT_EQ(shown(call("diff", {S("x**x"), x, int_value(40)})),
            "error Unsupported symbolic work limit exceeded in diff()");
  // The multinomial expansion of five terms to the 64th power would have too many terms, so
  // .expand() stops at the bound and names itself in the error.
  EXPECT_EQ(shown(method(S("(x + y + z + t + 1)**64"), "expand", {})),
            "error Unsupported symbolic work limit exceeded in .expand()");
}

TEST(SymFunctions, ProdCountsAWorkStepPerFactor) {
  // The counter belongs to the thread and keeps counting across tests, so only the difference from
  // its earlier value is checked.
  WorkLimit& w = thread_work_limit();
  const uint64_t before = w.work_steps;
  EXPECT_EQ(shown(call("prod", {list_value({int_value(2), int_value(3), int_value(5)})})), "30");
  // Three factors give 2*3*5 = 30 and exactly three work steps, one per factor.
  EXPECT_EQ(w.work_steps - before, 3u);
}

}  // namespace
}  // namespace orvane::sym_test
