// The power operator. Integers stay exact while the result stays within the size limit (checked on
// an estimate before any arithmetic), fractions stay exact for moderate exponents, negative and
// fractional exponents go to the float power, and a negative base with a fractional exponent gives
// a complex result, as in Python. `**` counts no work step.
#include <cmath>
#include <limits>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/py/small_int.hpp"
#include "engine/runtime/pyfrac.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// value_to_f64 of both, then float_pow.
[[nodiscard]] PyResult float_power(const PyValue& a, const PyValue& b) {
  TRY_ASSIGN(auto x, value_to_f64(a));
  TRY_ASSIGN(auto y, value_to_f64(b));
  return float_pow(x, y);
}

struct Cx {
  double re, im;
};
Cx cmul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Python's complex power for a positive integer exponent: square-and-multiply from the lowest bit.
Cx cpow_positive(Cx x, int64_t n) {
  Cx r{1.0, 0.0};
  Cx p = x;
  for (int64_t mask = 1; mask > 0 && mask <= n; mask <<= 1) {
    if (n & mask) r = cmul(r, p);
    p = cmul(p, p);
  }
  return r;
}

// Bool and Int operands: exact while the result fits 64 bits, then through big_int_pow.
[[nodiscard]] PyResult small_int_power(int64_t base, int64_t e) {
  if (e < 0) {
    if (base == 0) return std::unexpected(PyError::zero_division());
    return float_pow(static_cast<double>(base), static_cast<double>(e));
  }
  if (base == -1) return int_value((e & 1) ? -1 : 1);
  if (base == 0) return int_value(e == 0 ? 1 : 0);
  if (base == 1) return int_value(1);
  if (e >= (int64_t{1} << 32)) return std::unexpected(beyond_64_bits_error());
  int64_t acc = 1, b = base;
  uint64_t n = static_cast<uint64_t>(e);
  bool overflow = false;
  while (true) {
    if (n & 1) {
      if (__builtin_mul_overflow(acc, b, &acc)) {
        overflow = true;
        break;
      }
    }
    n >>= 1;
    if (n == 0) break;
    if (__builtin_mul_overflow(b, b, &b)) {
      overflow = true;
      break;
    }
  }
  if (!overflow) return int_value(acc);
  return big_int_pow(mpz_from_i64(base), static_cast<uint64_t>(e));
}

}  // namespace

[[nodiscard]] PyResult big_int_pow(const mpz_class& x, uint64_t e) {
  const uint64_t k = mpz_sizeinbase(x.get_mpz_t(), 2);
  // (k - 1) * e, computed without wrapping.
  unsigned __int128 estimate = static_cast<unsigned __int128>(k - 1) * e;
  if (estimate > INT_BITS_LIMIT) return std::unexpected(beyond_64_bits_error());
  mpz_class r;
  mpz_pow_ui(r.get_mpz_t(), x.get_mpz_t(), static_cast<unsigned long>(e));
  return int_from_big(std::move(r));
}

[[nodiscard]] PyResult float_pow(double x, double y) {
  if (y == 0.0) return float_value(1.0);
  if (std::isnan(x)) return float_value(x);
  if (std::isnan(y)) return float_value(x == 1.0 ? 1.0 : y);
  if (x == 0.0 && y < 0.0 && std::isfinite(y)) return std::unexpected(PyError::zero_division());
  // A negative finite base with a finite fractional exponent has a complex value. A negative
  // infinite base is left to pow, which answers inf or 0 as C and Python do: through the complex
  // power it would come out as (inf+infj).
  if (x < 0.0 && std::isfinite(x) && std::isfinite(y) && std::trunc(y) != y)
    return complex_pow(x, 0.0, y, 0.0);
  const double r = std::pow(x, y);
  if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return std::unexpected(PyError::overflow());
  return float_value(r);
}

[[nodiscard]] PyResult complex_pow(double xr, double xi, double yr, double yi) {
  Cx r;
  if (yi == 0.0 && yr == std::trunc(yr) && std::fabs(yr) <= 100.0) {
    const int64_t n = static_cast<int64_t>(yr);
    if (n > 0) {
      r = cpow_positive({xr, xi}, n);
    } else {
      const Cx p = cpow_positive({xr, xi}, -n);
      TRY_ASSIGN(auto inv, complex_div(1.0, 0.0, p.re, p.im));
      r = {inv.real(), inv.imag()};
    }
  } else if (yr == 0.0 && yi == 0.0) {
    r = {1.0, 0.0};
  } else if (xr == 0.0 && xi == 0.0) {
    if (yr >= 0.0 && yi == 0.0) {
      r = {0.0, 0.0};
    } else {
      return std::unexpected(PyError::zero_division());
    }
  } else {
    const double m = std::hypot(xr, xi);
    double len = std::pow(m, yr);
    const double at = std::atan2(xi, xr);
    double phase = at * yr;
    if (yi != 0.0) {
      len = len / std::exp(at * yi);
      phase = phase + yi * std::log(m);
    }
    r = {len * std::cos(phase), len * std::sin(phase)};
  }
  const bool finite_in = std::isfinite(xr) && std::isfinite(xi) && std::isfinite(yr) && std::isfinite(yi);
  if (finite_in && !(std::isfinite(r.re) && std::isfinite(r.im))) return std::unexpected(PyError::overflow());
  return complex_value(r.re, r.im);
}

[[nodiscard]] PyResult power(const PyValue& a, const PyValue& b) {
  const PyKind ka = a.kind(), kb = b.kind();
  // The pairs that dominate the procedures; no handler before the float steps takes them.
  if (ka == PyKind::Float && (kb == PyKind::Float || kb == PyKind::Int))
    return float_pow(a.float_payload(),
                     kb == PyKind::Float ? b.float_payload() : static_cast<double>(b.int_payload()));
  if (HandlerResult r = mpf_binary_op(a, b, "**")) return std::move(*r);
  if (HandlerResult r = sym_binary_op(a, b, "**")) return std::move(*r);
  if (ka == PyKind::Complex || kb == PyKind::Complex) {
    auto x = value_to_complex(a);
    auto y = value_to_complex(b);
    if (x && y) return complex_pow(x->first, x->second, y->first, y->second);
  }
  if (ka == PyKind::Fraction || kb == PyKind::Fraction) {
    std::optional<int64_t> n;
    if (is_int_like(kb)) {
      n = small_int(b);
    } else if (kb == PyKind::Fraction && fraction_of(b).get_den() == 1) {
      n = bigint_to_i64(fraction_of(b).get_num());
      if (!n) return std::unexpected(beyond_64_bits_error());
    }
    const bool base_number = is_int_like(ka) || ka == PyKind::BigInt || ka == PyKind::Float ||
                             ka == PyKind::Fraction || ka == PyKind::Mpf;
    if (n) {
      if (is_int_like(ka) || ka == PyKind::BigInt) {
        if (*n >= 0) return power(a, int_value(*n));
        TRY_ASSIGN(auto q, rational_pow(*exact_ratio(a), *n));
        return fraction_value(std::move(q));
      }
      if (ka == PyKind::Fraction) {
        TRY_ASSIGN(auto q, rational_pow(fraction_of(a), *n));
        return fraction_value(std::move(q));
      }
      if (ka == PyKind::Float || ka == PyKind::Mpf) return float_power(a, b);
      return std::unexpected(unsupported_operand("**"));
    }
    if (base_number) return float_power(a, b);
    return std::unexpected(unsupported_operand("**"));
  }
  if (is_int_like(ka) && is_int_like(kb)) return small_int_power(small_int(a), small_int(b));
  if (ka == PyKind::BigInt || kb == PyKind::BigInt) {
    auto x = as_big_int(a);
    auto e = as_big_int(b);
    if (x && e) {
      if (sgn(*e) < 0) return float_power(a, b);
      if (sgn(*x) == 0) return int_value(0);  // a positive exponent: the zero exponent is an Int
      if (*x == 1) return int_value(1);
      if (*x == -1) return int_value(mpz_odd_p(e->get_mpz_t()) ? -1 : 1);
      auto n = bigint_to_i64(*e);
      if (!n) return std::unexpected(beyond_64_bits_error());
      if (*n == 0) return int_value(1);
      return big_int_pow(*x, static_cast<uint64_t>(*n));
    }
  }
  const auto float_kind = [](PyKind k) {
    return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt || k == PyKind::Float ||
           k == PyKind::Mpf;
  };
  if (float_kind(ka) && float_kind(kb)) return float_power(a, b);
  return std::unexpected(unsupported_operand("**"));
}

}  // namespace orvane
