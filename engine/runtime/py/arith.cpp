// The arithmetic operators. Each binary operator tries its operand handlers in a fixed order, from
// the most special kinds (mpf, symbolic) through exact integers, complex numbers and fractions to
// doubles and sequences; the first handler that takes both operands decides. The four counted
// operators begin with the work step.
//
// Each operator opens with a fast path for the operand pairs that dominate the procedures (two
// Floats, two Ints). No handler before the general steps takes those pairs, so the fast path gives
// exactly what the full order would.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/runtime/py/small_int.hpp"
#include "engine/runtime/pyfrac.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Repetition ('ab' * n, [x] * n) builds its result in memory: counts past these sizes are refused
// rather than exhausting memory.
constexpr uint64_t MAX_REPEAT_BYTES = uint64_t{1} << 28;
constexpr uint64_t MAX_REPEAT_ITEMS = uint64_t{1} << 23;

PyError repeat_too_large() { return PyError::unsupported("a repetition too large to hold"); }

bool is_number(PyKind k) {  // the kinds of the final float step
  return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt || k == PyKind::Float ||
         k == PyKind::Mpf;
}

// The float step: value_to_f64 of a, then of b (the first failure is the result).
template <class Op>
[[nodiscard]] PyResult float_step(const PyValue& a, const PyValue& b, Op op) {
  TRY_ASSIGN(auto x, value_to_f64(a));
  TRY_ASSIGN(auto y, value_to_f64(b));
  return float_value(op(x, y));
}

// Both operands read as complex numbers, when either is a Complex and both have a reading.
struct ComplexPair {
  double x, y, u, v;
};
std::optional<ComplexPair> complex_pair(const PyValue& a, const PyValue& b) {
  if (a.kind() != PyKind::Complex && b.kind() != PyKind::Complex) return std::nullopt;
  auto p = value_to_complex(a);
  if (!p) return std::nullopt;
  auto q = value_to_complex(b);
  if (!q) return std::nullopt;
  return ComplexPair{p->first, p->second, q->first, q->second};
}

std::vector<PyValue> concat(const std::vector<PyValue>& x, const std::vector<PyValue>& y) {
  std::vector<PyValue> out;
  out.reserve(x.size() + y.size());
  out.insert(out.end(), x.begin(), x.end());
  out.insert(out.end(), y.begin(), y.end());
  return out;
}

[[nodiscard]] PyResult repeat_str(const std::string& s, int64_t n) {
  if (n <= 0 || s.empty()) return str_value(std::string());
  if (static_cast<uint64_t>(n) > MAX_REPEAT_BYTES / s.size()) return std::unexpected(repeat_too_large());
  return str_value(repeat_text(s, static_cast<size_t>(n)));
}

[[nodiscard]] PyResult repeat_list(const PyValue& list, int64_t n) {
  ListBox& l = list_of(list);
  ReadAccess r(l.borrow);
  if (!r.ok()) return std::unexpected(borrow_error());
  if (n <= 0 || l.items.empty()) return list_value({});
  if (static_cast<uint64_t>(n) > MAX_REPEAT_ITEMS / l.items.size())
    return std::unexpected(repeat_too_large());
  std::vector<PyValue> out;
  out.reserve(l.items.size() * static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) out.insert(out.end(), l.items.begin(), l.items.end());
  return list_value(std::move(out));
}

}  // namespace

// Smith's method, as Python divides complex numbers: the larger part of the divisor is divided
// into the smaller, so that no intermediate product overflows early.
std::optional<std::pair<double, double>> complex_quotient(double x, double y, double u, double v) {
  if (std::fabs(u) >= std::fabs(v)) {
    if (u == 0.0) return std::nullopt;
    const double r = v / u;
    const double d = u + v * r;
    return std::pair{(x + y * r) / d, (y - x * r) / d};
  }
  if (std::fabs(v) >= std::fabs(u)) {
    const double r = u / v;
    const double d = u * r + v;
    return std::pair{(x * r + y) / d, (y * r - x) / d};
  }
  // A NaN among the divisor's parts.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return std::pair{nan, nan};
}

[[nodiscard]] PyResult complex_div(double x, double y, double u, double v) {
  auto q = complex_quotient(x, y, u, v);
  if (!q) return std::unexpected(PyError::zero_division());
  return complex_value(q->first, q->second);
}

namespace py_detail {

[[nodiscard]] PyResult add_general(PyValue a, PyValue b) {
  if (HandlerResult r = mpf_binary_op(a, b, "+")) return std::move(*r);
  if (HandlerResult r = sym_binary_op(a, b, "+")) return std::move(*r);
  const PyKind ka = a.kind(), kb = b.kind();
  if (is_int_like(ka) && is_int_like(kb)) {
    int64_t r;
    if (!__builtin_add_overflow(small_int(a), small_int(b), &r)) return int_value(r);
    return int_from_big(mpz_from_i64(small_int(a)) + mpz_from_i64(small_int(b)));
  }
  if (ka == PyKind::BigInt || kb == PyKind::BigInt) {
    auto x = as_big_int(a);
    auto y = as_big_int(b);
    if (x && y) return int_from_big(*x + *y);
  }
  if (auto c = complex_pair(a, b)) return complex_value(c->x + c->u, c->y + c->v);
  if (auto q = fraction_pair(a, b)) return fraction_value(q->first + q->second);
  if (auto f = fraction_float_pair(a, b)) return binary_add(f->first, f->second);
  if (is_number(ka) && is_number(kb)) return float_step(a, b, [](double x, double y) { return x + y; });
  if (ka == PyKind::Str && kb == PyKind::Str) return str_value(str_of(a) + str_of(b));
  if (ka == PyKind::List && kb == PyKind::List) {
    ListBox& x = list_of(a);
    ListBox& y = list_of(b);
    ReadAccess rx(x.borrow), ry(y.borrow);
    if (!rx.ok() || !ry.ok()) return std::unexpected(borrow_error());
    return list_value(concat(x.items, y.items));
  }
  if (ka == PyKind::Tuple && kb == PyKind::Tuple)
    return tuple_value(concat(tuple_of(a).items, tuple_of(b).items));
  return std::unexpected(unsupported_operand("+"));
}

[[nodiscard]] PyResult sub_general(PyValue a, PyValue b) {
  if (HandlerResult r = mpf_binary_op(a, b, "-")) return std::move(*r);
  if (HandlerResult r = sym_binary_op(a, b, "-")) return std::move(*r);
  const PyKind ka = a.kind(), kb = b.kind();
  if ((ka == PyKind::List || ka == PyKind::Set) && (kb == PyKind::List || kb == PyKind::Set)) {
    TRY_ASSIGN(auto xs, iterable_items(a));
    TRY_ASSIGN(auto ys, iterable_items(b));
    std::vector<PyValue> kept;
    for (const PyValue& x : xs) {
      bool in_b = false;
      for (const PyValue& y : ys)
        if (value_eq(x, y)) {
          in_b = true;
          break;
        }
      if (in_b) continue;
      bool seen = false;
      for (const PyValue& k : kept)
        if (value_eq(x, k)) {
          seen = true;
          break;
        }
      if (!seen) kept.push_back(x);
    }
    return set_value(std::move(kept));
  }
  if (is_int_like(ka) && is_int_like(kb)) {
    int64_t r;
    if (!__builtin_sub_overflow(small_int(a), small_int(b), &r)) return int_value(r);
    return int_from_big(mpz_from_i64(small_int(a)) - mpz_from_i64(small_int(b)));
  }
  if (ka == PyKind::BigInt || kb == PyKind::BigInt) {
    auto x = as_big_int(a);
    auto y = as_big_int(b);
    if (x && y) return int_from_big(*x - *y);
  }
  if (auto c = complex_pair(a, b)) return complex_value(c->x - c->u, c->y - c->v);
  if (auto q = fraction_pair(a, b)) return fraction_value(q->first - q->second);
  if (auto f = fraction_float_pair(a, b)) return binary_sub(f->first, f->second);
  if (is_number(ka) && is_number(kb)) return float_step(a, b, [](double x, double y) { return x - y; });
  return std::unexpected(unsupported_operand("-"));
}

[[nodiscard]] PyResult mul_general(PyValue a, PyValue b) {
  if (HandlerResult r = mpf_binary_op(a, b, "*")) return std::move(*r);
  if (HandlerResult r = sym_binary_op(a, b, "*")) return std::move(*r);
  const PyKind ka = a.kind(), kb = b.kind();
  if (is_int_like(ka) && is_int_like(kb)) {
    int64_t r;
    if (!__builtin_mul_overflow(small_int(a), small_int(b), &r)) return int_value(r);
    return int_from_big(mpz_from_i64(small_int(a)) * mpz_from_i64(small_int(b)));
  }
  if (ka == PyKind::BigInt || kb == PyKind::BigInt) {
    auto x = as_big_int(a);
    auto y = as_big_int(b);
    if (x && y) {
      // A product has at least bits(x) + bits(y) - 1 bits: refuse before multiplying when even
      // that is over the limit.
      if (sgn(*x) != 0 && sgn(*y) != 0 &&
          mpz_sizeinbase(x->get_mpz_t(), 2) + mpz_sizeinbase(y->get_mpz_t(), 2) - 1 > INT_BITS_LIMIT)
        return std::unexpected(beyond_64_bits_error());
      return limit_int_bits(*x * *y);
    }
  }
  if (auto c = complex_pair(a, b)) return complex_value(c->x * c->u - c->y * c->v, c->x * c->v + c->y * c->u);
  if (auto q = fraction_pair(a, b)) return fraction_value(q->first * q->second);
  if (auto f = fraction_float_pair(a, b)) return binary_mul(f->first, f->second);
  // Repetition takes an Int count only: a Bool count falls through to the error.
  if (ka == PyKind::Str && kb == PyKind::Int) return repeat_str(str_of(a), b.int_payload());
  if (ka == PyKind::Int && kb == PyKind::Str) return repeat_str(str_of(b), a.int_payload());
  if (ka == PyKind::List && kb == PyKind::Int) return repeat_list(a, b.int_payload());
  if (ka == PyKind::Int && kb == PyKind::List) return repeat_list(b, a.int_payload());
  if (is_number(ka) && is_number(kb)) return float_step(a, b, [](double x, double y) { return x * y; });
  return std::unexpected(unsupported_operand("*"));
}

[[nodiscard]] PyResult div_general(PyValue a, PyValue b) {
  if (HandlerResult r = mpf_binary_op(a, b, "/")) return std::move(*r);
  if (HandlerResult r = sym_binary_op(a, b, "/")) return std::move(*r);
  const PyKind ka = a.kind(), kb = b.kind();
  if (auto c = complex_pair(a, b)) return complex_div(c->x, c->y, c->u, c->v);
  if (auto q = fraction_pair(a, b)) {
    if (sgn(q->second) == 0) return std::unexpected(PyError::zero_division());
    return fraction_value(q->first / q->second);
  }
  if (auto f = fraction_float_pair(a, b)) return binary_div(f->first, f->second);
  if (ka == PyKind::BigInt || kb == PyKind::BigInt) {
    auto x = as_big_int(a);
    auto y = as_big_int(b);
    if (x && y) {
      if (sgn(*y) == 0) return std::unexpected(PyError::zero_division());
      // A zero quotient keeps the sign of the operands, as the quotient of two doubles does
      // (0 / -(2**64) is -0.0): the reduced rational has no sign of its own at zero.
      if (sgn(*x) == 0) return float_value(sgn(*y) < 0 ? -0.0 : 0.0);
      mpq_class q(*x, *y);
      q.canonicalize();
      const double d = ratio_to_f64(q);
      if (std::isinf(d)) return std::unexpected(PyError::overflow());
      return float_value(d);
    }
  }
  if (is_number(ka) && is_number(kb)) {
    TRY_ASSIGN(auto y, value_to_f64(b));
    if (y == 0.0) return std::unexpected(PyError::zero_division());
    TRY_ASSIGN(auto x, value_to_f64(a));
    return float_value(x / y);
  }
  return std::unexpected(unsupported_operand("/"));
}

}  // namespace py_detail

[[nodiscard]] PyResult unary_neg(const PyValue& a) {
  switch (a.kind()) {
    case PyKind::Bool: return int_value(a.bool_payload() ? -1 : 0);
    case PyKind::Int:
      if (a.int_payload() == std::numeric_limits<int64_t>::min())
        return int_from_big(-mpz_from_i64(a.int_payload()));
      return int_value(-a.int_payload());
    case PyKind::BigInt: return int_from_big(-bigint_of(a));
    case PyKind::Float: return float_value(-a.float_payload());
    case PyKind::Complex: return complex_value(-a.real(), -a.imag());
    case PyKind::Fraction: return fraction_value(-fraction_of(a));
    case PyKind::Expr: return sym_to_value(sym_neg(expr_of(a)));
    case PyKind::Poly: return poly_to_value(poly_neg(poly_of(a)));
    // Rounding to nearest is symmetric, so negating the nearest double is the nearest double of
    // the negation.
    case PyKind::Mpf: return float_value(-mpf_to_f64(mpf_of(a)));
    default: return std::unexpected(unsupported_operand("unary -"));
  }
}

[[nodiscard]] PyResult inplace_add(const PyValue& a, const PyValue& b) {
  if (a.kind() == PyKind::List && (b.kind() == PyKind::List || b.kind() == PyKind::Tuple)) {
    // Snapshot first, so that x += x doubles x.
    TRY_ASSIGN(auto items, iterable_items(b));
    ListBox& l = list_of(a);
    WriteAccess w(l.borrow);
    if (!w.ok()) return std::unexpected(borrow_error());
    l.items.insert(l.items.end(), std::make_move_iterator(items.begin()),
                   std::make_move_iterator(items.end()));
    return a;
  }
  return binary_add(a, b);
}

// ---------------------------------------------------------------------------------------------
// Floor division and remainder, with Python's signs: the remainder takes the divisor's sign.

namespace {

struct FloatDivMod {
  double div, mod;
};
// Python's float divmod (the divisor is not zero).
FloatDivMod float_divmod(double vx, double wx) {
  double mod = std::fmod(vx, wx);
  double div = (vx - mod) / wx;
  if (mod != 0.0) {
    if ((wx < 0) != (mod < 0)) {
      mod += wx;
      div -= 1.0;
    }
  } else {
    mod = std::copysign(0.0, wx);
  }
  double floordiv;
  if (div != 0.0) {
    floordiv = std::floor(div);
    if (div - floordiv > 0.5) floordiv += 1.0;
  } else {
    floordiv = std::copysign(0.0, vx / wx);
  }
  return {floordiv, mod};
}

[[nodiscard]] PyResult floor_op(const PyValue& a, const PyValue& b, bool want_div) {
  const char* op = want_div ? "//" : "%";
  const PyKind ka = a.kind(), kb = b.kind();
  if (is_int_like(ka) && is_int_like(kb)) {
    const int64_t x = small_int(a), y = small_int(b);
    if (y == 0) return std::unexpected(PyError::zero_division());
    if (!(x == std::numeric_limits<int64_t>::min() && y == -1)) {
      int64_t q = x / y, r = x % y;
      if (r != 0 && ((r < 0) != (y < 0))) {
        q -= 1;
        r += y;
      }
      return int_value(want_div ? q : r);
    }
  }
  auto x = as_big_int(a);
  auto y = as_big_int(b);
  if (x && y) {
    if (sgn(*y) == 0) return std::unexpected(PyError::zero_division());
    mpz_class r;
    if (want_div) {
      mpz_fdiv_q(r.get_mpz_t(), x->get_mpz_t(), y->get_mpz_t());
    } else {
      mpz_fdiv_r(r.get_mpz_t(), x->get_mpz_t(), y->get_mpz_t());
    }
    return int_from_big(std::move(r));
  }
  if (auto q = fraction_pair(a, b)) {
    if (sgn(q->second) == 0) return std::unexpected(PyError::zero_division());
    mpq_class quotient = q->first / q->second;
    mpz_class fl;
    mpz_fdiv_q(fl.get_mpz_t(), quotient.get_num_mpz_t(), quotient.get_den_mpz_t());
    if (want_div) return int_from_big(std::move(fl));
    return fraction_value(q->first - q->second * mpq_class(fl));
  }
  if (auto f = fraction_float_pair(a, b)) return floor_op(f->first, f->second, want_div);
  if (is_number(ka) && is_number(kb)) {
    TRY_ASSIGN(auto vx, value_to_f64(a));
    TRY_ASSIGN(auto wx, value_to_f64(b));
    if (wx == 0.0) return std::unexpected(PyError::zero_division());
    FloatDivMod dm = float_divmod(vx, wx);
    return float_value(want_div ? dm.div : dm.mod);
  }
  return std::unexpected(unsupported_operand(op));
}

}  // namespace

[[nodiscard]] PyResult binary_floordiv(const PyValue& a, const PyValue& b) { return floor_op(a, b, true); }
[[nodiscard]] PyResult binary_mod(const PyValue& a, const PyValue& b) { return floor_op(a, b, false); }

}  // namespace orvane
