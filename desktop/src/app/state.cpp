// Page transitions of the application state.
#include "desktop/src/app/state.hpp"

namespace orvane::desktop {

bool is_capability_page(const AppState&) { return false; }
bool page_busy(const AppState&) { return false; }
void start_compute(AppState&) {}

}  // namespace orvane::desktop
