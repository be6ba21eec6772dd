// Polynomials and symbolic operands of the runtime's operators: coefficient reading, polynomial
// arithmetic, the generator rule, the general path to expressions, errors, and the bounds that
// keep exact arithmetic from running away.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/runtime/pysym/poly.hpp"
#include "tests/engine/runtime/sym/sym_fixtures.hpp"

namespace orvane::sym_test {
namespace {

// Checks the step from expressions to polynomials and the runtime's operators on symbolic
// operands, comparing reprs, error messages and coefficient lists with expected text.
// poly_from_sym reads an expression in one generator into a dense list of rationals, lowest degree
// first, or reports NotPolynomial or SymbolicCoefficient. Operator tests go through binary_add,
// binary_mul, binary_div, power and unary_neg, covering both results that stay Poly and results
// that fall back to expressions. The last tests change the thread's WorkLimit, restoring it
// afterwards, and build very large or very deep values to check that exact arithmetic stops or is
// refused instead of running away.
const E x = sym("x");
const E y = sym("y");

// Wraps a fixture expression as a runtime value, so operators receive it as they would receive a
// user's symbolic operand.
PyValue ex(const E& e) { return sym_to_value(e.e); }

// Reads e as a polynomial in the named generator and wraps it as a runtime value; a failed read is
// recorded, and the dereference that follows must not be reached then.
PyValue poly(const E& e, std::string_view generator) {
  auto p = poly_from_sym(e.e, generator_named(generator));
  EXPECT_TRUE(p.has_value());
  return poly_to_value(std::move(*p));
}

// Lists the rational coefficients, lowest degree first, so (x + 1)(x - 1) reads as [-1, 0, 1] and
// the zero polynomial as [].
std::string coefficients(const SymExpr& e, std::string_view generator) {
  auto p = poly_from_sym(e, generator_named(generator));
  // Only NotPolynomial gets its own name; any other failure is reported as SymbolicCoefficient.
  if (!p) return p.error() == PolyFailure::NotPolynomial ? "NotPolynomial" : "SymbolicCoefficient";
  std::string out = "[";
  for (size_t i = 0; i < p->coefficients.size(); ++i) out += (i ? ", " : "") + p->coefficients[i].get_str();
  return out + "]";
}

std::string shown(const PyResult& r) {
  if (!r) return "error " + r.error().message;
  return value_repr(*r);
}

TEST(SymPoly, CoefficientsOfAnExpression) {
  EXPECT_EQ(coefficients(((x + num(1)) * (x - num(1))).e, "x"), "[-1, 0, 1]");
  EXPECT_EQ(coefficients(num(3).e, "x"), "[3]");
  EXPECT_EQ(coefficients(num(0).e, "x"), "[]");
  // x/2 + 1/3 keeps exact fractions: 1/3 as the constant term and 1/2 for x.
  EXPECT_EQ(coefficients((x / num(2) + num(1, 3)).e, "x"), "[1/3, 1/2]");
  EXPECT_EQ(coefficients(pw(x + num(1), num(2)).e, "x"), "[1, 2, 1]");
  // x**512 is still read as a polynomial with 513 coefficients, while x**513 below is refused as
  // NotPolynomial.
  auto p512 = poly_from_sym(pw(x, num(512)).e, generator_named("x"));
  ASSERT_TRUE(p512.has_value());
  EXPECT_EQ(p512->coefficients.size(), 513u);
  for (E e : {pw(x, num(513)), num(1) / x, sqrt_(x), pw(num(2), x), fn(SymFunc::Exp, x), fn(SymFunc::Sin, x)})
    EXPECT_EQ(coefficients(e.e, "x"), "NotPolynomial") << text(e);
  // A second symbol in a coefficient is not a failure to be a polynomial: it is reported as
  // SymbolicCoefficient.
  for (E e : {x * y, x + fn(SymFunc::Sin, y)})
    EXPECT_EQ(coefficients(e.e, "x"), "SymbolicCoefficient") << text(e);
  EXPECT_EQ(value_repr(poly(num(0), "x")), "Poly(0, x, domain='QQ')");
}

TEST(SymPoly, ArithmeticOnCoefficients) {
  const SymRef g = generator_named("x");
  auto v = poly_from_value(float_value(0.1), g);
  ASSERT_TRUE(v.has_value());
  // A float is taken at its exact binary value, whose denominator is a power of two, and not as
  // the decimal 1/10.
  EXPECT_EQ(v->coefficients[0], Rational(mpz_class("3602879701896397"), mpz_class("36028797018963968")));
  const Poly zero = poly_from_parts({}, g);
  // The zero polynomial to the power 0 is the constant 1.
  EXPECT_EQ(value_repr(poly_to_value(poly_pow(zero, 0))), "Poly(1, x, domain='QQ')");
  // The zero polynomial has no leading coefficient to divide by, so monic leaves it empty.
  EXPECT_TRUE(poly_monic(zero).coefficients.empty());
  // The derivative of the constant 5 is the empty list that stands for zero.
  EXPECT_TRUE(poly_diff(poly_from_parts({Rational(5)}, g)).coefficients.empty());
  const PyValue p = poly(pw(x, num(2)) * num(3) + x, "x");
  EXPECT_EQ(shown(binary_sub(p, p)), "Poly(0, x, domain='QQ')");
  // p - p leaves no trailing zero coefficients: the result is empty and is printed as Poly(0,
  // ...).
  EXPECT_TRUE(poly_of(*binary_sub(p, p)).coefficients.empty());
  // Dividing 3x**2 + x by its leading 3 gives x**2 + x/3.
  EXPECT_EQ(value_repr(poly_to_value(poly_monic(poly_of(p)))), "Poly(x**2 + x/3, x, domain='QQ')");
  EXPECT_EQ(value_repr(poly_to_value(poly_diff(poly_of(p)))), "Poly(6*x + 1, x, domain='QQ')");
  // Negating a polynomial with irrational coefficients negates them.
  auto s = poly_with_symbolic_coefficients((sqrt_(num(2)) * x).e, g);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(shown(unary_neg(poly_to_value(*s))), "Poly(-x*sqrt(2), x, domain='QQ')");
}

// Table of operators with expression and polynomial operands: bools and floats as numbers,
// division by zero giving zoo, refused operands, the generator rule between polynomials, and the
// fallback from Poly to expression.
TEST(SymOperators, ExpressionsAndPolynomials) {
  const PyValue X = ex(x);
  const PyValue nan_float = float_value(std::numeric_limits<double>::quiet_NaN());
  const PyValue sym_poly =
      poly_to_value(*poly_with_symbolic_coefficients((sqrt_(num(2)) * x).e, generator_named("x")));
  // clang-format off
  const struct {
    const char* name;
    PyResult result;
    const char* shown;
  } cases[] = {
      {"x + True", binary_add(X, bool_value(true)), "x + 1"},
      {"x * False", binary_mul(X, bool_value(false)), "0"},
      {"x ** 0.5", power(X, float_value(0.5)), "sqrt(x)"},
      {"x * 0.1", binary_mul(X, float_value(0.1)), "3602879701896397*x/36028797018963968"},
      {"x / 0", binary_div(X, int_value(0)), "zoo"},
      {"0 / 0", binary_div(ex(num(0)), int_value(0)), "zoo"},
      {"x / 0.0", binary_div(X, float_value(0.0)), "zoo"},
      {"1 / Expr(0)", binary_div(int_value(1), ex(num(0))), "zoo"},
      {"nan / 0", binary_div(ex(nan()), int_value(0)), "zoo"},
      {"x + nan", binary_add(X, nan_float), "error unsupported operand for +"},
      {"x + 1j", binary_add(X, complex_value(0, 1)), "error unsupported operand for +"},
      {"x * 'a'", binary_mul(X, str_value("a")), "error unsupported operand for *"},
      {"P + 2", binary_add(poly(pw(x, num(2)) + num(1), "x"), int_value(2)), "Poly(x**2 + 3, x, domain='QQ')"},
      {"P * Expr", binary_mul(poly(x, "x"), ex(x + num(1))), "Poly(x**2 + x, x, domain='QQ')"},
      {"P + y", binary_add(poly(x, "x"), ex(y)), "x + y"},
      {"Py + Px", binary_add(poly(y, "y"), poly(x, "x")), "x + y"},
      {"Py + P3", binary_add(poly(y, "y"), poly(num(3), "x")), "Poly(y + 3, y, domain='QQ')"},
      {"P3 + Py", binary_add(poly(num(3), "x"), poly(y, "y")), "y + 3"},
      // The canonical product of sqrt(2) and x stores the symbol first (a power ranks after a
      // symbol), and the text follows the stored order.
      {"sqrt(2) x + 1", binary_add(sym_poly, int_value(1)), "x*sqrt(2) + 1"},
      {"(sqrt(2) x)**2", power(sym_poly, int_value(2)), "2*x**2"},
      {"(x + 1)**2", power(poly(x + num(1), "x"), int_value(2)), "Poly(x**2 + 2*x + 1, x, domain='QQ')"},
      {"P ** 513", power(poly(x + num(1), "x"), int_value(513)), "(x + 1)**513"},
      {"P ** -1", power(poly(x + num(1), "x"), int_value(-1)), "1/(x + 1)"},
      {"P ** 1/2", power(poly(x + num(1), "x"), fraction_value(Rational(1, 2))), "sqrt(x + 1)"},
      {"P ** 2.5", power(poly(x, "x"), float_value(2.5)), "x**(5/2)"},
      {"P ** 2.0", power(poly(x + num(1), "x"), float_value(2.0)), "Poly(x**2 + 2*x + 1, x, domain='QQ')"},
      {"P ** True", power(poly(x + num(1), "x"), bool_value(true)), "Poly(x + 1, x, domain='QQ')"},
      {"P / 2", binary_div(poly(x, "x"), int_value(2)), "x/2"},
      {"2 ** P", power(int_value(2), poly(x, "x")), "2**x"},
      {"P + 'a'", binary_add(poly(x, "x"), str_value("a")), "error cannot use str as an expression"},
      {"P + None", binary_add(poly(x, "x"), PyValue()), "error cannot use NoneType as an expression"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(shown(c.result), c.shown) << c.name;
  // With two plain integers, sym_binary_op returns an empty result.
  EXPECT_FALSE(sym_binary_op(int_value(2), int_value(3), "+").has_value());
  // 512 is the highest power that stays a Poly; the table's P ** 513 case becomes the expression
  // (x + 1)**513.
  auto p512 = power(poly(x + num(1), "x"), int_value(512));
  ASSERT_TRUE(p512.has_value());
  EXPECT_EQ(poly_of(*p512).coefficients.size(), 513u);
}

// Makes the limit equal to the step count, so the next counted step fails; saving the struct first
// lets the test restore the thread's real limit at the end.
TEST(SymOperators, CountTheirWorkStepExceptPower) {
  WorkLimit& w = thread_work_limit();
  const WorkLimit saved = w;
  w.work_limit = w.work_steps;  // the next counted operation is refused
  EXPECT_EQ(shown(binary_add(ex(x), int_value(1))), "error work limit");
  EXPECT_EQ(shown(binary_mul(poly(x, "x"), int_value(2))), "error work limit");
  const uint64_t before = w.work_steps;
  // Power is not counted: it succeeds under the exhausted limit, and the counter is left
  // unchanged.
  EXPECT_EQ(shown(power(ex(x), int_value(2))), "x**2");
  EXPECT_EQ(w.work_steps, before);
  w = saved;
}

// Exact arithmetic that would ask for numbers or work without bound answers at once.
TEST(SymOperators, RunawayCasesAnswerAtOnce) {
  const PyValue huge = int_value(1000000000000000000);
  // A huge integer exponent on 2 is kept as an unevaluated power and its digits are never
  // computed; (-1) to this even power is still reduced to 1.
  EXPECT_EQ(shown(power(ex(num(2)), huge)), "2**1000000000000000000");
  EXPECT_EQ(shown(power(ex(num(2) * x), huge)), "2**1000000000000000000*x**1000000000000000000");
  EXPECT_EQ(shown(power(ex(num(-1)), huge)), "1");
  const Rational half_odd(mpz_class("2000000000000000001"), mpz_class(2));
  // The exponent is an odd number over 2, so 2 to it is neither an integer nor a square root of a
  // small number, and the power is kept as written.
  EXPECT_EQ(shown(power(int_value(2), ex(E{sym_number(half_odd)}))), "2**(2000000000000000001/2)");
  // A dense polynomial of degree 64 to the 512th power would take hours.
  E dense = num(1);
  // Builds 1 + x + 2x**2 + ... + 64x**64, whose 65 coefficients are all nonzero, so every power
  // multiplies full-length lists.
  for (int i = 1; i <= 64; ++i) dense = dense + num(i) * pw(x, num(i));
  EXPECT_EQ(shown(power(poly(dense, "x"), int_value(512))), "error symbolic work limit exceeded in '**'");
  // Nesting past the depth limit is refused, and a deep chain built raw is compared and freed
  // without recursion through the stack.
  PyResult tower = ex(x);
  // Each pass puts the tower one level deeper in an exponent; the loop stops at the first error,
  // so an error result is never dereferenced.
  for (int i = 0; i < 2100 && tower; ++i) tower = power(ex(x), *tower);
  EXPECT_EQ(shown(tower), "error expression nested too deeply in '**'");
  E chain = x;
  E other = x;
  // raw_fn nests sin 100000 times, far deeper than the stack could recurse through, so two equal
  // chains test that comparison is not recursive.
  for (int i = 0; i < 100000; ++i) {
    chain = raw_fn(SymFunc::Sin, chain);
    other = raw_fn(SymFunc::Sin, other);
  }
  EXPECT_TRUE(sym_cmp(chain.e, other.e) == 0);
  // Replacing both chains with x drops the last references to them, so their release must also run
  // without deep recursion.
  chain = x;
  other = x;
}

}  // namespace
}  // namespace orvane::sym_test
