// Symbolic values inside the runtime: equality, numeric evaluation and the exact reading of
// numbers, which belong to the runtime, and the services the module functions and methods stand
// on (substitution, containment, variables).
#include "engine/pysym.hpp"

#include <cmath>

#include "engine/num.hpp"
#include "engine/pyfrac.hpp"
#include "engine/try.hpp"

namespace orvane {
namespace {

SymF64 not_numeric() { return {SymF64Status::NotNumeric, 0.0}; }
SymF64 domain_error() { return {SymF64Status::DomainError, 0.0}; }
SymF64 number(double x) { return {SymF64Status::Number, x}; }
// A result that is infinite or NaN has no numeric value.
SymF64 finite(double x) { return std::isfinite(x) ? number(x) : not_numeric(); }

// v to the integer n by repeated squaring, the way the platform's integer power of a double does
// it (and so with its rounding).
double powi(double a, int32_t b) {
  // Works on the magnitude even for a negative b, because b & 1 and b /= 2 (truncating) treat -3
  // like 3. For a = 2, b = -3: r becomes 2, then 8, and the result is 1/8. With b = 0, the loop
  // breaks at once with r = 1.
  const bool recip = b < 0;
  double r = 1.0;
  while (true) {
    if (b & 1) r *= a;
    b /= 2;
    if (b == 0) break;
    a *= a;
  }
  return recip ? 1.0 / r : r;
}

SymF64 power_to_f64(const SymExpr& x, const SymLookup& lookup) {
  const SymExpr& base = sym_items(x)[0];
  const SymExpr& exponent = sym_items(x)[1];
  SymF64 b = sym_to_f64(base, lookup);
  if (b.status != SymF64Status::Number) return b;
  const double v = b.value;
  // Integer exponents use powi. An exponent outside the int range is not numeric, and 0 to a
  // negative power is not numeric rather than infinite.
  if (exponent.kind == SymKind::Number && exponent.number().get_den() == 1) {
    const mpz_class& n = exponent.number().get_num();
    if (!mpz_fits_sint_p(n.get_mpz_t())) return not_numeric();
    const int32_t k = static_cast<int32_t>(mpz_get_si(n.get_mpz_t()));
    if (v == 0.0 && k < 0) return not_numeric();
    // This result is not passed through finite, so an overflowing power such as 10^400 stays
    // infinite, as the header promises.
    return number(powi(v, k));  // unchanged, an infinity included
  }
  // An exponent of exactly 1/2 uses sqrt, and a negative base is a domain error.
  if (exponent.kind == SymKind::Number && exponent.number() == mpq_class(1, 2)) {
    if (v < 0.0) return domain_error();
    return number(std::sqrt(v));
  }
  // Any other exponent is evaluated numerically. (-8)^(1/3) is a domain error, 0 to a negative
  // power is not numeric, and an overflow is not numeric through finite.
  SymF64 e = sym_to_f64(exponent, lookup);
  if (e.status != SymF64Status::Number) return e;
  const double y = e.value;
  if (v < 0.0 && std::trunc(y) != y) return domain_error();
  if (v == 0.0 && y < 0.0) return not_numeric();
  return finite(std::pow(v, y));
}

SymF64 func_to_f64(const SymExpr& x, const SymLookup& lookup) {
  // A non-Number status of the argument, a domain error included, is passed up unchanged.
  SymF64 arg = sym_to_f64(sym_items(x)[0], lookup);
  if (arg.status != SymF64Status::Number) return arg;
  const double a = arg.value;
  switch (x.func) {
    case SymFunc::Sin: return finite(std::sin(a));
    case SymFunc::Cos: return finite(std::cos(a));
    case SymFunc::Tan: return finite(std::tan(a));
    // Poles give an infinity, which finite turns into not numeric. For example, csc(0) is 1/0.
    case SymFunc::Sec: return finite(1.0 / std::cos(a));
    case SymFunc::Csc: return finite(1.0 / std::sin(a));
    case SymFunc::Cot: return finite(std::cos(a) / std::sin(a));
    case SymFunc::Asin:
      if (std::fabs(a) > 1.0) return domain_error();
      return finite(std::asin(a));
    case SymFunc::Acos:
      if (std::fabs(a) > 1.0) return domain_error();
      return finite(std::acos(a));
    case SymFunc::Atan: return finite(std::atan(a));
    case SymFunc::Sinh: return finite(std::sinh(a));
    case SymFunc::Cosh: return finite(std::cosh(a));
    case SymFunc::Tanh: return finite(std::tanh(a));
    case SymFunc::Exp: return finite(std::exp(a));
    // The log of a negative number is a domain error, while log 0 is not numeric rather than minus
    // infinity.
    case SymFunc::Log:
      if (a < 0.0) return domain_error();
      if (a == 0.0) return not_numeric();
      return finite(std::log(a));
    case SymFunc::Abs: return finite(std::fabs(a));
  }
  // Reached only for a func value outside the enumerators.
  return not_numeric();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The runtime's own services

bool sym_eq(const SymExpr& x, const SymExpr& y) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case SymKind::Number: return x.number() == y.number();
    case SymKind::Pi:
    case SymKind::E:
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return true;
    // Shared nodes are caught by pointer before the name strings are compared.
    case SymKind::Symbol: return x.node.get() == y.node.get() || sym_name(x) == sym_name(y);
    case SymKind::Func:
      // Functions must have the same kind, and then their items are compared like those of a sum.
      if (x.func != y.func) return false;
      [[fallthrough]];
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow: {
      if (x.node.get() == y.node.get()) return true;
      const auto& a = sym_items(x);
      const auto& b = sym_items(y);
      if (a.size() != b.size()) return false;
      // Items are compared position by position, so sums with the same terms in a different order
      // are unequal.
      for (size_t i = 0; i < a.size(); ++i)
        if (!sym_eq(a[i], b[i])) return false;
      return true;
    }
  }
  return false;
}

SymF64 sym_to_f64(const SymExpr& x, const SymLookup& lookup) {
  switch (x.kind) {
    // A rational beyond the double range is not numeric.
    case SymKind::Number: return finite(ratio_to_f64(x.number()));
    case SymKind::Pi: return number(kPi);
    case SymKind::E: return number(2.718281828459045);
    case SymKind::Symbol: {
      // Without a lookup, every symbol is not numeric.
      if (!lookup.find) return not_numeric();
      std::optional<double> v = lookup.find(lookup.context, sym_name(x));
      if (!v) return not_numeric();
      return finite(*v);
    }
    case SymKind::Add: {
      double s = 0.0;
      for (const SymExpr& t : sym_items(x)) {
        // The first term that is not a Number decides the result, so a domain error in an earlier
        // term wins over later ones.
        SymF64 r = sym_to_f64(t, lookup);
        if (r.status != SymF64Status::Number) return r;
        s = s + r.value;
      }
      return finite(s);
    }
    case SymKind::Mul: {
      double p = 1.0;
      for (const SymExpr& f : sym_items(x)) {
        SymF64 r = sym_to_f64(f, lookup);
        if (r.status != SymF64Status::Number) return r;
        p = p * r.value;
      }
      return finite(p);
    }
    case SymKind::Pow: return power_to_f64(x, lookup);
    case SymKind::Func: return func_to_f64(x, lookup);
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return not_numeric();
  }
  return not_numeric();
}

std::optional<SymExpr> value_to_ratio(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
    // These kinds are always exact.
    case PyKind::Fraction: return sym_number(*exact_ratio(v));
    case PyKind::Float: {
      // A Float is read exactly. A NaN or infinite Float gives nullopt.
      auto q = float_to_ratio(v.float_payload());
      if (!q) return std::nullopt;
      return sym_number(std::move(*q));
    }
    // Any Expr is cloned, whatever its kind, and callers check the kind themselves.
    case PyKind::Expr: return sym_clone(expr_of(v));
    default: return std::nullopt;
  }
}

Rational rational_horner(std::span<const Rational> coefficients, const Rational& x) {
  return poly_eval_exact(coefficients, x);
}

// ---------------------------------------------------------------------------------------------
bool sym_has(const SymExpr& x, const SymExpr& needle) {
  // The whole expression is tried first. Only compound kinds are searched further, so a Symbol or
  // a constant matches only itself.
  if (sym_eq(x, needle)) return true;
  switch (x.kind) {
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func:
      for (const SymExpr& c : sym_items(x))
        if (sym_has(c, needle)) return true;
      return false;
    default: return false;
  }
}

SymExpr sym_subs(const SymExpr& x, std::span<const std::pair<std::string, SymExpr>> pairs) {
  switch (x.kind) {
    case SymKind::Symbol:
      // The first pair with the symbol's name wins. The replacement is not substituted again, so
      // {x: y, y: x} swaps the two.
      for (const auto& [name, e] : pairs)
        if (name == sym_name(x)) return e;
      return x;
    case SymKind::Add:
    case SymKind::Mul: {
      std::vector<SymExpr> items;
      // Rebuilding goes through sym_add, sym_mul, sym_pow and sym_func, so a result like sin(x)
      // with x = 0 is folded again by those constructors.
      for (const SymExpr& c : sym_items(x)) items.push_back(sym_subs(c, pairs));
      return x.kind == SymKind::Add ? sym_add(std::move(items)) : sym_mul(std::move(items));
    }
    case SymKind::Pow: return sym_pow(sym_subs(sym_items(x)[0], pairs), sym_subs(sym_items(x)[1], pairs));
    case SymKind::Func: return sym_func(x.func, sym_subs(sym_items(x)[0], pairs));
    default: return x;
  }
}

[[nodiscard]] PyTextResult variable_name(const PyValue& v) {
  if (v.kind() == PyKind::Str) return str_of(v);
  if (v.kind() == PyKind::Expr && expr_of(v).kind == SymKind::Symbol) return sym_name(expr_of(v));
  return std::unexpected(PyError::type("a variable is expected"));
}

[[nodiscard]] std::expected<std::vector<std::pair<std::string, SymExpr>>, PyError> subs_pairs_from_dict(
    const PyValue& d) {
  std::vector<std::pair<std::string, SymExpr>> out;
  DictBox& box = dict_of(d);
  // The dict is read under a borrow, and a failed borrow gives borrow_error.
  ReadAccess r(box.borrow);
  if (!r.ok()) return std::unexpected(borrow_error());
  // Pairs keep the entries' order, which decides the first match in sym_subs when a key "x" and a
  // Symbol x are both present.
  for (const DictEntry& e : box.entries) {
    TRY_ASSIGN(auto name, variable_name(e.first));
    TRY_ASSIGN(auto value, value_to_sym(e.second));
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

PyError eval_point_error() { return PyError::type("eval() needs a point"); }

}  // namespace orvane
