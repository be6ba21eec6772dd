// Frames without a window, for tests, benchmarks and the self-test: a Dear ImGui context of its own
// with the application's fonts, scripted keys, text and mouse, textures kept in memory, and thread
// launchers that run bodies at once or when told.
#pragma once
#include <imgui.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/src/app/host.hpp"
#include "desktop/src/app/input.hpp"
#include "desktop/src/app/theme.hpp"

namespace orvane::desktop {

struct KeyEvent {
  int key;     // GLFW key code
  int action;  // GLFW_PRESS, GLFW_REPEAT or GLFW_RELEASE
  int mods;    // GLFW_MOD_* bits
};

// The input of one frame, applied before it begins.
struct FrameInput {
  std::vector<KeyEvent> keys;
  std::string text;                  // characters typed, UTF-8
  std::optional<ImVec2> mouse;       // pointer position; absent keeps the last one
  std::array<bool, 3> mouse_down{};  // left, right, middle held during the frame
  float wheel = 0.0f;

  // A press and release of one key, with modifiers.
  static FrameInput tap(int key, int mods = 0);
  static FrameInput typed(std::string text);
};

// Runs thread bodies when asked, in the order they were started: lets a test decide when a worker's
// result arrives. `refuse` makes the next starts fail, as when the system has no threads left.
class DeferredLauncher {
 public:
  ThreadLauncher launcher();
  // Runs the pending bodies (also those that they start), first started first.
  void run_all();
  // Runs only the body started `index`-th among those still pending.
  void run_one(std::size_t index);
  std::size_t pending() const { return state_->bodies.size(); }
  void refuse(bool on) { state_->refuse = on; }

 private:
  struct State {
    std::deque<std::function<void()>> bodies;
    bool refuse = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs every body at once, on the calling thread.
bool run_at_once(std::function<void()> body);

class HeadlessFrames {
 public:
  explicit HeadlessFrames(ImVec2 size = ImVec2(1320.0f, 860.0f), bool fonts = true);
  HeadlessFrames(const HeadlessFrames&) = delete;
  HeadlessFrames& operator=(const HeadlessFrames&) = delete;

  // One frame: applies the input, calls `body` between NewFrame and Render with the shortcuts taken
  // out of the input, and keeps the draw data until the next frame.
  void frame(const FrameInput& input, const std::function<void(const Shortcuts&)>& body);
  void resize(ImVec2 size);
  // Device pixels per point, as a window backend reports for a high-density screen; 1 at first.
  void set_framebuffer_scale(float scale) { framebuffer_scale_ = scale; }

  Host& host() { return host_; }
  MemoryTextures& textures() { return *textures_; }
  GuiContext& gui() { return gui_; }
  // Vertices drawn by the last frame: a cheap check that something was laid out.
  int vertices() const { return vertices_; }

 private:
  GuiContext gui_;
  std::shared_ptr<MemoryTextures> textures_ = std::make_shared<MemoryTextures>();
  Host host_;
  ImVec2 size_;
  float framebuffer_scale_ = 1.0f;
  int vertices_ = 0;
};

}  // namespace orvane::desktop
