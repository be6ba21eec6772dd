// The one application window: GLFW on X11 with an OpenGL 3.3 core context, Dear ImGui drawing into
// it, and the event loop that calls the application once per frame.
#pragma once
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/src/app/host.hpp"
#include "desktop/src/app/input.hpp"
#include "desktop/src/app/theme.hpp"

namespace orvane::desktop {

struct Icon {
  std::vector<unsigned char> rgba;  // straight alpha, row by row
  int width = 0;
  int height = 0;
};
// The PNG embedded in the program.
std::string_view embedded_icon_png();
// Decodes a PNG by its content into 8-bit RGBA; nothing when it cannot be decoded.
std::optional<Icon> decode_icon(std::string_view png);

struct WindowOptions {
  std::string title;
  std::string app_id;  // WM_CLASS instance and class
  int width = 1320;
  int height = 860;
  int min_width = 760;
  int min_height = 520;
  std::optional<Icon> icon;
};

// What the window runs: one call per frame between ImGui::NewFrame and ImGui::Render.
class FrameApp {
 public:
  virtual ~FrameApp() = default;
  virtual void frame(const Shortcuts& shortcuts) = 0;
  // How soon a frame is needed without any input, in seconds: 1/60 while something moves (a
  // spinner, a fade), a fraction of a second for a blinking caret, infinity when the picture is
  // still; 0 asks for the next frame at once.
  virtual double next_frame_in() const { return std::numeric_limits<double>::infinity(); }
  // True when the next frame shows nothing that must first be uploaded (a figure, the typesetter's
  // fonts): the window may then build it before its renderer exists.
  virtual bool frame_needs_no_uploads() const { return false; }
  // Called once, when the first frame has been presented: work that would compete with drawing it
  // starts here.
  virtual void first_frame_shown() {}
};

// Called once, on a thread of its own while the window is being created, with the Dear ImGui
// context current and its fonts not yet uploaded. The host's textures work from the first frame on.
using AppCreator = std::function<std::unique_ptr<FrameApp>(Host& host)>;

// Opens the window, creates the application and runs the event loop until the window is closed.
// The error is GLFW's own text when no window could be opened.
// `take_fonts`, when given, hands over fonts prepared meanwhile (it may wait for them); it is called
// on the same thread as `create`, just before it.
[[nodiscard]] std::expected<void, std::string> run_window(
    const WindowOptions& options, const AppCreator& create,
    const std::function<PreparedFonts()>& take_fonts = {});

}  // namespace orvane::desktop
