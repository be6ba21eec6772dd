// Shared pieces of the method families: argument readers and the per-kind method sets.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pymethods/pymethods.hpp"

namespace orvane::methods {

// What the text readers say when a text argument is missing.
inline constexpr std::string_view kMissingText = "missing argument";
// The text of args[i]: Type "missing argument" when absent, Type "a str is required" when not a Str.
[[nodiscard]] std::expected<std::string_view, PyError> text_arg(std::span<const PyValue> args, size_t i);

// One kind's method set: calls the method name on receiver with args, as call_method does for
// that kind.
using KindMethods = PyResult(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);
[[nodiscard]] KindMethods str_method;
[[nodiscard]] KindMethods list_method;
[[nodiscard]] KindMethods tuple_method;
[[nodiscard]] KindMethods dict_method;
[[nodiscard]] KindMethods set_method;
[[nodiscard]] KindMethods expr_method;
[[nodiscard]] KindMethods poly_method;

// Python's slice bounds of index/find/count: start (None or absent gives 0) and end (None or absent
// gives the length), negative ones counted from the end, then clamped to 0..length. The start is
// not clamped above: a start past the length means nothing is searched.
struct SearchRange {
  int64_t start = 0;
  int64_t end = 0;
};
[[nodiscard]] std::expected<SearchRange, PyError> search_range(std::span<const PyValue> args, size_t first,
                                                               int64_t length);

}  // namespace orvane::methods
