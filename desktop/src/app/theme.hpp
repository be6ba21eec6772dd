// How the window looks: the embedded DejaVu fonts and their families, the dark and light styles,
// the per-frame palette the screens draw with, and the small bold label of the capability page.
//
// Sizes in this file are em sizes in points, as the screens think of them. Dear ImGui sizes a font
// by its ascent minus descent instead, which for DejaVu is 1.1641 em (1.1748 em for Serif Bold);
// `font_pixels` does that conversion, and every font is baked through it.
#pragma once
#include <imgui.h>

#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::desktop {

// The brand colour: the light theme's accent, and the fill of the Compute button in both themes so
// that the one action a page exists for looks the same whichever theme is on.
inline constexpr ImU32 kBrandAccent = IM_COL32(0xe0, 0x30, 0x6f, 0xff);

// The ten colours the screens draw with, picked afresh every frame from two fixed tables.
struct Palette {
  ImU32 background;   // central panel fill
  ImU32 panel;        // top and side panel fill
  ImU32 surface;      // cards and floating windows
  ImU32 border;       // panel borders and widget outlines
  ImU32 text_strong;  // body text
  ImU32 muted;        // secondary text
  ImU32 accent;       // links, highlights, the brand
  ImU32 success;
  ImU32 danger;
  ImU32 input_fill;  // text fields
};
const Palette& palette(bool dark);

// Colours of the theme that Dear ImGui 1.86 has no slot for; the screens draw them themselves.
struct ThemeExtras {
  ImU32 code_background;
  ImU32 hyperlink;
  ImU32 warning_text;
  ImU32 error_text;
  ImU32 selection_outline;  // 1 px
  ImU32 text_cursor;        // 2 px, blinking 0.5 s on and 0.5 s off
};
const ThemeExtras& theme_extras(bool dark);

// The text styles of the screens and the fonts baked for them.
enum class TextStyle { Heading, Body, Button, Small, Monospace };
inline constexpr float kHeadingEm = 22.0f;
inline constexpr float kBodyEm = 14.5f;
inline constexpr float kButtonEm = 14.0f;
inline constexpr float kSmallEm = 12.0f;
inline constexpr float kMonospaceEm = 14.0f;
inline constexpr float kBoldLabelEm = 11.5f;
// The formula families are baked once, large; the typesetter draws them at every size through
// ImDrawList::AddText's font size.
inline constexpr float kMathBakeEm = 21.0f;
inline constexpr float kMinWidgetHeight = 26.0f;

enum class FontFile { Sans, Bold, Mono, Serif, SerifItalic, SerifBold };
// ImGui's size (ascent minus descent, in pixels) for a face at an em size.
float font_pixels(FontFile file, float em);
// The embedded bytes of one face.
std::string_view font_data(FontFile file);

// The fonts of one ImGui context, owned by its atlas. Each is one merged font so that a glyph the
// first face lacks comes from the next face of its family.
struct UiFonts {
  ImFont* body = nullptr;        // proportional: "sans"
  ImFont* button = nullptr;      // proportional
  ImFont* small = nullptr;       // proportional
  ImFont* heading = nullptr;     // "bold": Sans Bold, then Sans
  ImFont* bold_label = nullptr;  // "bold"
  ImFont* mono = nullptr;        // monospace: Sans Mono, then Sans
  ImFont* math = nullptr;        // "math": Serif, then Sans (the typesetter's)
  ImFont* math_it = nullptr;     // "math-it": Serif Italic, Serif, then Sans
  ImFont* math_bf = nullptr;     // "math-bf": Serif Bold, Serif, then Sans
  ImFont* of(TextStyle style) const;
};

// The atlas the typesetter's families ("prose", "math", "math-it", "math-bf") are drawn from.
using MathAtlas = std::unique_ptr<ImFontAtlas>;

// Fonts built into an atlas of their own, before any ImGui context exists: the interface's fonts
// at once, the typesetter's (two thirds of the glyphs, and no screen needs them before a formula
// or a question's echo shows) in a second atlas baked on a thread of its own, from here when
// `typesetter_now` (the first page will show them) or else once the context is asked to. The second
// atlas is laid out exactly as a context without a window lays out its one atlas.
struct PreparedFonts {
  std::unique_ptr<ImFontAtlas> atlas;
  UiFonts fonts;  // without the math families until the context takes them on
  std::unique_ptr<ImVector<ImWchar>> glyph_ranges;  // must outlive the atlas
  std::future<MathAtlas> math;
};
PreparedFonts prepare_fonts(std::initializer_list<std::string_view> extra_texts, bool typesetter_now = false);

// Makes a texture of an atlas's pixels for the renderer and sets the atlas's texture id.
using AtlasUploader = std::function<void(ImFontAtlas& atlas)>;

// One Dear ImGui context with what this file keeps for it: created current, with no ini or log file
// (the program writes no files), destroyed with the object.
class GuiContext {
 public:
  GuiContext();
  // A context on prepared fonts: install_fonts then has nothing left to do.
  explicit GuiContext(PreparedFonts prepared);
  ~GuiContext();
  GuiContext(const GuiContext&) = delete;
  GuiContext& operator=(const GuiContext&) = delete;
  ImGuiContext* imgui() const { return context_; }
  // The GuiContext of the current ImGui context.
  static GuiContext& current();
  // How the math atlas, once baked, becomes a texture (the window's renderer).
  void set_atlas_uploader(AtlasUploader upload) { upload_atlas_ = std::move(upload); }
  // Starts baking the math families of prepared fonts, if that has not begun.
  void start_math_fonts();
  // Takes on the math families: at once when `wait` (starting them if need be), otherwise only if
  // they are already baked. True when the context has them.
  bool take_math_fonts(bool wait);
  // The atlas holding the math families: their own once taken on, else the context's.
  const ImFontAtlas& math_atlas() const;

  UiFonts fonts;
  bool fonts_installed = false;
  std::unique_ptr<ImVector<ImWchar>> glyph_ranges;  // must outlive the atlas
  ImGuiStyle dark_style;
  ImGuiStyle light_style;
  bool styles_made = false;

 private:
  std::unique_ptr<ImFontAtlas> atlas_;  // prepared fonts; otherwise the context owns its atlas
  std::future<MathAtlas> math_pending_;
  MathAtlas math_atlas_;  // the math families when they are not in the context's own atlas
  AtlasUploader upload_atlas_;
  ImGuiContext* context_;
};

// Adds the fonts to the current context's atlas and builds it (the pixels stay on the CPU until a
// renderer uploads them), makes the body font the default. The interface fonts hold the common
// blocks (Latin, Greek, punctuation, arrows, operators, technical symbols) and every character of
// `extra_texts` (the model's descriptor). Fonts are installed once per context.
const UiFonts& install_fonts(std::initializer_list<std::string_view> extra_texts = {});
// The fonts of the current context; install_fonts must have run on it.
const UiFonts& ui_fonts();
// The same with the math families ready to draw: the first call in a window may wait for them to
// be baked and uploads their texture.
const UiFonts& ui_fonts_with_math();

// Writes the dark or light look into the current context's style. Both looks are kept per context,
// so switching back and forth loses nothing.
void apply_theme(bool dark);
// The look kept for a theme in the current context (what apply_theme copies into the live style).
const ImGuiStyle& theme_style(bool dark);
// Spacing and minimum sizes, the same in both looks.
void adjust_text_styles(ImGuiStyle& style);

// A small bold label, in capitals.
void bold_label(ImU32 colour, std::string_view text);
// Unicode upper case of a UTF-8 text (ICU's root locale).
std::string upper_text(std::string_view text);

}  // namespace orvane::desktop
