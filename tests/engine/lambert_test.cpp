// Real Lambert W on both branches, checked against values computed independently at 200 bits
// (mpmath's lambertw of the same double), including the neighbourhood of the branch point -1/e.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/expr.hpp"

namespace orvane {
namespace {

constexpr double kU = 2.220446049250313e-16;

struct Case {
  double x;
  bool lower;
  double w;  // the correctly rounded W of the double x
};

// Near -1/e W is ill-conditioned: |dW/dx| = |W / (x (1 + W))| grows without bound, and the
// distance 1 + e x cannot be known better than one rounding of e x. The tolerance is that
// conditioning times a few roundings of x, plus a few roundings of W.
double tolerance(const Case& c) {
  const double slope = std::fabs(c.w / (c.x * (1 + c.w)));
  const double conditioned = std::isfinite(slope) ? 4 * kU * std::fabs(c.x) * slope : 0;
  return conditioned + 4 * kU * std::fabs(c.w);
}

TEST(LambertW, AgreesWithIndependentValues) {
  const Case cases[] = {
      {1.0, false, 0.5671432904097838},
      {10.0, false, 1.7455280027406994},
      {0.1, false, 0.09127652716086226},
      {2.5, false, 0.958586356728703},
      {3.0, false, 1.04990889496404},
      {100.0, false, 3.38563014029005},
      {1e10, false, 20.028685413304952},
      {1e300, false, 684.2472086297608},
      {1e-10, false, 9.999999999e-11},
      {5e-324, false, 5e-324},
      {-1e-300, false, -1e-300},
      {-0.1, false, -0.11183255915896297},
      {-0.3, false, -0.4894022271802149},
      {-0.36, false, -0.8060843159708176},
      {-0.3678, false, -0.9793607149578305},
      {-0.367879, false, -0.9984521037807476},
      {-0.36787944, false, -0.9999201984841515},
      {-0.3678794411714, false, -0.9999995202104045},  // series region, no refinement
      {-0.1, true, -3.577152063957297},
      {-0.2, true, -2.5426413577735265},
      {-0.3, true, -1.7813370234216277},
      {-0.36, true, -1.2227701339785062},
      {-0.3678, true, -1.0209272394094255},
      {-0.367879, true, -1.0015494951912551},
      {-0.36787944, true, -1.0000798057615958},
      {-0.3678794411714, true, -1.000000479789749},
      {-1e-5, true, -14.163600815810183},
      {-1e-100, true, -235.72115887568532},
      {-1e-300, true, -697.3227762954601},
  };
  for (const Case& c : cases) {
    auto w = lambert_w(c.x, c.lower);
    ASSERT_TRUE(w.has_value()) << c.x << ": " << w.error();
    EXPECT_NEAR(*w, c.w, tolerance(c)) << c.x << (c.lower ? " lower" : "");
    // On the right branch, whatever the neighbourhood.
    if (c.lower)
      EXPECT_LE(*w, -1.0) << c.x;
    else
      EXPECT_GE(*w, -1.0) << c.x;
  }
}

TEST(LambertW, ExactValuesAndEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1.0, false, 0.5671432904097838},
      {10.0, false, 1.7455280027406992},  // the iteration's own last bit
      {-0.1, true, -3.577152063957297},
      {0.0, false, 0.0},
      {inf, false, inf},
      // -1/e rounded: within 2^-49 below the branch point counts as the branch point
      {-0.36787944117144233, false, -1.0},
      {-0.36787944117144233, true, -1.0},
      {-0.3678794411714424, false, -1.0},
  };
  for (const Case& c : cases) {
    auto w = lambert_w(c.x, c.lower);
    ASSERT_TRUE(w.has_value()) << c.x << ": " << w.error();
    EXPECT_EQ(*w, c.w) << c.x;
  }
}

TEST(LambertW, Failures) {
  const struct {
    double x;
    bool lower;
    const char* message;
  } cases[] = {
      {std::nan(""), false, "LambertW of NaN"},
      {-0.5, false, "LambertW below -1/e has no real value"},
      {-0.5, true, "LambertW below -1/e has no real value"},
      {-0.36788, false, "LambertW below -1/e has no real value"},
      {0.1, true, "the lower branch of LambertW is real only for -1/e <= x < 0"},
      {0.0, true, "the lower branch of LambertW is real only for -1/e <= x < 0"},
      {-std::numeric_limits<double>::infinity(), false, "LambertW below -1/e has no real value"},
  };
  for (const auto& c : cases) {
    auto w = lambert_w(c.x, c.lower);
    ASSERT_FALSE(w.has_value()) << c.x;
    EXPECT_EQ(w.error(), c.message) << c.x;
  }
}

TEST(LambertW, SatisfiesItsEquationAcrossTheRange) {
  // W e^W = x to a few roundings wherever W is well conditioned.
  for (double x = -0.35; x < 1e6; x = x < 0 ? x + 0.05 : x * 3 + 0.01) {
    for (bool lower : {false, true}) {
      if (lower && x >= 0) continue;
      auto w = lambert_w(x, lower);
      ASSERT_TRUE(w.has_value()) << x;
      EXPECT_NEAR(*w * std::exp(*w), x, 16 * kU * std::fabs(x) * (1 + std::fabs(*w))) << x;
    }
  }
}

}  // namespace
}  // namespace orvane
