// Text measurement for the typesetter: the few things layout asks of a font family (the width of a
// run, the baseline of its first glyph) and the one thing painting asks (draw the run). Layout runs
// on the toolkit's fonts in the program and in tools, and on a fixed-width stand-in in unit tests.
//
// Sizes here are em sizes in pixels: 1 em is the size a formula asks for. The toolkit's own font
// size is larger (the height from ascender to descender), and AtlasFonts converts.
#pragma once
#include <imgui.h>

#include <optional>
#include <string_view>

namespace orvane::math {

// The font families of the typesetter: "math" (upright serif), "math-it" (italic serif),
// "math-bf" (bold serif) and "prose" (the proportional family of the interface).
enum class Family : uint8_t { Math, MathIt, MathBf, Prose };
std::string_view family_name(Family family);
std::optional<Family> family_from_name(std::string_view name);

class MathFonts {
 public:
  virtual ~MathFonts() = default;
  // The advance width of a single-line run: the sum of the glyph advances.
  virtual float width(Family family, std::string_view text, float size) const = 0;
  // How far below the run's top the first glyph's baseline lies; nullopt when the run has no glyph.
  virtual std::optional<float> baseline(Family family, std::string_view text, float size) const = 0;
  // Draws the run with its top-left corner at pos.
  virtual void paint(ImDrawList* painter, Family family, std::string_view text, float size, ImVec2 pos,
                     ImU32 colour) const = 0;
};

// The families as fonts of a toolkit atlas. A serif family is the atlas font whose first
// configuration is named after it ("math", "math-it", "math-bf") or, failing that, whose primary face
// is DejaVu Serif, Serif Italic or Serif Bold (whoever built the atlas, and at whatever size it
// baked them). "prose" is the font named so, else the given font, else the atlas's first. A family
// the atlas lacks falls back to "math", then to the prose font.
class AtlasFonts final : public MathFonts {
 public:
  explicit AtlasFonts(const ImFontAtlas& atlas, ImFont* prose = nullptr);
  float width(Family family, std::string_view text, float size) const override;
  std::optional<float> baseline(Family family, std::string_view text, float size) const override;
  void paint(ImDrawList* painter, Family family, std::string_view text, float size, ImVec2 pos,
             ImU32 colour) const override;
  // The atlas font a family is drawn with.
  const ImFont* font(Family family) const { return face(family).font; }
  // True when the atlas had every family of its own.
  bool complete() const { return complete_; }

 private:
  struct Face {
    ImFont* font = nullptr;
    float em_to_font = 1.0f;  // toolkit font size per em
  };
  const Face& face(Family family) const { return faces_[static_cast<int>(family)]; }
  Face faces_[4];
  bool complete_ = true;
};

// Adds the four families to an atlas from the embedded DejaVu faces, baked at bake_em pixels per em
// without horizontal pixel snapping, so that runs scale smoothly to any size. Serif faces fall back
// to DejaVu Serif, then to DejaVu Sans, glyph by glyph; "prose" is DejaVu Sans. Fonts already in the
// atlas stay first (an empty atlas gets "prose" as its first and default font).
void add_math_fonts(ImFontAtlas& atlas, float bake_em = 42.0f);

// The atlas the typesetter's families are found in for the current GUI context. The application
// may keep them in an atlas of their own, baked after start-up, and installs a source that hands
// that atlas over (waiting for it if need be); without a source it is the context's own atlas.
using TypesetterAtlasSource = const ImFontAtlas& (*)();
void set_typesetter_atlas_source(TypesetterAtlasSource source);
const ImFontAtlas& typesetter_atlas();

// The toolkit font size per em of the DejaVu faces: (ascender + |descender|) / units per em.
inline constexpr float kDejaVuEm = 1.1641f;
inline constexpr float kDejaVuSerifBoldEm = 1.1748f;

}  // namespace orvane::math
