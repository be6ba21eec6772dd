// The Wastewater records of the model descriptor, held against the pack, the family index and the
// structure every formula tree must have to be typeset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/environmental-engineering/descriptor_fixtures.hpp"

namespace {

using namespace orvane::test;

constexpr DescriptorTopic kWastewater = {"wastewater", "Wastewater", 13};

TEST(WastewaterDescriptor, RecordsRepeatThePackAndTheIndex) {
  EXPECT_EQ(expect_records_agree(kWastewater).size(), 18u);
}

TEST(WastewaterDescriptor, WorkedExamplesSolve) { expect_worked_examples_solve(kWastewater); }

}  // namespace
