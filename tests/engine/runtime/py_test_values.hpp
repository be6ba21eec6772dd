// Short makers of runtime values and a one-line rendering of results, so that the runtime's tests
// read as tables of cases.
#pragma once
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pympf.hpp"

namespace orvane::testing {

inline PyValue I(int64_t n) { return int_value(n); }
inline PyValue F(double x) { return float_value(x); }
inline PyValue B(bool b) { return bool_value(b); }
inline PyValue C(double re, double im) { return complex_value(re, im); }
inline PyValue Big(const char* digits) { return int_from_big(mpz_class(digits)); }
inline PyValue Q(long n, long d) {
  mpq_class q(n, d);
  q.canonicalize();
  return fraction_value(q);
}
inline PyValue S(const char* text) { return str_value(text); }
inline PyValue L(std::initializer_list<PyValue> items) { return list_value(items); }
inline PyValue T(std::initializer_list<PyValue> items) { return tuple_value(items); }
inline PyValue St(std::initializer_list<PyValue> items) { return set_value(items); }
inline PyValue D(std::initializer_list<DictEntry> entries) { return dict_value(entries); }
inline PyValue None() { return none_value(); }
// base**e as an Int, for values past 64 bits.
inline PyValue int_power(unsigned long base, unsigned long e) {
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), base, e);
  return int_from_big(n);
}
inline PyValue pow2(unsigned long e) { return int_power(2, e); }
inline PyValue pow10(unsigned long e) { return int_power(10, e); }
inline const double inf = std::numeric_limits<double>::infinity();
inline const double nan = std::numeric_limits<double>::quiet_NaN();
// An Mpf holding the double x exactly, or read from decimal text at the given precision.
inline PyValue mpf(double x) {
  MpfNumber m;
  mpfr_set_d(m.get(), x, MPFR_RNDN);
  return mpf_value(m);
}
inline PyValue mpf_text(const char* text, mpfr_prec_t prec = MPF_READ_PREC) {
  return mpf_value(mpf_parse(text, prec));
}

inline const char* kind_label(PyKind k) {
  static const char* const names[] = {"None",     "Bool",    "Int",   "BigInt", "Float", "Complex",
                                      "Fraction", "Str",     "List",  "Tuple",  "Dict",  "Set",
                                      "Function", "Pattern", "Match", "Expr",   "Poly",  "Mpf"};
  return names[static_cast<int>(k)];
}

// "Int 3", "Float 0.5", "Fraction Fraction(1, 2)", or the error as "Type(\"...\")".
inline std::string show(const PyResult& r) {
  if (!r) return py_error_debug(r.error());
  return std::string(kind_label(r->kind())) + " " + value_repr(*r);
}
inline std::string show(const PyBoolResult& r) {
  if (!r) return py_error_debug(r.error());
  return *r ? "True" : "False";
}

}  // namespace orvane::testing
