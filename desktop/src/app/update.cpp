// The per-frame update.
//
// [SECTION] Results of the workers
// [SECTION] Shortcuts
// [SECTION] Panels
// [SECTION] About window
// [SECTION] Update
#include "desktop/src/app/update.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "desktop/src/app/panels.hpp"
#include "desktop/src/app_info.hpp"

namespace orvane::desktop {

namespace {

// Panels are fixed windows: the update places them every frame, and the user never moves them.
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
constexpr float kTopMinInner = 20.0f;
const ImVec2 kTopPadding(14.0f, 9.0f);
const ImVec2 kSidePadding(12.0f, 12.0f);
const ImVec2 kCentralPadding(20.0f, 14.0f);
// The splitter's grip straddles the side panel's right edge; 6 points are easy to hit with a mouse.
constexpr float kSplitterGrip = 6.0f;
// The About window fades in and out over this many seconds.
constexpr float kAboutFade = 0.12f;

//-----------------------------------------------------------------------------
// [SECTION] Results of the workers
//-----------------------------------------------------------------------------

// A re-raster's result is shown only when it is the one the page awaits (not one superseded, nor
// one of figures a Computed has since replaced), of the current generation, and still in the theme
// and at the width wanted: a figure drawn for a width the window has left would be shown scaled as
// much as the one it replaces. Whatever becomes of it, the page awaits it no more, so that this
// frame's refresh_figures starts what is wanted now.
void apply_redrawn(AppState& state, CapabilityPage& page, Redrawn& redrawn) {
  if (page.redraw_in_flight != redrawn.serial) return;
  page.redraw_in_flight.reset();
  if (redrawn.generation != state.generation || redrawn.dark != state.dark) return;
  if (state.figure_width != 0 && redrawn.width != state.figure_width) return;
  // The new textures exist before the old ones are let go.
  page.figure_textures = load_figure_textures(state.host.textures, std::move(redrawn.figures));
  page.figures_dark = redrawn.dark;
  page.figures_width = redrawn.width;
}

// Applies every waiting result that belongs to the page on screen, in arrival order; the rest are
// dropped with everything they carry. The generation alone decides which compute's answer is shown:
// no capability key is compared.
void drain_results(AppState& state) {
  while (std::optional<JobMessage> message = state.result_receiver.try_receive()) {
    CapabilityPage* page = capability_page(state);
    if (page == nullptr) continue;
    if (auto* redrawn = std::get_if<Redrawn>(&*message)) {
      apply_redrawn(state, *page, *redrawn);
      continue;
    }
    auto& computed = std::get<Computed>(*message);
    if (computed.generation != state.generation) continue;
    page->busy = false;
    page->answer = std::move(computed.answer);
    page->compute_request = std::move(computed.request);
    page->figure_textures = load_figure_textures(state.host.textures, std::move(computed.figures));
    page->figures_dark = computed.dark;
    page->figures_width = computed.width;
    page->redraw_in_flight.reset();
  }
}

//-----------------------------------------------------------------------------
// [SECTION] Shortcuts
//-----------------------------------------------------------------------------

void handle_shortcuts(AppState& state, const Shortcuts& shortcuts) {
  if (shortcuts.focus_search) state.focus_search = true;
  // The focus as the previous frame left it: an active item is a text field being edited or a
  // widget held down.
  const bool focused = ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput;
  if (shortcuts.compute) {
    start_compute(state);
  } else if (!focused && shortcuts.enter && is_capability_page(state)) {
    start_compute(state);
  }
}

//-----------------------------------------------------------------------------
// [SECTION] Panels
//-----------------------------------------------------------------------------

struct PanelStyle {
  ImVec2 padding;
  ImU32 fill;
  float border;
  ImU32 border_colour;
};

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, const PanelStyle& look,
                 ImGuiWindowFlags extra = 0) {
  ImGui::SetNextWindowPos(pos);
  // A zero size would ask ImGui to fit the window to its contents.
  ImGui::SetNextWindowSize(ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, look.padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, look.border);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, look.fill);
  ImGui::PushStyleColor(ImGuiCol_Border, look.border_colour);
  ImGui::Begin(id, nullptr, kPanelFlags | extra);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
}

void top_panel(AppState& state, const Palette& pal, ImVec2 origin, float width) {
  begin_panel("top", origin, ImVec2(width, state.panels.top_height),
              {kTopPadding, pal.panel, 1.0f, pal.border},
              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  top_bar(state, pal.accent);
  // The height follows the contents (at least 20 points inside the margins); a change shows from
  // the next frame on.
  const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y - kTopPadding.y;
  state.panels.top_height = std::max(used, kTopMinInner) + 2.0f * kTopPadding.y;
  ImGui::End();
}

void side_splitter(AppState& state, ImVec2 origin, float top, float width, float height) {
  const float edge = origin.x + width;
  ImGui::SetNextWindowPos(ImVec2(edge - kSplitterGrip * 0.5f, top));
  ImGui::SetNextWindowSize(ImVec2(kSplitterGrip, std::max(height, 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  // Unlike the panels, the grip may come to the front: ImGui keeps windows that never do at the
  // bottom, and the grip must lie above the panels it straddles.
  ImGui::Begin("nav-splitter", nullptr,
               (kPanelFlags & ~ImGuiWindowFlags_NoBringToFrontOnFocus) | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  ImGui::InvisibleButton("grip", ImVec2(kSplitterGrip, std::max(height, 1.0f)));
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  if (active) {
    state.panels.side_width = std::clamp(ImGui::GetIO().MousePos.x - origin.x, kSideMin, kSideMax);
  }
  if (hovered || active) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  state.panels.dragging_side = active;
  const ImU32 line = ImGui::GetColorU32(active    ? ImGuiCol_SeparatorActive
                                        : hovered ? ImGuiCol_SeparatorHovered
                                                  : ImGuiCol_Separator);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(edge - 0.5f, top), ImVec2(edge - 0.5f, top + height), line,
                                      hovered || active ? 2.0f : 1.0f);
  ImGui::End();
}

//-----------------------------------------------------------------------------
// [SECTION] About window
//-----------------------------------------------------------------------------

void about_window(AppState& state, const Palette& pal, bool& open) {
  const float step = ImGui::GetIO().DeltaTime / kAboutFade;
  float& alpha = state.panels.about_alpha;
  alpha = open ? std::min(1.0f, alpha + step) : std::max(0.0f, alpha - step);
  if (!open && alpha <= 0.0f) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(kAboutWidth, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
  const std::string title = "About " + window_title() + "###about";
  if (ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings)) {
    about_contents(pal);
  }
  ImGui::End();
  ImGui::PopStyleVar();
}

}  // namespace

float side_panel_width(float wanted, float available) {
  return std::min(std::clamp(wanted, kSideMin, kSideMax), std::max(available, 0.0f));
}

double next_frame_in(const AppState& state) {
  // Something moves: a frame every 1/60 s. A timed wait rather than a busy loop, since not every
  // display blocks in the buffer swap.
  constexpr double kAnimation = 1.0 / 60.0;
  const bool fading = state.panels.about_alpha > 0.0f && state.panels.about_alpha < 1.0f;
  if (fading || state.show_about != (state.panels.about_alpha > 0.0f) || state.panels.dragging_side)
    return kAnimation;
  if (page_busy(state)) return kAnimation;  // the spinner turns
  if (state.panels.reveal_frames > 0) return kAnimation;  // the model tree settles a revealed row
  // A text field's caret blinks.
  if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput) return 0.25;
  return std::numeric_limits<double>::infinity();
}

//-----------------------------------------------------------------------------
// [SECTION] Update
//-----------------------------------------------------------------------------

void update(AppState& state, const Shortcuts& shortcuts) {
  drain_results(state);
  const Palette& pal = palette(state.dark);
  handle_shortcuts(state, shortcuts);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 origin = viewport->WorkPos;
  const ImVec2 size = viewport->WorkSize;
  top_panel(state, pal, origin, size.x);
  const float top = origin.y + state.panels.top_height;
  const float below = std::max(size.y - state.panels.top_height, 0.0f);
  const float side = side_panel_width(state.panels.side_width, size.x);

  begin_panel("nav", ImVec2(origin.x, top), ImVec2(side, below), {kSidePadding, pal.panel, 1.0f, pal.border});
  side_panel(state, pal);
  ImGui::End();

  begin_panel("central", ImVec2(origin.x + side, top), ImVec2(size.x - side, below),
              {kCentralPadding, pal.background, 0.0f, pal.border});
  central_column(state, pal);
  ImGui::End();
  // The figure cards have just said what width they want.
  refresh_figures(state);

  side_splitter(state, origin, top, side, below);

  bool open = state.show_about;
  about_window(state, pal, open);
  state.show_about = open;
}

}  // namespace orvane::desktop
