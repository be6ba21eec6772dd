// Arguments of the calls made by name (methods, Match methods, the re module): each callable is a
// row {name, arity, function} of its family's table, and one check holds every call to its row's
// arity before the function reads an argument. Below both the method families and the regular
// expressions, so that neither needs the other for them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/runtime/py/py.hpp"

namespace orvane {

// How many arguments a call may give, and how it is told that one is missing.
struct Arity {
  // Arguments that must be present before the function reads any. A function that checks an
  // earlier argument before it needs a later one (insert checks its index before it needs the
  // item, replace its old text before the new) counts only the earlier one here and reports the
  // later one itself with missing_argument_error, so that the earlier argument's fault comes first.
  uint8_t least = 0;
  uint8_t most = 0;  // kAnyCount: no bound
  // The text of the Type error for too few arguments; "{}" stands for the name. Each family keeps
  // the wording its callers know ("{}() missing an argument", "{}()", "missing argument", ...).
  std::string_view missing = {};
};
inline constexpr uint8_t kAnyCount = 255;

// "{}() missing an argument": the wording of most methods and of the re module.
inline constexpr std::string_view kMissingAnArgument = "{}() missing an argument";

template <class Fn>
struct NamedRow {
  std::string_view name;
  Arity arity;
  Fn fn;
};

// The row with exactly this name (case-sensitive), or none.
template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view name) {
  for (const Row& row : rows)
    if (row.name == name) return &row;
  return nullptr;
}

// The one arity check. More than `most` arguments: Type "{name}() takes no arguments (k given)",
// "... takes exactly N argument(s) (k given)" when least and most agree, else "... takes at most N
// argument(s) (k given)". Fewer than `least`: missing_argument_error. Otherwise nothing.
std::optional<PyError> arity_error(std::string_view name, const Arity& arity, size_t given);
// Type with the arity's missing text, "{}" filled with the name.
PyError missing_argument_error(std::string_view name, const Arity& arity);

using MethodFn = PyResult (*)(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);
using MethodRow = NamedRow<MethodFn>;
// A method call through its family's rows: the row named `name` is held to its arity and run; a
// name the rows lack fails with Unsupported `unknown` followed by the name ("str." gives
// "str.startswith"), before any argument is read.
[[nodiscard]] PyResult call_row(std::span<const MethodRow> rows, std::string_view unknown,
                                const PyValue& receiver, std::string_view name,
                                std::span<const PyValue> args);

// A copy of args[i], or Type "{name}() missing an argument".
[[nodiscard]] PyResult required_arg(std::span<const PyValue> args, size_t i, std::string_view name);

// Texts longer than this many characters are not built by the methods that grow a text (padding,
// join, replace) or by re.sub: they fail with Unsupported instead of exhausting memory.
inline constexpr int64_t TEXT_LENGTH_LIMIT = 16777216;
PyError text_too_long_error();

}  // namespace orvane
