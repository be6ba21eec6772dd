// The program's names and usage text, which scripts and the window title rely on.
#include <gtest/gtest.h>

#include "desktop/src/app_info.hpp"

namespace orvane::desktop {
namespace {

TEST(AppInfo, NamesAndUsage) {
  EXPECT_EQ(app_id(), "orvane-environmental-engineering");
  EXPECT_EQ(usage_text(),
            "usage: orvane-environmental-engineering [--open <model>/<capability>] [--theme dark|light] "
            "[--ask \"question\"] | --selftest | --version\n");
  EXPECT_STREQ(kProgramVersion, "1.2.0");
  EXPECT_STREQ(kModelId, "environmental_engineering");
}

}  // namespace
}  // namespace orvane::desktop
