// The question reader on any text, with the model: answer_question always gives one JSON object with
// an outcome, and search_index a JSON array of at most the asked number of rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ask/ask.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const orvane::Pack& model = orvane::model::MODEL();
  orvane::fuzz::Input in(data, size);
  uint8_t mode = in.byte();
  std::string_view text = in.rest();
  if (mode % 2 == 0) {
    auto read = orvane::json::parse(orvane::answer_question(model, text));
    if (!read || !read->is_object() || !read->get("outcome").is_string()) orvane::fuzz::broken();
  } else {
    size_t limit = mode / 2;
    auto read = orvane::json::parse(orvane::search_index(model, text, limit));
    if (!read || !read->is_array() || read->items().size() > limit) orvane::fuzz::broken();
  }
  return 0;
}
