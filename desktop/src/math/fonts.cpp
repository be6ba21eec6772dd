// Font families on a toolkit atlas, and the atlas set-up for programs without a window.
#include "desktop/src/math/fonts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/embedded.hpp"

ORVANE_EMBEDDED_DECLARE(dejavu_sans)
ORVANE_EMBEDDED_DECLARE(dejavu_serif)
ORVANE_EMBEDDED_DECLARE(dejavu_serif_italic)
ORVANE_EMBEDDED_DECLARE(dejavu_serif_bold)

namespace orvane::math {
namespace {

constexpr std::string_view kFamilyNames[] = {"math", "math-it", "math-bf", "prose"};

// The code points formulas and prose draw from: Latin, Greek, punctuation and primes, letter-like
// symbols, arrows, the mathematical operators and technical signs, and the angle brackets.
constexpr ImWchar kRanges[] = {
    0x0020, 0x024F,  // Basic Latin to Latin Extended-B
    0x0370, 0x03FF,  // Greek
    0x2000, 0x209F,  // General Punctuation (primes), super- and subscripts
    0x2100, 0x21FF,  // Letter-like symbols, arrows
    0x2200, 0x23FF,  // Mathematical operators, miscellaneous technical (ceilings, floors)
    0x25A0, 0x25FF,  // Geometric shapes
    0x27E6, 0x27EF,  // Mathematical angle brackets
    0,
};

ImFont* add_face(ImFontAtlas& atlas, std::string_view bytes, float pixels, const char* name, bool merge) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are linked into the program
  config.PixelSnapH = false;
  config.OversampleH = 2;
  config.OversampleV = 1;
  config.MergeMode = merge;
  std::snprintf(config.Name, sizeof config.Name, "%s", name);
  return atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), pixels,
                                    &config, kRanges);
}

ImFont* find_named(const ImFontAtlas& atlas, std::string_view name) {
  for (ImFont* font : atlas.Fonts) {
    if (font != nullptr && font->ConfigData != nullptr && name == font->ConfigData->Name) return font;
  }
  return nullptr;
}

// The font whose primary face is this file. The size and the table directory (which carries every
// table's checksum) tell one file from another without reading the whole file on every frame.
ImFont* find_face(const ImFontAtlas& atlas, std::string_view bytes) {
  const size_t head = std::min<size_t>(bytes.size(), 1024);
  for (ImFont* font : atlas.Fonts) {
    const ImFontConfig* c = font != nullptr ? font->ConfigData : nullptr;
    if (c == nullptr || c->FontData == nullptr || static_cast<size_t>(c->FontDataSize) != bytes.size())
      continue;
    if (c->FontData == bytes.data() || std::memcmp(c->FontData, bytes.data(), head) == 0) return font;
  }
  return nullptr;
}

std::string_view face_bytes(Family family) {
  switch (family) {
    case Family::Math: return ORVANE_EMBEDDED(dejavu_serif);
    case Family::MathIt: return ORVANE_EMBEDDED(dejavu_serif_italic);
    case Family::MathBf: return ORVANE_EMBEDDED(dejavu_serif_bold);
    case Family::Prose: return ORVANE_EMBEDDED(dejavu_sans);
  }
  return {};
}

ImFont* find_family(const ImFontAtlas& atlas, Family family) {
  ImFont* font = find_named(atlas, kFamilyNames[static_cast<int>(family)]);
  return font != nullptr ? font : find_face(atlas, face_bytes(family));
}

}  // namespace

std::string_view family_name(Family family) { return kFamilyNames[static_cast<int>(family)]; }

std::optional<Family> family_from_name(std::string_view name) {
  for (int i = 0; i < 4; ++i) {
    if (kFamilyNames[i] == name) return static_cast<Family>(i);
  }
  return std::nullopt;
}

AtlasFonts::AtlasFonts(const ImFontAtlas& atlas, ImFont* prose) {
  // Prose words sit among formula glyphs at formula sizes: the sans face baked for them beats the
  // interface's own small text font, which would be drawn blurred at twice its size.
  ImFont* first = find_named(atlas, "prose");
  if (first == nullptr) first = prose != nullptr ? prose : (atlas.Fonts.empty() ? nullptr : atlas.Fonts[0]);
  ImFont* math = find_family(atlas, Family::Math);
  for (Family f : {Family::Math, Family::MathIt, Family::MathBf}) {
    ImFont* font = find_family(atlas, f);
    // Serif Bold is taller than the other faces, so its toolkit size per em differs.
    const float em = f == Family::MathBf && font != nullptr ? kDejaVuSerifBoldEm : kDejaVuEm;
    if (font == nullptr) {
      complete_ = false;
      font = math != nullptr ? math : first;
    }
    faces_[static_cast<int>(f)] = {font, em};
  }
  faces_[static_cast<int>(Family::Prose)] = {first, kDejaVuEm};
  if (first == nullptr) complete_ = false;
}

float AtlasFonts::width(Family family, std::string_view text, float size) const {
  const Face& f = face(family);
  if (f.font == nullptr || text.empty()) return 0.0f;
  return f.font->CalcTextSizeA(size * f.em_to_font, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

std::optional<float> AtlasFonts::baseline(Family family, std::string_view text, float size) const {
  const Face& f = face(family);
  if (f.font == nullptr || text.empty() || f.font->FontSize <= 0.0f) return std::nullopt;
  // Glyphs are baked with their baseline at the rounded ascent below the line top, the same for
  // every glyph of the font, merged faces included.
  return std::round(f.font->Ascent) * (size * f.em_to_font / f.font->FontSize);
}

void AtlasFonts::paint(ImDrawList* painter, Family family, std::string_view text, float size, ImVec2 pos,
                       ImU32 colour) const {
  const Face& f = face(family);
  if (f.font == nullptr || painter == nullptr || text.empty() || !(size > 0.0f)) return;
  // The family's atlas may not be the one the painter draws from at the moment.
  painter->PushTextureID(f.font->ContainerAtlas->TexID);
  painter->AddText(f.font, size * f.em_to_font, pos, colour, text.data(), text.data() + text.size());
  painter->PopTextureID();
}

namespace {
std::atomic<TypesetterAtlasSource> g_typesetter_atlas_source{nullptr};
}  // namespace

void set_typesetter_atlas_source(TypesetterAtlasSource source) { g_typesetter_atlas_source.store(source); }

const ImFontAtlas& typesetter_atlas() {
  const TypesetterAtlasSource source = g_typesetter_atlas_source.load();
  return source != nullptr ? source() : *ImGui::GetIO().Fonts;
}

void add_math_fonts(ImFontAtlas& atlas, float bake_em) {
  const std::string_view sans = ORVANE_EMBEDDED(dejavu_sans);
  const std::string_view serif = ORVANE_EMBEDDED(dejavu_serif);
  const std::string_view serif_it = ORVANE_EMBEDDED(dejavu_serif_italic);
  const std::string_view serif_bf = ORVANE_EMBEDDED(dejavu_serif_bold);
  const float px = bake_em * kDejaVuEm;
  add_face(atlas, sans, px, "prose", false);
  // Each face is baked at its own toolkit size for the same em, so merged glyphs match in size.
  add_face(atlas, serif, px, "math", false);
  add_face(atlas, sans, px, "math", true);
  add_face(atlas, serif_it, px, "math-it", false);
  add_face(atlas, serif, px, "math-it", true);
  add_face(atlas, sans, px, "math-it", true);
  add_face(atlas, serif_bf, bake_em * kDejaVuSerifBoldEm, "math-bf", false);
  add_face(atlas, serif, px, "math-bf", true);
  add_face(atlas, sans, px, "math-bf", true);
}

}  // namespace orvane::math
