// Shortcut filtering and the legacy key state of Dear ImGui 1.86.
#include "desktop/src/app/input.hpp"

#include <GLFW/glfw3.h>

namespace orvane::desktop {

namespace {
// Both the main Enter key and the keypad's Enter count, so each shortcut works from either.
bool is_enter(int key) { return key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER; }
}  // namespace

// Any action other than a release (a press or an auto-repeat) sets its flag again, so holding
// Ctrl+K keeps asking for the search box's focus frame after frame.
bool take_shortcut(Shortcuts& shortcuts, int key, int action, int mods) {
  const bool ctrl = (mods & GLFW_MOD_CONTROL) != 0;
  // Releases are checked first so that a release never sets a flag.
  if (action == GLFW_RELEASE) {
    // The release of a taken press is taken too: the field never saw the key go down.
    return ctrl && (key == GLFW_KEY_K || is_enter(key));
  }
  if (ctrl && key == GLFW_KEY_K) {
    shortcuts.focus_search = true;
    return true;
  }
  if (ctrl && is_enter(key)) {
    shortcuts.compute = true;
    return true;
  }
  // Plain Enter, with Shift, Alt or no modifier, is noted but still returns false, so the focused
  // widget receives it as well.
  if (is_enter(key)) shortcuts.enter = true;
  return false;
}

void set_key_map(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
  io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = GLFW_KEY_PAGE_UP;
  io.KeyMap[ImGuiKey_PageDown] = GLFW_KEY_PAGE_DOWN;
  io.KeyMap[ImGuiKey_Home] = GLFW_KEY_HOME;
  io.KeyMap[ImGuiKey_End] = GLFW_KEY_END;
  io.KeyMap[ImGuiKey_Insert] = GLFW_KEY_INSERT;
  io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
  io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
  io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
  io.KeyMap[ImGuiKey_C] = GLFW_KEY_C;
  io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
  io.KeyMap[ImGuiKey_X] = GLFW_KEY_X;
  io.KeyMap[ImGuiKey_Y] = GLFW_KEY_Y;
  io.KeyMap[ImGuiKey_Z] = GLFW_KEY_Z;
}

void apply_key(ImGuiIO& io, int key, int action, int mods) {
  // Negative codes such as GLFW's unknown key, and codes past the end of KeysDown, skip the key
  // state but still update the modifiers below.
  if (key >= 0 && key < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) {
    // An auto-repeat matches neither branch and leaves the key down.
    if (action == GLFW_PRESS) io.KeysDown[key] = true;
    if (action == GLFW_RELEASE) io.KeysDown[key] = false;
  }
  // The modifiers are taken from each event's mods, whatever its key or action, so they follow the
  // latest event.
  io.KeyCtrl = (mods & GLFW_MOD_CONTROL) != 0;
  io.KeyShift = (mods & GLFW_MOD_SHIFT) != 0;
  io.KeyAlt = (mods & GLFW_MOD_ALT) != 0;
  io.KeySuper = (mods & GLFW_MOD_SUPER) != 0;
}

}  // namespace orvane::desktop
