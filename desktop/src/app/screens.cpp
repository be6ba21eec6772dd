// The panels' contents. The window's frame (panels, sizes, splitter, About window) is complete;
// the screens inside it are empty until they are drawn here.
#include "desktop/src/app/screens.hpp"

#include "desktop/src/app/state.hpp"

namespace orvane::desktop {

void top_bar(AppState&, ImU32) {}
void side_panel(AppState&, const Palette&) {}
void central_column(AppState&, const Palette&) {}
void about_contents(ImU32, ImU32) {}

}  // namespace orvane::desktop
