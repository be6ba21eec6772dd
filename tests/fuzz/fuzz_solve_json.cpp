// solve_json on any text, answered by the model: never crashes, always answers one JSON object.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const orvane::Pack& model = orvane::model::MODEL();
  std::string_view request(reinterpret_cast<const char*>(data), size);
  std::string reply = orvane::solve_json(model, request);
  auto read = orvane::json::parse(reply);
  if (!read || !read->is_object()) orvane::fuzz::broken();
  return 0;
}
