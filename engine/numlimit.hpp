// The size bound of exact integers, shared by the runtime's integers and the symbolic algebra's
// rationals: a product, power or parsed text past it is refused rather than computed, so that one
// request cannot take the machine's memory. It stands alone because neither side owns it.
#pragma once
#include <cstdint>

namespace orvane {

// Integer products and int() of a text may not exceed this many bits.
inline constexpr uint64_t INT_BITS_LIMIT = 4194304;

}  // namespace orvane
