// Loading the figure renderer module: where it is looked for, and what a failure says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "desktop/src/figure_renderer/renderer.hpp"

namespace orvane::desktop {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary one, removed with the object.
struct ScratchDirectory {
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "orvane-renderer-XXXXXX").string();
    path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string module() const { return (fs::path(path) / kFigureRendererFile).string(); }
  std::string path;
};

TEST(FigureRendererLoading, FailuresNameThePlaceAndTheReason) {
  ScratchDirectory text_file, foreign_library, missing;
  ASSERT_FALSE(text_file.path.empty());
  std::ofstream(text_file.module()) << "not a shared object\n";
  // A real shared object without the renderer's entry point.
  fs::create_symlink("/lib/x86_64-linux-gnu/libz.so.1", foreign_library.module());
  const std::string nowhere = missing.path + "/absent";
  struct Case {
    std::vector<std::string> directories;
    std::vector<std::string> said;  // each must appear in the message
  };
  const Case cases[] = {
      {{nowhere}, {nowhere + "/" + kFigureRendererFile}},
      {{text_file.path}, {text_file.module()}},
      {{foreign_library.path}, {foreign_library.module() + ": not this build's figure renderer"}},
      // Every place tried is reported, in order.
      {{nowhere, foreign_library.path}, {nowhere, "; " + foreign_library.module()}},
      {{}, {"no place to look for"}},
      {{""}, {"no place to look for"}},
  };
  for (const Case& c : cases) {
    const auto loaded = load_figure_renderer_from(c.directories);
    ASSERT_FALSE(loaded.has_value());
    for (const std::string& part : c.said) EXPECT_NE(loaded.error().find(part), std::string::npos) << loaded.error();
  }
}

TEST(FigureRendererLoading, TheBuildsModuleLoadsAfterAFailedPlace) {
  const auto loaded = load_figure_renderer_from({"/nonexistent", ORVANE_FIGURE_RENDERER_DIR});
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ((*loaded)->version, kFigureRendererVersion);
  const auto pixels = (*loaded)->render(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="3"/>)", 2.0f,
                                        [](size_t bytes) { return std::vector<uint8_t>(bytes); });
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(pixels->width, 8u);
  EXPECT_EQ(pixels->height, 6u);
  EXPECT_EQ(pixels->rgba.size(), 8u * 6u * 4u);
}

}  // namespace
}  // namespace orvane::desktop
