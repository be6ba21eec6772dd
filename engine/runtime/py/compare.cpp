// Equality, ordering and membership, in the order of steps that the rest of the system relies on:
// value_eq decides dict keys, set items, `in`, index, count and remove; value_cmp is the order
// behind < and <=.
#include <cmath>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/runtime/py/small_int.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Nesting depth of value_eq and value_cmp on this thread. A container that holds itself would
// otherwise recurse without end: equality answers false past the bound, ordering fails.
//
// Once one path has passed the bound, the whole outermost comparison is decided: every nested call
// answers at once until it returns. Without that, a container holding itself at two places (a set
// that holds itself and a sibling that holds it back, a dict keyed by itself twice) would try every
// pairing of the two at every level, a number of paths exponential in the bound.
thread_local int tls_compare_depth = 0;
thread_local bool tls_compare_tripped = false;
constexpr int MAX_COMPARE_DEPTH = 1000;

struct DepthScope {
  DepthScope() {
    if (++tls_compare_depth > MAX_COMPARE_DEPTH) tls_compare_tripped = true;
  }
  ~DepthScope() {
    if (--tls_compare_depth == 0) tls_compare_tripped = false;
  }
  bool too_deep() const { return tls_compare_tripped; }
};

PyError recursion_error() { return PyError::unsupported("maximum recursion depth exceeded in comparison"); }

bool is_real_number(PyKind k) {  // Bool, Int, BigInt, Float
  return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt || k == PyKind::Float;
}
bool is_exact_big(PyKind k) { return k == PyKind::BigInt || k == PyKind::Fraction; }

Ordering order_of(int c) { return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal); }

template <class T>
Ordering order_plain(const T& x, const T& y) {
  return x < y ? Ordering::Less : (y < x ? Ordering::Greater : Ordering::Equal);
}

bool seq_eq(const std::vector<PyValue>& x, const std::vector<PyValue>& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (!value_eq(x[i], y[i])) return false;
  return true;
}

bool member_of(const PyValue& item, std::span<const PyValue> items) {
  for (const PyValue& v : items)
    if (value_eq(item, v)) return true;
  return false;
}

bool poly_eq(const Poly& p, const Poly& q) {
  if (p.generator.get() != q.generator.get() && p.generator->name != q.generator->name) return false;
  if (p.coefficients != q.coefficients) return false;
  const SymNode* ps = p.symbolic_coefficients.get();
  const SymNode* qs = q.symbolic_coefficients.get();
  if (!ps || !qs) return !ps && !qs;
  if (ps == qs) return true;
  if (ps->items.size() != qs->items.size()) return false;
  for (size_t i = 0; i < ps->items.size(); ++i)
    if (!sym_eq(ps->items[i], qs->items[i])) return false;
  return true;
}

// Whether every item of a is a member of b; both sets under read access.
std::optional<bool> set_subset(const PyValue& a, const PyValue& b) {
  SetBox& x = set_of(a);
  SetBox& y = set_of(b);
  ReadAccess rx(x.borrow), ry(y.borrow);
  if (!rx.ok() || !ry.ok()) return std::nullopt;
  return is_subset(x.items, y.items);
}

bool dict_eq(const PyValue& a, const PyValue& b) {
  DictBox& x = dict_of(a);
  DictBox& y = dict_of(b);
  ReadAccess rx(x.borrow), ry(y.borrow);
  if (!rx.ok() || !ry.ok()) return false;
  if (x.entries.size() != y.entries.size()) return false;
  for (const DictEntry& e : x.entries) {
    bool found = false;
    for (const DictEntry& f : y.entries) {
      if (value_eq(e.first, f.first) && value_eq(e.second, f.second)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// value_eq of two values that are not containers of one kind: numbers of different kinds meet
// on their exact or double values.
bool mixed_eq(const PyValue& a, const PyValue& b) {
  const PyKind ka = a.kind(), kb = b.kind();
  if (kb == PyKind::Mpf) return mpf_cmp(a, b) == Ordering::Equal;
  if (ka == PyKind::Poly || kb == PyKind::Poly) return false;
  if (ka == PyKind::Expr || kb == PyKind::Expr) {
    auto x = value_to_ratio(a);
    if (!x) return false;
    auto y = value_to_ratio(b);
    if (!y) return false;
    return sym_eq(*x, *y);
  }
  if (ka == PyKind::Dict && kb == PyKind::Dict) return dict_eq(a, b);
  if (ka == PyKind::Complex || kb == PyKind::Complex) {
    auto x = value_to_complex(a);
    auto y = value_to_complex(b);
    if (x && y) return x->first == y->first && x->second == y->second;
  }
  if (is_exact_big(ka) || is_exact_big(kb)) {
    auto c = exact_cmp(a, b);
    return c && *c == Ordering::Equal;
  }
  const bool a_num = is_int_like(ka) || ka == PyKind::Float;
  const bool b_num = is_int_like(kb) || kb == PyKind::Float;
  if (a_num && b_num) {
    if (is_int_like(ka) && is_int_like(kb)) return small_int(a) == small_int(b);
    // An Int meets a Float through its double, as this runtime has always compared them.
    auto x = value_to_f64(a);
    auto y = value_to_f64(b);
    if (!x || !y) return false;
    return *x == *y;
  }
  return false;
}

// One side of exact_cmp: the exact rational, or unordered (NaN), or the Type error.
[[nodiscard]] std::expected<std::optional<mpq_class>, PyError> exact_side(const PyValue& v) {
  if (v.kind() == PyKind::Float) {
    double x = v.float_payload();
    if (std::isnan(x)) return std::optional<mpq_class>();
    return std::optional<mpq_class>(float_to_ratio(x).value());
  }
  auto q = exact_ratio(v);
  if (!q) return std::unexpected(unsupported_operand("<"));
  return std::optional<mpq_class>(std::move(*q));
}

[[nodiscard]] PyOrderResult seq_cmp(const PyValue& a, const PyValue& b) {
  TRY_ASSIGN(auto xs, iterable_items(a));
  TRY_ASSIGN(auto ys, iterable_items(b));
  const size_t n = std::min(xs.size(), ys.size());
  for (size_t i = 0; i < n; ++i) {
    if (!value_eq(xs[i], ys[i])) return value_cmp(xs[i], ys[i]);
  }
  return order_plain(xs.size(), ys.size());
}

// value_cmp of the pairs no exact comparison takes: both through doubles.
[[nodiscard]] PyOrderResult double_cmp(const PyValue& a, const PyValue& b) {
  TRY_ASSIGN(auto x, value_to_f64(a));
  TRY_ASSIGN(auto y, value_to_f64(b));
  if (std::isnan(x) || std::isnan(y)) return std::unexpected(PyError::unsupported("nan"));
  return order_plain(x, y);
}

}  // namespace

bool value_eq(const PyValue& a, const PyValue& b) {
  DepthScope depth;
  if (depth.too_deep()) return false;
  const PyKind ka = a.kind(), kb = b.kind();
  switch (ka) {
    case PyKind::None: return kb == PyKind::None;
    case PyKind::Str:
      if (kb == PyKind::Str) return str_of(a) == str_of(b);
      break;
    case PyKind::List:
      if (kb == PyKind::List) {
        ListBox& x = list_of(a);
        ListBox& y = list_of(b);
        ReadAccess rx(x.borrow), ry(y.borrow);
        if (!rx.ok() || !ry.ok()) return false;
        return seq_eq(x.items, y.items);
      }
      break;
    case PyKind::Tuple:
      if (kb == PyKind::Tuple) return seq_eq(tuple_of(a).items, tuple_of(b).items);
      break;
    case PyKind::Set:
      if (kb == PyKind::Set) {
        SetBox& x = set_of(a);
        SetBox& y = set_of(b);
        {
          ReadAccess rx(x.borrow), ry(y.borrow);
          if (!rx.ok() || !ry.ok() || x.items.size() != y.items.size()) return false;
        }
        return set_subset(a, b).value_or(false);
      }
      break;
    case PyKind::Poly:
      if (kb == PyKind::Poly) return poly_eq(poly_of(a), poly_of(b));
      break;
    case PyKind::Mpf: return mpf_cmp(a, b) == Ordering::Equal;
    default: break;
  }
  return mixed_eq(a, b);
}

[[nodiscard]] std::expected<PartialOrdering, PyError> exact_cmp(const PyValue& a, const PyValue& b) {
  if (b.kind() == PyKind::Float && std::isinf(b.float_payload()))
    return PartialOrdering(b.float_payload() > 0 ? Ordering::Less : Ordering::Greater);
  if (a.kind() == PyKind::Float && std::isinf(a.float_payload()))
    return PartialOrdering(a.float_payload() > 0 ? Ordering::Greater : Ordering::Less);
  TRY_ASSIGN(auto x, exact_side(a));
  TRY_ASSIGN(auto y, exact_side(b));
  if (!x || !y) return PartialOrdering();
  return PartialOrdering(order_of(cmp(*x, *y)));
}

[[nodiscard]] PyOrderResult value_cmp(const PyValue& a, const PyValue& b) {
  DepthScope depth;
  if (depth.too_deep()) return std::unexpected(recursion_error());
  const PyKind ka = a.kind(), kb = b.kind();
  if (is_int_like(ka) && is_int_like(kb)) return order_plain(small_int(a), small_int(b));
  if (ka == PyKind::Mpf || kb == PyKind::Mpf) {
    PartialOrdering o = mpf_cmp(a, b);
    if (!o) return std::unexpected(PyError::unsupported("nan or not a number"));
    return *o;
  }
  if (ka != PyKind::Expr && kb != PyKind::Expr) {
    if (is_exact_big(ka) || is_exact_big(kb)) {
      TRY_ASSIGN(auto o, exact_cmp(a, b));
      if (!o) return std::unexpected(PyError::unsupported("nan"));
      return *o;
    }
    if (!(is_real_number(ka) && is_real_number(kb))) {
      if (ka == PyKind::Str && kb == PyKind::Str) return order_of(str_of(a).compare(str_of(b)));
      if ((ka == PyKind::List && kb == PyKind::List) || (ka == PyKind::Tuple && kb == PyKind::Tuple))
        return seq_cmp(a, b);
      return std::unexpected(PyError::type("'<' not supported"));
    }
  }
  return double_cmp(a, b);
}

[[nodiscard]] PyBoolResult py_detail::less_than_general(PyValue a, PyValue b) {
  const PyKind ka = a.kind(), kb = b.kind();
  if (ka == PyKind::Set || kb == PyKind::Set) {
    if (ka != kb) return std::unexpected(unsupported_operand("<"));
    auto ab = set_subset(a, b);
    auto ba = set_subset(b, a);
    if (!ab || !ba) return std::unexpected(borrow_error());
    return *ab && !*ba;
  }
  if (ka == PyKind::Mpf || kb == PyKind::Mpf) return mpf_cmp(a, b) == Ordering::Less;
  if (is_real_number(ka) && is_real_number(kb) && (ka == PyKind::Float || kb == PyKind::Float) &&
      ka != PyKind::BigInt && kb != PyKind::BigInt) {
    // A Float with a Bool, Int or Float compares through doubles; NaN is simply false.
    return *value_to_f64(a) < *value_to_f64(b);
  }
  TRY_ASSIGN(auto o, value_cmp(a, b));
  return o == Ordering::Less;
}

[[nodiscard]] PyBoolResult py_detail::less_equal_general(PyValue a, PyValue b) {
  const PyKind ka = a.kind(), kb = b.kind();
  if (ka == PyKind::Set || kb == PyKind::Set) {
    if (ka != kb) return std::unexpected(unsupported_operand("<="));
    auto ab = set_subset(a, b);
    if (!ab) return std::unexpected(borrow_error());
    return *ab;
  }
  const bool a_num = is_real_number(ka) || ka == PyKind::Mpf;
  const bool b_num = is_real_number(kb) || kb == PyKind::Mpf;
  if (a_num && b_num && ka != PyKind::BigInt && kb != PyKind::BigInt &&
      (ka == PyKind::Float || kb == PyKind::Float || ka == PyKind::Mpf || kb == PyKind::Mpf)) {
    // Here an Mpf meets the other side through its nearest double.
    return *value_to_f64(a) <= *value_to_f64(b);
  }
  TRY_ASSIGN(auto o, value_cmp(a, b));
  return o != Ordering::Greater;
}

bool is_subset(std::span<const PyValue> a, std::span<const PyValue> b) {
  for (const PyValue& x : a)
    if (!member_of(x, b)) return false;
  return true;
}

[[nodiscard]] PyBoolResult contains(const PyValue& container, const PyValue& item) {
  switch (container.kind()) {
    case PyKind::Str:
      if (item.kind() != PyKind::Str) return std::unexpected(PyError::type("a str is required"));
      return str_of(container).find(str_of(item)) != std::string::npos;
    case PyKind::Dict: {
      DictBox& d = dict_of(container);
      ReadAccess r(d.borrow);
      if (!r.ok()) return std::unexpected(borrow_error());
      for (const DictEntry& e : d.entries)
        if (value_eq(e.first, item)) return true;
      return false;
    }
    default: {
      TRY_ASSIGN(auto items, iterable_items(container));
      return member_of(item, items);
    }
  }
}

[[nodiscard]] std::expected<std::vector<PyValue>, PyError> iterable_items(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Str: {
      const std::string& s = str_of(v);
      std::vector<PyValue> out;
      out.reserve(s.size());
      for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_char_length_at(s, i);
        out.push_back(str_value(std::string_view(s).substr(i, n)));
        i += n;
      }
      return out;
    }
    case PyKind::List: {
      ListBox& l = list_of(v);
      ReadAccess r(l.borrow);
      if (!r.ok()) return std::unexpected(borrow_error());
      return l.items;
    }
    case PyKind::Tuple: return tuple_of(v).items;
    case PyKind::Set: {
      SetBox& s = set_of(v);
      ReadAccess r(s.borrow);
      if (!r.ok()) return std::unexpected(borrow_error());
      return s.items;
    }
    case PyKind::Dict: {
      DictBox& d = dict_of(v);
      ReadAccess r(d.borrow);
      if (!r.ok()) return std::unexpected(borrow_error());
      std::vector<PyValue> keys;
      keys.reserve(d.entries.size());
      for (const DictEntry& e : d.entries) keys.push_back(e.first);
      return keys;
    }
    default: return std::unexpected(PyError::type("object is not iterable"));
  }
}

}  // namespace orvane
