// The unit reader on any text: an answer or a message, never undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/units.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto unit = orvane::parse_unit(text);
  if (!unit) (void)unit.error().size();
  return 0;
}
