// The per-thread work limit: exactly +, -, *, / and <, <= count, the first step past the limit and
// every later one fail, and a limit set on one thread leaves the others alone.
#include <thread>

#include <gtest/gtest.h>

#include "py_test_values.hpp"

namespace orvane {
namespace {
using namespace orvane::testing;

// Sets a limit for the scope and restores "no limit" afterwards, as the figures do.
struct LimitScope {
  explicit LimitScope(uint64_t allowance) {
    WorkLimit& w = thread_work_limit();
    w.work_limit = w.work_steps + allowance;
    w.work_limit_hit = false;
  }
  ~LimitScope() {
    WorkLimit& w = thread_work_limit();
    w.work_limit = UINT64_MAX;
    w.work_limit_hit = false;
  }
};

TEST(WorkLimit, StopsTheCountedStepPastTheLimit) {
  WorkLimit& w = thread_work_limit();
  LimitScope scope(3);
  const uint64_t start = w.work_steps;
  EXPECT_EQ(show(binary_add(I(1), I(2))), "Int 3");
  EXPECT_EQ(show(binary_mul(F(1.5), F(2.0))), "Float 3.0");
  EXPECT_EQ(show(less_than(I(1), I(2))), "True");
  EXPECT_FALSE(w.work_limit_hit);
  EXPECT_EQ(show(binary_sub(I(1), I(2))), "Unsupported(\"work limit\")");
  EXPECT_TRUE(w.work_limit_hit);
  EXPECT_EQ(show(binary_div(I(1), I(0))), "Unsupported(\"work limit\")");  // operands not looked at
  EXPECT_EQ(show(less_equal(I(1), I(2))), "Unsupported(\"work limit\")");
  EXPECT_EQ(w.work_steps - start, 6u);  // the refused steps count too
  // Nothing else counts: power, negation, equality, in-place list extension.
  EXPECT_EQ(show(power(I(2), I(10))), "Int 1024");
  EXPECT_EQ(show(unary_neg(I(2))), "Int -2");
  EXPECT_TRUE(value_eq(I(1), F(1.0)));
  PyValue list = L({});
  EXPECT_EQ(show(inplace_add(list, L({I(1)}))), "List [1]");
  EXPECT_EQ(w.work_steps - start, 6u);
  // Raising the limit lets counting go on from where it was.
  w.work_limit = UINT64_MAX;
  EXPECT_EQ(show(binary_add(I(1), I(1))), "Int 2");
  EXPECT_EQ(w.work_steps - start, 7u);
}

TEST(WorkLimit, EachOperatorCountsOneStep) {
  using Op = PyBoolResult (*)(const PyValue&, const PyValue&);
  using Arith = PyResult (*)(const PyValue&, const PyValue&);
  WorkLimit& w = thread_work_limit();
  for (Arith op : {binary_add, binary_sub, binary_mul, binary_div}) {
    const uint64_t before = w.work_steps;
    (void)op(F(1.0), F(2.0));
    EXPECT_EQ(w.work_steps - before, 1u);
  }
  for (Op op : {less_than, less_equal}) {
    const uint64_t before = w.work_steps;
    (void)op(S("a"), S("b"));
    EXPECT_EQ(w.work_steps - before, 1u);
  }
  for (Arith op : {binary_floordiv, binary_mod, power}) {
    const uint64_t before = w.work_steps;
    (void)op(I(7), I(2));
    EXPECT_EQ(w.work_steps, before);
  }
}

TEST(WorkLimit, IsPerThread) {
  LimitScope scope(0);
  EXPECT_EQ(show(binary_add(I(1), I(1))), "Unsupported(\"work limit\")");
  std::string other_result;
  uint64_t other_steps_before = 1, other_limit = 0;
  bool other_hit = true;
  std::thread t([&] {
    WorkLimit& w = thread_work_limit();
    other_steps_before = w.work_steps;
    other_limit = w.work_limit;
    other_hit = w.work_limit_hit;
    other_result = show(binary_add(I(1), I(1)));
  });
  t.join();
  EXPECT_EQ(other_steps_before, 0u);  // a fresh thread starts from nothing
  EXPECT_EQ(other_limit, UINT64_MAX);
  EXPECT_FALSE(other_hit);
  EXPECT_EQ(other_result, "Int 2");
  EXPECT_EQ(show(binary_add(I(1), I(1))), "Unsupported(\"work limit\")");  // still stopped here
}

}  // namespace
}  // namespace orvane
