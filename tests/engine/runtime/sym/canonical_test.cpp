// Canonical sums, products, powers and function nodes: what each constructor folds, and the
// structure it stores.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/runtime/sym/sym_fixtures.hpp"

namespace orvane::sym_test {
namespace {

// Checks that the symbolic constructors fold what they are given into one canonical form. Each
// Case builds its expression only when run, and expect_cases compares both the stored structure
// and the printed text with expected strings, naming the row that differs. Later tests check the
// total order that sym_cmp gives and the free symbols, which are collected in first-seen order.
// They also check rational normalisation and the exact integer root split, whose answers match the
// folded powers: 72 splits as 6 and 2, and 72**(1/2) prints 6*sqrt(2).
struct Case {
  const char* name;
  std::function<E()> build;
  const char* structure;
  const char* text;
};

// EXPECT_EQ does not stop the loop, so both checks run for every row and the streamed name tells
// which one broke. The structure string shows the stored operand order, which the text form may
// rearrange: Add[1, x] prints as x + 1.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    E x = c.build();
    EXPECT_EQ(structure(x), c.structure) << c.name;
    EXPECT_EQ(text(x), c.text) << c.name;
  }
}

// These are namespace-scope constants, so the capture-less lambdas in the tables can use them
// directly.
const E x = sym("x");
const E y = sym("y");

// Like terms merge and a numeric coefficient is stored first. In (x + 1) + (x - 1), the constants
// 1 and -1 cancel and the two x terms merge into Mul[2, x]. zoo absorbs a finite term, but zoo +
// zoo and 0 * zoo have no value and give nan. Repeated factors become one power whose exponents
// add (x**2 * x**3 gives x**5), and exp factors merge into exp of a sum.
TEST(SymCanonical, SumsAndProducts) {
  // clang-format off
  expect_cases({
      {"x + x", [] { return x + x; }, "Mul[2, x]", "2*x"},
      {"x - x", [] { return x + -x; }, "0", "0"},
      {"x + 1/2 + 1/3", [] { return E{sym_add({x.e, num(1, 2).e, num(1, 3).e})}; }, "Add[5/6, x]", "x + 5/6"},
      {"2xy + 3xy", [] { return num(2) * x * y + num(3) * x * y; }, "Mul[5, x, y]", "5*x*y"},
      {"pi + pi", [] { return pi() + pi(); }, "Mul[2, pi]", "2*pi"},
      {"(x + 1) + (x - 1)", [] { return (x + num(1)) + (x - num(1)); }, "Mul[2, x]", "2*x"},
      {"x + 0", [] { return x + num(0); }, "x", "x"},
      {"zoo + x", [] { return zoo() + x; }, "zoo", "zoo"},
      {"zoo + zoo", [] { return zoo() + zoo(); }, "nan", "nan"},
      {"x * x", [] { return x * x; }, "Pow(x, 2)", "x**2"},
      {"x**2 * x**3", [] { return pw(x, num(2)) * pw(x, num(3)); }, "Pow(x, 5)", "x**5"},
      {"x / x", [] { return x / x; }, "1", "1"},
      {"2 * x * 3", [] { return E{sym_mul({num(2).e, x.e, num(3).e})}; }, "Mul[6, x]", "6*x"},
      {"y * x", [] { return y * x; }, "Mul[x, y]", "x*y"},
      {"x**2 * y", [] { return pw(x, num(2)) * y; }, "Mul[y, Pow(x, 2)]", "y*x**2"},
      {"2 * (x + 1)", [] { return num(2) * (x + num(1)); }, "Add[2, Mul[2, x]]", "2*x + 2"},
      {"-(x + y)", [] { return -(x + y); }, "Add[Mul[-1, x], Mul[-1, y]]", "-x - y"},
      {"-(-x)", [] { return -(-x); }, "x", "x"},
      {"2 * y * (x + 1)", [] { return E{sym_mul({num(2).e, y.e, (x + num(1)).e})}; },
       "Mul[2, y, Add[1, x]]", "2*y*(x + 1)"},
      {"(x + 1)(x + 1)", [] { return (x + num(1)) * (x + num(1)); }, "Pow(Add[1, x], 2)", "(x + 1)**2"},
      {"(x + 1)(x - 1)", [] { return (x + num(1)) * (x - num(1)); }, "Mul[Add[-1, x], Add[1, x]]",
       "(x - 1)*(x + 1)"},
      {"x / 2", [] { return x / num(2); }, "Mul[1/2, x]", "x/2"},
      {"1 / x", [] { return num(1) / x; }, "Pow(x, -1)", "1/x"},
      {"x / y", [] { return x / y; }, "Mul[x, Pow(y, -1)]", "x/y"},
      {"exp(x) exp(y)", [] { return fn(SymFunc::Exp, x) * fn(SymFunc::Exp, y); }, "exp(Add[x, y])", "exp(x + y)"},
      {"exp(x) exp(-x)", [] { return fn(SymFunc::Exp, x) * fn(SymFunc::Exp, -x); }, "1", "1"},
      {"E * E", [] { return euler() * euler(); }, "exp(2)", "exp(2)"},
      {"x sqrt(xy) sqrt(xy)", [] { return E{sym_mul({x.e, sqrt_(x * y).e, sqrt_(x * y).e})}; },
       "Mul[x, x, y]", "x*x*y"},
      {"x * 0", [] { return x * num(0); }, "0", "0"},
      {"x * zoo", [] { return x * zoo(); }, "zoo", "zoo"},
      {"0 * zoo", [] { return num(0) * zoo(); }, "nan", "nan"},
      {"x / 0", [] { return x / num(0); }, "zoo", "zoo"},
      // Edge cases of the constructors.
      {"empty sum", [] { return E{sym_add({})}; }, "0", "0"},
      {"empty product", [] { return E{sym_mul({})}; }, "1", "1"},
      {"one sum operand", [] { return E{sym_add({(x + num(1)).e})}; }, "Add[1, x]", "x + 1"},
      {"2x (1/2)", [] { return num(2) * x * num(1, 2); }, "x", "x"},
      {"1 + pi", [] { return num(1) + pi(); }, "Add[1, pi]", "pi + 1"},
      {"-(x + 1)", [] { return -(x + num(1)); }, "Add[-1, Mul[-1, x]]", "-x - 1"},
      {"-1 * (x + 1) * y", [] { return E{sym_mul({num(-1).e, (x + num(1)).e, y.e})}; },
       "Mul[-1, y, Add[1, x]]", "-y*(x + 1)"},
      {"E exp(x)", [] { return euler() * fn(SymFunc::Exp, x); }, "exp(Add[1, x])", "exp(x + 1)"},
      {"nan + x", [] { return nan() + x; }, "nan", "nan"},
  });
  // clang-format on
}

// A rational base raised to a rational exponent has its perfect-power part pulled out. For
// 12**(3/2) that is 12 * 12**(1/2) = 12 * 2 * sqrt(3) = 24*sqrt(3). A negative base with a
// non-integer exponent stays a raw power. (x**2)**(1/2) becomes Abs(x), but (x**3)**(1/2) and
// (pi**2)**(1/2) are kept as written.
TEST(SymCanonical, Powers) {
  // clang-format off
  expect_cases({
      {"8**(1/2)", [] { return pw(num(8), num(1, 2)); }, "Mul[2, Pow(2, 1/2)]", "2*sqrt(2)"},
      {"12**(3/2)", [] { return pw(num(12), num(3, 2)); }, "Mul[24, Pow(3, 1/2)]", "24*sqrt(3)"},
      {"8**(2/3)", [] { return pw(num(8), num(2, 3)); }, "4", "4"},
      {"4**(-3/2)", [] { return pw(num(4), num(-3, 2)); }, "1/8", "1/8"},
      {"2**(-1/2)", [] { return pw(num(2), num(-1, 2)); }, "Mul[1/2, Pow(2, 1/2)]", "sqrt(2)/2"},
      {"(1/8)**(1/2)", [] { return pw(num(1, 8), num(1, 2)); }, "Mul[1/2, Pow(2, -1/2)]", "1/(2*sqrt(2))"},
      {"(3/2)**(1/2)", [] { return pw(num(3, 2), num(1, 2)); }, "Mul[Pow(3, 1/2), Pow(2, -1/2)]",
       "sqrt(3)/sqrt(2)"},
      {"72**(1/2)", [] { return pw(num(72), num(1, 2)); }, "Mul[6, Pow(2, 1/2)]", "6*sqrt(2)"},
      {"(-2)**3", [] { return pw(num(-2), num(3)); }, "-8", "-8"},
      {"(-2)**(-2)", [] { return pw(num(-2), num(-2)); }, "1/4", "1/4"},
      {"(-8)**(1/3)", [] { return pw(num(-8), num(1, 3)); }, "Pow(-8, 1/3)", "(-8)**(1/3)"},
      {"0**(-1)", [] { return pw(num(0), num(-1)); }, "zoo", "zoo"},
      {"0**(1/2)", [] { return pw(num(0), num(1, 2)); }, "0", "0"},
      {"0**(-1/2)", [] { return pw(num(0), num(-1, 2)); }, "zoo", "zoo"},
      {"x**0", [] { return pw(x, num(0)); }, "1", "1"},
      {"zoo**0", [] { return pw(zoo(), num(0)); }, "1", "1"},
      {"nan**0", [] { return pw(nan(), num(0)); }, "nan", "nan"},
      {"zoo**(-2)", [] { return pw(zoo(), num(-2)); }, "0", "0"},
      {"zoo**x", [] { return pw(zoo(), x); }, "nan", "nan"},
      {"1**x", [] { return pw(num(1), x); }, "1", "1"},
      {"1**zoo", [] { return pw(num(1), zoo()); }, "1", "1"},
      {"0**zoo", [] { return pw(num(0), zoo()); }, "Pow(0, zoo)", "0**(zoo)"},
      // Any other number to zoo has no value; a kept power would be cancelled by 0 or by itself.
      {"2**zoo", [] { return pw(num(2), zoo()); }, "nan", "nan"},
      {"(-3/2)**zoo", [] { return pw(num(-3, 2), zoo()); }, "nan", "nan"},
      {"(1/2)**zoo", [] { return pw(num(1, 2), zoo()); }, "nan", "nan"},
      {"0 * 2**zoo", [] { return num(0) * pw(num(2), zoo()); }, "nan", "nan"},
      {"2**zoo - 2**zoo", [] { return pw(num(2), zoo()) - pw(num(2), zoo()); }, "nan", "nan"},
      {"(-1)**zoo", [] { return pw(num(-1), zoo()); }, "Pow(-1, zoo)", "(-1)**(zoo)"},
      {"x**zoo", [] { return pw(x, zoo()); }, "Pow(x, zoo)", "x**(zoo)"},
      {"E**x", [] { return pw(euler(), x); }, "exp(x)", "exp(x)"},
      {"E**log(y)", [] { return pw(euler(), fn(SymFunc::Log, y)); }, "y", "y"},
      {"(x**2)**(1/2)", [] { return pw(pw(x, num(2)), num(1, 2)); }, "Abs(x)", "Abs(x)"},
      {"(x**4)**(1/2)", [] { return pw(pw(x, num(4)), num(1, 2)); }, "Pow(x, 2)", "x**2"},
      {"(x**6)**(1/2)", [] { return pw(pw(x, num(6)), num(1, 2)); }, "Pow(Abs(x), 3)", "Abs(x)**3"},
      {"(x**3)**(1/2)", [] { return pw(pw(x, num(3)), num(1, 2)); }, "Pow(Pow(x, 3), 1/2)", "sqrt(x**3)"},
      {"(pi**2)**(1/2)", [] { return pw(pw(pi(), num(2)), num(1, 2)); }, "Pow(Pow(pi, 2), 1/2)", "sqrt(pi**2)"},
      {"Abs(x)**2", [] { return pw(fn(SymFunc::Abs, x), num(2)); }, "Pow(x, 2)", "x**2"},
      {"Abs(x)**3", [] { return pw(fn(SymFunc::Abs, x), num(3)); }, "Pow(Abs(x), 3)", "Abs(x)**3"},
      {"(x**(1/2))**2", [] { return pw(pw(x, num(1, 2)), num(2)); }, "x", "x"},
      {"(x**2)**3", [] { return pw(pw(x, num(2)), num(3)); }, "Pow(x, 6)", "x**6"},
      {"exp(x)**2", [] { return pw(fn(SymFunc::Exp, x), num(2)); }, "exp(Mul[2, x])", "exp(2*x)"},
      {"(2x)**2", [] { return pw(num(2) * x, num(2)); }, "Mul[4, Pow(x, 2)]", "4*x**2"},
      {"(xy)**(-1)", [] { return pw(x * y, num(-1)); }, "Mul[Pow(x, -1), Pow(y, -1)]", "1/(x*y)"},
      {"(4x)**(1/2)", [] { return pw(num(4) * x, num(1, 2)); }, "Pow(Mul[4, x], 1/2)", "sqrt(4*x)"},
      {"(-4)**(1/2)", [] { return pw(num(-4), num(1, 2)); }, "Pow(-4, 1/2)", "sqrt(-4)"},
      {"(1000003**2)**(1/2)", [] { return E{sym_pow(sym_number(Rational(mpz_class("1000006000009"))), num(1, 2).e)}; },
       "1000003", "1000003"},
      {"(2 * 1000003**2)**(1/2)", [] { return E{sym_pow(sym_number(Rational(mpz_class("2000012000018"))), num(1, 2).e)}; },
       "Pow(2000012000018, 1/2)", "sqrt(2000012000018)"},
  });
  // clang-format on
}

// At special arguments, trig and inverse-trig nodes fold to exact values, and poles give zoo. Odd
// functions pull a leading minus sign out of their argument and even ones drop it, while acos(-x)
// is left alone.
TEST(SymCanonical, FunctionNodes) {
  // S compares only the printed text of each node, not its stored structure.
  auto S = [](SymFunc f, E a) { return text(fn(f, a)); };
  EXPECT_EQ(S(SymFunc::Sin, pi() / num(6)), "1/2");
  EXPECT_EQ(S(SymFunc::Cos, pi() / num(3)), "1/2");
  EXPECT_EQ(S(SymFunc::Sin, num(7) * pi() / num(6)), "-1/2");
  EXPECT_EQ(S(SymFunc::Cos, pi()), "-1");
  EXPECT_EQ(S(SymFunc::Sin, num(2) * pi()), "0");
  EXPECT_EQ(S(SymFunc::Tan, pi() / num(2)), "zoo");
  EXPECT_EQ(S(SymFunc::Csc, num(0)), "zoo");
  EXPECT_EQ(S(SymFunc::Cot, num(0)), "zoo");
  EXPECT_EQ(S(SymFunc::Cot, pi() / num(2)), "0");
  EXPECT_EQ(S(SymFunc::Sec, pi()), "-1");
  EXPECT_EQ(S(SymFunc::Sin, pi() / num(4)), "sqrt(2)/2");
  EXPECT_EQ(S(SymFunc::Tan, pi() / num(3)), "sqrt(3)");
  EXPECT_EQ(S(SymFunc::Sin, pi() / num(5)), "sin(pi/5)");
  EXPECT_EQ(S(SymFunc::Sin, -x), "-sin(x)");
  EXPECT_EQ(S(SymFunc::Cos, -x), "cos(x)");
  EXPECT_EQ(S(SymFunc::Sin, num(-1, 2)), "-sin(1/2)");
  EXPECT_EQ(S(SymFunc::Acos, -x), "acos(-x)");
  EXPECT_EQ(S(SymFunc::Acos, num(1, 2)), "acos(1/2)");
  EXPECT_EQ(S(SymFunc::Acos, num(-1)), "pi");
  EXPECT_EQ(S(SymFunc::Asin, num(-1)), "-pi/2");
  EXPECT_EQ(S(SymFunc::Atan, num(1)), "pi/4");
  EXPECT_EQ(S(SymFunc::Cosh, -x), "cosh(x)");
  EXPECT_EQ(S(SymFunc::Tanh, -x), "-tanh(x)");
  EXPECT_EQ(S(SymFunc::Exp, fn(SymFunc::Log, x)), "x");
  EXPECT_EQ(S(SymFunc::Log, fn(SymFunc::Exp, x)), "x");
  EXPECT_EQ(S(SymFunc::Log, euler()), "1");
  EXPECT_EQ(S(SymFunc::Log, num(0)), "zoo");
  EXPECT_EQ(S(SymFunc::Log, num(-1)), "log(-1)");
  EXPECT_EQ(S(SymFunc::Exp, zoo()), "nan");
  EXPECT_EQ(S(SymFunc::Log, zoo()), "zoo");
  EXPECT_EQ(S(SymFunc::Abs, zoo()), "zoo");
  EXPECT_EQ(S(SymFunc::Abs, num(-3, 2)), "3/2");
  EXPECT_EQ(S(SymFunc::Abs, -x), "Abs(x)");
  EXPECT_EQ(S(SymFunc::Abs, pw(x, num(-2))), "x**(-2)");
  EXPECT_EQ(S(SymFunc::Abs, fn(SymFunc::Abs, x)), "Abs(x)");
  EXPECT_EQ(S(SymFunc::Abs, pw(x, num(3))), "Abs(x**3)");
  // A sum looks negative by its first term that is not a number, in stored order: y - x is
  // stored [y, -x] and keeps its sign.
  EXPECT_EQ(S(SymFunc::Sin, -x - y), "-sin(x + y)");
  EXPECT_EQ(S(SymFunc::Sin, y - x), "sin(y - x)");
  // Here the first non-number term of -1 - x is -x, so the argument counts as negative. Because
  // cos is even, the sign is dropped, and the sum prints as cos(x + 1).
  EXPECT_EQ(S(SymFunc::Cos, num(-1) - x), "cos(x + 1)");
}

// sym_cmp returns a three-way result (negative, zero or positive), and less turns it into a strict
// ordering.
TEST(SymCanonical, OrderAndFreeSymbols) {
  auto less = [](E a, E b) { return sym_cmp(a.e, b.e) < 0; };
  // nan and zoo each compare equal to themselves, so they can be sorted and deduplicated like any
  // other node.
  EXPECT_TRUE(sym_cmp(nan().e, nan().e) == 0);
  EXPECT_TRUE(sym_cmp(zoo().e, zoo().e) == 0);
  // zoo sorts before nan, and a function node sorts before zoo.
  EXPECT_TRUE(less(zoo(), nan()));
  EXPECT_TRUE(less(fn(SymFunc::Abs, x), zoo()));
  // Numbers compare by value across integers and fractions.
  EXPECT_TRUE(less(num(-1), num(1, 3)) && less(num(1, 3), num(1, 2)) && less(num(1, 2), num(2)));
  // Numbers come before pi, pi before E, and E before any symbol.
  EXPECT_TRUE(less(num(1000), pi()) && less(pi(), euler()) && less(euler(), sym("a")));
  // Symbol names compare character by character, so upper case sorts before lower case.
  EXPECT_TRUE(less(sym("X"), x) && less(x, sym("x1")) && less(sym("x1"), sym("x2")) && less(sym("x2"), y));
  // The comparison is by character, not by numeric suffix: at the second character '1' is less
  // than '2', so x10 sorts before x2.
  EXPECT_TRUE(less(sym("x10"), sym("x2")));
  // When one Add's operands are a prefix of another's, the shorter node sorts first.
  EXPECT_TRUE(
      less(E{sym_node(SymKind::Add, {num(1).e, x.e})}, E{sym_node(SymKind::Add, {num(1).e, x.e, y.e})}));
  // An Add sorts before a Mul.
  EXPECT_TRUE(less(x + y, x * y));
  // Powers compare their bases first. x**3 sorts before y**(1/2) even though its exponent is
  // larger.
  EXPECT_TRUE(less(raw_pow(x, num(2)), raw_pow(x, num(3))) &&
              less(raw_pow(x, num(3)), raw_pow(y, num(1, 2))));
  // The function kind decides the order before the argument does, so sin(z) sorts before cos(a).
  EXPECT_TRUE(less(fn(SymFunc::Sin, sym("z")), fn(SymFunc::Cos, sym("a"))));
  EXPECT_TRUE(less(fn(SymFunc::Exp, x), fn(SymFunc::Log, x)) &&
              less(fn(SymFunc::Log, x), fn(SymFunc::Abs, x)));

  // Symbols are listed in the order they are met, not sorted: y comes before x in y**x.
  EXPECT_EQ(free_symbols(pw(y, x).e), (std::vector<std::string>{"y", "x"}));
  // A symbol that appears more than once is listed once; x occurs in both x*y and sin(x).
  EXPECT_EQ(free_symbols((x * y + fn(SymFunc::Sin, x)).e), (std::vector<std::string>{"x", "y"}));
  // Constants such as pi and plain numbers contribute no free symbols.
  EXPECT_TRUE(free_symbols((pi() + num(3, 4)).e).empty());
  EXPECT_EQ(make_rational(-1, 2), Rational(-1, 2));
  EXPECT_EQ(make_rational(512, 1), Rational(512));
  // make_rational reduces to lowest terms, so 6/4 is stored with denominator 2.
  EXPECT_EQ(make_rational(6, 4).get_den(), 2);
}

// perfect_power_split(n, q) returns a pair (root, rest) with n = root**q * rest. For example, 72 =
// 6**2 * 2.
TEST(SymCanonical, ExactRoots) {
  auto split = [](const char* n, uint32_t q) {
    auto [root, rest] = perfect_power_split(mpz_class(n), q);
    return root.get_str() + " " + rest.get_str();
  };
  // The root and rest are joined as text so that each case is a single string comparison.
  EXPECT_EQ(split("72", 2), "6 2");
  EXPECT_EQ(split("1", 2), "1 1");
  // 1000006000009 is 1000003**2, so the root is found whole and the rest is 1.
  EXPECT_EQ(split("1000006000009", 2), "1000003 1");
  // For 2 * 1000003**2 the large square factor is not extracted, which matches the Powers case
  // where sqrt(2000012000018) is kept.
  EXPECT_EQ(split("2000012000018", 2), "1 2000012000018");
  EXPECT_EQ(split("1000", 3), "10 1");
  // A root index near 2**32 answers at once: no divisor's power is ever formed.
  EXPECT_EQ(split("1000", 4294967295u), "1 1000");
  // With no root found, the power with the huge root index is kept unevaluated in its printed
  // form.
  EXPECT_EQ(text(pw(num(1000), num(1, 4294967295u))), "1000**(1/4294967295)");
}

}  // namespace
}  // namespace orvane::sym_test
