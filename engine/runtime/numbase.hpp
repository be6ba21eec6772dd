// Numbers that both the runtime's values and the symbolic algebra stand on, and that belong to
// neither: the size bound of exact integers, pi and e, and the nearest double of an exact integer
// or rational. It includes nothing of either side, so that the algebra below the runtime can use
// them.
#pragma once
#include <gmpxx.h>
#include <mpfr.h>

#include <cstdint>

namespace orvane {

// Integer products and int() of a text may not exceed this many bits.
inline constexpr uint64_t INT_BITS_LIMIT = 4194304;

// The doubles nearest pi and e, as math.pi and math.e are: every part of the system that needs one
// takes it from here.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kE = 2.718281828459045;

// Nearest double of an exact integer or rational (round to nearest even, subnormals included);
// out of range gives an infinity.
double big_to_f64(const mpz_class& n);
double ratio_to_f64(const mpq_class& q);

// Rounds what `set` puts into a 53-bit MPFR number (returning its ternary value) to the nearest
// double, subnormals and overflow included.
template <class Set>
double nearest_double(Set set) {
  mpfr_t x;
  mpfr_init2(x, 53);
  // Rounded to 53 bits in MPFR's own wide exponent range first: MPFR requires the inputs of an
  // operation to lie in the current range, and an mpf may lie far outside a double's. Narrowing
  // afterwards, check_range and subnormalize then round once more, to the double's range, knowing
  // which way the first rounding went.
  int t = set(x);
  const mpfr_exp_t old_emin = mpfr_get_emin();
  const mpfr_exp_t old_emax = mpfr_get_emax();
  // A double's exponent range in MPFR's convention (significand in [1/2, 1)).
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  t = mpfr_check_range(x, t, MPFR_RNDN);
  mpfr_subnormalize(x, t, MPFR_RNDN);
  const double d = mpfr_get_d(x, MPFR_RNDN);
  mpfr_clear(x);
  mpfr_set_emin(old_emin);
  mpfr_set_emax(old_emax);
  return d;
}

}  // namespace orvane
