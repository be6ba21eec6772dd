// Fractions: the operators' fraction handlers, exact powers of rationals, the exact decimal
// rational of a double and exact polynomial evaluation.
#include "engine/runtime/pyfrac.hpp"

#include <algorithm>
#include <cmath>

#include "engine/runtime/num.hpp"

namespace orvane {

std::optional<std::pair<mpq_class, mpq_class>> fraction_pair(const PyValue& a, const PyValue& b) {
  if (a.kind() != PyKind::Fraction && b.kind() != PyKind::Fraction) return std::nullopt;
  auto x = exact_ratio(a);
  if (!x) return std::nullopt;
  auto y = exact_ratio(b);
  if (!y) return std::nullopt;
  return std::pair{std::move(*x), std::move(*y)};
}

std::optional<std::pair<PyValue, PyValue>> fraction_float_pair(const PyValue& a, const PyValue& b) {
  const bool mixed = (a.kind() == PyKind::Fraction && b.kind() == PyKind::Float) ||
                     (a.kind() == PyKind::Float && b.kind() == PyKind::Fraction);
  if (!mixed) return std::nullopt;
  auto x = value_to_f64(a);
  auto y = value_to_f64(b);
  if (!x || !y) return std::nullopt;
  return std::pair{float_value(*x), float_value(*y)};
}

std::optional<mpq_class> parse_fraction(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  // The digits of x's repr: d1.d2...dk x 10^exponent is the integer d1d2...dk x 10^(exponent-k+1).
  const DecimalDigits digits = shortest_digits(x);
  mpz_class m(digits.digits, 10);
  const long d = static_cast<long>(digits.exponent) - static_cast<long>(digits.digits.size() - 1);
  mpz_class ten_power;
  mpz_ui_pow_ui(ten_power.get_mpz_t(), 10, static_cast<unsigned long>(d >= 0 ? d : -d));
  mpq_class q = d >= 0 ? mpq_class(m * ten_power) : mpq_class(m, ten_power);
  q.canonicalize();
  if (std::signbit(x)) q = -q;
  return q;
}

mpq_class poly_eval_exact(std::span<const mpq_class> coefficients, const mpq_class& x) {
  mpq_class acc = 0;
  for (size_t i = coefficients.size(); i-- > 0;) acc = acc * x + coefficients[i];
  return acc;
}

[[nodiscard]] std::expected<mpq_class, PyError> rational_pow(const mpq_class& q, int64_t n) {
  if (n < -RATIONAL_POW_LIMIT || n > RATIONAL_POW_LIMIT)
    return std::unexpected(PyError::unsupported("an exact power beyond 100000"));
  mpq_class base = q;
  if (n < 0) {
    if (sgn(q) == 0) return std::unexpected(PyError::zero_division());
    base = 1 / q;
    n = -n;
  }
  // The same estimate as for integer powers, on the larger of the two parts, refused before
  // anything is computed.
  const uint64_t k =
      std::max(mpz_sizeinbase(base.get_num_mpz_t(), 2), mpz_sizeinbase(base.get_den_mpz_t(), 2));
  if ((k - 1) * static_cast<uint64_t>(n) > RATIONAL_POW_BITS) return std::unexpected(beyond_64_bits_error());
  mpq_class r;
  mpz_pow_ui(r.get_num_mpz_t(), base.get_num_mpz_t(), static_cast<unsigned long>(n));
  mpz_pow_ui(r.get_den_mpz_t(), base.get_den_mpz_t(), static_cast<unsigned long>(n));
  // Powers of coprime parts stay coprime, and the denominator stays positive.
  return r;
}

}  // namespace orvane
