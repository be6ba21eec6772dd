// The embedded pack must be byte for byte the pack the build merged from the sources.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "environmental-engineering/src/embedded.hpp"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EmbeddedData, ModelPackEqualsTheMergedSource) {
  std::string source = read_file(ORVANE_MODEL_PACK_PATH);
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(orvane::model::model_pack_text(), source);
}

}  // namespace
