// Expression text: every variant, the order of printed terms, numerators and denominators, and
// the special forms of powers. The trees are stored canonical structures, built raw.
#include <gtest/gtest.h>

#include "tests/engine/runtime/sym/sym_fixtures.hpp"

namespace orvane::sym_test {
namespace {

// The two symbols are shared by every tree in this file.
const E x = sym("x");
const E y = sym("y");

// The trees are built raw, so each row tests the printer alone, without canonicalisation. For
// example, Add[1, x] prints as "x + 1" because the number term is moved to the end. Likewise,
// Mul[1/2, Pow(x, -1)] gathers the whole denominator and prints "1/(2*x)", and an empty Add prints
// as an empty string.
TEST(SymText, WrittenFromTheStoredStructure) {
  // x**2 is reused by several rows as a stored power node.
  const E x2 = raw_pow(x, num(2));
  const struct {
    E tree;
    const char* text;
  } cases[] = {
      {num(-7), "-7"},
      {num(3, 4), "3/4"},
      {raw_add({num(1), x}), "x + 1"},
      {raw_add({num(-1), x}), "x - 1"},
      {raw_add({num(1), raw_mul({num(-1), x})}), "-x + 1"},
      {raw_add({y, raw_mul({num(-1), x})}), "y - x"},
      {raw_add({num(-1), raw_mul({num(-1), x})}), "-x - 1"},
      {raw_add({num(1), raw_mul({num(-3), x}), raw_mul({num(2), x2})}), "2*x**2 - 3*x + 1"},
      {raw_add({x, raw_mul({x, y})}), "x*y + x"},
      {raw_add({raw_mul({x, y}), x2}), "x*y + x**2"},
      {raw_add({num(1), pi()}), "pi + 1"},
      {raw_add({x, raw_fn(SymFunc::Sin, x)}), "x + sin(x)"},
      {raw_add({num(1), raw_pow(num(2), num(1, 2))}), "sqrt(2) + 1"},
      {raw_add({num(1), raw_pow(x, num(-1))}), "1 + 1/x"},
      {raw_add({num(1, 2), raw_mul({num(1, 2), x})}), "x/2 + 1/2"},
      {raw_mul({num(2), x}), "2*x"},
      {raw_mul({num(-1), x}), "-x"},
      {raw_mul({num(-3, 4), x, y}), "-3*x*y/4"},
      {raw_mul({y, x2}), "y*x**2"},
      {raw_mul({pi(), x}), "pi*x"},
      {raw_mul({x, raw_pow(y, num(-1))}), "x/y"},
      {raw_mul({num(2), raw_pow(x, num(-1))}), "2/x"},
      {raw_mul({num(-1), raw_pow(x, num(-1))}), "-1/x"},
      {raw_mul({num(1, 2), raw_pow(x, num(-1))}), "1/(2*x)"},
      {raw_mul({raw_pow(x, num(-1)), raw_pow(y, num(-1))}), "1/(x*y)"},
      {raw_mul({x, raw_pow(y, num(-2))}), "x/y**2"},
      {raw_mul({x, raw_pow(raw_add({num(1), y}), num(-1))}), "x/(y + 1)"},
      {raw_mul({x, raw_pow(y, num(-1, 2))}), "x/sqrt(y)"},
      {raw_mul({num(1, 2), raw_pow(num(2), num(1, 2))}), "sqrt(2)/2"},
      {raw_mul({num(-1), y, raw_add({num(1), x})}), "-y*(x + 1)"},
      {raw_mul({raw_add({num(-1), x}), raw_add({num(1), x})}), "(x - 1)*(x + 1)"},
      {x2, "x**2"},
      {raw_pow(x, num(-2)), "x**(-2)"},
      {raw_pow(x, num(2, 3)), "x**(2/3)"},
      {raw_pow(x, num(1, 2)), "sqrt(x)"},
      {raw_pow(raw_add({num(1), x}), num(1, 2)), "sqrt(x + 1)"},
      {raw_pow(x, num(-1, 2)), "1/sqrt(x)"},
      {raw_pow(raw_add({num(1), x}), num(-1)), "1/(x + 1)"},
      {raw_pow(raw_add({num(1), x}), num(2)), "(x + 1)**2"},
      {raw_pow(num(-1), x), "(-1)**x"},
      {raw_pow(num(1, 2), x), "(1/2)**x"},
      {raw_pow(num(2), x), "2**x"},
      {raw_pow(x, y), "x**y"},
      {raw_pow(x, pi()), "x**pi"},
      {raw_pow(x, raw_add({num(1), y})), "x**(y + 1)"},
      {raw_pow(x, raw_mul({num(-1), y})), "x**(-y)"},
      {raw_pow(x, raw_fn(SymFunc::Sin, y)), "x**(sin(y))"},
      {raw_pow(x2, y), "(x**2)**y"},
      {raw_pow(raw_fn(SymFunc::Sin, x), num(2)), "sin(x)**2"},
      {raw_fn(SymFunc::Exp, raw_add({x, y})), "exp(x + y)"},
      {raw_fn(SymFunc::Log, raw_mul({num(2), x})), "log(2*x)"},
      {raw_fn(SymFunc::Abs, x), "Abs(x)"},
      {euler(), "E"},
      {zoo(), "zoo"},
      {nan(), "nan"},
      {raw_add({}), ""},
  };
  // On failure, the structure is printed, which shows the exact tree that was written wrongly.
  for (const auto& c : cases) EXPECT_EQ(text(c.tree), c.text) << structure(c.tree);
}

// The degree adds up the numeric exponents of the term's factors. For 3*x*y**2 that is 1 + 2 = 3,
// and x**(-1/2) gives -1/2. A symbolic exponent, the power of a sum, or a function call each count
// as degree 0.
TEST(SymText, TermDegree) {
  EXPECT_EQ(term_degree(x.e), 1);
  EXPECT_EQ(term_degree(raw_mul({num(3), x, raw_pow(y, num(2))}).e), 3);
  EXPECT_EQ(term_degree(raw_pow(x, num(-1, 2)).e), Rational(-1, 2));
  EXPECT_EQ(term_degree(raw_pow(x, y).e), 0);
  EXPECT_EQ(term_degree(raw_pow(raw_add({num(1), x}), num(2)).e), 0);
  EXPECT_EQ(term_degree(raw_fn(SymFunc::Sin, x).e), 0);
}

}  // namespace
}  // namespace orvane::sym_test
