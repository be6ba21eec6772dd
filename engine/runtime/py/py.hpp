// The value runtime: dynamically typed values with Python's semantics, on which every procedure,
// the engine, the question reader and the figures compute.
//
// A PyValue is 24 bytes: a kind tag, a boolean byte and two words. None, Bool, Int, Float and
// Complex live inline; every other kind points at a shared box with a plain (non-atomic) reference
// count, because values never leave the thread that made them. Copying a PyValue is a count
// increment (Python aliasing: after b = a, an append through b is seen through a); there is no
// cycle collection, so a container that holds itself is never reclaimed.
//
// Failures are values: operations answer PyResult (std::expected<PyValue, PyError>). Operand
// handlers tried in turn (Mpf, symbolic, fraction) answer HandlerResult, whose empty state is
// NotHandled: "these operands are not mine, try the next handler". NotHandled never leaves the
// operator that dispatches.
//
// The companion headers hold the rest of the runtime's public surface: engine/runtime/pyfrac.hpp
// (fractions), engine/runtime/pympf.hpp (arbitrary-precision floats),
// engine/runtime/pysym/pysym.hpp (the symbolic payloads and the calls into the symbolic algebra)
// and engine/runtime/num.hpp (number text).
#pragma once
#include <gmpxx.h>

#include <bit>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/numbase.hpp"
#include "engine/runtime/py/error.hpp"

namespace orvane {

// The 18 kinds, in tag order. The numbers are fixed: dispatch and diagnostics rely on them.
enum class PyKind : uint8_t {
  None = 0,
  Bool = 1,
  Int = 2,     // signed 64-bit
  BigInt = 3,  // arbitrary precision, always outside the signed 64-bit range
  Float = 4,
  Complex = 5,
  Fraction = 6,  // lowest terms, positive denominator; stays a Fraction when whole
  Str = 7,       // immutable UTF-8
  List = 8,
  Tuple = 9,
  Dict = 10,  // insertion order, keys distinct under value_eq, linear lookup
  Set = 11,   // insertion order, items distinct under value_eq
  Function = 12,
  Pattern = 13,
  Match = 14,
  Expr = 15,
  Poly = 16,
  Mpf = 17,
};

// Python's name for the type of a value of this kind ("int", "float", "list", "NoneType", ...).
const char* py_type_name(PyKind kind);

class PyValue;
using PyResult = std::expected<PyValue, PyError>;
using PyBoolResult = std::expected<bool, PyError>;
using PyIntResult = std::expected<int64_t, PyError>;
using PyF64Result = std::expected<double, PyError>;
using PyTextResult = std::expected<std::string, PyError>;

// The answer of an operand handler: a result, or NotHandled (empty) to try the next handler.
using HandlerResult = std::optional<PyResult>;
inline constexpr std::nullopt_t NotHandled = std::nullopt;

// ---------------------------------------------------------------------------------------------
// Shared boxes

// Base of every heap payload. The count is plain: boxes never cross threads. The destructor is
// virtual so that a value can release payloads whose types live in other headers (functions,
// patterns, matches, symbolic values, mpf numbers) without seeing their definitions.
struct PyBox {
  uint64_t refs = 1;
  PyBox() = default;
  PyBox(const PyBox&) = delete;
  PyBox& operator=(const PyBox&) = delete;
  virtual ~PyBox() = default;
  // The repr of a payload whose text belongs to its own header (patterns and matches override
  // it); value_repr asks the box only for those kinds.
  virtual std::string repr_text() const { return "<object>"; }
};

// Payload types written by other parts of the runtime. Each derives publicly from PyBox, so that a
// value holds it as a PyBox* and its own header downcasts (CompiledPattern and RegexMatch also
// override repr_text):
//   PyCallable      (engine/runtime/pybuiltins.hpp)  the callable of a Function
//   CompiledPattern (engine/runtime/pyre.hpp)        a compiled regular expression
//   RegexMatch      (engine/runtime/pyre.hpp)        one match of a pattern
//   ExprBox, PolyBox (engine/runtime/pysym/pysym.hpp), MpfBox (engine/runtime/pympf.hpp)
struct PyCallable;
struct CompiledPattern;
struct RegexMatch;
struct ExprBox;
struct PolyBox;
struct MpfBox;

// Any number of readers, or one writer, at a time. Every operation takes its access for its own
// duration; a clash means a callback (a key function, a closure) tried to change a container
// while it was being walked, which fails with borrow_error() instead of invalidating the walk.
class BorrowFlag {
 public:
  bool begin_read() {
    if (state_ < 0) return false;
    ++state_;
    return true;
  }
  void end_read() { --state_; }
  bool begin_write() {
    if (state_ != 0) return false;
    state_ = -1;
    return true;
  }
  void end_write() { state_ = 0; }
  bool is_free() const { return state_ == 0; }

 private:
  int32_t state_ = 0;  // > 0 readers, -1 one writer
};

// Unsupported "container changed while in use".
PyError borrow_error();

// Scoped access to a BorrowFlag. Check ok() before touching the container.
class ReadAccess {
 public:
  explicit ReadAccess(BorrowFlag& f) : flag_(&f), ok_(f.begin_read()) {}
  ~ReadAccess() {
    if (ok_) flag_->end_read();
  }
  ReadAccess(const ReadAccess&) = delete;
  ReadAccess& operator=(const ReadAccess&) = delete;
  bool ok() const { return ok_; }

 private:
  BorrowFlag* flag_;
  bool ok_;
};

class WriteAccess {
 public:
  explicit WriteAccess(BorrowFlag& f) : flag_(&f), ok_(f.begin_write()) {}
  ~WriteAccess() {
    if (ok_) flag_->end_write();
  }
  WriteAccess(const WriteAccess&) = delete;
  WriteAccess& operator=(const WriteAccess&) = delete;
  bool ok() const { return ok_; }

 private:
  BorrowFlag* flag_;
  bool ok_;
};

// ---------------------------------------------------------------------------------------------
// The value

// Copies, moves and releases are forced inline: a call that receives a value's address would keep
// that value in memory for the whole of a loop around it.
class PyValue {
 public:
  PyValue() noexcept = default;  // None
  [[gnu::always_inline]] PyValue(const PyValue& o) noexcept
      : kind_(o.kind_), flag_(o.flag_), w0_(o.w0_), w1_(o.w1_) {
    if (boxed()) ++ptr()->refs;
  }
  [[gnu::always_inline]] PyValue(PyValue&& o) noexcept
      : kind_(o.kind_), flag_(o.flag_), w0_(o.w0_), w1_(o.w1_) {
    o.forget();
  }
  [[gnu::always_inline]] PyValue& operator=(const PyValue& o) noexcept {
    if (o.boxed()) ++o.ptr()->refs;  // first, so that self-assignment is safe
    release();
    kind_ = o.kind_;
    flag_ = o.flag_;
    w0_ = o.w0_;
    w1_ = o.w1_;
    return *this;
  }
  [[gnu::always_inline]] PyValue& operator=(PyValue&& o) noexcept {
    if (this != &o) {
      release();
      kind_ = o.kind_;
      flag_ = o.flag_;
      w0_ = o.w0_;
      w1_ = o.w1_;
      o.forget();
    }
    return *this;
  }
  [[gnu::always_inline]] ~PyValue() { release(); }
  void swap(PyValue& o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(flag_, o.flag_);
    std::swap(w0_, o.w0_);
    std::swap(w1_, o.w1_);
  }

  static PyValue from_bool(bool b) noexcept {
    PyValue v;
    v.kind_ = PyKind::Bool;
    v.flag_ = b;
    return v;
  }
  static PyValue from_int(int64_t i) noexcept {
    PyValue v;
    v.kind_ = PyKind::Int;
    v.w0_ = static_cast<uint64_t>(i);
    return v;
  }
  static PyValue from_float(double x) noexcept {
    PyValue v;
    v.kind_ = PyKind::Float;
    v.w0_ = std::bit_cast<uint64_t>(x);
    return v;
  }
  static PyValue from_complex(double re, double im) noexcept {
    PyValue v;
    v.kind_ = PyKind::Complex;
    v.w0_ = std::bit_cast<uint64_t>(re);
    v.w1_ = std::bit_cast<uint64_t>(im);
    return v;
  }
  // A value of a boxed kind that takes over the box's one count (a new box starts at 1).
  static PyValue adopt(PyKind kind, PyBox* box) noexcept {
    PyValue v;
    v.kind_ = kind;
    v.w0_ = reinterpret_cast<uintptr_t>(box);
    return v;
  }

  PyKind kind() const noexcept { return kind_; }
  bool is(PyKind k) const noexcept { return kind_ == k; }
  bool is_none() const noexcept { return kind_ == PyKind::None; }
  // Payloads; each is only meaningful for its kind.
  bool bool_payload() const noexcept { return flag_; }
  int64_t int_payload() const noexcept { return static_cast<int64_t>(w0_); }
  double float_payload() const noexcept { return std::bit_cast<double>(w0_); }
  double real() const noexcept { return std::bit_cast<double>(w0_); }
  double imag() const noexcept { return std::bit_cast<double>(w1_); }
  PyBox* box() const noexcept { return boxed() ? ptr() : nullptr; }

  static constexpr bool is_boxed_kind(PyKind k) noexcept {
    // BigInt and Fraction onwards: one shift and test instead of two comparisons, because every
    // copy and release asks.
    constexpr uint32_t boxed_kinds = (1u << 3) | (~0u << 6);
    return (boxed_kinds >> static_cast<uint32_t>(k)) & 1u;
  }
  bool boxed() const noexcept { return is_boxed_kind(kind_); }

 private:
  static void destroy_box(PyBox* box) noexcept;
  PyBox* ptr() const noexcept { return reinterpret_cast<PyBox*>(static_cast<uintptr_t>(w0_)); }
  // A moved-from value is None with its first payload word zeroed, the word a boxed value keeps its
  // pointer in, so that no stale pointer is left for anyone, the optimizer included, to follow on
  // the way to the destructor. The flag and the second word are left as they were: None reads
  // neither.
  [[gnu::always_inline]] void forget() noexcept {
    kind_ = PyKind::None;
    w0_ = 0;
  }
  [[gnu::always_inline]] void release() noexcept {
    if (boxed()) {
      PyBox* b = ptr();
      if (--b->refs == 0) destroy_box(b);
    }
  }

  // The payload as two plain words (a double, an integer, a pointer, or the two parts of a
  // complex number), copied word by word.
  PyKind kind_ = PyKind::None;
  bool flag_ = false;
  uint64_t w0_ = 0;
  uint64_t w1_ = 0;
};
static_assert(sizeof(PyValue) <= 24, "a PyValue is at most 24 bytes");

// ---------------------------------------------------------------------------------------------
// The boxes of the runtime's own kinds

struct BigIntBox final : PyBox {
  mpz_class n;  // never fits 64 bits
};
struct FractionBox final : PyBox {
  mpq_class q;  // canonical
};
struct StrBox final : PyBox {
  std::string text;
};
struct ListBox final : PyBox {
  BorrowFlag borrow;
  std::vector<PyValue> items;
};
struct TupleBox final : PyBox {
  std::vector<PyValue> items;
};
using DictEntry = std::pair<PyValue, PyValue>;
struct DictBox final : PyBox {
  BorrowFlag borrow;
  std::vector<DictEntry> entries;
};
struct SetBox final : PyBox {
  BorrowFlag borrow;
  std::vector<PyValue> items;
};

// Payload access; the caller has checked the kind.
inline const mpz_class& bigint_of(const PyValue& v) { return static_cast<BigIntBox*>(v.box())->n; }
inline const mpq_class& fraction_of(const PyValue& v) { return static_cast<FractionBox*>(v.box())->q; }
inline const std::string& str_of(const PyValue& v) { return static_cast<StrBox*>(v.box())->text; }
inline ListBox& list_of(const PyValue& v) { return *static_cast<ListBox*>(v.box()); }
inline const TupleBox& tuple_of(const PyValue& v) { return *static_cast<TupleBox*>(v.box()); }
inline DictBox& dict_of(const PyValue& v) { return *static_cast<DictBox*>(v.box()); }
inline SetBox& set_of(const PyValue& v) { return *static_cast<SetBox*>(v.box()); }

// ---------------------------------------------------------------------------------------------
// Constructors

inline PyValue none_value() { return PyValue(); }
inline PyValue bool_value(bool b) { return PyValue::from_bool(b); }
inline PyValue int_value(int64_t i) { return PyValue::from_int(i); }
inline PyValue float_value(double x) { return PyValue::from_float(x); }
inline PyValue complex_value(double re, double im) { return PyValue::from_complex(re, im); }
PyValue str_value(std::string_view text);
PyValue str_value(std::string&& text);
PyValue str_value(const char* text);
PyValue list_value(std::vector<PyValue> items);
PyValue tuple_value(std::vector<PyValue> items);
// The caller supplies distinct keys (under value_eq).
PyValue dict_value(std::vector<DictEntry> entries);
// The caller supplies distinct items (under value_eq).
PyValue set_value(std::vector<PyValue> items);
PyValue float_list_value(std::span<const double> numbers);
// An exact integer result: Int when it fits 64 bits (-2**63 included), else BigInt.
PyValue int_from_big(mpz_class n);
// A 64-bit integer as a GMP integer (GMP's own constructors take long, which is 64 bits here).
mpz_class mpz_from_i64(int64_t i);
// A Fraction holding q, which must be canonical (mpq_class arithmetic keeps it so).
PyValue fraction_value(mpq_class q);

// int_from_big after checking |n| against INT_BITS_LIMIT; beyond it Unsupported
// "an integer beyond 64 bits".
[[nodiscard]] PyResult limit_int_bits(mpz_class n);
// Unsupported "an integer beyond 64 bits".
PyError beyond_64_bits_error();

// ---------------------------------------------------------------------------------------------
// Basic operations of every kind

// A copy sharing any box (a count increment).
inline PyValue value_clone(const PyValue& v) { return v; }
// Python's truth value; never fails.
bool truthy(const PyValue& v);
// Python's `is`: small Ints (-5..256), equal Bools, None, and shared Str/List/Tuple/Dict/Set boxes.
bool value_is(const PyValue& a, const PyValue& b);
// A machine integer for indices, counts and widths: Bool, Int; a BigInt fails with Unsupported
// "an integer beyond 64 bits"; anything else Type "an integer is required".
[[nodiscard]] PyIntResult int_arg(const PyValue& v);
// The value of n when it fits the signed 64-bit range.
std::optional<int64_t> bigint_to_i64(const mpz_class& n);
// A Bool, Int or BigInt as an exact integer; nullopt (NotHandled) for any other kind.
std::optional<mpz_class> as_big_int(const PyValue& v);

// Type "unsupported operand for {}" with the operator text.
PyError unsupported_operand(std::string_view op);

// ---------------------------------------------------------------------------------------------
// Equality, ordering, membership, conversion

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1 };
// Inside the comparisons a comparison with NaN is unordered: nullopt.
using PartialOrdering = std::optional<Ordering>;
using PyOrderResult = std::expected<Ordering, PyError>;

// Python ==, one operation for dict keys, set items, `in`, index, count and remove. Never fails,
// no identity shortcut. Containers nested past a fixed depth (a list holding itself) compare false.
bool value_eq(const PyValue& a, const PyValue& b);
// The three-way order behind < and <=. Counts no work step.
[[nodiscard]] PyOrderResult value_cmp(const PyValue& a, const PyValue& b);
// a < b and a <= b; each counts one work step first.
[[nodiscard]] inline PyBoolResult less_than(const PyValue& a, const PyValue& b);
[[nodiscard]] inline PyBoolResult less_equal(const PyValue& a, const PyValue& b);
// item in container.
[[nodiscard]] PyBoolResult contains(const PyValue& container, const PyValue& item);
// Every item of a equals (value_eq) some item of b.
bool is_subset(std::span<const PyValue> a, std::span<const PyValue> b);
// The double of a number (BigInt and Fraction correctly rounded).
[[nodiscard]] PyF64Result value_to_f64(const PyValue& v);
// The exact rational of a Bool, Int, BigInt or Fraction; nullopt (NotHandled) otherwise.
std::optional<mpq_class> exact_ratio(const PyValue& v);
// Exact order of two values, at least one a BigInt or Fraction; nullopt when unordered (NaN).
[[nodiscard]] std::expected<PartialOrdering, PyError> exact_cmp(const PyValue& a, const PyValue& b);
// The exact binary value of a finite double: NaN fails with Value "cannot convert NaN to integer
// ratio", an infinity with Overflow.
[[nodiscard]] std::expected<mpq_class, PyError> float_to_ratio(double x);
// (real, imaginary) of a Complex or of any number whose value_to_f64 succeeds.
std::optional<std::pair<double, double>> value_to_complex(const PyValue& v);
// A new list of the items: characters of a Str, items of a List/Tuple/Set, keys of a Dict;
// anything else Type "object is not iterable".
[[nodiscard]] std::expected<std::vector<PyValue>, PyError> iterable_items(const PyValue& v);

// ---------------------------------------------------------------------------------------------
// The work limit: a per-thread budget of counted operations (+, -, *, / and <, <=).

struct WorkLimit {
  uint64_t work_steps = 0;           // counted operations started; never lowered
  uint64_t work_limit = UINT64_MAX;  // highest work_steps at which an operation may run
  bool work_limit_hit = false;       // set at the first refusal; cleared only by callers
};
// This thread's record; callers read work_steps, set and restore work_limit, read and clear
// work_limit_hit.
inline WorkLimit& thread_work_limit();
// One work step: false (and the hit flag set) when the operation must fail with work_limit_error().
inline bool work_step();
// Unsupported "work limit".
PyError work_limit_error();

// ---------------------------------------------------------------------------------------------
// Arithmetic. The four binary operators (and <, <=) count one work step each; nothing else does.

[[nodiscard]] inline PyResult binary_add(const PyValue& a, const PyValue& b);
[[nodiscard]] inline PyResult binary_sub(const PyValue& a, const PyValue& b);
[[nodiscard]] inline PyResult binary_mul(const PyValue& a, const PyValue& b);
[[nodiscard]] inline PyResult binary_div(const PyValue& a, const PyValue& b);
// Python's // and % (floor division and its remainder) on Bool, Int, BigInt, Float and Fraction.
// Not counted as work steps.
[[nodiscard]] PyResult binary_floordiv(const PyValue& a, const PyValue& b);
[[nodiscard]] PyResult binary_mod(const PyValue& a, const PyValue& b);
[[nodiscard]] PyResult unary_neg(const PyValue& a);
// a += b: a List extended in place by a List or Tuple (answering the same shared list), else
// binary_add.
[[nodiscard]] PyResult inplace_add(const PyValue& a, const PyValue& b);
// a ** b; counts no work step.
[[nodiscard]] PyResult power(const PyValue& a, const PyValue& b);
// Python's float power of two doubles (Float, or Complex for a negative base and a fractional
// exponent).
[[nodiscard]] PyResult float_pow(double x, double y);
// Python's complex power.
[[nodiscard]] PyResult complex_pow(double xr, double xi, double yr, double yi);
// Python's complex true division (xr + xi j) / (yr + yi j); a zero divisor fails with
// ZeroDivision.
[[nodiscard]] PyResult complex_div(double xr, double xi, double yr, double yi);
// The (real, imaginary) parts of that quotient, for callers that work on plain doubles: nullopt
// for a zero divisor, NaN parts for a NaN part of the divisor.
std::optional<std::pair<double, double>> complex_quotient(double xr, double xi, double yr, double yi);
// x ** e exactly, x not 0, 1 or -1; refused with Unsupported "an integer beyond 64 bits" when
// (bits(|x|) - 1) * e > INT_BITS_LIMIT.
[[nodiscard]] PyResult big_int_pow(const mpz_class& x, uint64_t e);

// ---------------------------------------------------------------------------------------------
// Text

// Python's repr and str; never fail. A container that holds itself prints as Python does
// ("[...]", "{...}").
std::string value_repr(const PyValue& v);
std::string value_str(const PyValue& v);
// One value_repr per value, in order.
std::vector<std::string> repr_all(std::span<const PyValue> values);

// ---------------------------------------------------------------------------------------------
// Walking nested containers

// Marks a container box as being walked on this thread, so that a walker that meets the same box
// again inside itself (a list appended to itself) can stop instead of recursing forever. entered()
// is false when the box was already being walked, or when the nesting passes a fixed depth.
class RecursionGuard {
 public:
  explicit RecursionGuard(const PyBox* box);
  ~RecursionGuard();
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

// ---------------------------------------------------------------------------------------------
// The counted operators' fast paths, inline because they sit in every loop of every procedure:
// the work step, then the operand pairs that dominate (two Floats, two Ints), for which no handler
// of the full order answers differently. Everything else goes to the full order.

// The general paths take their operands by value: a copy is made only when the fast path does not
// apply, and the caller's operands never have their address taken, so that a loop keeps them in
// registers.
namespace py_detail {
inline thread_local WorkLimit work_limit_record;
[[nodiscard]] PyResult add_general(PyValue a, PyValue b);
[[nodiscard]] PyResult sub_general(PyValue a, PyValue b);
[[nodiscard]] PyResult mul_general(PyValue a, PyValue b);
[[nodiscard]] PyResult div_general(PyValue a, PyValue b);
[[nodiscard]] PyBoolResult less_than_general(PyValue a, PyValue b);
[[nodiscard]] PyBoolResult less_equal_general(PyValue a, PyValue b);
}  // namespace py_detail

inline WorkLimit& thread_work_limit() { return py_detail::work_limit_record; }

[[gnu::always_inline]] inline bool work_step() {
  WorkLimit& w = py_detail::work_limit_record;
  if (++w.work_steps > w.work_limit) [[unlikely]] {
    w.work_limit_hit = true;
    return false;
  }
  return true;
}

[[gnu::always_inline]] inline PyResult binary_add(const PyValue& a, const PyValue& b) {
  if (!work_step()) [[unlikely]]
    return std::unexpected(work_limit_error());
  if (a.is(PyKind::Float) && b.is(PyKind::Float))
    return PyValue::from_float(a.float_payload() + b.float_payload());
  int64_t r;
  if (a.is(PyKind::Int) && b.is(PyKind::Int) && !__builtin_add_overflow(a.int_payload(), b.int_payload(), &r))
    return PyValue::from_int(r);
  return py_detail::add_general(a, b);
}

[[gnu::always_inline]] inline PyResult binary_sub(const PyValue& a, const PyValue& b) {
  if (!work_step()) [[unlikely]]
    return std::unexpected(work_limit_error());
  if (a.is(PyKind::Float) && b.is(PyKind::Float))
    return PyValue::from_float(a.float_payload() - b.float_payload());
  int64_t r;
  if (a.is(PyKind::Int) && b.is(PyKind::Int) && !__builtin_sub_overflow(a.int_payload(), b.int_payload(), &r))
    return PyValue::from_int(r);
  return py_detail::sub_general(a, b);
}

[[gnu::always_inline]] inline PyResult binary_mul(const PyValue& a, const PyValue& b) {
  if (!work_step()) [[unlikely]]
    return std::unexpected(work_limit_error());
  if (a.is(PyKind::Float) && b.is(PyKind::Float))
    return PyValue::from_float(a.float_payload() * b.float_payload());
  int64_t r;
  if (a.is(PyKind::Int) && b.is(PyKind::Int) && !__builtin_mul_overflow(a.int_payload(), b.int_payload(), &r))
    return PyValue::from_int(r);
  return py_detail::mul_general(a, b);
}

[[gnu::always_inline]] inline PyResult binary_div(const PyValue& a, const PyValue& b) {
  if (!work_step()) [[unlikely]]
    return std::unexpected(work_limit_error());
  if (a.is(PyKind::Float) && b.is(PyKind::Float) && b.float_payload() != 0.0)
    return PyValue::from_float(a.float_payload() / b.float_payload());
  return py_detail::div_general(a, b);
}

[[gnu::always_inline]] inline PyBoolResult less_than(const PyValue& a, const PyValue& b) {
  if (!work_step()) [[unlikely]]
    return std::unexpected(work_limit_error());
  if (a.is(PyKind::Float) && b.is(PyKind::Float)) return a.float_payload() < b.float_payload();
  if (a.is(PyKind::Int) && b.is(PyKind::Int)) return a.int_payload() < b.int_payload();
  return py_detail::less_than_general(a, b);
}

[[gnu::always_inline]] inline PyBoolResult less_equal(const PyValue& a, const PyValue& b) {
  if (!work_step()) [[unlikely]]
    return std::unexpected(work_limit_error());
  if (a.is(PyKind::Float) && b.is(PyKind::Float)) return a.float_payload() <= b.float_payload();
  if (a.is(PyKind::Int) && b.is(PyKind::Int)) return a.int_payload() <= b.int_payload();
  return py_detail::less_equal_general(a, b);
}

}  // namespace orvane
