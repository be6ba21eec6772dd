// The nearest double of an exact integer or rational. GMP's own conversions to double truncate;
// these round to nearest (ties to even) through MPFR, with the exponent range of a double so that
// results in the subnormal range are rounded once, at their own precision, not first to 53 bits
// and then again.
#include "engine/runtime/numbase.hpp"

namespace orvane {

double big_to_f64(const mpz_class& n) {
  // Within 53 bits the conversion is exact and needs no rounding.
  if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 53) return mpz_get_d(n.get_mpz_t());
  return nearest_double([&](mpfr_ptr x) { return mpfr_set_z(x, n.get_mpz_t(), MPFR_RNDN); });
}

double ratio_to_f64(const mpq_class& q) {
  if (mpz_cmp_ui(q.get_den_mpz_t(), 1) == 0) return big_to_f64(q.get_num());
  return nearest_double([&](mpfr_ptr x) { return mpfr_set_q(x, q.get_mpq_t(), MPFR_RNDN); });
}

}  // namespace orvane
