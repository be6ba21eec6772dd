// Arbitrary-precision binary floats (the Mpf kind) on MPFR. Nothing in the system makes an Mpf,
// but every operation that meets one behaves alike: operands are read at 64 bits, arithmetic runs
// at 117 bits and answers the nearest double as a Float.
#pragma once
#include <mpfr.h>

#include <optional>
#include <string_view>

#include "engine/runtime/py/py.hpp"

namespace orvane {

inline constexpr mpfr_prec_t MPF_READ_PREC = 64;
inline constexpr mpfr_prec_t MPF_WORK_PREC = 117;

// An owned MPFR number.
class MpfNumber {
 public:
  explicit MpfNumber(mpfr_prec_t prec = MPF_READ_PREC) { mpfr_init2(x_, prec); }
  MpfNumber(const MpfNumber& o) {
    mpfr_init2(x_, mpfr_get_prec(o.x_));
    mpfr_set(x_, o.x_, MPFR_RNDN);
  }
  MpfNumber& operator=(const MpfNumber& o) {
    if (this != &o) {
      mpfr_set_prec(x_, mpfr_get_prec(o.x_));
      mpfr_set(x_, o.x_, MPFR_RNDN);
    }
    return *this;
  }
  ~MpfNumber() { mpfr_clear(x_); }
  mpfr_ptr get() { return x_; }
  mpfr_srcptr get() const { return x_; }

 private:
  mpfr_t x_;
};

struct MpfBox final : PyBox {
  MpfNumber number;
};
inline const MpfNumber& mpf_of(const PyValue& v) { return static_cast<MpfBox*>(v.box())->number; }

// A new Mpf value holding a copy of x.
PyValue mpf_value(const MpfNumber& x);
// Reads a number as an mpf at 64 bits; nullopt for kinds that are not numbers (Complex included).
std::optional<MpfNumber> value_to_mpf(const PyValue& v);
// A decimal text at the given precision ("1e400", "-0.5", "inf", "nan").
MpfNumber mpf_parse(std::string_view text, mpfr_prec_t prec);
// The nearest double (ties to even); NaN and the infinities map to themselves, a magnitude beyond
// the double range gives an infinity, below it a subnormal or zero.
double mpf_to_f64(const MpfNumber& x);
// Order of two values, at least one an Mpf; nullopt when unordered (NaN, or not a number).
PartialOrdering mpf_cmp(const PyValue& a, const PyValue& b);
// The first operand handler of +, -, *, / and ** (op "+", "-", "*", "/", "**").
HandlerResult mpf_binary_op(const PyValue& a, const PyValue& b, std::string_view op);

}  // namespace orvane
