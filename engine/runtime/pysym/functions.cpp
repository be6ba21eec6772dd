// The symbolic module functions called by name (N, S, the elementary functions, sqrt, sign, prod,
// diff, Poly), numeric evaluation in double precision, the derivative and expansion.
#include "engine/runtime/pysym/functions.hpp"

#include <cmath>
#include <limits>

#include "engine/runtime/num.hpp"
#include "engine/runtime/pysym/poly.hpp"
#include "engine/runtime/sym/sym.hpp"
#include "engine/runtime/symparse/symparse.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

using Eval = std::expected<double, EvalFailure>;

std::unexpected<EvalFailure> failure(EvalFailure f) { return std::unexpected(f); }

// Raises b to a whole power by repeated squaring. Each bit of the magnitude, lowest first, squares
// b once, and when the bit is set the squared base is multiplied into r. For n = 5 (binary 101), r
// starts at b, then b becomes b² and then b⁴, and r becomes b·b⁴ = b⁵. A negative n runs the same
// loop on its magnitude and takes the reciprocal at the end. n = 0 gives 1.0, even for b = 0.
double int_power(double b, int64_t n) {
  // The magnitude is formed in unsigned arithmetic. The most negative int64_t has no positive
  // counterpart in int64_t, but it still gets its exact magnitude this way.
  uint64_t m = n < 0 ? 0ULL - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  double r = (m & 1) != 0 ? b : 1.0;
  m >>= 1;
  while (m != 0) {
    b = b * b;
    if ((m & 1) != 0) r = r * b;
    m >>= 1;
  }
  return n < 0 ? 1.0 / r : r;
}

// Evaluates base ** exponent in doubles, choosing among three cases. An integer exponent uses
// int_power, an exponent of exactly 1/2 uses std::sqrt, and any other exponent is evaluated
// numerically and passed to std::pow. A zero base under a negative exponent is refused. The last
// two cases also refuse a negative base where no real value exists.
[[nodiscard]] Eval eval_power(const SymExpr& x, const SymLookup& lookup) {
  TRY_ASSIGN(auto base, sym_eval_f64(sym_items(x)[0], lookup));
  const double b = base;
  const SymExpr& exponent = sym_items(x)[1];
  if (is_integer(exponent)) {
    const mpz_class& e = exponent.number().get_num();
    int64_t n;
    // An exponent outside the range of a signed int is clamped to that range, so the result
    // follows the clamped count. A base of 1.0 stays 1.0, 2.0 overflows to infinity and 0.5
    // underflows to 0.
    if (mpz_fits_sint_p(e.get_mpz_t())) {
      n = mpz_get_si(e.get_mpz_t());
    } else {
      n = sgn(e) > 0 ? 2147483647 : -2147483648LL;
    }
    if (b == 0.0 && n < 0) return failure(EvalFailure::DivideByZero);
    return int_power(b, n);
  }
  if (is_number(exponent) && exponent.number() == make_rational(1, 2)) {
    if (b < 0.0) return failure(EvalFailure::NotReal);
    return std::sqrt(b);
  }
  TRY_ASSIGN(auto power, sym_eval_f64(exponent, lookup));
  const double y = power;
  if (b == 0.0 && y < 0.0) return failure(EvalFailure::DivideByZero);
  // A negative base with a finite fractional exponent, e.g. (-8) ** 0.5, has no real value.
  // Integral values such as (-2) ** 3.0, and infinite exponents, go on to std::pow.
  if (std::trunc(y) != y && b < 0.0 && std::isfinite(y)) return failure(EvalFailure::NotReal);
  return std::pow(b, y);
}

// Evaluates the single argument first, then applies the function in doubles. The reciprocal,
// inverse and logarithm cases check their real domain and report DivideByZero or NotReal instead
// of returning a value outside it.
[[nodiscard]] Eval eval_function(const SymExpr& x, const SymLookup& lookup) {
  TRY_ASSIGN(auto argument, sym_eval_f64(sym_items(x)[0], lookup));
  const double a = argument;
  switch (x.func) {
    case SymFunc::Sin: return std::sin(a);
    case SymFunc::Cos: return std::cos(a);
    case SymFunc::Tan: return std::tan(a);
    case SymFunc::Sec: return 1.0 / std::cos(a);
    case SymFunc::Csc:
      // Only an argument whose sine is exactly 0.0, such as 0, is refused. The double nearest pi
      // has a tiny nonzero sine, so csc and cot there give very large finite results.
      if (std::sin(a) == 0.0) return failure(EvalFailure::DivideByZero);
      return 1.0 / std::sin(a);
    case SymFunc::Cot:
      if (std::sin(a) == 0.0) return failure(EvalFailure::DivideByZero);
      return std::cos(a) / std::sin(a);
    case SymFunc::Asin:
      if (std::fabs(a) > 1.0) return failure(EvalFailure::NotReal);
      return std::asin(a);
    case SymFunc::Acos:
      if (std::fabs(a) > 1.0) return failure(EvalFailure::NotReal);
      return std::acos(a);
    case SymFunc::Atan: return std::atan(a);
    case SymFunc::Sinh: return std::sinh(a);
    case SymFunc::Cosh: return std::cosh(a);
    case SymFunc::Tanh: return std::tanh(a);
    case SymFunc::Exp: return std::exp(a);
    case SymFunc::Log:
      if (a < 0.0) return failure(EvalFailure::NotReal);
      // log(0) gives the limit -infinity rather than a failure; only negative arguments are
      // NotReal.
      if (a == 0.0) return -std::numeric_limits<double>::infinity();
      return std::log(a);
    case SymFunc::Abs: return std::fabs(a);
  }
  // Reached only by a function kind the switch does not list.
  return failure(EvalFailure::NotNumeric);
}

SymExpr number(long n) { return sym_number(n); }
SymExpr f(SymFunc kind, const SymExpr& a) { return sym_func(kind, a); }
SymExpr squared(const SymExpr& a) { return sym_pow(a, number(2)); }

// d/dv of f(a), without the inner derivative.
SymExpr outer_derivative(SymFunc kind, const SymExpr& a) {
  // Each case is the derivative of the outer function written at the argument a itself; sym_diff
  // multiplies it by the derivative of a. Atan, for example, gives (1 + a²)^-1, and Abs gives a /
  // |a|, which is ±1 away from zero.
  switch (kind) {
    case SymFunc::Sin: return f(SymFunc::Cos, a);
    case SymFunc::Cos: return sym_neg(f(SymFunc::Sin, a));
    case SymFunc::Tan: return sym_add2(number(1), squared(f(SymFunc::Tan, a)));
    case SymFunc::Sec: return sym_mul2(f(SymFunc::Sec, a), f(SymFunc::Tan, a));
    case SymFunc::Csc: return sym_neg(sym_mul2(f(SymFunc::Cot, a), f(SymFunc::Csc, a)));
    case SymFunc::Cot: return sym_neg(sym_add2(number(1), squared(f(SymFunc::Cot, a))));
    case SymFunc::Asin: return sym_pow(sym_sub(number(1), squared(a)), sym_number(make_rational(-1, 2)));
    case SymFunc::Acos:
      return sym_neg(sym_pow(sym_sub(number(1), squared(a)), sym_number(make_rational(-1, 2))));
    case SymFunc::Atan: return sym_pow(sym_add2(number(1), squared(a)), number(-1));
    case SymFunc::Sinh: return f(SymFunc::Cosh, a);
    case SymFunc::Cosh: return f(SymFunc::Sinh, a);
    case SymFunc::Tanh: return sym_sub(number(1), squared(f(SymFunc::Tanh, a)));
    case SymFunc::Exp: return f(SymFunc::Exp, a);
    case SymFunc::Log: return sym_pow(a, number(-1));
    case SymFunc::Abs: return sym_mul2(a, sym_pow(f(SymFunc::Abs, a), number(-1)));
  }
  // A kind the table does not list contributes 0.
  return number(0);
}

// The summands of a sum, or the expression alone as a one-term list, so that expand_mul can
// distribute over either.
std::vector<SymExpr> terms_of(const SymExpr& x) {
  if (x.kind == SymKind::Add) return sym_items(x);
  return {x};
}

bool is_int_or_float(const PyValue& v) { return v.is(PyKind::Int) || v.is(PyKind::Float); }

// A derivative count: truncated toward zero; negative and NaN give 0, beyond the range the most.
uint64_t derivative_count(const PyValue& v) {
  // An Int payload is converted to double first, so a very large count is rounded before the
  // checks below.
  const double d = v.is(PyKind::Int) ? static_cast<double>(v.int_payload()) : v.float_payload();
  // The test is written as !(d > 0.0) so that NaN, for which every comparison is false, gives 0
  // along with zero and negative values.
  if (!(d > 0.0)) return 0;
  // The literal is 2^64. Casting a double at or above it to uint64_t is undefined behaviour, so
  // such counts take UINT64_MAX instead.
  if (d >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(d);
}

// Maps a module name to its function kind by a linear search of the fixed table. Matching is exact
// and case-sensitive: Abs is capitalised and the rest are lower case. sqrt is absent because
// sympy_call builds it with sym_sqrt.
std::optional<SymFunc> function_named(std::string_view name) {
  static constexpr std::pair<std::string_view, SymFunc> kNames[] = {
      {"Abs", SymFunc::Abs},   {"sin", SymFunc::Sin},   {"cos", SymFunc::Cos},   {"tan", SymFunc::Tan},
      {"sec", SymFunc::Sec},   {"csc", SymFunc::Csc},   {"cot", SymFunc::Cot},   {"exp", SymFunc::Exp},
      {"log", SymFunc::Log},   {"asin", SymFunc::Asin}, {"acos", SymFunc::Acos}, {"atan", SymFunc::Atan},
      {"sinh", SymFunc::Sinh}, {"cosh", SymFunc::Cosh}, {"tanh", SymFunc::Tanh}};
  for (const auto& [n, kind] : kNames)
    if (n == name) return kind;
  return std::nullopt;
}

// Wraps a finished expression as a value. It refuses the result first if the work bound ran out or
// the nesting exceeds SYM_DEPTH_LIMIT; call names the function in the message.
[[nodiscard]] PyResult expression(SymExpr e, std::string_view call) {
  if (auto refused = symbolic_bound_error(e, call)) return std::unexpected(std::move(*refused));
  return sym_to_value(std::move(e));
}

// Int and Float convert directly. Any other value becomes an expression evaluated with no symbol
// lookup, so an expression with a free symbol fails as NotNumeric.
[[nodiscard]] PyResult call_n(const PyValue& a) {
  if (is_int_or_float(a)) {
    TRY_ASSIGN(auto v, value_to_f64(a));
    return float_value(v);
  }
  TRY_ASSIGN(auto x, value_to_sym(a));
  Eval v = sym_eval_f64(x);
  if (v) return float_value(*v);
  // Every failure still answers with NaN. A result with no real value becomes a complex NaN; a
  // division by zero or a non-numeric expression becomes a float NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (v.error() == EvalFailure::NotReal) return complex_value(nan, nan);
  return float_value(nan);
}

// The sign as an Expr number -1, 0 or 1. It is exact when the value is a rational number and
// otherwise comes from the double value, e.g. sign(pi) evaluates about 3.14159 and gives 1.
[[nodiscard]] PyResult call_sign(const PyValue& a) {
  std::optional<SymExpr> q = value_to_ratio(a);
  if (!q) return std::unexpected(type_error("sign() of this value"));
  int s;
  if (is_number(*q)) {
    s = sgn(q->number());
  } else {
    Eval v = sym_eval_f64(*q);
    // An expression that cannot be evaluated, such as one with a free symbol, is refused as
    // unsupported.
    if (!v) return std::unexpected(PyError::unsupported("sign"));
    // A NaN value compares false both ways and so gives 0.
    s = *v > 0 ? 1 : (*v < 0 ? -1 : 0);
  }
  return sym_to_value(sym_number(static_cast<long>(s)));
}

// Multiplies the items of the first argument's iterable from left to right with the runtime's
// multiplication, starting from the Expr 1. An empty iterable gives 1, and the first failing
// product returns its error unchanged.
[[nodiscard]] PyResult call_prod(std::span<const PyValue> args) {
  TRY_ASSIGN(auto s, first_argument(args, "prod"));
  TRY_ASSIGN(auto items, iterable_items(s));
  PyValue acc = sym_to_value(sym_number(1L));
  for (const PyValue& item : items) {
    TRY_ASSIGN(auto r, binary_mul(acc, item));
    acc = std::move(r);
  }
  return acc;
}

// Reads an expression followed by groups of a variable and an optional count, so diff(f, x, 2, y)
// differentiates twice in x and then once in y. A count is taken only when the argument after a
// variable is an Int or Float. A count of 0 leaves f unchanged.
[[nodiscard]] PyResult call_diff(std::span<const PyValue> args) {
  TRY_ASSIGN(auto first, first_argument(args, "diff"));
  TRY_ASSIGN(auto x, value_to_sym(first));
  // The expression is checked before the argument count, so diff() with no arguments reports the
  // missing argument rather than the missing variable.
  if (args.size() < 2) return std::unexpected(type_error("diff() needs a variable"));
  SymExpr f = std::move(x);
  size_t i = 1;
  while (i < args.size()) {
    TRY_ASSIGN(auto v, variable_name(args[i]));
    uint64_t n = 1;
    if (i + 1 < args.size() && is_int_or_float(args[i + 1])) {
      n = derivative_count(args[i + 1]);
      ++i;
    }
    // Further derivatives change nothing once one is 0 or equals the one before (exp(x)); a
    // count beyond that is answered at once, and growing derivatives meet the work bound.
    for (uint64_t k = 0; k < n && !sym_work_exhausted(); ++k) {
      SymExpr d = sym_diff(f, v);
      // diff(x**2, x, 10), for example, passes through 2x and 2, reaches 0 on the third step and
      // stops there.
      const bool settled = is_zero(d) || sym_eq(d, f);
      f = std::move(d);
      if (settled) break;
    }
    ++i;
  }
  // The bound check inside expression runs after all derivatives are taken, so a loop cut short by
  // the work bound is refused rather than returned.
  return expression(std::move(f), "diff()");
}

// Builds a polynomial in the generator named by the second argument. A Poly already in that
// generator is copied; anything else becomes an expression whose coefficients are read.
// All-rational coefficients give an ordinary Poly and non-numeric ones a Poly with symbolic
// coefficients. An expression with no polynomial reading, such as sin(x) in x, gives a
// PolynomialError.
[[nodiscard]] PyResult call_poly(std::span<const PyValue> args) {
  TRY_ASSIGN(auto e, first_argument(args, "Poly"));
  if (args.size() < 2) return std::unexpected(PyError::unsupported("Poly without a generator"));
  TRY_ASSIGN(auto g, variable_name(args[1]));
  const SymRef generator = generator_named(g);
  SymExpr x;
  if (e.is(PyKind::Poly)) {
    const Poly& p = poly_of(e);
    // In its own generator a polynomial stays a copy; in another one it is read anew from its
    // expression (relabelling x**2 + 1 as y**2 + 1 would be another value).
    if (p.generator->name == g) {
      Poly copy = poly_from_parts(copy_coefficients(p.coefficients), p.generator);
      // poly_from_parts sets only the rational coefficients, so the symbolic list is carried over
      // separately.
      copy.symbolic_coefficients = p.symbolic_coefficients;
      return poly_to_value(std::move(copy));
    }
    x = poly_to_sym(p);
  } else {
    TRY_ASSIGN(auto v, value_to_sym(e));
    x = std::move(v);
  }
  auto p = poly_from_sym(x, generator);
  std::optional<Poly> result;
  if (p) {
    result = std::move(*p);
  } else if (p.error() == PolyFailure::SymbolicCoefficient) {
    result = poly_with_symbolic_coefficients(x, generator);
  }
  // The work bound is checked before the empty result. A coefficient reading cut short by the
  // bound is therefore never returned and is reported as the bound even when no polynomial was
  // found.
  if (sym_work_exhausted())
    return std::unexpected(PyError::unsupported("symbolic work limit exceeded in Poly()"));
  if (!result) return std::unexpected(PyError::other("PolynomialError"));
  return poly_to_value(std::move(*result));
}

}  // namespace

// Folds the expression tree into one double, recursing into sums, products, powers and function
// arguments. A free symbol is looked up through lookup, and the first failure anywhere ends the
// walk.
[[nodiscard]] std::expected<double, EvalFailure> sym_eval_f64(const SymExpr& e, const SymLookup& lookup) {
  switch (e.kind) {
    case SymKind::Number: {
      // The nearest double; a rational beyond the double range has none.
      const double d = ratio_to_f64(e.number());
      // Such a value is returned as NaN rather than as an infinity, and it still counts as a
      // success.
      return std::isinf(d) ? std::numeric_limits<double>::quiet_NaN() : d;
    }
    case SymKind::Pi: return kPi;
    case SymKind::E: return 2.718281828459045;
    case SymKind::Symbol: {
      // The lookup is an optional callback with its own context pointer. A lookup without find,
      // such as the default {}, leaves every symbol NotNumeric.
      std::optional<double> v = lookup.find ? lookup.find(lookup.context, sym_name(e)) : std::nullopt;
      if (!v) return failure(EvalFailure::NotNumeric);
      return *v;
    }
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return failure(EvalFailure::NotNumeric);
    case SymKind::Add:
    case SymKind::Mul: {
      const auto& items = sym_items(e);
      TRY_ASSIGN(auto acc, sym_eval_f64(items[0], lookup));
      double v = acc;
      for (size_t i = 1; i < items.size(); ++i) {
        TRY_ASSIGN(auto next, sym_eval_f64(items[i], lookup));
        v = e.kind == SymKind::Add ? v + next : v * next;
      }
      return v;
    }
    case SymKind::Pow: return eval_power(e, lookup);
    case SymKind::Func: return eval_function(e, lookup);
  }
  return failure(EvalFailure::NotNumeric);
}

// Differentiates by the sum, product, power and chain rules, rebuilding each result through the
// canonical constructors. Each call charges the work bound first. Once the bound is spent the
// result is NaN, and callers such as diff() then refuse it through the bound check.
SymExpr sym_diff(const SymExpr& e, std::string_view v) {
  if (!sym_charge()) return sym_constant(SymKind::NaN);
  switch (e.kind) {
    case SymKind::Number:
    case SymKind::Pi:
    case SymKind::E: return number(0);
    // Any other symbol is a constant with respect to v.
    case SymKind::Symbol: return number(sym_name(e) == v ? 1 : 0);
    case SymKind::ComplexInfinity:
    // An infinite or undefined subexpression makes the derivative undefined.
    case SymKind::NaN: return sym_constant(SymKind::NaN);
    case SymKind::Add: {
      std::vector<SymExpr> terms;
      for (const SymExpr& t : sym_items(e)) terms.push_back(sym_diff(t, v));
      return sym_add(std::move(terms));
    }
    // The product rule gives one term per factor whose derivative is nonzero: that derivative
    // times all the other factors. For 3·x·y in x the only term is 3·y·1.
    case SymKind::Mul: {
      const auto& factors = sym_items(e);
      std::vector<SymExpr> terms;
      for (size_t j = 0; j < factors.size(); ++j) {
        SymExpr d = sym_diff(factors[j], v);
        if (is_zero(d)) continue;
        std::vector<SymExpr> product;
        for (size_t k = 0; k < factors.size(); ++k)
          if (k != j) product.push_back(factors[k]);
        product.push_back(std::move(d));
        terms.push_back(sym_mul(std::move(product)));
      }
      return sym_add(std::move(terms));
    }
    case SymKind::Pow: {
      const SymExpr& b = sym_items(e)[0];
      const SymExpr& x = sym_items(e)[1];
      SymExpr db = sym_diff(b, v);
      SymExpr dx = sym_diff(x, v);
      // An exponent constant in v takes the power rule x·b^(x−1)·b′, e.g. x³ gives 3·x²·1.
      // Otherwise the general rule b^x·(x′·log b + x·b′/b) covers exponents that depend on v, such
      // as 2^x or x^x.
      if (is_zero(dx)) return sym_mul({x, sym_pow(b, sym_add({x, number(-1)})), db});
      return sym_mul(
          {sym_pow(b, x), sym_add({sym_mul({dx, f(SymFunc::Log, b)}), sym_div(sym_mul({x, db}), b)})});
    }
    case SymKind::Func: {
      const SymExpr& a = sym_items(e)[0];
      SymExpr da = sym_diff(a, v);
      // An argument constant in v gives 0 without building the outer derivative.
      if (is_zero(da)) return number(0);
      return sym_mul({outer_derivative(e.func, a), da});
    }
  }
  return number(0);
}

// Distributes the product over both operands' terms, multiplying every term of a by every term of
// b and summing. (p + q)·(r + s) gives p·r + p·s + q·r + q·s, and a non-sum counts as one term. If
// the work bound is spent midway the result is NaN.
SymExpr expand_mul(const SymExpr& a, const SymExpr& b) {
  const std::vector<SymExpr> left = terms_of(a);
  const std::vector<SymExpr> right = terms_of(b);
  std::vector<SymExpr> products;
  products.reserve(left.size() * right.size());
  for (const SymExpr& s : left) {
    for (const SymExpr& t : right) {
      if (sym_work_exhausted()) return sym_constant(SymKind::NaN);
      products.push_back(sym_mul({s, t}));
    }
  }
  return sym_add(std::move(products));
}

// Multiplies out products and whole positive powers of sums, recursing into sums, the bases of
// powers and function arguments. Other kinds are returned unchanged.
SymExpr sym_expand(const SymExpr& e) {
  switch (e.kind) {
    case SymKind::Add: {
      std::vector<SymExpr> terms;
      for (const SymExpr& t : sym_items(e)) terms.push_back(sym_expand(t));
      return sym_add(std::move(terms));
    }
    case SymKind::Mul: {
      // Each factor is expanded, then distributed into the running product, which starts at 1.
      SymExpr acc = number(1);
      for (const SymExpr& factor : sym_items(e)) acc = expand_mul(acc, sym_expand(factor));
      return acc;
    }
    case SymKind::Pow: {
      SymExpr B = sym_expand(sym_items(e)[0]);
      const SymExpr& x = sym_items(e)[1];
      // Only a sum raised to a whole power from 1 to 64 is multiplied out, by n successive
      // expand_mul steps. (x + 1)**2 gives x·x + x·1 + 1·x + 1·1, summed canonically. (x + 1)**65
      // or (x + 1)**-1 stays a power of the expanded base. The loop stops early once the work
      // bound is spent.
      if (B.kind == SymKind::Add && is_integer(x) && sgn(x.number()) > 0 &&
          x.number() <= make_rational(64, 1)) {
        SymExpr acc = number(1);
        // The exponent is at most 64 here, so get_si is exact.
        const long n = x.number().get_num().get_si();
        for (long k = 0; k < n && !sym_work_exhausted(); ++k) acc = expand_mul(acc, B);
        return acc;
      }
      return sym_pow(B, x);
    }
    case SymKind::Func: return sym_func(e.func, sym_expand(sym_items(e)[0]));
    default: return e;
  }
}

[[nodiscard]] PyResult first_argument(std::span<const PyValue> args, std::string_view name) {
  if (args.empty())
    return std::unexpected(type_error("sympy." + std::string(name) + "() missing an argument"));
  return args[0];
}

PyError type_error(std::string_view message) { return PyError::type(std::string(message)); }

// Work is checked before depth, so a result that fails both is reported as the work limit.
std::optional<PyError> symbolic_bound_error(const SymExpr& result, std::string_view call) {
  if (sym_work_exhausted())
    return PyError::unsupported("symbolic work limit exceeded in " + std::string(call));
  if (sym_depth(result) > SYM_DEPTH_LIMIT)
    return PyError::unsupported("expression nested too deeply in " + std::string(call));
  return std::nullopt;
}

// Dispatches a module function by name. prod, diff and Poly go to their own handlers, and N, S and
// sign take one argument. The elementary function names and sqrt build a function of the converted
// argument; any other name is unsupported.
[[nodiscard]] PyResult sympy_call(std::string_view name, std::span<const PyValue> args) {
  // Opened for the whole call, so every branch below counts against one bound on symbolic work.
  SymWork work;
  if (name == "prod") return call_prod(args);
  if (name == "diff") return call_diff(args);
  if (name == "Poly") return call_poly(args);
  const std::string call = std::string(name) + "()";
  if (name == "N") {
    if (args.empty()) return std::unexpected(type_error("sympy.N() missing an argument"));
    return call_n(args[0]);
  }
  if (name == "S") {
    if (args.empty()) return std::unexpected(type_error("sympy.S() missing an argument"));
    // A string is parsed as an expression. A parse error becomes a value error with the parser's
    // message, and a parsed result passes the same work and depth checks as the other builders. A
    // Poly is returned as it stands, and other values are converted without those checks.
    if (args[0].is(PyKind::Str)) {
      auto e = parse_expression(str_of(args[0]));
      if (!e) return std::unexpected(PyError::value(e.error()));
      return expression(std::move(*e), call);
    }
    if (args[0].is(PyKind::Poly)) return args[0];
    TRY_ASSIGN(auto x, value_to_sym(args[0]));
    return sym_to_value(std::move(x));
  }
  if (name == "sign") {
    if (args.empty()) return std::unexpected(type_error("sympy.sign() missing an argument"));
    return call_sign(args[0]);
  }
  std::optional<SymFunc> kind = function_named(name);
  if (kind || name == "sqrt") {
    if (args.empty())
      return std::unexpected(type_error("sympy." + std::string(name) + "() missing an argument"));
    TRY_ASSIGN(auto x, value_to_sym(args[0]));
    // A kind found in the table builds that function; otherwise the name is sqrt, built with
    // sym_sqrt.
    return expression(kind ? sym_func(*kind, std::move(x)) : sym_sqrt(x), call);
  }
  return std::unexpected(PyError::unsupported("sympy." + std::string(name)));
}

}  // namespace orvane
