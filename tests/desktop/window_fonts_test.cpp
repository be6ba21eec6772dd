// The window's fonts in two atlases: the interface's baked at once, the typesetter's families
// baked meanwhile and taken on at first need. Both must hold exactly the glyphs that one atlas of
// everything holds (what contexts without a window use), and formula text must be drawn from the
// atlas its font lives in.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/src/app/theme.hpp"
#include "desktop/src/math/fonts.hpp"
#include "desktop/src/screens/widgets.hpp"

namespace orvane::desktop {
namespace {

ImTextureID texture_id(std::uintptr_t n) { return reinterpret_cast<ImTextureID>(n); }

// One glyph as drawn: its metrics and the alpha pixels of its rectangle in the atlas.
struct DrawnGlyph {
  unsigned codepoint;
  float advance, x0, y0, x1, y1;
  std::vector<unsigned char> pixels;
  bool operator==(const DrawnGlyph&) const = default;
};

std::vector<DrawnGlyph> drawn_glyphs(const ImFont* font) {
  ImFontAtlas* atlas = font->ContainerAtlas;
  unsigned char* alpha = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsAlpha8(&alpha, &width, &height);
  std::vector<DrawnGlyph> glyphs;
  for (const ImFontGlyph& g : font->Glyphs) {
    DrawnGlyph d{g.Codepoint, g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, {}};
    const long left = std::lround(g.U0 * width), right = std::lround(g.U1 * width);
    const long top = std::lround(g.V0 * height), bottom = std::lround(g.V1 * height);
    for (long y = top; y < bottom; ++y) {
      for (long x = left; x < right; ++x) d.pixels.push_back(alpha[y * width + x]);
    }
    glyphs.push_back(std::move(d));
  }
  return glyphs;
}

struct FontSet {
  std::vector<std::string> names;
  std::vector<const ImFont*> fonts;
};

// Every font of the interface and of the typesetter, by role.
FontSet font_set(const UiFonts& f, const ImFontAtlas& typesetter) {
  const math::AtlasFonts math(typesetter);
  return {{"body", "button", "small", "heading", "bold_label", "mono", "math", "math-it", "math-bf", "prose"},
          {f.body, f.button, f.small, f.heading, f.bold_label, f.mono, f.math, f.math_it, f.math_bf,
           math.font(math::Family::Prose)}};
}

TEST(WindowFonts, TheSameGlyphsAsOneAtlasOfEverything) {
  GuiContext one;
  install_fonts({"\u1E41"});
  std::vector<std::vector<DrawnGlyph>> want;
  for (const ImFont* font : font_set(ui_fonts(), math::typesetter_atlas()).fonts) {
    ASSERT_NE(font, nullptr);
    want.push_back(drawn_glyphs(font));
  }

  GuiContext split(prepare_fonts({"\u1E41"}));
  ASSERT_TRUE(split.take_math_fonts(true));
  const FontSet got = font_set(ui_fonts(), math::typesetter_atlas());
  ASSERT_NE(&math::typesetter_atlas(), ImGui::GetIO().Fonts);
  for (std::size_t i = 0; i < got.fonts.size(); ++i) {
    ASSERT_NE(got.fonts[i], nullptr) << got.names[i];
    const std::vector<DrawnGlyph> glyphs = drawn_glyphs(got.fonts[i]);
    EXPECT_EQ(glyphs.size(), want[i].size()) << got.names[i];
    EXPECT_TRUE(glyphs == want[i]) << got.names[i];
  }
}

TEST(WindowFonts, MathFamiliesTakenOnAtFirstNeedAndUploadedOnce) {
  GuiContext gui(prepare_fonts({}));
  std::vector<const ImFontAtlas*> uploaded;
  gui.set_atlas_uploader([&](ImFontAtlas& atlas) {
    uploaded.push_back(&atlas);
    atlas.SetTexID(texture_id(2));
  });
  // The interface fonts are there at once; the typesetter's are not in their atlas.
  ASSERT_NE(ui_fonts().body, nullptr);
  EXPECT_EQ(ui_fonts().math, nullptr);
  EXPECT_FALSE(math::AtlasFonts(*ImGui::GetIO().Fonts).complete());
  // Nothing asked for them yet: they are not being baked, so not taking them on does not wait.
  EXPECT_FALSE(gui.take_math_fonts(false));
  EXPECT_TRUE(uploaded.empty());
  // The typesetter asks: the families are waited for, uploaded and found.
  const ImFontAtlas& atlas = math::typesetter_atlas();
  EXPECT_TRUE(math::AtlasFonts(atlas).complete());
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_EQ(uploaded[0], &atlas);
  EXPECT_NE(ui_fonts().math, nullptr);
  EXPECT_NE(ui_fonts_with_math().math_it, nullptr);
  EXPECT_TRUE(gui.take_math_fonts(false));
  EXPECT_EQ(uploaded.size(), 1u);
}

TEST(WindowFonts, FormulaTextDrawnWithItsOwnAtlasTexture) {
  GuiContext gui(prepare_fonts({}));
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->SetTexID(texture_id(1));
  gui.set_atlas_uploader([](ImFontAtlas& atlas) { atlas.SetTexID(texture_id(2)); });
  io.DisplaySize = ImVec2(800.0f, 600.0f);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
  ImGui::Begin("formula");
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const math::AtlasFonts fonts(math::typesetter_atlas(), ImGui::GetFont());
  const int before = painter->CmdBuffer.Size;
  for (math::Family family : {math::Family::Math, math::Family::MathIt, math::Family::MathBf, math::Family::Prose}) {
    fonts.paint(painter, family, "x", 21.0f, ImGui::GetCursorScreenPos(), IM_COL32_WHITE);
    // The painter is back on the interface texture for what follows (rules, frames, labels).
    EXPECT_EQ(painter->_CmdHeader.TextureId, texture_id(1));
  }
  bool drawn = false;
  for (int i = before - 1; i < painter->CmdBuffer.Size; ++i) {
    const ImDrawCmd& cmd = painter->CmdBuffer[i];
    if (cmd.ElemCount == 0) continue;
    EXPECT_EQ(cmd.TextureId, texture_id(2));
    drawn = true;
  }
  EXPECT_TRUE(drawn);
  // A label in a typesetter's font (the question's italic echo) too. Its glyphs may join the
  // command the formula text left, so they are counted by texture.
  auto elements_on = [painter](ImTextureID texture) {
    unsigned n = 0;
    for (const ImDrawCmd& cmd : painter->CmdBuffer) n += cmd.TextureId == texture ? cmd.ElemCount : 0;
    return n;
  };
  for (bool wrap : {false, true}) {
    const unsigned on_math_atlas = elements_on(texture_id(2));
    screens::label(ui_fonts_with_math().math_it, kBodyEm, IM_COL32_WHITE, "x y", wrap);
    EXPECT_GT(elements_on(texture_id(2)), on_math_atlas) << wrap;
    EXPECT_EQ(painter->_CmdHeader.TextureId, texture_id(1)) << wrap;
  }
  ImGui::End();
  ImGui::Render();
}

}  // namespace
}  // namespace orvane::desktop
