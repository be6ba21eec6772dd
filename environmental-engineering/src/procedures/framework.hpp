// The language the procedure bodies are written in: a value handle `Val` whose operators are the
// runtime's operations, the validators, output finishing, closures and the way a topic hands its
// bodies to the dispatcher.
//
// A body reads like its formula:
//
//   // Plug-flow decay of a pollutant downstream.
//   Result river_first_order_decay(Val C0, Val k, Val x, Val u) {
//     check_positive("C0, k and u", {C0, k, u});
//     check_nonnegative("the distance x", {x});
//     Val C = C0 * exp((-k * x) / u);
//     return finish({{"C", C}, {"C_mgL", C * 1000.0}, {"t", x / u}});
//   }
//
// and its topic file lists it once:
//
//   constexpr BodyEntry kEntries[] = {ENVENG_BODY(river_first_order_decay), ...};
//   const BodyTable kWaterQualityBodies = kEntries;  // with procedures/topics.hpp included
//
// ENVENG_BODY(name) binds the function `name` to the key "enveng_name"; bind_body<fn>("key") binds
// any other name. The body's parameters are the capability's inputs in pack order (a missing
// optional input is None: test it with x.is_none()). A body that uses another capability's body
// calls the C++ function. A topic file includes procedures/helpers.hpp (this language, the shared
// constants and helpers) and procedures/topics.hpp.
//
// Python builtins whose names C++ takes are spelled float_, int_, min_, max_ and set_; `x in c` is
// in(x, c); x.method("get", {key, 0}) calls a method; for (Val item : iterate(items)) loops.
//
// Rules of the language:
// - Every written operation is exactly one runtime operation: + - * / (one work step each), < <=
//   > >= (one work step each; a > b is b < a), == != (value_eq, no step), unary - (unary_neg),
//   pow (the runtime's **), exp/expm1/log/log1p/sqrt/isfinite (math.*), x[k] (get_item). So
//   results and work counts are those of the formula as written, in the grouping written.
// - Integer literals are Int and floating literals Float: `x * 2` multiplies by the Int 2,
//   `x * 2.0` by the Float 2.0. Write the literal the formula has.
// - A failing operation raises: the body stops and its failure is the body's result. Checks come
//   first and raise Value errors with their messages.
// - C++ does not sequence the two operands of an overloaded operator. Where both operands could
//   fail, and with different errors (a division by zero on one side, a domain error on the other),
//   write each operand as its own statement so that the first failure is the formula's first.
//   The items of a braced list, such as finish's outputs, are evaluated left to right.
// - An operation between two plain literals is C++'s own, not the runtime's: `4.0 / 3.0 * g` does
//   one runtime operation, not two, and `1 / 2 * x` is 0 (integer division). Where the formula has
//   that operation, make the first literal a value: `Val(4.0) / 3.0 * g`, `Val(1) / 2 * x`.
// - && and || short-circuit as Python's `and` and `or` do on conditions; conditions are C++ bools.
// - Parameters take the pack's input symbols as they are (a volume is `V`); the value type is
//   named `Val` so that no symbol is taken from a body.
//
// The short-circuit (`Raise`) never leaves the model library: the body's edge (bind_body's
// adapter), closures and attempt() turn it back into a PyError value.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/py/py.hpp"

// The math library's own exp and pow, called through their GOT entries instead of a PLT stub: the
// rate fit calls exp about 16,000 times a request, and the stub's extra jump cost it some 8%.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
extern "C" double exp(double) noexcept __attribute__((noplt));
extern "C" double pow(double, double) noexcept __attribute__((noplt));
#endif

namespace orvane::model {

// The failure of a runtime operation inside a body, on its way to the body's edge.
struct Raise {
  PyError error;
};
[[noreturn]] void raise(PyError error);

// A runtime value inside a body.
class Val {
 public:
  Val() = default;  // None
  Val(PyValue v) : v_(std::move(v)) {}
  Val(bool b) : v_(bool_value(b)) {}
  Val(int i) : v_(int_value(i)) {}
  Val(long i) : v_(int_value(i)) {}
  Val(long long i) : v_(int_value(i)) {}
  Val(double x) : v_(float_value(x)) {}
  Val(const char* text) : v_(str_value(text)) {}
  Val(const std::string& text) : v_(str_value(std::string_view(text))) {}
  // Copies, moves and the release inline, as the value's own are: a body makes and drops many.
  Val(const Val&) = default;
  Val(Val&&) noexcept = default;
  Val& operator=(const Val&) = default;
  Val& operator=(Val&&) noexcept = default;
  [[gnu::always_inline]] ~Val() = default;

  const PyValue& value() const& { return v_; }
  PyValue value() && { return std::move(v_); }
  PyKind kind() const { return v_.kind(); }
  bool is(PyKind k) const { return v_.is(k); }
  bool is_none() const { return v_.is_none(); }

  // x[key] (get_item).
  Val operator[](const Val& key) const;
  // x.name(args...) (call_method).
  Val method(const char* name, std::initializer_list<Val> args = {}) const;

 private:
  PyValue v_;
};

// What a body returns: its finished outputs (a Dict).
using Result = Val;

// ---------------------------------------------------------------------------------------------
// Operators: one runtime operation each.
//
// Each operator is inline for two Floats: it counts its work step and does the IEEE operation, as
// the runtime's own Float path does; every other pair of operands (and a Float division by zero)
// goes to the runtime's operator out of line, which counts the step itself. So the result, the
// step count and the point where a work limit stops a body are those of the runtime operation.

namespace detail {
[[noreturn]] void raise_work_limit();
inline double float_of(const Val& v) { return v.value().float_payload(); }
inline bool both_float(const Val& a, const Val& b) { return a.is(PyKind::Float) && b.is(PyKind::Float); }
// An Int beside a Float (the Int literals of `0 < x`) and two Ints (`Val(i) / N`) are done on
// doubles, as the general paths and the runtime's float path do: the Int through its double.
inline bool int_and_float(const Val& a, const Val& b) {
  return (a.is(PyKind::Int) && b.is(PyKind::Float)) || (a.is(PyKind::Float) && b.is(PyKind::Int));
}
inline bool both_int(const Val& a, const Val& b) { return a.is(PyKind::Int) && b.is(PyKind::Int); }
inline double number_of(const Val& v) {
  return v.is(PyKind::Float) ? float_of(v) : static_cast<double>(v.value().int_payload());
}
// The general paths take their operands by value, as the runtime's do: a copy is made only off
// the Float path, and the caller's operands never have their address taken, so that a loop keeps
// them in registers.
// One work step of an operation the body runs on doubles; past the limit the operation fails as the
// runtime's would.
[[gnu::always_inline]] inline void count_step() {
  if (!work_step()) [[unlikely]]
    raise_work_limit();
}
// The work steps of a stretch of code on doubles that calls nothing else that counts (a kernel
// loop around exp). The steps the limit still allows are held in a register and counted down, and
// the count is written back when the stretch ends, by return or by a raise. Each step is still
// checked against the limit before its operation, one by one: the step past the limit counts and
// fails, as the runtime's work_step does.
class StepCounter {
 public:
  StepCounter()
      : record_(thread_work_limit()),
        start_(record_.work_steps),
        allowed_(allowed(record_)),
        left_(allowed_) {}
  ~StepCounter() { record_.work_steps = start_ + static_cast<uint64_t>(allowed_ - left_); }
  StepCounter(const StepCounter&) = delete;
  StepCounter& operator=(const StepCounter&) = delete;
  [[gnu::always_inline]] void step() {
    if (--left_ < 0) [[unlikely]]
      refuse();
  }

 private:
  // The steps left before the limit; a count past 2^63 is more than any stretch can use.
  static int64_t allowed(const WorkLimit& w) {
    if (w.work_steps >= w.work_limit) return 0;
    const uint64_t left = w.work_limit - w.work_steps;
    return left > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(left);
  }
  // Sets the hit flag and raises; the destructor writes the count back on the way out.
  [[noreturn]] static void refuse();
  WorkLimit& record_;
  const uint64_t start_;
  const int64_t allowed_;
  int64_t left_;
};

Val add_general(Val a, Val b);
Val sub_general(Val a, Val b);
Val mul_general(Val a, Val b);
Val div_general(Val a, Val b);
Val neg_general(Val a);
bool less_than_general(Val a, Val b);
bool less_equal_general(Val a, Val b);
Val math_general(std::string_view name, Val x);
bool isfinite_general(Val x);
[[noreturn]] void raise_overflow();
// The answer of a general path, moved into the operator's own result rather than built in it, so
// that the result of the Float path is not tied to memory the out-of-line call writes.
[[gnu::always_inline]] inline Val off_path(Val&& v) {
  Val r(std::move(v));
  return r;
}
[[noreturn]] void raise_domain();
}  // namespace detail

[[gnu::always_inline]] inline Val operator+(const Val& a, const Val& b) {
  if (detail::both_float(a, b)) [[likely]] {
    detail::count_step();
    return Val(detail::float_of(a) + detail::float_of(b));
  }
  return detail::off_path(detail::add_general(a, b));
}
[[gnu::always_inline]] inline Val operator-(const Val& a, const Val& b) {
  if (detail::both_float(a, b)) [[likely]] {
    detail::count_step();
    return Val(detail::float_of(a) - detail::float_of(b));
  }
  return detail::off_path(detail::sub_general(a, b));
}
[[gnu::always_inline]] inline Val operator*(const Val& a, const Val& b) {
  if (detail::both_float(a, b)) [[likely]] {
    detail::count_step();
    return Val(detail::float_of(a) * detail::float_of(b));
  }
  return detail::off_path(detail::mul_general(a, b));
}
[[gnu::always_inline]] inline Val operator/(const Val& a, const Val& b) {
  if (detail::both_float(a, b) && detail::float_of(b) != 0.0) [[likely]] {
    detail::count_step();
    return Val(detail::float_of(a) / detail::float_of(b));
  }
  if (detail::both_int(a, b) && b.value().int_payload() != 0) {
    detail::count_step();
    return Val(detail::number_of(a) / detail::number_of(b));
  }
  return detail::off_path(detail::div_general(a, b));
}
[[gnu::always_inline]] inline Val operator-(const Val& a) {
  if (a.is(PyKind::Float)) [[likely]]
    return Val(-detail::float_of(a));
  return detail::neg_general(a);
}
[[gnu::always_inline]] inline bool operator<(const Val& a, const Val& b) {
  if (detail::both_float(a, b)) [[likely]] {
    detail::count_step();
    return detail::float_of(a) < detail::float_of(b);
  }
  if (detail::int_and_float(a, b)) {
    detail::count_step();
    return detail::number_of(a) < detail::number_of(b);
  }
  return detail::less_than_general(a, b);
}
[[gnu::always_inline]] inline bool operator<=(const Val& a, const Val& b) {
  if (detail::both_float(a, b)) [[likely]] {
    detail::count_step();
    return detail::float_of(a) <= detail::float_of(b);
  }
  if (detail::int_and_float(a, b)) {
    detail::count_step();
    return detail::number_of(a) <= detail::number_of(b);
  }
  return detail::less_equal_general(a, b);
}
[[gnu::always_inline]] inline bool operator>(const Val& a, const Val& b) { return b < a; }
[[gnu::always_inline]] inline bool operator>=(const Val& a, const Val& b) { return b <= a; }
// value_eq, never fails.
[[gnu::always_inline]] inline bool operator==(const Val& a, const Val& b) {
  if (detail::both_float(a, b)) return detail::float_of(a) == detail::float_of(b);
  if (detail::int_and_float(a, b)) return detail::number_of(a) == detail::number_of(b);
  return value_eq(a.value(), b.value());
}
[[gnu::always_inline]] inline bool operator!=(const Val& a, const Val& b) { return !(a == b); }
// a ** b (no work step). A Float to a Float or Int power with a real answer (finite operands, a
// base that is positive, or negative with a whole exponent) calls pow directly, with the
// runtime's overflow rule; any other pair goes to the runtime's power.
namespace detail {
Val pow_general(const Val& base, const Val& exponent);
}
inline Val pow(const Val& base, const Val& exponent) {
  if (base.is(PyKind::Float) && (exponent.is(PyKind::Float) || exponent.is(PyKind::Int))) [[likely]] {
    const double x = detail::float_of(base);
    const double y = detail::number_of(exponent);
    if (std::isfinite(x) && std::isfinite(y) && (x > 0.0 || (x < 0.0 && std::trunc(y) == y))) [[likely]] {
      const double r = std::pow(x, y);
      if (std::isinf(r)) [[unlikely]]
        detail::raise_overflow();
      return Val(r);
    }
  }
  return detail::pow_general(base, exponent);
}
// a += b: a List extended in place (inplace_add).
Val& operator+=(Val& a, const Val& b);

// ---------------------------------------------------------------------------------------------
// Builtins, math and containers.

// math.name(x) for any one-argument function of the runtime's math module; the common ones by name.
// exp, log and sqrt of a Float are called directly, with math's overflow and domain rules.
Val math(std::string_view name, const Val& x);
namespace detail {
// exp of a Float on its double, for the operator below and the kernels on doubles.
[[gnu::always_inline]] inline double exp_float(double v) {
  const double r = std::exp(v);
  if (std::isinf(r) && std::isfinite(v)) [[unlikely]]
    raise_overflow();
  return r;
}
}  // namespace detail
[[gnu::always_inline]] inline Val exp(const Val& x) {
  if (x.is(PyKind::Float)) [[likely]]
    return Val(detail::exp_float(detail::float_of(x)));
  return detail::math_general("exp", x);
}
[[gnu::always_inline]] inline Val log(const Val& x) {
  if (x.is(PyKind::Float)) [[likely]] {
    const double v = detail::float_of(x);
    if (v <= 0.0) [[unlikely]]
      detail::raise_domain();
    return Val(std::log(v));
  }
  return detail::math_general("log", x);
}
// ln(1 + x) and e^x - 1 without forming 1 + x or subtracting 1, so that a small x keeps its digits;
// a Float directly, with math's domain and overflow rules, anything else through math.
[[gnu::always_inline]] inline Val log1p(const Val& x) {
  if (x.is(PyKind::Float)) [[likely]] {
    const double v = detail::float_of(x);
    if (v <= -1.0) [[unlikely]]
      detail::raise_domain();
    return Val(std::log1p(v));
  }
  return detail::math_general("log1p", x);
}
[[gnu::always_inline]] inline Val expm1(const Val& x) {
  if (x.is(PyKind::Float)) [[likely]] {
    const double v = detail::float_of(x);
    const double r = std::expm1(v);
    if (std::isinf(r) && std::isfinite(v)) [[unlikely]]
      detail::raise_overflow();
    return Val(r);
  }
  return detail::math_general("expm1", x);
}
// The decibel procedures' logarithm; a positive Float directly, anything else through math.log10.
namespace detail {
Val log10_general(const Val& x);
}
[[gnu::always_inline]] inline Val log10(const Val& x) {
  if (x.is(PyKind::Float) && detail::float_of(x) > 0.0) [[likely]]
    return Val(std::log10(detail::float_of(x)));
  return detail::log10_general(x);
}
[[gnu::always_inline]] inline Val sqrt(const Val& x) {
  if (x.is(PyKind::Float)) [[likely]] {
    const double v = detail::float_of(x);
    if (v < 0.0) [[unlikely]]
      detail::raise_domain();
    return Val(std::sqrt(v));
  }
  return detail::math_general("sqrt", x);
}
[[gnu::always_inline]] inline bool isfinite(const Val& x) {
  if (x.is(PyKind::Float)) [[likely]]
    return std::isfinite(detail::float_of(x));
  return detail::isfinite_general(x);
}
Val abs(const Val& x);
Val len(const Val& x);
Val sum(const Val& items);  // start 0
Val float_(const Val& x);
Val int_(const Val& x);
Val min_(std::initializer_list<Val> args);  // min(a, b, ...) or min(items) with one argument
Val max_(std::initializer_list<Val> args);
Val zip(const Val& a, const Val& b);
Val set_(const Val& items);
Val slice(const Val& x, const Val& start, const Val& stop);
bool truthy(const Val& x);
// item in container.
bool in(const Val& item, const Val& container);
// container[key] = value (set_item).
void set_item(const Val& container, const Val& key, Val value);
// str(x) and format(x, specifier).
std::string str(const Val& x);
Val format(const Val& x, const char* format_spec);
// f(args...) (call_value).
Val call(const Val& f, std::initializer_list<Val> args);

Val tuple(std::initializer_list<Val> items);
Val list(std::initializer_list<Val> items);
Val list(std::vector<Val> items);
// A number in the runtime's sense for the validators: Int, BigInt or Float (not Bool).
bool is_number(const Val& x);

// The items of an iterable, walked by the runtime's iterator (a List is followed live, as Python
// does; anything else is a snapshot). for (Val t : iterate(times)) { ... }
class Iteration;
Iteration iterate(const Val& iterable);

// The items of a List or Tuple that holds Floats only, read in place as doubles: the usual form of
// a list input, for the paths on doubles beside the bodies. ok() is false for anything else. The
// value must outlive the view, and no body changes a list it reads this way.
class FloatItems {
 public:
  explicit FloatItems(const Val& v);
  bool ok() const { return items_ != nullptr; }
  std::size_t size() const { return items_->size(); }
  double operator[](std::size_t i) const { return (*items_)[i].float_payload(); }

 private:
  const std::vector<PyValue>* items_ = nullptr;
};

// sum() of a list of Floats: compensated, in order, from the Int start 0 as builtin_sum adds them.
double float_sum(const FloatItems& xs);

// The pairs of zip(a, b), walked without building them: for (auto [t_i, y_i] : pairs(t, y)).
// Fails where zip would (a or b not iterable, a first). Lists and Tuples are read in place, so
// neither may change during the walk (no body changes a list it is walking).
class PairWalk;
PairWalk pairs(const Val& a, const Val& b);

// The two items of a pair (a 2-Tuple from zip or items()); anything else raises Value "unpack".
std::pair<Val, Val> unpack2(const Val& pair);
// The three items of a triple (Python's a, b, c = x); anything else raises Value "unpack".
std::array<Val, 3> unpack3(const Val& triple);

// ---------------------------------------------------------------------------------------------
// Validators: each raises a Value error with its message, or returns.

void require(bool condition, std::string_view message);
void require(const Val& condition, std::string_view message);
void check_positive(std::string_view names, std::initializer_list<Val> values);
void check_positive(std::string_view names, const Val& values);
void check_nonnegative(std::string_view names, std::initializer_list<Val> values);
void check_nonnegative(std::string_view names, const Val& values);
void check_finite(std::initializer_list<Val> values);
void check_finite(const Val& values);
void check_fraction(std::string_view name, const Val& value, bool open_low, bool open_high);

// ---------------------------------------------------------------------------------------------
// Output finishing: every finite non-zero float rounded to 12 significant digits, zeros to 0.0.

// The key of an output: a string literal. The constructor takes one at compile time only, so the
// key's address stands for its text for the whole run.
class OutputKey {
 public:
  template <std::size_t N>
  consteval OutputKey(const char (&text)[N]) : text_(text) {}
  const char* text() const { return text_; }

 private:
  const char* text_;
};
struct Output {
  OutputKey symbol;
  Val value;
};
// The Str of an output's key, boxed once per thread and shared by every result that names it (per
// thread, because a value's reference count is not atomic and a value never leaves its thread).
PyValue output_key(OutputKey key);
// The outputs in pack order, made into a Dict and finished.
Val finish(std::initializer_list<Output> outputs);
Val finish_outputs(const Val& outputs);
Val clean_value(const Val& value);

// ---------------------------------------------------------------------------------------------
// Closures: Function values over captured values, for bisect.

// The body of a closure: its captured values (in the order given) and its argument (None when
// called with no argument).
using ClosureBody = Val (*)(std::span<const Val> captured, const Val& argument);
Val make_closure(std::initializer_list<Val> captured, ClosureBody body);
// The captured values of f when f is a closure made with `body`; nullptr for any other value. A
// helper that knows the body can then run its arithmetic on doubles instead of calling it.
const std::vector<Val>* closure_captured(const Val& f, ClosureBody body);

// ---------------------------------------------------------------------------------------------
// Running DSL code where a PyError value is wanted (tests, the wrapper).

template <class F>
[[nodiscard]] PyResult attempt(F&& f) {
  try {
    return std::forward<F>(f)().value();
  } catch (Raise& r) {
    return std::unexpected(std::move(r.error));
  }
}
// For code that returns nothing: None on success.
template <class F>
[[nodiscard]] PyResult attempt_void(F&& f) {
  try {
    std::forward<F>(f)();
    return PyValue();
  } catch (Raise& r) {
    return std::unexpected(std::move(r.error));
  }
}

// ---------------------------------------------------------------------------------------------
// Bodies and their registration.

// A body as the dispatcher calls it: the inputs in pack order, taken over.
using BodyFn = PyResult (*)(std::span<PyValue> args);
struct BodyEntry {
  std::string_view key;
  BodyFn run;
  std::size_t arity;
};
using BodyTable = std::span<const BodyEntry>;

namespace detail {
template <class F>
struct BodyArity;
template <class R, class... A>
struct BodyArity<R (*)(A...)> {
  static constexpr std::size_t value = sizeof...(A);
};
template <auto Fn, std::size_t... I>
[[nodiscard]] PyResult run_body(std::span<PyValue> args, std::index_sequence<I...>) {
  return attempt([&] { return Fn(Val(std::move(args[I]))...); });
}
template <auto Fn>
[[nodiscard]] PyResult body_adapter(std::span<PyValue> args) {
  constexpr std::size_t n = BodyArity<decltype(Fn)>::value;
  if (args.size() != n) return std::unexpected(PyError::type("wrong number of inputs"));
  return run_body<Fn>(args, std::make_index_sequence<n>());
}
}  // namespace detail

template <auto Fn>
constexpr BodyEntry bind_body(std::string_view key) {
  return {key, &detail::body_adapter<Fn>, detail::BodyArity<decltype(Fn)>::value};
}
#define ENVENG_BODY(name) ::orvane::model::bind_body<&name>("enveng_" #name)

// ---------------------------------------------------------------------------------------------

class PairWalk {
 public:
  class iterator {
   public:
    std::pair<Val, Val> operator*() const { return {Val((*walk_->a_)[i_]), Val((*walk_->b_)[i_])}; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    friend class PairWalk;
    const PairWalk* walk_;
    std::size_t i_;
  };
  iterator begin() const { return make(0); }
  iterator end() const { return make(n_); }
  std::size_t size() const { return n_; }
  const std::vector<PyValue>& first() const { return *a_; }
  const std::vector<PyValue>& second() const { return *b_; }

 private:
  friend PairWalk pairs(const Val& a, const Val& b);
  iterator make(std::size_t i) const {
    iterator it;
    it.walk_ = this;
    it.i_ = i;
    return it;
  }
  Val a_value_, b_value_;                   // the Lists or Tuples read in place, kept alive
  std::vector<PyValue> a_items_, b_items_;  // any other iterable, a snapshot
  const std::vector<PyValue>* a_ = &a_items_;
  const std::vector<PyValue>* b_ = &b_items_;
  std::size_t n_ = 0;
};

class Iteration {
 public:
  class iterator {
   public:
    Val operator*() const { return current_; }
    iterator& operator++();
    bool operator!=(const iterator& o) const { return owner_ != o.owner_; }

   private:
    friend class Iteration;
    Iteration* owner_ = nullptr;
    Val current_;
  };
  iterator begin();
  iterator end() { return iterator(); }

 private:
  friend Iteration iterate(const Val& iterable);
  bool next(Val& out);
  Val list_;                    // a List, read live
  std::vector<PyValue> items_;  // any other iterable, a snapshot
  std::size_t pos_ = 0;
};

}  // namespace orvane::model
