// The whole mutable state of the running application, owned by the interface thread, and the four
// transitions that change it: open a capability, start a compute, ask a question, open what a
// question was read as. Simpler transitions (Home, overview, theme, About) are single field writes
// made by the screens that own their buttons.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/src/app/host.hpp"
#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "desktop/src/search.hpp"

namespace orvane::desktop {

// A figure of the page with its texture; no texture when the figure has no image.
struct FigureTexture {
  std::unique_ptr<Texture> texture;
  FigureImage figure;
};

// Uploads the images of the figures as textures named "fig-{slug}", in order.
std::vector<FigureTexture> load_figure_textures(const std::shared_ptr<TextureUploader>& uploader,
                                                std::vector<FigureImage> figures);

struct CapabilityPage {
  std::string capability;
  std::string title;
  std::string topic;
  InputForm form;
  std::vector<FigureTexture> figure_textures;
  std::optional<Answer> answer;
  std::optional<std::string> compute_request;  // the request the shown answer was computed from
  const ModelEntry* model = nullptr;
  const CapData* descriptor = nullptr;
  bool figures_dark = true;
  // The pixel width the figures shown were rasterised for (0: at the default scale, before any
  // card was laid out), and the re-raster of them that is awaited, by its serial number. One at a
  // time, so that dragging a window edge starts one thread, not one a frame; a Computed result
  // replaces the figures it would redraw, and with them the wait.
  std::uint32_t figures_width = 0;
  std::optional<std::uint64_t> redraw_in_flight;
  bool busy = false;
};

struct HomePage {};
struct ModelOverviewPage {
  const char* model = kModelId;
};
using Page = std::variant<HomePage, ModelOverviewPage, std::unique_ptr<CapabilityPage>>;

// A model and a capability of it; the model id is always the static kModelId.
using CapabilityRef = std::pair<std::string_view, std::string>;

// Sizes the window's frame remembers between frames (never saved).
struct PanelMemory {
  float top_height = 38.0f;   // measured from the top bar's contents every frame
  float side_width = 330.0f;  // dragged by the splitter, kept within 250 to 560
  bool dragging_side = false;
  float about_alpha = 0.0f;  // the About window's fade, 0 hidden to 1 shown
  // The model tree keeps the open capability's row in view: centred in the frames after the page is
  // opened, and moved back into view whenever the list changes size, until the user scrolls it.
  int reveal_frames = 0;        // frames left in which the tree brings the open row into view
  bool reveal_centred = false;  // in those frames the row is centred, else moved as little as will do
  bool keep_open_row = false;   // a change of the list's size brings the open row back into view
  float list_width = 0.0f;      // the list's visible size when the tree was last drawn
  float list_height = 0.0f;
};

struct AppState {
  Page page = HomePage{};
  ResultSender result_sender;
  ResultReceiver result_receiver;
  std::string search_query;
  std::string question_text;
  std::optional<AskRead> question_reading;
  std::optional<std::pair<std::string, std::vector<CapabilityHit>>> question_notice;
  std::optional<std::string> question_note;
  std::optional<CapabilityRef> asked_capability;
  std::optional<CapabilityRef> reveal_request;
  std::size_t search_cursor = 0;
  std::uint64_t generation = 0;
  // The pixel width the figure cards last asked for (0 until one was laid out): what the next
  // compute rasterises its figures at. And the number of re-rasters started, which names each.
  std::uint32_t figure_width = 0;
  std::uint64_t redraws_started = 0;
  bool dark = true;
  bool focus_search = false;
  bool show_about = false;
  bool scroll_to_top = false;

  // Where the application runs: textures, worker threads, waking the window, the question reader.
  Host host;
  PanelMemory panels;
};

// A state at its start values with a new result channel.
std::unique_ptr<AppState> make_app_state(Host host, bool dark);

// The capability page shown, or nullptr.
CapabilityPage* capability_page(AppState& state);
const CapabilityPage* capability_page(const AppState& state);
bool is_capability_page(const AppState& state);
// A compute of the page shown is running.
bool page_busy(const AppState& state);

// Shows a capability's page with its worked example; computes it at once when asked. Another model
// or a key the pack lacks changes nothing.
void open_capability(AppState& state, std::string_view model_id, std::string_view key, bool at_once);
// Hands the capability page's form to a worker thread under a new generation number.
void start_compute(AppState& state);
// Rasterises the capability page's figures again on a worker, in the current theme at the wanted
// width; it becomes the re-raster the page awaits, and one awaited before is dropped on arrival.
void start_figure_redraw(AppState& state);
// Starts that when the figures shown are not in the theme or at the width wanted now and no
// re-raster is awaited. Called once a frame, after the page is laid out.
void refresh_figures(AppState& state);
// Reads the question text in words and opens what it was read as, or leaves a notice.
void ask_question(AppState& state);
// Opens a capability that a question was read as, with the values read from the question.
void open_from_question(AppState& state, std::string_view model_id, std::string_view key);

// The answer a page gets when its compute thread cannot start.
inline constexpr const char* kNoWorkerMessage =
    "the computation could not be started: no thread is available";

}  // namespace orvane::desktop
