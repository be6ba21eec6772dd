// Numeric evaluation of an expression, node by node in the tree's own order (sums and products
// left to right, integer powers by repeated squaring), with the symbols' values from the caller.
// Infinite or NaN results, symbols without a value, zoo and nan have no numeric value; a negative
// base to a fractional power, the logarithm of a negative number and an inverse sine or cosine
// past 1 are domain errors.
#include <cmath>

#include "engine/runtime/numbase.hpp"
#include "engine/runtime/sym/symexpr.hpp"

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
  if (exponent.kind == SymKind::Number && exponent.number().get_den() == 1) {
    const mpz_class& n = exponent.number().get_num();
    if (!mpz_fits_sint_p(n.get_mpz_t())) return not_numeric();
    const int32_t k = static_cast<int32_t>(mpz_get_si(n.get_mpz_t()));
    if (v == 0.0 && k < 0) return not_numeric();
    return number(powi(v, k));  // unchanged, an infinity included
  }
  if (exponent.kind == SymKind::Number && exponent.number() == mpq_class(1, 2)) {
    if (v < 0.0) return domain_error();
    return number(std::sqrt(v));
  }
  SymF64 e = sym_to_f64(exponent, lookup);
  if (e.status != SymF64Status::Number) return e;
  const double y = e.value;
  if (v < 0.0 && std::trunc(y) != y) return domain_error();
  if (v == 0.0 && y < 0.0) return not_numeric();
  return finite(std::pow(v, y));
}

SymF64 func_to_f64(const SymExpr& x, const SymLookup& lookup) {
  SymF64 arg = sym_to_f64(sym_items(x)[0], lookup);
  if (arg.status != SymF64Status::Number) return arg;
  const double a = arg.value;
  switch (x.func) {
    case SymFunc::Sin: return finite(std::sin(a));
    case SymFunc::Cos: return finite(std::cos(a));
    case SymFunc::Tan: return finite(std::tan(a));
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
    case SymFunc::Log:
      if (a < 0.0) return domain_error();
      if (a == 0.0) return not_numeric();
      return finite(std::log(a));
    case SymFunc::Abs: return finite(std::fabs(a));
  }
  return not_numeric();
}

}  // namespace

SymF64 sym_to_f64(const SymExpr& x, const SymLookup& lookup) {
  switch (x.kind) {
    case SymKind::Number: return finite(ratio_to_f64(x.number()));
    case SymKind::Pi: return number(kPi);
    case SymKind::E: return number(kE);
    case SymKind::Symbol: {
      if (!lookup.find) return not_numeric();
      std::optional<double> v = lookup.find(lookup.context, sym_name(x));
      if (!v) return not_numeric();
      return finite(*v);
    }
    case SymKind::Add: {
      double s = 0.0;
      for (const SymExpr& t : sym_items(x)) {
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

}  // namespace orvane
