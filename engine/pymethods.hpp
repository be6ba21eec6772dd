// Methods called by name: receiver.name(arguments) in a procedure is one call_method. The runtime
// has no classes; the receiver's kind picks a table of names, and each method checks the
// arguments it reads. Positions, widths and counts in texts are characters, not bytes.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/py.hpp"

namespace orvane {

PyResult call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);

// Argument helpers shared by the method families.
// A copy of args[i], or Type "{name}() missing an argument".
PyResult required_arg(std::span<const PyValue> args, size_t i, std::string_view name);
// Type "{name}() takes ... ({given} given)": a call with more arguments than the method reads.
PyError too_many_arguments(std::string_view name, size_t most, size_t given);

// Texts longer than this many characters are not built by padding methods (center, ljust, rjust,
// zfill): they fail with Unsupported instead of exhausting memory.
inline constexpr int64_t TEXT_LENGTH_LIMIT = 16777216;
PyError text_too_long_error();

}  // namespace orvane
