// Runtime values at the engine boundary: each typed input becomes the value a procedure receives,
// and each output value becomes the JSON value the engine keeps and writes.
#pragma once
#include <span>

#include "engine/runtime/py/py.hpp"
#include "engine/request.hpp"

namespace orvane {

// Number -> Float, Integer -> Int, Text -> Str, Boolean -> Bool, Vector -> List of Floats,
// Matrix -> List of Lists of Floats, Edges -> List of (u, v) or (u, v, weight) Tuples.
PyValue value_from_input(const InputValue& x);

// Plain data becomes JSON; functions, patterns and matches become null; every number that is not an
// exact integer goes through a double (non-finite: null). Never fails.
json::Value value_to_json(const PyValue& v);

// One value_to_json per value, as a JSON array.
json::Value values_to_json(std::span<const PyValue> values);

}  // namespace orvane
