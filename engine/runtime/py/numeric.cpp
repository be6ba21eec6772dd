// Numeric readings of values: the double of a number, its exact rational, its complex pair.
//
// GMP's own conversions to double truncate; every conversion here rounds to nearest (ties to even)
// through engine/runtime/numbase.hpp (nearest_double, big_to_f64, ratio_to_f64), so that results in the
// subnormal range are rounded once, at their own precision, not first to 53 bits and then again.
#include <cmath>
#include <limits>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {

double mpf_to_f64(const MpfNumber& m) {
  mpfr_srcptr src = m.get();
  if (mpfr_nan_p(src)) return std::numeric_limits<double>::quiet_NaN();
  if (mpfr_inf_p(src))
    return mpfr_sgn(src) > 0 ? std::numeric_limits<double>::infinity()
                             : -std::numeric_limits<double>::infinity();
  // A zero reads as +0.0 whatever its sign, as a symbolic number would.
  if (mpfr_zero_p(src)) return 0.0;
  // mpfr_set rounds to 53 bits; its ternary value lets subnormalize round a tiny result again
  // without the error of a double rounding.
  return nearest_double([&](mpfr_ptr x) { return mpfr_set(x, src, MPFR_RNDN); });
}

[[nodiscard]] std::expected<mpq_class, PyError> float_to_ratio(double x) {
  if (std::isnan(x)) return std::unexpected(PyError::value("cannot convert NaN to integer ratio"));
  if (std::isinf(x)) return std::unexpected(PyError::overflow());
  mpq_class q;
  mpq_set_d(q.get_mpq_t(), x);  // exact: every finite double is a dyadic rational
  return q;
}

std::optional<mpq_class> exact_ratio(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool: return mpq_class(v.bool_payload() ? 1 : 0);
    case PyKind::Int: return mpq_class(mpz_from_i64(v.int_payload()));
    case PyKind::BigInt: return mpq_class(bigint_of(v));
    case PyKind::Fraction: return fraction_of(v);
    default: return std::nullopt;
  }
}

[[nodiscard]] PyF64Result value_to_f64(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool: return v.bool_payload() ? 1.0 : 0.0;
    case PyKind::Int: return static_cast<double>(v.int_payload());
    case PyKind::Float: return v.float_payload();
    case PyKind::BigInt: {
      double d = big_to_f64(bigint_of(v));
      if (std::isinf(d)) return std::unexpected(PyError::overflow());
      return d;
    }
    case PyKind::Fraction: return ratio_to_f64(fraction_of(v));
    case PyKind::Expr: {
      SymF64 r = sym_to_f64(expr_of(v));
      if (r.status != SymF64Status::Number)
        return std::unexpected(PyError::type("Cannot convert expression to float"));
      return r.value;
    }
    case PyKind::Mpf: return mpf_to_f64(mpf_of(v));
    default: return std::unexpected(PyError::type("a number is required"));
  }
}

std::optional<std::pair<double, double>> value_to_complex(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Complex: return std::pair{v.real(), v.imag()};
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::BigInt:
    case PyKind::Float:
    case PyKind::Fraction:
    case PyKind::Mpf:
    case PyKind::Expr: {
      auto d = value_to_f64(v);
      if (!d) return std::nullopt;
      return std::pair{*d, 0.0};
    }
    default: return std::nullopt;
  }
}

}  // namespace orvane
