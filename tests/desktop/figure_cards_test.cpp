// Figures on screen as the rasteriser draws them at the size they are shown: each figure card's
// texture is as many pixels across as the card shows it in device pixels, and is drawn from a whole
// pixel at its own size; a new width (a resize, the splitter, a theme switch) brings a new image
// while the old one stays, scaled; a result that comes too late changes nothing shown, and the
// re-raster wanted now starts after it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/src/app/headless.hpp"
#include "desktop/src/app/launch.hpp"
#include "desktop/src/app/update.hpp"
#include "desktop/src/screens/screens.hpp"

namespace orvane::desktop {
namespace {

const ImVec2 kLarge(1320.0f, 860.0f);
const ImVec2 kSmall(760.0f, 520.0f);

// A figure image as the last frame drew it: its texture and its rectangle in points.
struct DrawnImage {
  ImTextureID id;
  const MemoryTextures::Upload* texture;
  ImVec2 min, max;
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

// The images of the last frame's draw data whose textures are figure textures.
std::vector<DrawnImage> drawn_images(const MemoryTextures& textures) {
  std::vector<DrawnImage> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      const MemoryTextures::Upload* texture = textures.find(cmd.TextureId);
      if (texture == nullptr || cmd.ElemCount == 0) continue;
      DrawnImage image{cmd.TextureId, texture, ImVec2(1e30f, 1e30f), ImVec2(-1e30f, -1e30f)};
      for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
        const ImVec2 p =
            list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(i)])].pos;
        image.min = ImVec2(std::min(image.min.x, p.x), std::min(image.min.y, p.y));
        image.max = ImVec2(std::max(image.max.x, p.x), std::max(image.max.y, p.y));
      }
      out.push_back(image);
    }
  }
  return out;
}

std::set<ImTextureID> ids_of(const std::vector<DrawnImage>& images) {
  std::set<ImTextureID> ids;
  for (const DrawnImage& image : images) ids.insert(image.id);
  return ids;
}

// Some image is drawn, and each is one of `textures` (at the end of a page a smaller window shows
// fewer of its figures).
void expect_drawn_among(const std::vector<DrawnImage>& images, const std::set<ImTextureID>& textures,
                        const std::string& label) {
  EXPECT_FALSE(images.empty()) << label;
  for (const DrawnImage& image : images) EXPECT_EQ(textures.count(image.id), 1u) << label;
}

// The landfill life page computed in a headless window, scrolled down to its figures. Held workers
// run only when the test says so; otherwise they run at once.
struct Window {
  Window(ImVec2 at, float framebuffer_scale, bool hold) : size(at), frames(at) {
    frames.set_framebuffer_scale(framebuffer_scale);
    if (hold) frames.host().launch = workers.launcher();
    LaunchOptions options;
    options.open = "environmental_engineering/enveng_landfill_life";
    state = create_app(options, frames.host());
  }
  void frame() {
    FrameInput input;
    input.mouse = ImVec2(size.x - 200.0f, size.y * 0.5f);
    input.wheel = -40.0f;  // to the end of the page, where the figures are
    frames.frame(input, [&](const Shortcuts& s) { update(*state, s); });
    images = drawn_images(frames.textures());
  }
  void resize(ImVec2 to) {
    size = to;
    frames.resize(to);
  }
  // Workers run and frames drawn until every result has come and the width has settled (the page's
  // scroll bar comes a frame after the figures that make it needed).
  void settle() {
    for (int i = 0; i < 12; ++i) {
      workers.run_all();
      frame();
    }
  }
  CapabilityPage& page() { return *capability_page(*state); }

  ImVec2 size;
  HeadlessFrames frames;
  DeferredLauncher workers;
  std::unique_ptr<AppState> state;
  std::vector<DrawnImage> images;
};

// Each texel of the image lands on one device pixel: the texture is as large as the rectangle it
// fills, in device pixels, and that rectangle starts on a whole pixel.
void expect_pixel_for_pixel(const Window& w, float scale, const std::string& label) {
  ASSERT_FALSE(w.images.empty()) << label;
  for (const DrawnImage& image : w.images) {
    EXPECT_NEAR(image.width() * scale, static_cast<float>(image.texture->width), 1e-3f) << label;
    EXPECT_NEAR(image.height() * scale, static_cast<float>(image.texture->height), 1e-3f) << label;
    EXPECT_NEAR(image.min.x * scale, std::round(image.min.x * scale), 1e-3f) << label;
    EXPECT_NEAR(image.min.y * scale, std::round(image.min.y * scale), 1e-3f) << label;
  }
}

TEST(FigureCards, DrawnPixelForPixelAtTheSizeShown) {
  struct Case {
    ImVec2 size;
    float framebuffer_scale;
    float least, most;  // the width a card shows its figure at, in points
  };
  // Two cards a row in the large window (about 425 points each), one in the small (about 330).
  const Case cases[] = {
      {kLarge, 1.0f, 420.0f, 430.0f},
      {kSmall, 1.0f, 325.0f, 335.0f},
      {kLarge, 2.0f, 420.0f, 430.0f},
      {kSmall, 2.0f, 325.0f, 335.0f},
      {kLarge, 1.25f, 420.0f, 430.0f},
      // A row whose width does not share out evenly between its two cards.
      {{1321.0f, 860.0f}, 1.0f, 420.0f, 430.0f},
      {{1322.0f, 860.0f}, 1.0f, 420.0f, 430.0f},
  };
  for (const Case& c : cases) {
    for (bool dark : {true, false}) {
      const std::string label = std::to_string(c.size.x) + " at " + std::to_string(c.framebuffer_scale) +
                                (dark ? " dark" : " light");
      Window w(c.size, c.framebuffer_scale, false);
      if (w.state->dark != dark) screens::switch_theme(*w.state);
      w.settle();
      expect_pixel_for_pixel(w, c.framebuffer_scale, label);
      for (const DrawnImage& image : w.images) {
        EXPECT_GE(image.width(), c.least) << label;
        EXPECT_LE(image.width(), c.most) << label;
      }
      EXPECT_EQ(w.page().figures_dark, dark) << label;
    }
  }
}

TEST(FigureCards, ANewWidthBringsANewImageAndTheOldStaysUntilItComes) {
  struct Case {
    const char* label;
    std::function<void(Window&)> change;
  };
  const Case cases[] = {
      {"window resized", [](Window& w) { w.resize(kSmall); }},
      {"side panel dragged wider", [](Window& w) { w.state->panels.side_width = kSideMax; }},
  };
  for (const Case& c : cases) {
    Window w(kLarge, 1.0f, true);
    w.settle();
    expect_pixel_for_pixel(w, 1.0f, c.label);
    const std::set<ImTextureID> before = ids_of(w.images);

    c.change(w);
    for (int i = 0; i < 4; ++i) {
      const std::string label = std::string(c.label) + ", frame " + std::to_string(i);
      w.frame();
      // One re-raster, however many frames the window takes to settle.
      EXPECT_EQ(w.workers.pending(), 1u) << label;
      // Meanwhile the old image, scaled to the card's new width (from the second frame on, once a
      // longer page has been scrolled to its end again).
      if (i == 0) continue;
      expect_drawn_among(w.images, before, label);
      for (const DrawnImage& image : w.images) {
        EXPECT_FALSE(image.texture->released) << label;
        EXPECT_GT(std::abs(image.width() - static_cast<float>(image.texture->width)), 1.0f) << label;
      }
    }
    w.workers.run_all();
    w.frame();
    expect_pixel_for_pixel(w, 1.0f, c.label);
    for (ImTextureID id : ids_of(w.images)) EXPECT_EQ(before.count(id), 0u) << c.label;
    for (ImTextureID id : before) EXPECT_TRUE(w.frames.textures().find(id)->released) << c.label;
    w.frame();
    EXPECT_EQ(w.workers.pending(), 0u) << c.label;
  }
}

// A compute, a theme switch and a resize made while a re-raster is on its way make its result
// stale: it changes nothing shown, and the re-raster wanted now starts in the frame it arrives.
TEST(FigureCards, AStaleImageIsDroppedAndTheWantedOneFollows) {
  struct Case {
    const char* label;
    std::function<void(Window&)> meddle;
    std::size_t stale_jobs;  // the bodies started first, which bring the stale results
    std::size_t pending;     // after the frame that drops them: the re-raster wanted now, and any compute
  };
  const Case cases[] = {
      // An older generation: a compute was started since (and is still running).
      {"compute", [](Window& w) { start_compute(*w.state); }, 1, 2},
      // The other theme: switched and back; the first switch's re-raster supersedes the resize's.
      {"theme",
       [](Window& w) {
         screens::switch_theme(*w.state);
         screens::switch_theme(*w.state);
       },
       2, 1},
      // A width no longer wanted: the window was resized again.
      {"width",
       [](Window& w) {
         w.resize(ImVec2(1000.0f, 700.0f));
         w.frame();
       },
       1, 1},
  };
  for (const Case& c : cases) {
    Window w(kLarge, 1.0f, true);
    w.settle();
    const std::set<ImTextureID> shown = ids_of(w.images);
    w.resize(kSmall);
    w.frame();
    ASSERT_EQ(w.workers.pending(), 1u) << c.label;
    c.meddle(w);
    for (std::size_t i = 0; i < c.stale_jobs; ++i) w.workers.run_one(0);
    w.frame();
    expect_drawn_among(w.images, shown, c.label);
    EXPECT_EQ(w.frames.textures().live(), shown.size()) << c.label;
    EXPECT_EQ(w.workers.pending(), c.pending) << c.label;
    w.settle();
    expect_pixel_for_pixel(w, 1.0f, c.label);
    EXPECT_EQ(w.page().figures_dark, w.state->dark) << c.label;
  }
}

std::vector<std::string> svgs_of(const CapabilityPage& page) {
  std::vector<std::string> svgs;
  for (const FigureTexture& shown : page.figure_textures) svgs.push_back(shown.figure.svg);
  return svgs;
}

// A re-raster of figures that a Compute has since replaced is dropped, even when it is of the
// current generation, in the theme and at the width wanted: it would bring back the figures of the
// inputs before.
TEST(FigureCards, AReRasterOfReplacedFiguresIsDropped) {
  Window w(kLarge, 1.0f, true);
  w.settle();
  for (InputRow& row : w.page().form.rows) {
    if (row.symbol == "capacity") row.value = "6000000";
  }
  start_compute(*w.state);
  w.resize(kSmall);
  w.frame();
  ASSERT_EQ(w.workers.pending(), 2u);  // the compute, and a re-raster of the figures shown
  w.workers.run_one(0);
  w.frame();  // the new figures, and a re-raster of them for the small window
  const std::vector<std::string> computed = svgs_of(w.page());
  w.workers.run_one(0);
  w.frame();
  EXPECT_EQ(svgs_of(w.page()), computed);
  w.settle();
  EXPECT_EQ(svgs_of(w.page()), computed);
  expect_pixel_for_pixel(w, 1.0f, "replaced");
}

// Once a card has said what width it shows, a Compute's figures come at it: no re-raster follows.
TEST(FigureCards, AComputeRasterisesAtTheWidthShown) {
  Window w(kSmall, 2.0f, true);
  w.settle();
  const std::size_t uploads = w.frames.textures().uploads().size();
  start_compute(*w.state);
  ASSERT_EQ(w.workers.pending(), 1u);
  w.workers.run_one(0);
  w.frame();
  EXPECT_FALSE(w.page().busy);
  EXPECT_GT(w.frames.textures().uploads().size(), uploads);
  expect_pixel_for_pixel(w, 2.0f, "computed");
  w.frame();
  EXPECT_EQ(w.workers.pending(), 0u);
}

// The theme switch re-rasterises at once, at the width shown.
TEST(FigureCards, AThemeSwitchRasterisesAtTheWidthShown) {
  Window w(kLarge, 2.0f, true);
  w.settle();
  screens::switch_theme(*w.state);
  EXPECT_EQ(w.workers.pending(), 1u);
  w.workers.run_one(0);
  w.frame();
  EXPECT_EQ(w.page().figures_dark, w.state->dark);
  expect_pixel_for_pixel(w, 2.0f, "switched");
  w.frame();
  EXPECT_EQ(w.workers.pending(), 0u);
}

}  // namespace
}  // namespace orvane::desktop
