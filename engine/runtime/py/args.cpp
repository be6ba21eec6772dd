// The arity check and the argument errors of the calls made by name.
#include "engine/runtime/py/args.hpp"

#include <string>

namespace orvane {

std::optional<PyError> arity_error(std::string_view name, const Arity& arity, size_t given) {
  // Too many arguments is checked before too few; kAnyCount skips the upper bound, so such an
  // arity can only fail for too few.
  if (arity.most != kAnyCount && given > arity.most) {
    std::string text = std::string(name) + "() takes ";
    if (arity.most == 0) {
      text += "no arguments";
    } else {
      // least equal to most gives "exactly": an Arity{0, 1} with 3 given reads "f() takes at most
      // 1 argument (3 given)".
      text += arity.least == arity.most ? "exactly " : "at most ";
      text += std::to_string(arity.most) + (arity.most == 1 ? " argument" : " arguments");
    }
    return PyError::type(text + " (" + std::to_string(given) + " given)");
  }
  if (given < arity.least) return missing_argument_error(name, arity);
  return std::nullopt;
}

PyError missing_argument_error(std::string_view name, const Arity& arity) {
  std::string text(arity.missing);
  // Only the first "{}" is filled in; a missing text without one is used as it stands.
  if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, name);
  return PyError::type(std::move(text));
}

[[nodiscard]] PyResult call_row(std::span<const MethodRow> rows, std::string_view unknown,
                                const PyValue& receiver, std::string_view name,
                                std::span<const PyValue> args) {
  const MethodRow* row = find_row(rows, name);
  // An unknown name fails before the arity is looked at, so its error never depends on the
  // argument count.
  if (!row) return std::unexpected(PyError::unsupported(std::string(unknown) + std::string(name)));
  if (auto refused = arity_error(name, row->arity, args.size())) return std::unexpected(std::move(*refused));
  return row->fn(receiver, name, args);
}

// i counts from zero: with one argument given, i of 1 is missing.
[[nodiscard]] PyResult required_arg(std::span<const PyValue> args, size_t i, std::string_view name) {
  if (args.size() <= i) return std::unexpected(PyError::type(std::string(name) + "() missing an argument"));
  return args[i];
}

PyError text_too_long_error() {
  return PyError::unsupported("a text of more than " + std::to_string(TEXT_LENGTH_LIMIT) + " characters");
}

}  // namespace orvane
