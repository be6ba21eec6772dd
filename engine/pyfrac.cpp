// Fractions: the operators' fraction handlers, exact powers of rationals, the exact decimal
// rational of a double and exact polynomial evaluation.
#include "engine/pyfrac.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/num.hpp"

namespace orvane {

// Applies only when at least one side is a Fraction; if either side has no exact rational from
// exact_ratio, the answer is nullopt.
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

// Works from the decimal text float_repr gives, so the result is the rational that text spells:
// "1.5e-07" gives digits "15", one digit after the point and exponent -7, so d is -8 and the
// result is 15/10^8, which reduces to 3/20000000.
std::optional<mpq_class> parse_fraction(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const std::string text = float_repr(x);
  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  long exponent = 0;
  size_t end = text.find_first_of("eE", i);
  if (end != std::string::npos)
    exponent = std::strtol(text.c_str() + end + 1, nullptr, 10);
  else
    end = text.size();
  std::string digits;
  long after_point = 0;
  bool seen_point = false;
  for (size_t k = i; k < end; ++k) {
    if (text[k] == '.') {
      seen_point = true;
    } else {
      digits += text[k];
      if (seen_point) ++after_point;
    }
  }
  mpz_class m(digits, 10);
  const long d = exponent - after_point;
  mpz_class ten_power;
  mpz_ui_pow_ui(ten_power.get_mpz_t(), 10, static_cast<unsigned long>(d >= 0 ? d : -d));
  mpq_class q = d >= 0 ? mpq_class(m * ten_power) : mpq_class(m, ten_power);
  // A numerator and denominator set apart from each other may share factors (15 and 10^8 share 5),
  // and GMP needs the canonical form before any further use.
  q.canonicalize();
  if (negative) q = -q;
  return q;
}

// Horner's rule from the highest index, with coefficients[i] the coefficient of x^i: [1, 2, 3] at
// x = 2 gives (3*2 + 2)*2 + 1 = 17; an empty span gives 0.
mpq_class poly_eval_exact(std::span<const mpq_class> coefficients, const mpq_class& x) {
  mpq_class acc = 0;
  for (size_t i = coefficients.size(); i-- > 0;) acc = acc * x + coefficients[i];
  return acc;
}

std::expected<mpq_class, PyError> rational_pow(const mpq_class& q, int64_t n) {
  if (n < -RATIONAL_POW_LIMIT || n > RATIONAL_POW_LIMIT)
    return std::unexpected(PyError::unsupported("an exact power beyond 100000"));
  mpq_class base = q;
  // A negative exponent inverts the base first, so a zero base can only be refused here; 0 to the
  // power 0 falls through and gives 1.
  if (n < 0) {
    if (sgn(q) == 0) return std::unexpected(PyError::zero_division());
    base = 1 / q;
    n = -n;
  }
  // The same estimate as for integer powers, on the larger of the two parts, refused before
  // anything is computed.
  const uint64_t k =
      std::max(mpz_sizeinbase(base.get_num_mpz_t(), 2), mpz_sizeinbase(base.get_den_mpz_t(), 2));
  // A k-bit part is at least 2^(k-1), so its n-th power has more than (k-1)*n bits: base 3/4 has k
  // = 3, and n = 10 gives an estimate of 20 bits; k is never below 1, so k - 1 cannot wrap.
  if ((k - 1) * static_cast<uint64_t>(n) > RATIONAL_POW_BITS)
    return std::unexpected(beyond_64_bits_error());
  mpq_class r;
  mpz_pow_ui(r.get_num_mpz_t(), base.get_num_mpz_t(), static_cast<unsigned long>(n));
  mpz_pow_ui(r.get_den_mpz_t(), base.get_den_mpz_t(), static_cast<unsigned long>(n));
  // Powers of coprime parts stay coprime, and the denominator stays positive.
  return r;
}

}  // namespace orvane
