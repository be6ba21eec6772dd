// The value itself: boxes and their release, constructors, truth value, identity, integer
// arguments, the error record's text and the per-thread work limit.
#include <cmath>

#include "engine/runtime/num.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {

namespace {
bool expr_truthy(const PyValue& v) {
  const SymExpr& x = expr_of(v);
  return x.kind != SymKind::Number || sgn(x.number()) != 0;
}
}  // namespace

// Releasing a container releases its items, and an item that was the last holder of another
// container releases that one's items in turn: a list nested a million deep would take a million
// nested calls and overflow the stack. So only the outermost release on a thread deletes; boxes
// freed while it runs are queued and deleted one after another. The queue is threaded through the
// count field, which is zero and unused once a box is being freed, so the thread-local state is two
// plain words with no destructor to order against the thread's other values.
namespace {
thread_local bool tls_releasing = false;
thread_local PyBox* tls_release_queue = nullptr;
}  // namespace

void PyValue::destroy_box(PyBox* box) noexcept {
  if (tls_releasing) {
    box->refs = reinterpret_cast<uintptr_t>(tls_release_queue);
    tls_release_queue = box;
    return;
  }
  tls_releasing = true;
  delete box;
  while (PyBox* next = tls_release_queue) {
    tls_release_queue = reinterpret_cast<PyBox*>(static_cast<uintptr_t>(next->refs));
    delete next;
  }
  tls_releasing = false;
}

const char* py_type_name(PyKind kind) {
  switch (kind) {
    case PyKind::None: return "NoneType";
    case PyKind::Bool: return "bool";
    case PyKind::Int:
    case PyKind::BigInt: return "int";
    case PyKind::Float: return "float";
    case PyKind::Complex: return "complex";
    case PyKind::Fraction: return "Fraction";
    case PyKind::Str: return "str";
    case PyKind::List: return "list";
    case PyKind::Tuple: return "tuple";
    case PyKind::Dict: return "dict";
    case PyKind::Set: return "set";
    case PyKind::Function: return "function";
    case PyKind::Pattern: return "re.Pattern";
    case PyKind::Match: return "re.Match";
    case PyKind::Expr: return "Expr";
    case PyKind::Poly: return "Poly";
    case PyKind::Mpf: return "mpf";
  }
  return "object";
}

// ---------------------------------------------------------------------------------------------
// Errors

const char* py_error_kind_name(PyErrorKind kind) {
  switch (kind) {
    case PyErrorKind::Value: return "Value";
    case PyErrorKind::ZeroDivision: return "ZeroDivision";
    case PyErrorKind::Overflow: return "Overflow";
    case PyErrorKind::Type: return "Type";
    case PyErrorKind::Key: return "Key";
    case PyErrorKind::Index: return "Index";
    case PyErrorKind::Unsupported: return "Unsupported";
    case PyErrorKind::Other: return "Other";
  }
  return "Other";
}

std::string py_error_debug(const PyError& e) {
  std::string out = py_error_kind_name(e.kind);
  if (!py_error_has_message(e.kind)) return out;
  return out + "(" + debug_quoted(e.message) + ")";
}

PyError borrow_error() { return PyError::unsupported("container changed while in use"); }
PyError beyond_64_bits_error() { return PyError::unsupported("an integer beyond 64 bits"); }
PyError unsupported_operand(std::string_view op) {
  std::string m = "unsupported operand for ";
  m += op;
  return PyError::type(std::move(m));
}

// ---------------------------------------------------------------------------------------------
// Constructors

PyValue str_value(std::string&& text) {
  auto* box = new StrBox;
  box->text = std::move(text);
  return PyValue::adopt(PyKind::Str, box);
}
PyValue str_value(std::string_view text) { return str_value(std::string(text)); }
PyValue str_value(const char* text) { return str_value(std::string(text)); }

namespace {

// A List, Tuple or Set value owning items.
template <typename Box>
[[gnu::always_inline]] inline PyValue items_value(PyKind kind, std::vector<PyValue>&& items) {
  auto* box = new Box;
  box->items = std::move(items);
  return PyValue::adopt(kind, box);
}

}  // namespace

PyValue list_value(std::vector<PyValue> items) {
  return items_value<ListBox>(PyKind::List, std::move(items));
}

PyValue tuple_value(std::vector<PyValue> items) {
  return items_value<TupleBox>(PyKind::Tuple, std::move(items));
}

PyValue dict_value(std::vector<DictEntry> entries) {
  auto* box = new DictBox;
  box->entries = std::move(entries);
  return PyValue::adopt(PyKind::Dict, box);
}

PyValue set_value(std::vector<PyValue> items) { return items_value<SetBox>(PyKind::Set, std::move(items)); }

PyValue float_list_value(std::span<const double> numbers) {
  std::vector<PyValue> items;
  items.reserve(numbers.size());
  for (double x : numbers) items.push_back(PyValue::from_float(x));
  return list_value(std::move(items));
}

std::optional<int64_t> bigint_to_i64(const mpz_class& n) {
  // mpz_fits_slong_p covers the full signed range on LP64.
  static_assert(sizeof(long) == sizeof(int64_t));
  if (!mpz_fits_slong_p(n.get_mpz_t())) return std::nullopt;
  return static_cast<int64_t>(mpz_get_si(n.get_mpz_t()));
}

mpz_class mpz_from_i64(int64_t i) {
  mpz_class n;
  mpz_set_si(n.get_mpz_t(), static_cast<long>(i));
  return n;
}

PyValue int_from_big(mpz_class n) {
  if (auto i = bigint_to_i64(n)) return PyValue::from_int(*i);
  auto* box = new BigIntBox;
  box->n = std::move(n);
  return PyValue::adopt(PyKind::BigInt, box);
}

[[nodiscard]] PyResult limit_int_bits(mpz_class n) {
  if (mpz_sizeinbase(n.get_mpz_t(), 2) > INT_BITS_LIMIT) return std::unexpected(beyond_64_bits_error());
  return int_from_big(std::move(n));
}

PyValue fraction_value(mpq_class q) {
  auto* box = new FractionBox;
  box->q = std::move(q);
  return PyValue::adopt(PyKind::Fraction, box);
}

// ---------------------------------------------------------------------------------------------
// Basic operations

bool truthy(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::None: return false;
    case PyKind::Bool: return v.bool_payload();
    case PyKind::Int: return v.int_payload() != 0;
    case PyKind::BigInt: return true;
    case PyKind::Float: return v.float_payload() != 0.0;  // NaN is true
    case PyKind::Complex: return v.real() != 0.0 || v.imag() != 0.0;
    case PyKind::Fraction: return sgn(fraction_of(v)) != 0;
    case PyKind::Str: return !str_of(v).empty();
    case PyKind::List: return !list_of(v).items.empty();
    case PyKind::Tuple: return !tuple_of(v).items.empty();
    case PyKind::Dict: return !dict_of(v).entries.empty();
    case PyKind::Set: return !set_of(v).items.empty();
    case PyKind::Function:
    case PyKind::Pattern:
    case PyKind::Match: return true;
    case PyKind::Expr: return expr_truthy(v);
    // A polynomial with symbolic coefficients keeps its rational list empty; it is never the zero
    // polynomial, so it is true too.
    case PyKind::Poly: return !poly_of(v).coefficients.empty() || poly_of(v).symbolic_coefficients;
    case PyKind::Mpf: return !mpfr_zero_p(mpf_of(v).get());
  }
  return true;
}

bool value_is(const PyValue& a, const PyValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case PyKind::None: return true;
    case PyKind::Bool: return a.bool_payload() == b.bool_payload();
    case PyKind::Int: {
      // CPython caches the small integers, so only they are identical when equal.
      int64_t x = a.int_payload();
      return x == b.int_payload() && x >= -5 && x <= 256;
    }
    case PyKind::Str:
    case PyKind::List:
    case PyKind::Tuple:
    case PyKind::Dict:
    case PyKind::Set: return a.box() == b.box();
    default: return false;
  }
}

[[nodiscard]] PyIntResult int_arg(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool: return v.bool_payload() ? 1 : 0;
    case PyKind::Int: return v.int_payload();
    case PyKind::BigInt: return std::unexpected(beyond_64_bits_error());
    default: return std::unexpected(PyError::type("an integer is required"));
  }
}

std::optional<mpz_class> as_big_int(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool: return mpz_class(v.bool_payload() ? 1 : 0);
    case PyKind::Int: return mpz_from_i64(v.int_payload());
    case PyKind::BigInt: return bigint_of(v);
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// Work limit

PyError work_limit_error() { return PyError::unsupported("work limit"); }

// ---------------------------------------------------------------------------------------------
// Recursion guard

namespace {
// The container boxes being walked on this thread, innermost last. Walkers nest only as deep as
// the containers do, so a small vector suffices.
thread_local std::vector<const PyBox*> tls_walking;
// Deep enough for any data a procedure builds; shallow enough for a 64 MiB stack (and the 8 MiB
// of a test thread) whatever the walker.
constexpr size_t MAX_WALK_DEPTH = 1000;
}  // namespace

RecursionGuard::RecursionGuard(const PyBox* box) : entered_(false) {
  if (tls_walking.size() >= MAX_WALK_DEPTH) return;
  for (const PyBox* b : tls_walking)
    if (b == box) return;
  tls_walking.push_back(box);
  entered_ = true;
}

RecursionGuard::~RecursionGuard() {
  if (entered_) tls_walking.pop_back();
}

}  // namespace orvane
