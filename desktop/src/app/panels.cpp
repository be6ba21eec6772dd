// The panels' contents: the window's frame calls these, and they hand over to the screens.
#include "desktop/src/app/panels.hpp"

#include "desktop/src/app/state.hpp"
#include "desktop/src/screens/screens.hpp"

namespace orvane::desktop {

void top_bar(AppState& state, ImU32) { screens::top_bar_ui(state, palette(state.dark)); }
void side_panel(AppState& state, const Palette& palette) { screens::search_panel_ui(state, palette); }
void central_column(AppState& state, const Palette& palette) { screens::central_panel_ui(state, palette); }
void about_contents(const Palette& palette) { screens::about_window_ui(palette); }

}  // namespace orvane::desktop
