// A fixed-width stand-in for the toolkit's fonts: every character advances half an em and the
// baseline lies 0.8 em below the top of a run, so that expected positions can be worked by hand.
#pragma once
#include "desktop/src/math/box.hpp"

namespace orvane::math::testing {

class FixedWidthFonts final : public MathFonts {
 public:
  float width(Family, std::string_view text, float size) const override {
    return 0.5f * size * static_cast<float>(char_count(text));
  }
  std::optional<float> baseline(Family, std::string_view text, float size) const override {
    if (text.empty()) return std::nullopt;
    return 0.8f * size;
  }
  void paint(ImDrawList*, Family, std::string_view, float, ImVec2, ImU32) const override {}
};

// The stand-in every layout test measures with, and the tolerance of positions worked by hand.
inline const FixedWidthFonts kFonts;
inline constexpr float kEps = 1e-3f;

inline MathNode tree(std::string_view json_text) {
  auto v = json::parse(json_text);
  if (!v) throw std::runtime_error("bad test tree: " + std::string(json_text));
  return *v;
}

}  // namespace orvane::math::testing
