// The JSON reader on any text; what it reads, written and read again, is the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/runtime/json.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  orvane::json::ParseOptions options;
  options.reject_duplicate_keys = size % 2 == 0;
  auto value = orvane::json::parse(text, options);
  if (!value) {
    (void)value.error().to_string();
    return 0;
  }
  std::string written = orvane::json::write(*value);
  auto again = orvane::json::parse(written, options);
  if (!again || !(*again == *value)) orvane::fuzz::broken();
  if (orvane::json::write(*again) != written) orvane::fuzz::broken();
  return 0;
}
