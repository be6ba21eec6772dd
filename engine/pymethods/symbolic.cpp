// Methods of symbolic expressions and polynomials: the arguments are read here and the work is
// handed to the symbolic algebra.
#include <cmath>
#include <limits>

#include "engine/pyfrac.hpp"
#include "engine/pymethods/internal.hpp"
#include "engine/pysym.hpp"
#include "engine/pysym/functions.hpp"
#include "engine/sym/sym.hpp"

namespace orvane::methods {
namespace {

// Accepts no argument, or one that names the polynomial's own generator (as sympy allows).
std::expected<void, PyError> generator_only(const Poly& p, std::string_view name, std::span<const PyValue> args) {
  // No argument means the generator by default; otherwise exactly one is allowed, and it may be a
  // string or a one-Symbol Expr, since variable_name accepts both.
  if (args.empty()) return {};
  if (args.size() > 1) return std::unexpected(too_many_arguments(name, 1, args.size()));
  auto var = variable_name(args[0]);
  if (!var) return std::unexpected(var.error());
  // Only names are compared. For a polynomial in x, passing "y" gives a Type error, while passing
  // "x" or the Symbol x passes.
  if (*var != p.generator->name)
    return std::unexpected(PyError::type(std::string(name) + "() takes only the generator " + p.generator->name));
  return {};
}

PyResult poly_eval(const Poly& p, const PyValue& point) {
  if (!point.is(PyKind::Float)) {
    // Float points skip this branch, because value_to_ratio would read them exactly and the result
    // would then be exact rather than a float. An Expr point that is not a Number also falls
    // through to the double path. For example, 1 + 2x at Fraction 1/2 gives the exact 2.
    if (auto exact = value_to_ratio(point); exact && exact->kind == SymKind::Number)
      return sym_to_value(sym_number(poly_eval_exact(p.coefficients, exact->number())));
  }
  auto x = value_to_f64(point);
  if (!x) return std::unexpected(x.error());
  double acc = 0.0;
  // Horner from the highest coefficient down. The i-- > 0 form visits size-1 through 0 without
  // unsigned wrap, and the zero polynomial leaves acc at 0.0. For [1, 2, 3] at x = 2, acc goes 3,
  // 8, 17.
  for (size_t i = p.coefficients.size(); i-- > 0;) {
    // A rational beyond the double range has no double value: it counts as NaN, not infinity.
    double c = ratio_to_f64(p.coefficients[i]);
    if (std::isinf(c)) c = std::numeric_limits<double>::quiet_NaN();
    acc = acc * *x + c;
  }
  return float_value(acc);
}

}  // namespace

PyResult expr_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const SymExpr& e = expr_of(receiver);
  SymWork work;
  const std::string call = "." + std::string(name) + "()";
  // Every built expression goes through symbolic_bound_error, keyed by the call text such as
  // ".expand()". A refusal is returned as the error instead of the value.
  auto result = [&](SymExpr x) -> PyResult {
    if (auto refused = symbolic_bound_error(x, call)) return std::unexpected(std::move(*refused));
    return sym_to_value(std::move(x));
  };
  if (name == "has") {
    // True as soon as any Expr argument occurs structurally in the receiver. Arguments that are
    // not Expr are ignored, and no arguments at all gives false.
    for (const PyValue& a : args)
      if (a.is(PyKind::Expr) && sym_has(e, expr_of(a))) return bool_value(true);
    return bool_value(false);
  }
  if (name == "subs") {
    if (args.empty()) return std::unexpected(PyError::type(".subs() missing an argument"));
    std::vector<std::pair<std::string, SymExpr>> pairs;
    // One argument must be a dict from variables to values. Two arguments are one variable and its
    // replacement, and at_most rejects three or more.
    if (args.size() == 1) {
      if (!args[0].is(PyKind::Dict)) return std::unexpected(PyError::type("subs() arguments"));
      auto from_dict = subs_pairs_from_dict(args[0]);
      if (!from_dict) return std::unexpected(from_dict.error());
      pairs = std::move(*from_dict);
    } else {
      if (auto ok = at_most(args, 2, name); !ok) return std::unexpected(ok.error());
      auto var = variable_name(args[0]);
      if (!var) return std::unexpected(var.error());
      auto replacement = value_to_sym(args[1]);
      if (!replacement) return std::unexpected(replacement.error());
      pairs.emplace_back(std::move(*var), std::move(*replacement));
    }
    return result(sym_subs(e, pairs));
  }
  if (name == "diff") {
    // The receiver is prepended, so e.diff(x, ...) is answered exactly as the module's diff(e, x,
    // ...).
    std::vector<PyValue> call;
    call.reserve(args.size() + 1);
    call.push_back(sym_to_value(sym_clone(e)));
    call.insert(call.end(), args.begin(), args.end());
    return sympy_call("diff", call);
  }
  if (name == "evalf" || name == "expand" || name == "as_expr") {
    // evalf's precision is not offered: refused rather than silently ignored.
    if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
    if (name == "expand") return result(sym_expand(e));
    // as_expr returns a copy of the receiver and skips the bound check, since nothing new was
    // built.
    if (name == "as_expr") return sym_to_value(sym_clone(e));
    // evalf hands the receiver alone to the module's N.
    const PyValue self = sym_to_value(sym_clone(e));
    return sympy_call("N", std::span<const PyValue>(&self, 1));
  }
  return std::unexpected(PyError::unsupported("expression method ." + std::string(name)));
}

PyResult poly_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const Poly& p = poly_of(receiver);
  // Polynomials with expression coefficients answer only degree and as_expr. Every other method is
  // Unsupported.
  if (p.symbolic_coefficients) {
    const std::vector<SymExpr>& d = p.symbolic_coefficients->items;
    if (name == "degree") {
      if (auto ok = generator_only(p, name, args); !ok) return std::unexpected(ok.error());
      // The degree comes from the item count: three coefficients give 2.
      return int_value(static_cast<int64_t>(d.size()) - 1);
    }
    if (name == "as_expr") {
      if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
      const SymExpr x = sym_symbol(p.generator->name);
      std::vector<SymExpr> terms;
      terms.reserve(d.size());
      // Builds d[i]*x^i for each i and sums the terms. For items [a, b], the terms are a*x^0 and
      // b*x^1.
      for (size_t i = 0; i < d.size(); ++i) {
        SymExpr power = sym_pow(x, sym_number(Rational(static_cast<long>(i))));
        if (i == 0) {
          terms.push_back(sym_mul2(sym_clone(d[0]), power));
        } else {
          terms.push_back(sym_mul({sym_clone(d[i]), std::move(power)}));
        }
      }
      return sym_to_value(sym_add(std::move(terms)));
    }
    return std::unexpected(
        PyError::unsupported("method ." + std::string(name) + " of a polynomial with irrational coefficients"));
  }
  if (name == "degree") {
    if (auto ok = generator_only(p, name, args); !ok) return std::unexpected(ok.error());
    // The zero polynomial, an empty coefficient list, has degree minus infinity, returned as a
    // Float.
    if (p.coefficients.empty()) return float_value(-std::numeric_limits<double>::infinity());
    return int_value(static_cast<int64_t>(p.coefficients.size()) - 1);
  }
  if (name == "as_expr" || name == "monic") {
    if (auto ok = at_most(args, 0, name); !ok) return std::unexpected(ok.error());
    if (name == "as_expr") return sym_to_value(poly_to_sym(p));
    return poly_to_value(poly_monic(p));
  }
  if (name == "diff") {
    // The only variable allowed is the generator, so the derivative is always taken with respect
    // to it.
    if (auto ok = generator_only(p, name, args); !ok) return std::unexpected(ok.error());
    return poly_to_value(poly_diff(p));
  }
  if (name == "eval") {
    if (args.empty()) return std::unexpected(eval_point_error());
    if (args.size() == 1) return poly_eval(p, args[0]);
    // p.eval(x, a): the point of the named generator.
    if (auto ok = at_most(args, 2, name); !ok) return std::unexpected(ok.error());
    if (auto ok = generator_only(p, name, args.first(1)); !ok) return std::unexpected(ok.error());
    return poly_eval(p, args[1]);
  }
  return std::unexpected(PyError::unsupported("polynomial method ." + std::string(name)));
}

}  // namespace orvane::methods
