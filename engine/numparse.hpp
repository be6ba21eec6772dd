// Reading number text typed by people or procedures: Python's float() of a text. The number
// reader of the engine and the runtime's float() builtin both read through here, so that "1_000.5"
// and " inf " mean the same thing everywhere.
#pragma once
#include <optional>
#include <string_view>

namespace orvane {

// Python's float(text), restricted to ASCII digits: surrounding White_Space is ignored, one sign,
// "inf"/"infinity"/"nan" in any case, single underscores between digits. Nothing when the text is
// not a number.
std::optional<double> parse_float_text(std::string_view text);

}  // namespace orvane
