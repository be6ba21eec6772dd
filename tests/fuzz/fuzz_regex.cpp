// Regular expressions: a pattern, its flags and a subject from the input, through compile, search,
// match, fullmatch, findall, split and sub. Every call ends with an answer or an error value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pyre.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  fuzz::Input in(data, size);
  uint64_t flags = in.byte() & (RE_IGNORECASE | RE_MULTILINE | RE_DOTALL | RE_VERBOSE);
  int64_t pos = in.byte() % 8;
  std::string_view pattern_text = in.text(64);
  std::string_view replacement = in.text(16);
  PyValue subject = str_value(in.rest());
  PyResult pattern = compile_pattern(pattern_text, flags);
  if (!pattern) return 0;
  for (const char* mode : {"search", "match", "fullmatch"}) (void)re_match(*pattern, mode, subject, pos);
  (void)re_findall(*pattern, subject, pos);
  (void)re_split(*pattern, subject, 0);
  (void)re_sub(*pattern, str_value(replacement), subject);
  return 0;
}
