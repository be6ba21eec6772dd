// The boxes that texts take on the 520 x 340 picture and when two come too close: shared by the
// chart's own texts and the label of the user's point.
#pragma once
#include <algorithm>

namespace orvane::figures {

// Texts side by side on one row stand at least 4 px apart as drawn (about a space of the smallest
// face): two numbers closer than that read as one. Positions are written to a tenth, which may
// move each of two texts half a tenth from where it was reckoned, so they are placed a tenth
// further apart.
constexpr double kRowGap = 4 + 0.1;

// The box a text takes on the picture: across, its measured width placed by its anchor; up and
// down, its face's line box about the baseline.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

enum class Anchor { Start, Middle, End };

// Whether two boxes come closer than the gap across while they share some height (with no gap:
// whether they overlap).
inline bool crowded(const Box& a, const Box& b, double gap) {
  return std::min(a.right, b.right) + gap > std::max(a.left, b.left) &&
         std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

}  // namespace orvane::figures
