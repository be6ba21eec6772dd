// call_method: the receiver's kind picks the method family; each family compares the name with
// its own names, so a name the kind lacks never reads an argument.
#include "engine/runtime/pymatch.hpp"
#include "engine/runtime/pymethods/internal.hpp"
#include "engine/runtime/pyre.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {

// Kinds without a table, such as numbers or None, are refused as Unsupported "method .name"
// without reading any argument.
[[nodiscard]] PyResult call_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args) {
  switch (receiver.kind()) {
    case PyKind::Str: return methods::str_method(receiver, name, args);
    case PyKind::List: return methods::list_method(receiver, name, args);
    case PyKind::Tuple: return methods::tuple_method(receiver, name, args);
    case PyKind::Dict: return methods::dict_method(receiver, name, args);
    case PyKind::Set: return methods::set_method(receiver, name, args);
    case PyKind::Pattern: return pattern_method(receiver, name, args);
    case PyKind::Match: return match_method(receiver, name, args);
    case PyKind::Expr: return methods::expr_method(receiver, name, args);
    case PyKind::Poly: return methods::poly_method(receiver, name, args);
    default: return std::unexpected(PyError::unsupported("method ." + std::string(name)));
  }
}

namespace methods {

[[nodiscard]] std::expected<std::string_view, PyError> text_arg(std::span<const PyValue> args, size_t i) {
  if (args.size() <= i) return std::unexpected(PyError::type(std::string(kMissingText)));
  if (!args[i].is(PyKind::Str)) return std::unexpected(PyError::type("a str is required"));
  return std::string_view(str_of(args[i]));
}

// Both bounds default to 0 and length, and None keeps the default. With length 5, start -2 gives
// 3, end -1 gives 4, end -10 gives -5 clamped to 0, and start 10 stays 10.
[[nodiscard]] std::expected<SearchRange, PyError> search_range(std::span<const PyValue> args, size_t first,
                                                               int64_t length) {
  SearchRange r{0, length};
  if (args.size() > first && !args[first].is_none()) {
    TRY_ASSIGN(auto start, int_arg(args[first]));
    r.start = start;
    // A negative start is counted from the end and floored at 0, but it is not capped at the
    // length.
    if (r.start < 0) r.start = std::max<int64_t>(r.start + length, 0);
  }
  if (args.size() > first + 1 && !args[first + 1].is_none()) {
    TRY_ASSIGN(auto end, int_arg(args[first + 1]));
    r.end = end;
    if (r.end < 0) r.end += length;
    r.end = std::clamp<int64_t>(r.end, 0, length);
  }
  return r;
}

}  // namespace methods
}  // namespace orvane
