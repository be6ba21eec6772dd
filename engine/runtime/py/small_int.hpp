// The small-integer test of the operators: a Bool or an Int holds its value in 64 bits, so a pair
// of them takes the fast integer path of arithmetic, power and comparison.
#pragma once
#include <cstdint>

#include "engine/runtime/py/py.hpp"

namespace orvane {

constexpr bool is_int_like(PyKind k) { return k == PyKind::Bool || k == PyKind::Int; }

// The value of a Bool (0 or 1) or an Int.
inline int64_t small_int(const PyValue& v) {
  return v.kind() == PyKind::Bool ? (v.bool_payload() ? 1 : 0) : v.int_payload();
}

}  // namespace orvane
