// Arbitrary-precision floats meeting the rest of the runtime: reading values as mpf numbers,
// comparing, and the operand handler of the arithmetic operators and the power.
#include "engine/runtime/pympf.hpp"

#include <cmath>
#include <string>

namespace orvane {
namespace {

// MPFR keeps its constant caches (pi, log 2, ...) per thread; they are released with the thread,
// so that a worker that used a power or a decimal parse leaves nothing behind.
struct ThreadConstants {
  // Set before any MPFR call that may fill the caches, so a thread that never made one skips the
  // release.
  bool used = false;
  ~ThreadConstants() {
    if (used) mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  }
};
// One per thread, destroyed when the thread ends, which runs the release above.
thread_local ThreadConstants tls_constants;
void use_constants() { tls_constants.used = true; }

PyError unsupported_types(std::string_view op) {
  // The operator follows, as in "unsupported operand type(s) for **".
  std::string m = "unsupported operand type(s) for ";
  m += op;
  return PyError::type(std::move(m));
}

// a ** b of two Mpf operands at the working precision.
[[nodiscard]] std::expected<MpfNumber, PyError> mpf_power(const MpfNumber& a, const MpfNumber& b) {
  // The result is at the working precision whatever the operands' precisions.
  MpfNumber r(MPF_WORK_PREC);
  mpfr_srcptr x = a.get();
  mpfr_srcptr y = b.get();
  // An integer exponent below 1e9 in magnitude fits a long and takes the exact integer path. For 2
  // ** -3, p is 8 and r is 1/8.
  if (mpfr_integer_p(y) && std::fabs(mpfr_get_d(y, MPFR_RNDN)) < 1e9) {
    const long n = mpfr_get_si(y, MPFR_RNDN);
    // A zero base of either sign with a negative integer exponent would divide by zero.
    if (mpfr_zero_p(x) && n < 0) return std::unexpected(PyError::zero_division());
    if (n >= 0) {
      mpfr_pow_si(r.get(), x, n, MPFR_RNDN);
    } else {
      MpfNumber p(MPF_WORK_PREC);
      mpfr_pow_si(p.get(), x, -n, MPFR_RNDN);
      mpfr_ui_div(r.get(), 1, p.get(), MPFR_RNDN);
    }
    return r;
  }
  // Here the exponent is not a small integer. A positive zero base refuses any negative exponent
  // and otherwise gives 0 (0 ** 2.5 is 0); an exponent of zero gives 1.
  const bool positive_zero = mpfr_zero_p(x) && !mpfr_signbit(x);
  if (positive_zero) {
    if ((mpfr_inf_p(y) && mpfr_sgn(y) < 0) || (mpfr_number_p(y) && mpfr_sgn(y) < 0))
      return std::unexpected(PyError::zero_division());
    if (mpfr_zero_p(y)) {
      mpfr_set_ui(r.get(), 1, MPFR_RNDN);
    } else {
      mpfr_set_ui(r.get(), 0, MPFR_RNDN);
    }
    return r;
  }
  // Only NaN and positive bases reach mpfr_pow. A negative base, or negative zero, with a
  // non-integer exponent has no real result and is refused below.
  if (mpfr_nan_p(x) || mpfr_sgn(x) > 0) {
    use_constants();
    mpfr_pow(r.get(), x, y, MPFR_RNDN);
    return r;
  }
  return std::unexpected(PyError::unsupported("a complex power (mpc) of a negative mpf"));
}

}  // namespace

PyValue mpf_value(const MpfNumber& x) {
  // The box holds its own copy of x, and the new value adopts the box.
  auto* box = new MpfBox;
  box->number = x;
  return PyValue::adopt(PyKind::Mpf, box);
}

MpfNumber mpf_parse(std::string_view text, mpfr_prec_t prec) {
  use_constants();
  MpfNumber x(prec);
  const std::string s(text);
  // mpfr_set_str answers nonzero unless the whole text is a number, and such a text reads as NaN.
  if (mpfr_set_str(x.get(), s.c_str(), 10, MPFR_RNDN) != 0) mpfr_set_nan(x.get());
  return x;
}

std::optional<MpfNumber> value_to_mpf(const PyValue& v) {
  // Every other kind is rounded to 64 bits, which holds a double or a 64-bit integer exactly.
  if (v.kind() == PyKind::Mpf) return mpf_of(v);  // unchanged, at its own precision
  MpfNumber x(MPF_READ_PREC);
  switch (v.kind()) {
    case PyKind::Bool: mpfr_set_ui(x.get(), v.bool_payload() ? 1 : 0, MPFR_RNDN); return x;
    case PyKind::Int: mpfr_set_si(x.get(), static_cast<long>(v.int_payload()), MPFR_RNDN); return x;
    case PyKind::BigInt: mpfr_set_z(x.get(), bigint_of(v).get_mpz_t(), MPFR_RNDN); return x;
    case PyKind::Float: mpfr_set_d(x.get(), v.float_payload(), MPFR_RNDN); return x;
    case PyKind::Fraction: {
      // Numerator and denominator are each rounded to the read precision, then divided.
      const mpq_class& q = fraction_of(v);
      MpfNumber num(MPF_READ_PREC), den(MPF_READ_PREC);
      mpfr_set_z(num.get(), q.get_num_mpz_t(), MPFR_RNDN);
      mpfr_set_z(den.get(), q.get_den_mpz_t(), MPFR_RNDN);
      mpfr_div(x.get(), num.get(), den.get(), MPFR_RNDN);
      return x;
    }
    default: return std::nullopt;
  }
}

PartialOrdering mpf_cmp(const PyValue& a, const PyValue& b) {
  auto x = value_to_mpf(a);
  if (!x) return std::nullopt;
  auto y = value_to_mpf(b);
  if (!y) return std::nullopt;
  // A NaN on either side leaves the pair unordered, like a value that is not a number.
  if (mpfr_nan_p(x->get()) || mpfr_nan_p(y->get())) return std::nullopt;
  const int c = mpfr_cmp(x->get(), y->get());
  return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

HandlerResult mpf_binary_op(const PyValue& a, const PyValue& b, std::string_view op) {
  // Only a pair with an Mpf is taken. Complex operands are left to another handler.
  if (a.kind() != PyKind::Mpf && b.kind() != PyKind::Mpf) return NotHandled;
  if (a.kind() == PyKind::Complex || b.kind() == PyKind::Complex) return NotHandled;
  auto x = value_to_mpf(a);
  auto y = value_to_mpf(b);
  // A non-number meeting an Mpf is a type error naming the operator.
  if (!x || !y) return PyResult(std::unexpected(unsupported_types(op)));
  MpfNumber r(MPF_WORK_PREC);
  if (op == "*") {
    mpfr_mul(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else if (op == "+") {
    mpfr_add(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else if (op == "-") {
    mpfr_sub(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else if (op == "/") {
    // Division by a zero of either sign raises rather than giving an infinity.
    if (mpfr_zero_p(y->get())) return PyResult(std::unexpected(PyError::zero_division()));
    mpfr_div(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else {
    auto p = mpf_power(*x, *y);
    if (!p) return PyResult(std::unexpected(p.error()));
    r = std::move(*p);
  }
  // The answer is always a Float, the double nearest to the 117-bit result, never an Mpf.
  return PyResult(float_value(mpf_to_f64(r)));
}

}  // namespace orvane
