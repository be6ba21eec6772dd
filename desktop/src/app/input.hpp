// Keyboard input before it reaches the widgets. Dear ImGui 1.86 reads keys from io.KeysDown, so a
// press that a focused text field must not see (Ctrl+K, Ctrl+Enter) has to be taken out before the
// frame begins; the window's key callback and the headless driver both pass every key event here.
// Key codes are GLFW's, in the window and in tests alike.
#pragma once
#include <imgui.h>

namespace orvane::desktop {

// The window-wide shortcuts that arrived since the last frame.
struct Shortcuts {
  bool focus_search = false;  // Ctrl+K
  bool compute = false;       // Ctrl+Enter
  bool enter = false;         // Enter with any modifiers, auto-repeat included; left for widgets too
};

// Notes a key event in `shortcuts`; true when the event is Ctrl+K or Ctrl+Enter, which no widget
// may see (the caller then does not pass it on).
bool take_shortcut(Shortcuts& shortcuts, int key, int action, int mods);

// Maps ImGui's navigation keys to GLFW key codes, as the GLFW backend does.
void set_key_map(ImGuiIO& io);

// Applies one key event to the legacy key state, as the GLFW backend's key callback does.
void apply_key(ImGuiIO& io, int key, int action, int mods);

}  // namespace orvane::desktop
