// Format specifications: a value of each numeric kind and a text, formatted by any specification.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <gmpxx.h>

#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pyfmt.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  fuzz::Input in(data, size);
  // The kind byte is read before the numbers and the specifier, and kind % 6 picks the value: 0 to
  // 4 give a numeric kind, and 5 gives a text from whatever bytes follow the specifier.
  uint8_t kind = in.byte();
  int64_t i = in.number<int64_t>();
  double x = in.number<double>();
  std::string_view specifier = in.text(40);
  PyValue value;
  switch (kind % 6) {
    case 0: value = int_value(i); break;
    case 1: value = float_value(x); break;
    // The cube overflows 64 bits, so it becomes a big integer; for example, i = 2^32 gives 2^96.
    case 2: value = int_from_big(mpz_from_i64(i) * mpz_from_i64(i) * mpz_from_i64(i)); break;
    case 3:
      // The numerator is i % 1000003 over 77; for example, i = 22 gives 22/7 divided by 11, which
      // is 2/7.
      value = i == 0 ? int_value(0) : fraction_value(mpq_class(mpz_from_i64(i % 1000003), 7) / 11);
      break;
    case 4: value = complex_value(x, static_cast<double>(i)); break;
    default: value = str_value(in.rest()); break;
  }
  PyResult r = format_value(value, specifier);
  // Only a successful result is turned into text.
  if (r) (void)value_str(*r);
  (void)parse_format_spec(specifier);
  return 0;
}
