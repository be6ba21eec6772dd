// Reading number text typed by people or procedures: Python's float() of a text. The number
// reader of the engine and the runtime's float() builtin both read through here, so that "1_000.5"
// and " inf " mean the same thing everywhere.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// Python's float(text), restricted to ASCII digits: surrounding White_Space is ignored, one sign,
// "inf"/"infinity"/"nan" in any case, single underscores between digits. Nothing when the text is
// not a number.
std::optional<double> parse_float_text(std::string_view text);

// An unsigned decimal integer of ASCII digits alone (no sign, no spaces, no separators) that fits
// 64 bits; nothing otherwise. The signed form is read_int64_text (engine/lib.hpp).
std::optional<uint64_t> parse_uint64_text(std::string_view digits);

}  // namespace orvane
