// Computations off the interface thread: the compute request built from a form, the engine's reply
// read into an Answer, the figures of a solved answer rasterised in the page's theme, and the one
// multi-producer channel on which workers hand their results to the interface thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/src/data.hpp"

namespace orvane::desktop {

// ---------------------------------------------------------------------------------------------
// Answers.

struct ValueRow {
  std::string name;
  std::string meaning;
  std::string display;
  std::string plain;
  std::string unit;  // empty when the reply gives none or exactly "1"
};

struct [[nodiscard]] Answer {
  std::string outcome;
  std::string message;
  std::vector<ValueRow> values;
  std::string equation_line;
  std::vector<std::string> assumptions;
  std::optional<std::string> explanation;
  double elapsed_ms = 0;
  bool solved = false;
};

// ---------------------------------------------------------------------------------------------
// Figures.

// Straight-alpha RGBA, row by row from the top; rgba.size() == width * height * 4.
struct FigurePixels {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
  // The scale the document was drawn at: its own size is the pixel size divided by it, whatever
  // size it was drawn at, which is what the screens lay it out by.
  float scale = 1.0f;
};

struct FigureImage {
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  std::shared_ptr<const FigurePixels> image;  // absent when the SVG could not be drawn
};

// ---------------------------------------------------------------------------------------------
// The result channel.

struct Computed {
  Answer answer;
  std::string request;
  std::vector<FigureImage> figures;
  uint64_t generation = 0;
  bool dark = false;
  uint32_t width = 0;  // the pixel width the figures were rasterised for; 0 at the default scale
};

struct Redrawn {
  std::vector<FigureImage> figures;
  uint64_t generation = 0;
  bool dark = false;
  uint32_t width = 0;   // as in Computed
  uint64_t serial = 0;  // the re-raster's number, from its job
};

using JobMessage = std::variant<Computed, Redrawn>;

namespace detail {
struct ChannelState {
  std::mutex mutex;
  std::deque<JobMessage> queue;
  bool receiver_alive = true;
};
}  // namespace detail

// The sending end; copies send into the same channel. A send after the receiver is gone is dropped.
class ResultSender {
 public:
  ResultSender() = default;
  explicit ResultSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  // False when the message was dropped (no receiver).
  bool send(JobMessage message) const;

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

// The receiving end, owned by the interface thread.
class ResultReceiver {
 public:
  ResultReceiver() = default;
  explicit ResultReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  ResultReceiver(ResultReceiver&&) = default;
  ResultReceiver& operator=(ResultReceiver&&) = default;
  ~ResultReceiver();
  // The oldest waiting message, without blocking.
  std::optional<JobMessage> try_receive();

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

std::pair<ResultSender, ResultReceiver> make_result_channel();

// Asks the window for a new frame; callable from any thread. May be empty (headless runs).
using FrameRequest = std::function<void()>;

// Starts a detached thread with a 64 MiB stack; false when it cannot be started.
bool spawn_worker(std::function<void()> body);

// ---------------------------------------------------------------------------------------------
// Jobs.

struct ComputeJob {
  ResultSender result_sender;
  InputForm form;
  const ModelEntry* model = nullptr;
  FrameRequest request_frame;
  uint64_t generation = 0;
  bool dark = false;
  // The pixel width the figures are shown at, so that they are drawn once at it; 0 when none is
  // known yet (kDefaultFigureScale).
  uint32_t figure_width = 0;
};

struct RedrawJob {
  ResultSender result_sender;
  std::vector<FigureImage> figures;
  FrameRequest request_frame;
  uint64_t generation = 0;
  bool dark = false;
  uint32_t width = 0;   // as ComputeJob::figure_width
  uint64_t serial = 0;  // handed back in the Redrawn, which tells the page it is the one it awaits
};

struct ComputeRun {
  Answer answer;
  std::string request;
};

// The request text of a form, as the engine is sent it: {"key","inputs","target"}.
std::string compute_request_text(const InputForm& form);
// The inputs as sent, typed, with their units: {"symbol": {"value", "unit"}} (explanation context).
json::Value inputs_as_used(const InputForm& form);
// Computes a form on the calling thread.
ComputeRun run_compute(const ModelEntry& model, const InputForm& form);
// The answer of a reply text: how the screens read the engine's reply. elapsed_ms is left at 0.
Answer read_compute_reply(const ModelEntry& model, const InputForm& form, std::string_view reply);
// Body of a compute worker: compute, figures when solved, one Computed message, a frame request.
// A computation that ends abnormally still sends its Computed message, with an INTERNAL_ERROR
// answer, so that the page is never left busy.
void compute_job(ComputeJob job);

// Every figure the engine writes is a picture of this many units across (and 340 high).
inline constexpr float kFigureDocumentWidth = 520.0f;
// The widest image the figure renderer makes, in pixels: no figure is asked for wider.
inline constexpr uint32_t kLargestFigureWidth = 4096;
// The scale figures are drawn at while the width they are shown at is not known (no figure card
// has been laid out yet): more pixels than a card shows, until the card asks for its own width.
inline constexpr float kDefaultFigureScale = 2.0f;
// The scale that draws a figure exactly `width` pixels across (rasterise_figure's rule: the pixel
// width is ceil(520 x scale) in float), and no wider than width / 520 so that the picture's own
// width read back from the image (pixels / scale) is never below 520. `width` is taken within
// 1 to kLargestFigureWidth; 0 gives kDefaultFigureScale.
float figure_scale_for_width(uint32_t width);

// The figures of a request just solved on this thread, rasterised at a scale in a theme.
std::vector<FigureImage> run_figures(const Pack& (*model)(), std::string_view request, bool dark,
                                     float scale);
// The figures of a figures reply text, rasterised.
std::vector<FigureImage> read_figures_reply(std::string_view reply, bool dark, float scale);
// Body of a re-render worker (a theme switch, a new width shown): one Redrawn message, a frame
// request.
void rerender_figures_job(RedrawJob job);

// ---------------------------------------------------------------------------------------------
// Rasterising (the figure text pass, theme greys, rendering).

std::optional<FigurePixels> rasterise_figure(std::string_view svg, bool dark, float scale);
// The warm-up thread's share for figures: the fonts, the SVG stack and the first canvas made ready,
// so that the first figure of a Compute costs what a later one does.
void warm_up_figures();
// The shared image of rasterised pixels; when the last holder lets go, the buffer is kept for the
// next figure of the same size.
std::shared_ptr<const FigurePixels> share_figure_pixels(FigurePixels pixels);
// The text handed to the renderer: the geometry pass, then the dark greys when dark.
std::string prepare_figure_svg(std::string_view svg, bool dark);
std::string tidy_svg_numbers(std::string_view value);
void tidy_svg_number(std::string& token, std::string& out);
std::string format_trimmed(double x);

}  // namespace orvane::desktop
