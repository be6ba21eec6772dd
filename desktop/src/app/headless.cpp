// The windowless frame driver.
#include "desktop/src/app/headless.hpp"

#include <GLFW/glfw3.h>

namespace orvane::desktop {

FrameInput FrameInput::tap(int key, int mods) {
  FrameInput input;
  input.keys = {{key, GLFW_PRESS, mods}, {key, GLFW_RELEASE, mods}};
  return input;
}

FrameInput FrameInput::typed(std::string text) {
  FrameInput input;
  input.text = std::move(text);
  return input;
}

ThreadLauncher DeferredLauncher::launcher() {
  std::shared_ptr<State> state = state_;
  return [state](std::function<void()> body) {
    if (state->refuse) return false;
    state->bodies.push_back(std::move(body));
    return true;
  };
}

void DeferredLauncher::run_all() {
  while (!state_->bodies.empty()) run_one(0);
}

void DeferredLauncher::run_one(std::size_t index) {
  if (index >= state_->bodies.size()) return;
  std::function<void()> body = std::move(state_->bodies[index]);
  state_->bodies.erase(state_->bodies.begin() + static_cast<std::ptrdiff_t>(index));
  body();
}

bool run_at_once(std::function<void()> body) {
  body();
  return true;
}

HeadlessFrames::HeadlessFrames(ImVec2 size, bool fonts) : size_(size) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = size;
  io.DeltaTime = 1.0f / 60.0f;
  set_key_map(io);
  if (fonts) {
    install_fonts();
  } else {
    io.Fonts->AddFontDefault();
    io.Fonts->Build();
  }
  // The atlas pixels are never drawn here; any id but null marks them as uploaded.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
  host_.textures = textures_;
  host_.launch = run_at_once;
}

void HeadlessFrames::resize(ImVec2 size) { size_ = size; }

void HeadlessFrames::frame(const FrameInput& input, const std::function<void(const Shortcuts&)>& body) {
  ImGui::SetCurrentContext(gui_.imgui());
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = size_;
  io.DisplayFramebufferScale = ImVec2(framebuffer_scale_, framebuffer_scale_);
  io.DeltaTime = 1.0f / 60.0f;
  Shortcuts shortcuts;
  // Presses are applied before releases so that a tap within one frame is seen as a press, which a
  // real event loop only gives when the release comes a frame later.
  for (const KeyEvent& e : input.keys) {
    if (e.action == GLFW_RELEASE) continue;
    if (!take_shortcut(shortcuts, e.key, e.action, e.mods)) apply_key(io, e.key, e.action, e.mods);
  }
  io.AddInputCharactersUTF8(input.text.c_str());
  if (input.mouse) io.MousePos = *input.mouse;
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = input.mouse_down[static_cast<std::size_t>(b)];
  io.MouseWheel = input.wheel;
  ImGui::NewFrame();
  body(shortcuts);
  ImGui::Render();
  vertices_ = ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0;
  // Releases land after the frame, so the next frame sees the keys up again.
  for (const KeyEvent& e : input.keys) {
    if (e.action != GLFW_RELEASE) continue;
    if (!take_shortcut(shortcuts, e.key, e.action, e.mods)) apply_key(io, e.key, e.action, e.mods);
  }
  io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
}

}  // namespace orvane::desktop
