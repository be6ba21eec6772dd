// The contents of the window's panels, each called once per frame inside its panel by `update`.
// They are laid out and sized by `update`; what they draw is the screens' own.
#pragma once
#include <imgui.h>

#include "desktop/src/app/theme.hpp"

namespace orvane::desktop {

struct AppState;

// Brand, question box, theme switch and About button.
void top_bar(AppState& state, ImU32 accent);
// Search box, search hits and the model tree.
void side_panel(AppState& state, const Palette& palette);
// Home, the model overview or a capability page with its answer.
void central_column(AppState& state, const Palette& palette);
// The About window's texts.
void about_contents(const Palette& palette);

}  // namespace orvane::desktop
