// The whole mutable state of the running application, owned by the interface thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "desktop/src/app/host.hpp"

namespace orvane::desktop {

struct HomePage {};
struct ModelOverviewPage {
  const char* model = "environmental_engineering";
};
using Page = std::variant<HomePage, ModelOverviewPage>;

// Sizes the window's frame remembers between frames (never saved).
struct PanelMemory {
  float top_height = 38.0f;   // measured from the top bar's contents every frame
  float side_width = 330.0f;  // dragged by the splitter, kept within 250 to 560
  bool dragging_side = false;
  float about_alpha = 0.0f;   // the About window's fade, 0 hidden to 1 shown
};

struct AppState {
  Page page = HomePage{};
  std::string search_query;
  std::string question_text;
  std::optional<std::string> question_note;
  std::optional<std::pair<const char*, std::string>> asked_capability;
  std::optional<std::pair<const char*, std::string>> reveal_request;
  std::size_t search_cursor = 0;
  std::uint64_t generation = 0;
  bool dark = true;
  bool focus_search = false;
  bool show_about = false;
  bool scroll_to_top = false;

  // Where the application runs: textures, worker threads, waking the window.
  Host host;
  PanelMemory panels;
};

// The page shown is a capability page.
bool is_capability_page(const AppState& state);
// A compute of the page shown is running.
bool page_busy(const AppState& state);
// Hands the capability page's form to a worker thread under a new generation number.
void start_compute(AppState& state);

}  // namespace orvane::desktop
