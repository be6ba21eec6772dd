// Argument readers and errors of the calls made by name.
#include "engine/py/args.hpp"

#include <string>

namespace orvane {

// Indices count from zero, so args.size() <= i means the call passed fewer than i + 1 arguments;
// otherwise args[i] is copied into the result.
PyResult required_arg(std::span<const PyValue> args, size_t i, std::string_view name) {
  if (args.size() <= i) return std::unexpected(PyError::type(std::string(name) + "() missing an argument"));
  return args[i];
}

// A most of 1 picks the singular word: ("pop", 1, 3) gives "pop() takes at most 1 argument (3
// given)".
PyError too_many_arguments(std::string_view name, size_t most, size_t given) {
  std::string text = std::string(name) + "() takes ";
  if (most == 0) {
    text += "no arguments";
  } else {
    text += "at most " + std::to_string(most) + (most == 1 ? " argument" : " arguments");
  }
  return PyError::type(text + " (" + std::to_string(given) + " given)");
}

PyError text_too_long_error() {
  return PyError::unsupported("a text of more than " + std::to_string(TEXT_LENGTH_LIMIT) + " characters");
}

}  // namespace orvane
