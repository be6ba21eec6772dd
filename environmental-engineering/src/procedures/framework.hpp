// The language the procedure bodies are written in: a value handle `V` whose operators are the
// runtime's operations, the validators, output finishing, closures and the way a topic hands its
// bodies to the dispatcher.
//
// A body reads like its formula:
//
//   // Plug-flow decay of a pollutant downstream.
//   Result river_first_order_decay(V C0, V k, V x, V u) {
//     check_positive("C0, k and u", {C0, k, u});
//     check_nonnegative("the distance x", {x});
//     V C = C0 * exp((-k * x) / u);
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
// in(x, c); x.method("get", {key, 0}) calls a method; for (V item : iterate(items)) loops.
//
// Rules of the language:
// - Every written operation is exactly one runtime operation: + - * / (one work step each), < <=
//   > >= (one work step each; a > b is b < a), == != (value_eq, no step), unary - (unary_neg),
//   pow (the runtime's **), exp/log/sqrt/isfinite (math.*), x[k] (get_item). So results and work
//   counts are those of the formula as written, in the grouping written.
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
//   that operation, make the first literal a value: `V(4.0) / 3.0 * g`, `V(1) / 2 * x`.
// - && and || short-circuit as Python's `and` and `or` do on conditions; conditions are C++ bools.
// - An input named V (a volume) cannot keep its name, since V is the value type: name the
//   parameter by its meaning (`volume`) and keep the pack's symbol in the outputs and messages.
//
// The short-circuit (`Raise`) never leaves the model library: the body's edge (bind_body's
// adapter), closures and attempt() turn it back into a PyError value.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/py.hpp"

namespace orvane::model {

// The failure of a runtime operation inside a body, on its way to the body's edge.
struct Raise {
  PyError error;
};
[[noreturn]] void raise(PyError error);

// A runtime value inside a body.
class V {
 public:
  V() = default;  // None
  V(PyValue v) : v_(std::move(v)) {}
  V(bool b) : v_(bool_value(b)) {}
  V(int i) : v_(int_value(i)) {}
  V(long i) : v_(int_value(i)) {}
  V(long long i) : v_(int_value(i)) {}
  V(double x) : v_(float_value(x)) {}
  V(const char* text) : v_(str_value(text)) {}
  V(const std::string& text) : v_(str_value(std::string_view(text))) {}

  const PyValue& value() const& { return v_; }
  PyValue value() && { return std::move(v_); }
  PyKind kind() const { return v_.kind(); }
  bool is(PyKind k) const { return v_.is(k); }
  bool is_none() const { return v_.is_none(); }

  // x[key] (get_item).
  V operator[](const V& key) const;
  // x.name(args...) (call_method).
  V method(const char* name, std::initializer_list<V> args = {}) const;

 private:
  PyValue v_;
};

// What a body returns: its finished outputs (a Dict).
using Result = V;

// ---------------------------------------------------------------------------------------------
// Operators: one runtime operation each.

V operator+(const V& a, const V& b);
V operator-(const V& a, const V& b);
V operator*(const V& a, const V& b);
V operator/(const V& a, const V& b);
V operator-(const V& a);
bool operator<(const V& a, const V& b);
bool operator<=(const V& a, const V& b);
bool operator>(const V& a, const V& b);   // b < a
bool operator>=(const V& a, const V& b);  // b <= a
bool operator==(const V& a, const V& b);  // value_eq, never fails
bool operator!=(const V& a, const V& b);
// a ** b.
V pow(const V& base, const V& exponent);
// a += b: a List extended in place (inplace_add).
V& operator+=(V& a, const V& b);

// ---------------------------------------------------------------------------------------------
// Builtins, math and containers.

// math.name(x) for any one-argument function of the runtime's math module; the common ones by name.
V math(std::string_view name, const V& x);
V exp(const V& x);
V log(const V& x);
V log10(const V& x);  // the decibel procedures' logarithm
V sqrt(const V& x);
bool isfinite(const V& x);
V abs(const V& x);
V len(const V& x);
V sum(const V& items);  // start 0
V float_(const V& x);
V int_(const V& x);
V min_(std::initializer_list<V> args);  // min(a, b, ...) or min(items) with one argument
V max_(std::initializer_list<V> args);
V zip(const V& a, const V& b);
V set_(const V& items);
V slice(const V& x, const V& start, const V& stop);
bool truthy(const V& x);
// item in container.
bool in(const V& item, const V& container);
// container[key] = value (set_item).
void set_item(const V& container, const V& key, V value);
// str(x) and format(x, specifier).
std::string str(const V& x);
V format(const V& x, const char* format_spec);
// f(args...) (call_value).
V call(const V& f, std::initializer_list<V> args);

V tuple(std::initializer_list<V> items);
V list(std::initializer_list<V> items);
V list(std::vector<V> items);
// A number in the runtime's sense for the validators: Int, BigInt or Float (not Bool).
bool is_number(const V& x);

// The items of an iterable, walked by the runtime's iterator (a List is followed live, as Python
// does; anything else is a snapshot). for (V t : iterate(times)) { ... }
class Iteration;
Iteration iterate(const V& iterable);

// The two items of a pair (a 2-Tuple from zip or items()); anything else raises Value "unpack".
std::pair<V, V> unpack2(const V& pair);
// The three items of a triple (Python's a, b, c = x); anything else raises Value "unpack".
std::array<V, 3> unpack3(const V& triple);

// ---------------------------------------------------------------------------------------------
// Validators: each raises a Value error with its message, or returns.

void require(bool condition, std::string_view message);
void require(const V& condition, std::string_view message);
void check_positive(std::string_view names, std::initializer_list<V> values);
void check_positive(std::string_view names, const V& values);
void check_nonnegative(std::string_view names, std::initializer_list<V> values);
void check_nonnegative(std::string_view names, const V& values);
void check_finite(std::initializer_list<V> values);
void check_finite(const V& values);
void check_fraction(std::string_view name, const V& value, bool open_low, bool open_high);
// The values first, then the names (the reverse of check_positive).
void check_sound_level(const V& values, std::string_view names);
void check_isotherm_data(const V& Ce, const V& qe);
void check_streeter_phelps(const V& kd, const V& ka, const V& L0, const V& D0, const V& DOsat);
// The effluent substrate concentration S of a completely mixed reactor above its washout limit.
V check_washout(const V& Y, const V& k, const V& Ks, const V& kd, const V& SRT);

// ---------------------------------------------------------------------------------------------
// Output finishing: every finite non-zero float rounded to 12 significant digits, zeros to 0.0.

struct Output {
  const char* symbol;
  V value;
};
// The outputs in pack order, made into a Dict and finished.
V finish(std::initializer_list<Output> outputs);
V finish_outputs(const V& outputs);
V clean_value(const V& value);

// ---------------------------------------------------------------------------------------------
// Closures: Function values over captured values, for bisect.

// The body of a closure: its captured values (in the order given) and its argument (None when
// called with no argument).
using ClosureBody = V (*)(std::span<const V> captured, const V& argument);
V make_closure(std::initializer_list<V> captured, ClosureBody body);

// ---------------------------------------------------------------------------------------------
// Running DSL code where a PyError value is wanted (tests, the wrapper).

template <class F>
PyResult attempt(F&& f) {
  try {
    return std::forward<F>(f)().value();
  } catch (Raise& r) {
    return std::unexpected(std::move(r.error));
  }
}
// For code that returns nothing: None on success.
template <class F>
PyResult attempt_void(F&& f) {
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
PyResult run_body(std::span<PyValue> args, std::index_sequence<I...>) {
  return attempt([&] { return Fn(V(std::move(args[I]))...); });
}
template <auto Fn>
PyResult body_adapter(std::span<PyValue> args) {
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

class Iteration {
 public:
  class iterator {
   public:
    V operator*() const { return current_; }
    iterator& operator++();
    bool operator!=(const iterator& o) const { return owner_ != o.owner_; }

   private:
    friend class Iteration;
    Iteration* owner_ = nullptr;
    V current_;
  };
  iterator begin();
  iterator end() { return iterator(); }

 private:
  friend Iteration iterate(const V& iterable);
  bool next(V& out);
  V list_;                      // a List, read live
  std::vector<PyValue> items_;  // any other iterable, a snapshot
  std::size_t pos_ = 0;
};

}  // namespace orvane::model
