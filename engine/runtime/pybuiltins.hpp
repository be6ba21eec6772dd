// The Python builtins that procedures call (int, float, abs, len, sum, zip, enumerate, min, max,
// set, iter and the loop step), calling a function value, and the subscripts x[k], x[k] = v and
// x[a:b]. Each is one runtime call following Python's rules and messages.
#pragma once
#include <cmath>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/runtime/py/py.hpp"

namespace orvane {

// The payload of a Function value: a callable taking the call's arguments.
using PyCallableFn = std::function<PyResult(std::span<const PyValue> args)>;
struct PyCallable final : PyBox {
  PyCallableFn fn;
};

// A Function value around fn.
PyValue function_value(PyCallableFn fn);
// f(argument); a value that is not a Function fails with Type "object is not callable".
[[nodiscard]] PyResult call_value(const PyValue& f, const PyValue& argument);
// f(args...), any number of arguments.
[[nodiscard]] PyResult call_function(const PyValue& f, std::span<const PyValue> args);

[[nodiscard]] PyResult builtin_int(const PyValue& x);
[[nodiscard]] PyResult builtin_float(const PyValue& x);
[[nodiscard]] PyResult builtin_abs(const PyValue& x);
[[nodiscard]] PyResult builtin_len(const PyValue& x);
// sum(iterable[, start]): integers exactly, then floats by compensated (Neumaier) summation, then
// anything else through binary_add.
[[nodiscard]] PyResult builtin_sum(const PyValue& iterable, const PyValue* start = nullptr);
// The float phase of sum(): Neumaier's compensated sum from `start`, each double added in turn.
// Code that sums doubles as Python's sum() would uses it, so that the last bits agree.
class CompensatedSum {
 public:
  explicit CompensatedSum(double start) : s_(start) {}
  void add(double x) {
    const double t = s_ + x;
    if (std::fabs(s_) >= std::fabs(x)) {
      c_ = c_ + ((s_ - t) + x);
    } else {
      c_ = c_ + ((x - t) + s_);
    }
    s_ = t;
  }
  double result() const { return c_ != 0.0 && std::isfinite(c_) ? s_ + c_ : s_; }

 private:
  double s_;
  double c_ = 0.0;
};
[[nodiscard]] PyResult builtin_zip(const PyValue& a, const PyValue& b);
[[nodiscard]] PyResult builtin_enumerate(const PyValue& x);
// min(...) / max(...): one argument gives its items as the candidates, several arguments are the
// candidates themselves. Ties keep the earliest candidate.
[[nodiscard]] PyResult min_max(std::span<const PyValue> args, bool is_max);
[[nodiscard]] PyResult builtin_set(const PyValue& x);

// The state of one for-loop. Over a List the loop sees the list as it is at each step (items
// appended during the loop are visited); over anything else it walks a snapshot.
class PyIter {
 public:
  static PyIter list_cursor(PyValue list);
  static PyIter snapshot(std::vector<PyValue> items);
  // The next item, or nothing at the end.
  std::optional<PyValue> next();

 private:
  PyValue list_;  // the shared List for a cursor
  std::vector<PyValue> items_;
  size_t next_ = 0;
  bool cursor_ = false;
};
[[nodiscard]] std::expected<PyIter, PyError> builtin_iter(const PyValue& x);
std::optional<PyValue> iter_next(PyIter& it);

// x[k]: Str, List and Tuple by index, Dict by key, Match by group.
[[nodiscard]] PyResult get_item(const PyValue& x, const PyValue& k);
// x[k] = v: List by index, Dict by key. On failure x is unchanged.
[[nodiscard]] std::expected<void, PyError> set_item(const PyValue& x, const PyValue& k, PyValue v);
// x[start:stop] with step 1; negative bounds count from the end, bounds are clamped.
[[nodiscard]] PyResult get_slice(const PyValue& x, int64_t start, int64_t stop);

}  // namespace orvane
