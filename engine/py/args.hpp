// Arguments of the calls made by name (methods, the re module): the argument readers they share
// and the bound on the texts they build. Below both the method families and the regular
// expressions, so that neither needs the other for them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/py.hpp"

namespace orvane {

// A copy of args[i], or Type "{name}() missing an argument".
PyResult required_arg(std::span<const PyValue> args, size_t i, std::string_view name);
// Type "{name}() takes ... ({given} given)": a call with more arguments than the method reads.
PyError too_many_arguments(std::string_view name, size_t most, size_t given);

// Texts longer than this many characters are not built by the methods that grow a text (padding,
// join, replace) or by re.sub: they fail with Unsupported instead of exhausting memory.
inline constexpr int64_t TEXT_LENGTH_LIMIT = 16777216;
PyError text_too_long_error();

}  // namespace orvane
