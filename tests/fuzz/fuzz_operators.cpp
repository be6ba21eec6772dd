// The runtime's operators on values built from the input: every operation answers a value or an
// error value, under a work limit, and the answer's repr and str can be written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "engine/runtime/py/py.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

using namespace orvane;

PyValue make_value(fuzz::Input& in, int depth) {
  switch (in.byte() % (depth < 2 ? 11 : 9)) {
    case 0: return none_value();
    case 1: return bool_value(in.byte() & 1);
    case 2: return int_value(in.number<int8_t>());
    case 3: return int_value(in.number<int64_t>());
    case 4: return int_from_big(mpz_from_i64(in.number<int64_t>()) << (in.byte() % 200));
    case 5: return float_value(in.number<double>());
    case 6: {
      int64_t num = in.number<int32_t>();
      int64_t den = in.number<int16_t>();
      if (den == 0) den = 3;
      mpq_class q(mpz_from_i64(num), mpz_from_i64(den));
      q.canonicalize();  // a Fraction holds a canonical rational
      return fraction_value(q + mpq_class(1, 2));
    }
    case 7: return complex_value(in.number<float>(), in.number<float>());
    case 8: return str_value(in.text(8));
    default: {
      std::vector<PyValue> items;
      for (int n = in.byte() % 4; n > 0; --n) items.push_back(make_value(in, depth + 1));
      return in.byte() & 1 ? list_value(std::move(items)) : tuple_value(std::move(items));
    }
  }
}

// Repetition ('ab' * n, [x] * n) is one work step however long its result, and use() then escapes
// the whole of it: a count that builds 2^26 bytes takes seconds, and one input holds hundreds of
// operations. A count the runtime would build is kept below 1024; a count past 2^28, which the
// runtime refuses before building anything, is kept as it is, so that the refusal is still met.
PyValue bounded_count(const PyValue& count, const PyValue& repeated) {
  if (!count.is(PyKind::Int) || !(repeated.is(PyKind::Str) || repeated.is(PyKind::List))) return count;
  const int64_t n = count.int_payload();
  if (n < 1024 || n > (int64_t{1} << 28)) return count;
  return int_value(n % 1024);
}

void use(const PyResult& r) {
  if (r) {
    (void)value_repr(*r);
    (void)value_str(*r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  WorkLimit& work = thread_work_limit();
  work.work_limit = work.work_steps + 100000;
  while (!in.empty()) {
    PyValue a = make_value(in, 0);
    PyValue b = make_value(in, 0);
    switch (in.byte() % 12) {
      case 0: use(binary_add(a, b)); break;
      case 1: use(binary_sub(a, b)); break;
      case 2: use(binary_mul(bounded_count(a, b), bounded_count(b, a))); break;
      case 3: use(binary_div(a, b)); break;
      case 4: use(binary_floordiv(a, b)); break;
      case 5: use(binary_mod(a, b)); break;
      case 6: use(power(a, b)); break;
      case 7: use(unary_neg(a)); break;
      case 8:
        (void)less_than(a, b);
        (void)less_equal(a, b);
        break;
      case 9:
        (void)value_eq(a, b);
        (void)value_cmp(a, b);
        break;
      case 10:
        (void)value_to_f64(a);
        (void)exact_ratio(b);
        break;
      default: use(inplace_add(a, b)); break;
    }
  }
  work.work_limit = UINT64_MAX;
  work.work_limit_hit = false;
  return 0;
}
