// The per-frame update: results of the workers, palette, shortcuts, the three panels and the About
// window, in that order.
#pragma once
#include "desktop/src/app/input.hpp"
#include "desktop/src/app/state.hpp"
#include "desktop/src/app/theme.hpp"

namespace orvane::desktop {

// One frame, between ImGui::NewFrame and ImGui::Render. Never waits on a worker.
void update(AppState& state, const Shortcuts& shortcuts);

// Side panel limits, in points.
inline constexpr float kSideMin = 250.0f;
inline constexpr float kSideMax = 560.0f;
inline constexpr float kSideDefault = 330.0f;
inline constexpr float kAboutWidth = 420.0f;
// The panels' width for a wanted width and the window's width: within the limits, and never wider
// than the window.
float side_panel_width(float wanted, float available);

// Seconds until the state needs a frame without input (see FrameApp::next_frame_in).
double next_frame_in(const AppState& state);

}  // namespace orvane::desktop
