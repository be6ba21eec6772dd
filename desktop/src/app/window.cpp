// The GLFW window, its OpenGL context and the event loop.
//
// The loop sleeps in glfwWaitEvents while nothing happens: the program uses no processor when the
// user is idle. Input, a resize or a worker's wake-up (glfwPostEmptyEvent) starts a few frames
// (Dear ImGui settles hover and layout over two or three), and the application asks for more while
// something moves.
#include "desktop/src/app/window.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <vector>

#include "desktop/src/app/theme.hpp"
#include "engine/embedded.hpp"

ORVANE_EMBEDDED_DECLARE(app_icon)

namespace orvane::desktop {

std::string_view embedded_icon_png() { return ORVANE_EMBEDDED(app_icon); }

std::optional<Icon> decode_icon(std::string_view png) {
  if (png.empty() || png.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &width, &height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  Icon icon;
  icon.width = width;
  icon.height = height;
  icon.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  stbi_image_free(pixels);
  return icon;
}

namespace {

// GLFW reports errors through a callback; the last one is the reason a window could not open.
std::string& last_glfw_error() {
  static std::string text;
  return text;
}
void on_glfw_error(int, const char* description) {
  last_glfw_error() = description ? description : "unknown error";
}

class GlTextures : public TextureUploader {
 public:
  ImTextureID upload(std::string_view, int width, int height, const unsigned char* rgba) override {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
  }
  void release(ImTextureID id) override {
    // Textures outlive nothing but the window: after it has gone there is no context to free in.
    if (!alive) return;
    GLuint texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    glDeleteTextures(1, &texture);
  }
  bool alive = true;
};

// Font atlases hold one channel. Uploaded as GL_R8 and read through the swizzle as white with
// that alpha, they cost a quarter of the RGBA texture the OpenGL backend would make, and none of
// its conversion; the sampled colours are the same. Filtering is the backend's: linear, with the
// default wrapping.
GLuint upload_font_atlas(ImFontAtlas& atlas) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  GLint last_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last_texture));
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)));
  // The pixels now live in the texture; the glyph tables stay.
  atlas.ClearTexData();
  return texture;
}

// The backend makes its shaders and buffers together with an RGBA font texture of whatever atlas
// the context holds. It is handed a one-pixel atlas for that, so that the real one is uploaded
// once, above; the backend frees its one-pixel texture at shutdown.
void create_backend_objects() {
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas placeholder;
  placeholder.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
  placeholder.TexPixelsRGBA32[0] = 0;
  placeholder.TexWidth = 1;
  placeholder.TexHeight = 1;
  ImFontAtlas* fonts = io.Fonts;
  io.Fonts = &placeholder;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  io.Fonts = fonts;
}

struct LoopState {
  Shortcuts shortcuts;
  int settle_frames = 3;
};
std::atomic<bool> g_woken{false};
// Workers may still wake the window while it closes; they post only while GLFW is up.
std::mutex g_wake_lock;
bool g_wake_open = false;

void wake_window() {
  g_woken.store(true);
  std::lock_guard<std::mutex> hold(g_wake_lock);
  if (g_wake_open) glfwPostEmptyEvent();
}

LoopState& loop_of(GLFWwindow* window) { return *static_cast<LoopState*>(glfwGetWindowUserPointer(window)); }

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  LoopState& loop = loop_of(window);
  loop.settle_frames = 3;
  if (take_shortcut(loop.shortcuts, key, action, mods)) return;
  ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
}
void on_char(GLFWwindow* window, unsigned int c) {
  loop_of(window).settle_frames = 3;
  ImGui_ImplGlfw_CharCallback(window, c);
}
void on_mouse_button(GLFWwindow* window, int button, int action, int mods) {
  loop_of(window).settle_frames = 3;
  ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
}
void on_scroll(GLFWwindow* window, double x, double y) {
  loop_of(window).settle_frames = 3;
  ImGui_ImplGlfw_ScrollCallback(window, x, y);
}
void on_focus(GLFWwindow* window, int focused) {
  loop_of(window).settle_frames = 3;
  ImGui_ImplGlfw_WindowFocusCallback(window, focused);
}
void on_cursor_enter(GLFWwindow* window, int entered) {
  loop_of(window).settle_frames = 3;
  ImGui_ImplGlfw_CursorEnterCallback(window, entered);
}
void on_cursor_pos(GLFWwindow* window, double, double) { loop_of(window).settle_frames = 3; }
void on_resize(GLFWwindow* window, int, int) { loop_of(window).settle_frames = 3; }
void on_refresh(GLFWwindow* window) { loop_of(window).settle_frames = 3; }

void wait_for_events(const LoopState& loop, const FrameApp& app) {
  if (loop.settle_frames > 0) {
    glfwPollEvents();
    return;
  }
  const double wait = app.next_frame_in();
  if (wait <= 0.0) {
    glfwPollEvents();
  } else if (std::isfinite(wait)) {
    glfwWaitEventsTimeout(wait);
  } else {
    glfwWaitEvents();
  }
}

// What is made beside the window's creation: the Dear ImGui context on its fonts, the application,
// and, when it needs nothing uploaded, its first frame. Building that frame needs only the fonts
// and the window's size, so it is done while the window is being made.
struct Prepared {
  std::unique_ptr<GuiContext> gui;
  std::unique_ptr<FrameApp> app;
  ImVec2 first_frame_size{0.0f, 0.0f};  // the size it was built for; zero when not built
  // Atlases taken on before the renderer existed.
  std::shared_ptr<std::vector<ImFontAtlas*>> atlases_to_upload =
      std::make_shared<std::vector<ImFontAtlas*>>();
};

Prepared prepare(const WindowOptions& options, const AppCreator& create,
                 const std::function<PreparedFonts()>& take_fonts, Host host) {
  Prepared prepared;
  prepared.gui = take_fonts ? std::make_unique<GuiContext>(take_fonts()) : std::make_unique<GuiContext>();
  ImGuiIO& io = ImGui::GetIO();
  set_key_map(io);
  // An atlas taken on now cannot be uploaded yet; it is once the renderer exists.
  prepared.gui->set_atlas_uploader(
      [list = prepared.atlases_to_upload](ImFontAtlas& atlas) { list->push_back(&atlas); });
  prepared.app = create(host);
  if (!prepared.app->frame_needs_no_uploads()) return prepared;
  // What the platform and renderer back ends set up before a first frame: the window's size at
  // scale 1, their first time step, and their capabilities.
  const ImVec2 size(static_cast<float>(options.width), static_cast<float>(options.height));
  io.DisplaySize = size;
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  io.DeltaTime = 1.0f / 60.0f;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_HasSetMousePos |
                     ImGuiBackendFlags_RendererHasVtxOffset;
  ImGui::NewFrame();
  prepared.app->frame(Shortcuts{});
  ImGui::Render();
  prepared.first_frame_size = size;
  return prepared;
}

// The draw commands of a frame built before the font atlas was uploaded name no texture; the atlas
// is the only texture that can exist by then.
void name_font_texture(ImDrawData& data, ImTextureID font_texture) {
  for (int i = 0; i < data.CmdListsCount; ++i)
    for (ImDrawCmd& command : data.CmdLists[i]->CmdBuffer)
      if (command.TextureId == ImTextureID{}) command.TextureId = font_texture;
}

// The prepared first frame may be shown when it was built for the window as it is.
bool fits(const Prepared& prepared, GLFWwindow* window) {
  if (prepared.first_frame_size.x <= 0.0f || !prepared.atlases_to_upload->empty()) return false;
  int width = 0, height = 0, fb_width = 0, fb_height = 0;
  glfwGetWindowSize(window, &width, &height);
  glfwGetFramebufferSize(window, &fb_width, &fb_height);
  const ImVec2 size = prepared.first_frame_size;
  return width == static_cast<int>(size.x) && height == static_cast<int>(size.y) && fb_width == width &&
         fb_height == height;
}

void draw(GLFWwindow* window) {
  int fb_width = 0, fb_height = 0;
  glfwGetFramebufferSize(window, &fb_width, &fb_height);
  glViewport(0, 0, fb_width, fb_height);
  const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window);
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> run_window(const WindowOptions& options,
                                                          const AppCreator& create,
                                                          const std::function<PreparedFonts()>& take_fonts) {
  auto textures = std::make_shared<GlTextures>();
  Host host;
  host.textures = textures;
  host.wake = wake_window;
  std::future<Prepared> preparing =
      start_beside([&options, &create, &take_fonts, host] { return prepare(options, create, take_fonts, host); });
  // The context and the application are the window's from here on, whatever becomes of it.
  auto take_prepared = [&preparing] {
    Prepared prepared = preparing.get();
    ImGui::SetCurrentContext(prepared.gui->imgui());
    return prepared;
  };
  glfwSetErrorCallback(on_glfw_error);
  last_glfw_error().clear();
  // X11 only: the Debian library is built for it, and under Wayland it runs through XWayland.
  if (!glfwInit()) {
    take_prepared();
    return std::unexpected(last_glfw_error().empty() ? "GLFW cannot start" : last_glfw_error());
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
  GLFWwindow* window =
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    std::string reason = last_glfw_error().empty() ? "no window was created" : last_glfw_error();
    take_prepared();
    glfwTerminate();
    return std::unexpected(reason);
  }
  glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  if (options.icon && options.icon->width > 0 && options.icon->height > 0) {
    GLFWimage image{options.icon->width, options.icon->height,
                    const_cast<unsigned char*>(options.icon->rgba.data())};
    glfwSetWindowIcon(window, 1, &image);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  LoopState loop;
  glfwSetWindowUserPointer(window, &loop);
  {
    Prepared prepared = take_prepared();
    GuiContext& gui = *prepared.gui;
    std::unique_ptr<FrameApp> app = std::move(prepared.app);
    // The backend's own callbacks are replaced by ours, which pass everything on but the shortcuts.
    ImGui_ImplGlfw_InitForOpenGL(window, false);
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_cursor_enter);
    glfwSetCursorPosCallback(window, on_cursor_pos);
    glfwSetFramebufferSizeCallback(window, on_resize);
    glfwSetWindowRefreshCallback(window, on_refresh);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    create_backend_objects();
    std::vector<GLuint> font_textures;
    font_textures.push_back(upload_font_atlas(*ImGui::GetIO().Fonts));
    for (ImFontAtlas* atlas : *prepared.atlases_to_upload) font_textures.push_back(upload_font_atlas(*atlas));
    gui.set_atlas_uploader([&font_textures](ImFontAtlas& atlas) { font_textures.push_back(upload_font_atlas(atlas)); });
    {
      std::lock_guard<std::mutex> hold(g_wake_lock);
      g_wake_open = true;
    }
    // What follows every frame on screen. Baking the typesetter's fonts beside the first frame
    // would slow it; they start once it shows.
    bool shown = false;
    auto presented = [&] {
      gui.start_math_fonts();
      if (!shown) {
        app->first_frame_shown();
        shown = true;
      }
      if (loop.settle_frames > 0) --loop.settle_frames;
    };
    if (fits(prepared, window)) {
      name_font_texture(*ImGui::GetDrawData(), ImGui::GetIO().Fonts->TexID);
      draw(window);
      presented();
    }

    while (!glfwWindowShouldClose(window)) {
      wait_for_events(loop, *app);
      if (g_woken.exchange(false)) loop.settle_frames = std::max(loop.settle_frames, 1);
      // The math fonts are taken on between frames as soon as they are baked, so that the first
      // formula rarely has to wait for them.
      gui.take_math_fonts(false);
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      ImGui::NewFrame();
      Shortcuts shortcuts = loop.shortcuts;
      loop.shortcuts = {};
      app->frame(shortcuts);
      ImGui::Render();
      draw(window);
      presented();
    }
    {
      std::lock_guard<std::mutex> hold(g_wake_lock);
      g_wake_open = false;
    }
    // The application's textures go first, while the context they live in still exists.
    app.reset();
    textures->alive = false;
    glDeleteTextures(static_cast<GLsizei>(font_textures.size()), font_textures.data());
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  return {};
}

}  // namespace orvane::desktop
