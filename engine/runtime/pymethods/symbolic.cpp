// Methods of symbolic expressions and polynomials: the arguments are read here and the work is
// handed to the symbolic algebra.
#include <cmath>
#include <limits>

#include "engine/runtime/pyfrac.hpp"
#include "engine/runtime/pymethods/internal.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "engine/runtime/pysym/functions.hpp"
#include "engine/runtime/sym/sym.hpp"
#include "engine/runtime/try.hpp"

namespace orvane::methods {
namespace {

// Accepts no argument, or one that names the polynomial's own generator (as sympy allows); the
// arity check has refused more than one.
[[nodiscard]] std::expected<void, PyError> generator_only(const Poly& p, std::string_view name,
                                                          std::span<const PyValue> args) {
  // variable_name decides whether the argument names a variable. Any name other than the generator
  // is a TypeError.
  if (args.empty()) return {};
  TRY_ASSIGN(auto var, variable_name(args[0]));
  if (var != p.generator->name)
    return std::unexpected(
        PyError::type(std::string(name) + "() takes only the generator " + p.generator->name));
  return {};
}

// Non-Float points that convert to an exact rational Number are evaluated exactly with
// poly_eval_exact. Floats and anything else are converted to a double and evaluated by Horner's
// rule.
[[nodiscard]] PyResult poly_eval(const Poly& p, const PyValue& point) {
  if (!point.is(PyKind::Float)) {
    if (auto exact = value_to_ratio(point); exact && exact->kind == SymKind::Number)
      return sym_to_value(sym_number(poly_eval_exact(p.coefficients, exact->number())));
  }
  TRY_ASSIGN(auto x, value_to_f64(point));
  double acc = 0.0;
  // coefficients[i] multiplies x**i, so the loop runs from the highest power down. For example,
  // [1, 0, 2] at x = 3 gives 2, then 6, then 19, which is 1 + 2*3**2.
  for (size_t i = p.coefficients.size(); i-- > 0;) {
    // A rational beyond the double range has no double value: it counts as NaN, not infinity.
    double c = ratio_to_f64(p.coefficients[i]);
    if (std::isinf(c)) c = std::numeric_limits<double>::quiet_NaN();
    acc = acc * x + c;
  }
  return float_value(acc);
}

// ---------------------------------------------------------------------------------------------
// Expressions

// A new Expr of x, unless x passes the bound on symbolic size.
[[nodiscard]] PyResult bounded(SymExpr x, std::string_view name) {
  // symbolic_bound_error names the method in its message as ".name()". A refused result never
  // becomes a value.
  if (auto refused = symbolic_bound_error(x, "." + std::string(name) + "()"))
    return std::unexpected(std::move(*refused));
  return sym_to_value(std::move(x));
}

// Arguments that are not Exprs are skipped. With no arguments, or no match, the result is False.
[[nodiscard]] PyResult expr_has(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  const SymExpr& e = expr_of(receiver);
  for (const PyValue& a : args)
    if (a.is(PyKind::Expr) && sym_has(e, expr_of(a))) return bool_value(true);
  return bool_value(false);
}

[[nodiscard]] PyResult expr_subs(const PyValue& receiver, std::string_view name,
                                 std::span<const PyValue> args) {
  std::vector<std::pair<std::string, SymExpr>> pairs;
  // With one argument it must be a dict of replacements. With two, the first names the variable
  // and the second is its replacement.
  if (args.size() == 1) {
    if (!args[0].is(PyKind::Dict)) return std::unexpected(PyError::type("subs() arguments"));
    TRY_ASSIGN(auto from_dict, subs_pairs_from_dict(args[0]));
    pairs = std::move(from_dict);
  } else {
    TRY_ASSIGN(auto var, variable_name(args[0]));
    TRY_ASSIGN(auto replacement, value_to_sym(args[1]));
    pairs.emplace_back(std::move(var), std::move(replacement));
  }
  return bounded(sym_subs(expr_of(receiver), pairs), name);
}

[[nodiscard]] PyResult expr_diff(const PyValue& receiver, std::string_view, std::span<const PyValue> args) {
  std::vector<PyValue> call;
  call.reserve(args.size() + 1);
  // The receiver is cloned and prepended, so e.diff(args) behaves as diff(e, args).
  call.push_back(sym_to_value(sym_clone(expr_of(receiver))));
  call.insert(call.end(), args.begin(), args.end());
  return sympy_call("diff", call);
}

[[nodiscard]] PyResult expr_evalf(const PyValue& receiver, std::string_view, std::span<const PyValue>) {
  const PyValue self = sym_to_value(sym_clone(expr_of(receiver)));
  return sympy_call("N", std::span<const PyValue>(&self, 1));
}

[[nodiscard]] PyResult expr_expand(const PyValue& receiver, std::string_view name, std::span<const PyValue>) {
  return bounded(sym_expand(expr_of(receiver)), name);
}

[[nodiscard]] PyResult expr_as_expr(const PyValue& receiver, std::string_view, std::span<const PyValue>) {
  return sym_to_value(sym_clone(expr_of(receiver)));
}

// evalf's precision is not offered: refused rather than silently ignored.
constexpr MethodRow kExprMethods[] = {
    {"has", {0, kAnyCount}, expr_has},   {"subs", {1, 2, ".{}() missing an argument"}, expr_subs},
    {"diff", {0, kAnyCount}, expr_diff}, {"evalf", {0, 0}, expr_evalf},
    {"expand", {0, 0}, expr_expand},     {"as_expr", {0, 0}, expr_as_expr},
};

// ---------------------------------------------------------------------------------------------
// Polynomials

[[nodiscard]] PyResult poly_degree(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  const Poly& p = poly_of(receiver);
  TRY(generator_only(p, name, args));
  // With symbolic coefficients the degree is their count minus one. A polynomial with no rational
  // coefficients reports minus infinity as a Float.
  if (p.symbolic_coefficients)
    return int_value(static_cast<int64_t>(p.symbolic_coefficients->items.size()) - 1);
  if (p.coefficients.empty()) return float_value(-std::numeric_limits<double>::infinity());
  return int_value(static_cast<int64_t>(p.coefficients.size()) - 1);
}

[[nodiscard]] PyResult poly_as_expr(const PyValue& receiver, std::string_view, std::span<const PyValue>) {
  const Poly& p = poly_of(receiver);
  if (!p.symbolic_coefficients) return sym_to_value(poly_to_sym(p));
  // The sum of the terms d_i * x**i.
  const std::vector<SymExpr>& d = p.symbolic_coefficients->items;
  const SymExpr x = sym_symbol(p.generator->name);
  std::vector<SymExpr> terms;
  terms.reserve(d.size());
  for (size_t i = 0; i < d.size(); ++i) {
    // Builds x**i for each coefficient index i, with the coefficient as a multiplier.
    SymExpr power = sym_pow(x, sym_number(Rational(static_cast<long>(i))));
    if (i == 0) {
      terms.push_back(sym_mul2(sym_clone(d[0]), power));
    } else {
      terms.push_back(sym_mul({sym_clone(d[i]), std::move(power)}));
    }
  }
  return sym_to_value(sym_add(std::move(terms)));
}

[[nodiscard]] PyResult poly_monic_method(const PyValue& receiver, std::string_view,
                                         std::span<const PyValue>) {
  return poly_to_value(poly_monic(poly_of(receiver)));
}

[[nodiscard]] PyResult poly_diff_method(const PyValue& receiver, std::string_view name,
                                        std::span<const PyValue> args) {
  const Poly& p = poly_of(receiver);
  TRY(generator_only(p, name, args));
  return poly_to_value(poly_diff(p));
}

// p.eval(a), or p.eval(x, a): the point of the named generator.
[[nodiscard]] PyResult poly_eval_method(const PyValue& receiver, std::string_view name,
                                        std::span<const PyValue> args) {
  const Poly& p = poly_of(receiver);
  // One argument is the point. With two, the first must name the generator and the second is the
  // point.
  if (args.size() == 1) return poly_eval(p, args[0]);
  TRY(generator_only(p, name, args.first(1)));
  return poly_eval(p, args[1]);
}

constexpr MethodRow kPolyMethods[] = {
    {"diff", {0, 1}, poly_diff_method},   {"eval", {1, 2, "eval() needs a point"}, poly_eval_method},
    {"monic", {0, 0}, poly_monic_method}, {"degree", {0, 1}, poly_degree},
    {"as_expr", {0, 0}, poly_as_expr},
};
// A polynomial with irrational coefficients answers only these two.
constexpr MethodRow kIrrationalPolyMethods[] = {
    {"degree", {0, 1}, poly_degree},
    {"as_expr", {0, 0}, poly_as_expr},
};

}  // namespace

[[nodiscard]] PyResult expr_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  // One bound on symbolic work for the whole call.
  SymWork work;
  // The SymWork above is alive for the whole of call_row, so every handler runs under it.
  return call_row(kExprMethods, "expression method .", receiver, name, args);
}

[[nodiscard]] PyResult poly_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  // Only polynomials with symbolic coefficients fall through to the two-row table, with their own
  // Unsupported message and a hand-made arity check.
  if (!poly_of(receiver).symbolic_coefficients)
    return call_row(kPolyMethods, "polynomial method .", receiver, name, args);
  const MethodRow* row = find_row(std::span<const MethodRow>(kIrrationalPolyMethods), name);
  if (!row)
    return std::unexpected(PyError::unsupported("method ." + std::string(name) +
                                                " of a polynomial with irrational coefficients"));
  if (auto refused = arity_error(name, row->arity, args.size())) return std::unexpected(std::move(*refused));
  return row->fn(receiver, name, args);
}

}  // namespace orvane::methods
