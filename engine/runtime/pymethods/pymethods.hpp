// Methods called by name: receiver.name(arguments) in a procedure is one call_method. The runtime
// has no classes; the receiver's kind picks a table of names, and each method checks the
// arguments it reads. Positions, widths and counts in texts are characters, not bytes.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/py/args.hpp"

namespace orvane {

[[nodiscard]] PyResult call_method(const PyValue& receiver, std::string_view name,
                                   std::span<const PyValue> args);

}  // namespace orvane
