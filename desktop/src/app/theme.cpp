// Fonts, dark and light styles, palette and bold labels of the window.
//
// [SECTION] Palette and theme colours
// [SECTION] Contexts
// [SECTION] Fonts
// [SECTION] Styles
// [SECTION] Labels
#include "desktop/src/app/theme.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <stdexcept>

#include "desktop/src/app/host.hpp"
#include "desktop/src/math/fonts.hpp"
#include "engine/embedded.hpp"

// The faces are embedded once for the whole program: Sans, Sans Bold and Sans Mono are the
// figures' faces too, the Serif faces the formula typesetter's.
ORVANE_EMBEDDED_DECLARE(dejavu_sans)
ORVANE_EMBEDDED_DECLARE(dejavu_sans_bold)
ORVANE_EMBEDDED_DECLARE(dejavu_sans_mono)
ORVANE_EMBEDDED_DECLARE(dejavu_serif)
ORVANE_EMBEDDED_DECLARE(dejavu_serif_italic)
ORVANE_EMBEDDED_DECLARE(dejavu_serif_bold)

namespace orvane::desktop {

//-----------------------------------------------------------------------------
// [SECTION] Palette and theme colours
//-----------------------------------------------------------------------------

namespace {

constexpr ImU32 rgb(unsigned hex, unsigned alpha = 255) {
  return IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
}

ImVec4 colour(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

constexpr Palette kLightPalette{rgb(0xf5f4f8), rgb(0xeeecf3), rgb(0xffffff), rgb(0xe0dee8), rgb(0x1d1b26),
                                rgb(0x6b6878), kBrandAccent, rgb(0x128a5e), rgb(0xb43a2a), rgb(0xfaf9fc)};
constexpr Palette kDarkPalette{rgb(0x121117), rgb(0x17161d), rgb(0x1d1c25), rgb(0x302e3b), rgb(0xe8e6ef),
                               rgb(0xa09dac), rgb(0xff5c93), rgb(0x3dd69b), rgb(0xff8a7a), rgb(0x14131a)};

constexpr ThemeExtras kLightExtras{rgb(0xe6e6e6), kBrandAccent, rgb(0xff6400),
                                   rgb(0xff0000), kBrandAccent, rgb(0x00537d)};
constexpr ThemeExtras kDarkExtras{rgb(0x404040), rgb(0xff5c93), rgb(0xff8f00),
                                  rgb(0xff0000), rgb(0xff5c93), rgb(0xc0deff)};

// The visuals of one theme, by role. Dear ImGui keeps one outline colour for every frame, so the
// per-state outlines and foreground strokes of the widgets collapse onto Border and Text.
struct Visuals {
  unsigned panel_fill, window_fill, faint_fill, text_field, accent;
  unsigned selection_alpha;  // of 255
  unsigned window_outline;
  unsigned text;                       // foreground of labels and buttons at rest
  unsigned inactive, hovered, active;  // button fills by state
  unsigned hovered_outline, active_outline;
  unsigned open_fill, open_weak_fill;
};

constexpr Visuals kDarkVisuals{0x121117, 0x1d1c25, 0x17161d, 0x14131a, 0xff5c93, 115,      0x3c3c3c, 0xe8e6ef,
                               0x3c3c3c, 0x464646, 0x373737, 0x969696, 0xffffff, 0x1b1b1b, 0x2d2d2d};
constexpr Visuals kLightVisuals{0xf5f4f8, 0xffffff, 0xeeecf3, 0xfaf9fc, 0xe0306f,
                                64,       0xbebebe, 0x1d1b26, 0xe6e6e6, 0xdcdcdc,
                                0xa5a5a5, 0x696969, 0x000000, 0xdcdcdc, 0xdcdcdc};

}  // namespace

const Palette& palette(bool dark) { return dark ? kDarkPalette : kLightPalette; }
const ThemeExtras& theme_extras(bool dark) { return dark ? kDarkExtras : kLightExtras; }

//-----------------------------------------------------------------------------
// [SECTION] Contexts
//-----------------------------------------------------------------------------

namespace {

// Where the typesetter finds its families in the current context: the math atlas once taken on
// (waiting for it if need be), otherwise the context's own atlas.
const ImFontAtlas& typesetter_atlas_of_current_context() {
  auto* owner = static_cast<GuiContext*>(ImGui::GetIO().UserData);
  if (owner == nullptr) return *ImGui::GetIO().Fonts;
  owner->take_math_fonts(true);
  return owner->math_atlas();
}

void start_context(GuiContext* owner) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.UserData = owner;
  math::set_typesetter_atlas_source(typesetter_atlas_of_current_context);
}

}  // namespace

GuiContext::GuiContext() : context_(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(context_);
  start_context(this);
}

GuiContext::GuiContext(PreparedFonts prepared)
    : atlas_(std::move(prepared.atlas)),
      math_pending_(std::move(prepared.math)),
      context_(ImGui::CreateContext(atlas_.get())) {
  ImGui::SetCurrentContext(context_);
  start_context(this);
  fonts = prepared.fonts;
  glyph_ranges = std::move(prepared.glyph_ranges);
  fonts_installed = fonts.body != nullptr;
  if (fonts_installed) ImGui::GetIO().FontDefault = fonts.body;
}

GuiContext::~GuiContext() {
  // A formula atlas still baking allocates through Dear ImGui, which counts every allocation in the
  // current context: the bake ends before the context goes. One never started is not started now.
  if (math_pending_.valid() && math_pending_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
    math_pending_.wait();
  ImGui::DestroyContext(context_);
}

GuiContext& GuiContext::current() {
  auto* owner = static_cast<GuiContext*>(ImGui::GetIO().UserData);
  if (owner == nullptr) throw std::logic_error("an ImGui context made outside GuiContext");
  return *owner;
}

//-----------------------------------------------------------------------------
// [SECTION] Fonts
//-----------------------------------------------------------------------------

namespace {

// Characters of the screens, the descriptor and the formulas: Latin with its accents, Greek,
// punctuation (dashes, bullets, primes), super- and subscripts, letterlike symbols (degree Celsius,
// ohm), arrows, mathematical operators, technical symbols, the shapes the screens mark rows with,
// and check marks.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x017F,  // Basic Latin, Latin-1, Latin Extended-A
    0x0370, 0x03FF,  // Greek
    0x2000, 0x206F,  // General Punctuation
    0x2070, 0x209F,  // Superscripts and Subscripts
    0x2100, 0x214F,  // Letterlike Symbols
    0x2190, 0x21FF,  // Arrows
    0x2200, 0x22FF,  // Mathematical Operators
    0x2300, 0x23FF,  // Miscellaneous Technical
    0x25A0, 0x25FF,  // Geometric Shapes
    0x2600, 0x2600,  // the sun of the theme switch
    0x263E, 0x263E,  // and its moon
    0x2713, 0x2717,  // check marks and crosses
    0,
};

ImFont* add_family(ImFontAtlas& atlas, std::initializer_list<FontFile> faces, float em,
                   const ImWchar* ranges) {
  ImFont* font = nullptr;
  bool first = true;
  for (FontFile face : faces) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes are part of the program
    config.MergeMode = !first;
    // Interface text sits on whole pixels, where oversampling buys nothing and costs start-up time.
    config.PixelSnapH = true;
    config.OversampleH = 1;
    config.OversampleV = 1;
    std::string_view data = font_data(face);
    ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<char*>(data.data()), static_cast<int>(data.size()),
                                               font_pixels(face, em), &config, ranges);
    if (first) font = added;
    first = false;
  }
  return font;
}

}  // namespace

float font_pixels(FontFile file, float em) {
  // (ascent - descent) / units per em of the hhea tables: (1901 + 483) / 2048, and (1923 + 483) /
  // 2048 for Serif Bold, whose ascent is taller.
  const float ratio = file == FontFile::SerifBold ? 1.1748046875f : 1.1640625f;
  return em * ratio;
}

std::string_view font_data(FontFile file) {
  switch (file) {
    case FontFile::Sans: return ORVANE_EMBEDDED(dejavu_sans);
    case FontFile::Bold: return ORVANE_EMBEDDED(dejavu_sans_bold);
    case FontFile::Mono: return ORVANE_EMBEDDED(dejavu_sans_mono);
    case FontFile::Serif: return ORVANE_EMBEDDED(dejavu_serif);
    case FontFile::SerifItalic: return ORVANE_EMBEDDED(dejavu_serif_italic);
    case FontFile::SerifBold: return ORVANE_EMBEDDED(dejavu_serif_bold);
  }
  return {};
}

ImFont* UiFonts::of(TextStyle style) const {
  switch (style) {
    case TextStyle::Heading: return heading;
    case TextStyle::Body: return body;
    case TextStyle::Button: return button;
    case TextStyle::Small: return small;
    case TextStyle::Monospace: return mono;
  }
  return body;
}

namespace {

void start_atlas(ImFontAtlas& atlas) {
  atlas.Clear();
  // A wide atlas keeps the texture's height (and so the one upload) moderate.
  atlas.TexDesiredWidth = 4096;
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
}

// The blocks above, and every character the model's texts use besides.
void build_glyph_ranges(ImVector<ImWchar>& glyph_ranges, std::initializer_list<std::string_view> extra_texts) {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(kGlyphRanges);
  for (std::string_view text : extra_texts) builder.AddText(text.data(), text.data() + text.size());
  glyph_ranges.clear();
  builder.BuildRanges(&glyph_ranges);
}

void add_interface_fonts(ImFontAtlas& atlas, UiFonts& f, const ImWchar* ranges) {
  using F = FontFile;
  f.body = add_family(atlas, {F::Sans}, kBodyEm, ranges);
  f.button = add_family(atlas, {F::Sans}, kButtonEm, ranges);
  f.small = add_family(atlas, {F::Sans}, kSmallEm, ranges);
  f.heading = add_family(atlas, {F::Bold, F::Sans}, kHeadingEm, ranges);
  f.bold_label = add_family(atlas, {F::Bold, F::Sans}, kBoldLabelEm, ranges);
  f.mono = add_family(atlas, {F::Mono, F::Sans}, kMonospaceEm, ranges);
}

// The formula families, named as the typesetter finds them in the atlas and baked without pixel
// snapping, since formulas are drawn at any size; their "prose" is DejaVu Sans at the same size.
void add_typesetter_fonts(ImFontAtlas& atlas) { math::add_math_fonts(atlas, kMathBakeEm); }

// A font knows its configuration (and so its family name) once the atlas is built.
void note_math_fonts(const ImFontAtlas& atlas, UiFonts& f) {
  for (ImFont* font : atlas.Fonts) {
    if (font->ConfigData == nullptr) continue;
    const std::string_view name = font->ConfigData->Name;
    if (name == "math") f.math = font;
    if (name == "math-it") f.math_it = font;
    if (name == "math-bf") f.math_bf = font;
  }
}

// Everything, as in the one atlas of a context without a window: the interface's fonts come first
// there too, so that every formula glyph lies where it lies there and is drawn to the same pixels.
// Only the typesetter's families of it are used.
void fill_whole_atlas(ImFontAtlas& atlas, UiFonts& f, const ImWchar* ranges) {
  start_atlas(atlas);
  add_interface_fonts(atlas, f, ranges);
  add_typesetter_fonts(atlas);
  atlas.Build();
  note_math_fonts(atlas, f);
}

MathAtlas bake_math_atlas(const ImWchar* ranges) {
  auto atlas = std::make_unique<ImFontAtlas>();
  UiFonts unused;
  fill_whole_atlas(*atlas, unused, ranges);
  return atlas;
}

// With no thread to spare, the first screen that needs the formula fonts bakes them.
std::future<MathAtlas> start_math_atlas(const ImWchar* ranges) {
  return start_beside([ranges] { return bake_math_atlas(ranges); });
}

}  // namespace

void GuiContext::start_math_fonts() {
  if (fonts.math != nullptr || math_pending_.valid() || !glyph_ranges) return;
  math_pending_ = start_math_atlas(glyph_ranges->Data);
}

bool GuiContext::take_math_fonts(bool wait) {
  if (fonts.math != nullptr) return true;
  if (wait) start_math_fonts();
  if (!math_pending_.valid()) return false;
  if (!wait && math_pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  math_atlas_ = math_pending_.get();
  if (upload_atlas_) upload_atlas_(*math_atlas_);
  note_math_fonts(*math_atlas_, fonts);
  return fonts.math != nullptr;
}

const ImFontAtlas& GuiContext::math_atlas() const {
  return math_atlas_ ? *math_atlas_ : *ImGui::GetIO().Fonts;
}

PreparedFonts prepare_fonts(std::initializer_list<std::string_view> extra_texts, bool typesetter_now) {
  PreparedFonts prepared;
  prepared.atlas = std::make_unique<ImFontAtlas>();
  prepared.glyph_ranges = std::make_unique<ImVector<ImWchar>>();
  build_glyph_ranges(*prepared.glyph_ranges, extra_texts);
  start_atlas(*prepared.atlas);
  add_interface_fonts(*prepared.atlas, prepared.fonts, prepared.glyph_ranges->Data);
  prepared.atlas->Build();
  // The ranges live as long as the context that takes these fonts, and so outlive both atlases.
  if (typesetter_now) prepared.math = start_math_atlas(prepared.glyph_ranges->Data);
  return prepared;
}

const UiFonts& install_fonts(std::initializer_list<std::string_view> extra_texts) {
  GuiContext& owner = GuiContext::current();
  if (owner.fonts_installed) return owner.fonts;
  if (!owner.glyph_ranges) owner.glyph_ranges = std::make_unique<ImVector<ImWchar>>();
  // One atlas for everything: a context without a window (the self-test's, the tests') typesets
  // at once.
  build_glyph_ranges(*owner.glyph_ranges, extra_texts);
  fill_whole_atlas(*ImGui::GetIO().Fonts, owner.fonts, owner.glyph_ranges->Data);
  ImGui::GetIO().FontDefault = owner.fonts.body;
  owner.fonts_installed = true;
  return owner.fonts;
}

const UiFonts& ui_fonts() { return GuiContext::current().fonts; }

const UiFonts& ui_fonts_with_math() {
  GuiContext& owner = GuiContext::current();
  owner.take_math_fonts(true);
  return owner.fonts;
}

//-----------------------------------------------------------------------------
// [SECTION] Styles
//-----------------------------------------------------------------------------

namespace {

ImGuiStyle make_style(bool dark) {
  ImGuiStyle style;
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const Visuals& v = dark ? kDarkVisuals : kLightVisuals;
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = colour(rgb(v.text));
  c[ImGuiCol_WindowBg] = colour(rgb(v.window_fill));
  c[ImGuiCol_ChildBg] = colour(rgb(v.panel_fill, 0));
  c[ImGuiCol_PopupBg] = colour(rgb(v.window_fill));
  c[ImGuiCol_Border] = colour(rgb(v.window_outline));
  c[ImGuiCol_FrameBg] = colour(rgb(v.text_field));
  c[ImGuiCol_FrameBgHovered] = colour(rgb(v.text_field));
  c[ImGuiCol_FrameBgActive] = colour(rgb(v.text_field));
  c[ImGuiCol_TitleBg] = colour(rgb(v.window_fill));
  c[ImGuiCol_TitleBgActive] = colour(rgb(v.window_fill));
  c[ImGuiCol_TitleBgCollapsed] = colour(rgb(v.window_fill));
  c[ImGuiCol_MenuBarBg] = colour(rgb(v.panel_fill));
  c[ImGuiCol_CheckMark] = colour(rgb(v.text));
  c[ImGuiCol_SliderGrab] = colour(rgb(v.hovered));
  c[ImGuiCol_SliderGrabActive] = colour(rgb(v.active));
  c[ImGuiCol_Button] = colour(rgb(v.inactive));
  c[ImGuiCol_ButtonHovered] = colour(rgb(v.hovered));
  c[ImGuiCol_ButtonActive] = colour(rgb(v.active));
  // Selected rows are filled with the selection colour; hovered and pressed rows like buttons.
  c[ImGuiCol_Header] = colour(rgb(v.accent, v.selection_alpha));
  c[ImGuiCol_HeaderHovered] = colour(rgb(v.hovered));
  c[ImGuiCol_HeaderActive] = colour(rgb(v.active));
  c[ImGuiCol_Separator] = colour(rgb(v.window_outline));
  c[ImGuiCol_SeparatorHovered] = colour(rgb(v.hovered_outline));
  c[ImGuiCol_SeparatorActive] = colour(rgb(v.active_outline));
  c[ImGuiCol_ResizeGrip] = colour(rgb(v.window_outline, 0));
  c[ImGuiCol_ResizeGripHovered] = colour(rgb(v.hovered_outline));
  c[ImGuiCol_ResizeGripActive] = colour(rgb(v.active_outline));
  c[ImGuiCol_TableRowBgAlt] = colour(rgb(v.faint_fill));
  c[ImGuiCol_TextSelectedBg] = colour(rgb(v.accent, v.selection_alpha));
  c[ImGuiCol_NavHighlight] = colour(rgb(v.accent));
  c[ImGuiCol_ScrollbarBg] = colour(rgb(v.panel_fill, 0));

  style.WindowRounding = 10.0f;
  style.PopupRounding = 6.0f;
  style.ChildRounding = 2.0f;
  style.FrameRounding = 6.0f;
  style.GrabRounding = 6.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 0.0f;
  adjust_text_styles(style);
  return style;
}

}  // namespace

void adjust_text_styles(ImGuiStyle& style) {
  style.ItemSpacing = ImVec2(8.0f, 7.0f);
  style.FramePadding = ImVec2(10.0f, 5.0f);
}

const ImGuiStyle& theme_style(bool dark) {
  GuiContext& owner = GuiContext::current();
  if (!owner.styles_made) {
    owner.dark_style = make_style(true);
    owner.light_style = make_style(false);
    owner.styles_made = true;
  }
  return dark ? owner.dark_style : owner.light_style;
}

void apply_theme(bool dark) {
  GuiContext& owner = GuiContext::current();
  const ImGuiStyle& chosen = theme_style(dark);
  ImGui::GetStyle() = chosen;
  adjust_text_styles(owner.dark_style);
  adjust_text_styles(owner.light_style);
}

//-----------------------------------------------------------------------------
// [SECTION] Labels
//-----------------------------------------------------------------------------

std::string upper_text(std::string_view text) {
  icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toUpper(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

void bold_label(ImU32 colour_, std::string_view text) {
  const std::string upper = upper_text(text);
  ImGui::PushFont(ui_fonts().bold_label);
  ImGui::PushStyleColor(ImGuiCol_Text, colour_);
  ImGui::TextUnformatted(upper.data(), upper.data() + upper.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace orvane::desktop
