// The runtime's failure record. Kept apart from engine/runtime/py/py.hpp so that the number-text routines
// (engine/runtime/num.hpp), which fail in one place only, need not pull in the whole value model.
#pragma once
#include <cstdint>
#include <string>

namespace orvane {

// Python's error kinds as this runtime reports them. The order is fixed: diagnostics and the
// procedure framework's classification rely on it.
enum class PyErrorKind : uint8_t {
  Value,         // right kind, wrong content ("math domain error")
  ZeroDivision,  // no message
  Overflow,      // no message
  Type,          // wrong kind of operand
  Key,           // a missing dict key
  Index,         // no message
  Unsupported,   // refused by the runtime ("work limit", "an integer beyond 64 bits")
  Other,         // regular-expression and symbolic-algebra errors
};

struct PyError {
  PyErrorKind kind = PyErrorKind::Other;
  std::string message;  // empty for ZeroDivision, Overflow and Index

  static PyError value(std::string m) { return {PyErrorKind::Value, std::move(m)}; }
  static PyError zero_division() { return {PyErrorKind::ZeroDivision, {}}; }
  static PyError overflow() { return {PyErrorKind::Overflow, {}}; }
  static PyError type(std::string m) { return {PyErrorKind::Type, std::move(m)}; }
  static PyError key(std::string m) { return {PyErrorKind::Key, std::move(m)}; }
  static PyError index() { return {PyErrorKind::Index, {}}; }
  static PyError unsupported(std::string m) { return {PyErrorKind::Unsupported, std::move(m)}; }
  static PyError other(std::string m) { return {PyErrorKind::Other, std::move(m)}; }
  // Python's ValueError of a math function given an argument outside its domain; the one Value
  // failure that the runtime's numeric functions raise on a number they cannot take.
  static PyError math_domain() { return {PyErrorKind::Value, "math domain error"}; }

  bool operator==(const PyError&) const = default;
};

// The kind's own name: "Value", "ZeroDivision", ...
const char* py_error_kind_name(PyErrorKind kind);

// Diagnostic text: the kind's name, then for the kinds with a message the message as a quoted,
// escaped string in parentheses: Value("math domain error"), ZeroDivision.
std::string py_error_debug(const PyError& e);

// Whether this kind carries a message.
constexpr bool py_error_has_message(PyErrorKind k) {
  return k != PyErrorKind::ZeroDivision && k != PyErrorKind::Overflow && k != PyErrorKind::Index;
}

}  // namespace orvane
