// The widgets every screen is built from, written once: cards, value and formula boxes,
// flowing rows, labels in any family and size, rich text runs, links, the spinner, lines of
// equal-width columns and the text field bound to a std::string. Beside them, the pure arithmetic
// of the screens (column widths, column counts, figure image sizes, time and number texts), kept
// apart from drawing so that it can be checked without a frame.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "desktop/src/app/theme.hpp"

namespace orvane::desktop::screens {

// ---------------------------------------------------------------------------------------------
// Texts.

// A pattern with each "{}" replaced by the next argument; integers are written in decimal.
std::string fill_pattern_list(std::string_view pattern, const std::vector<std::string_view>& args);
template <class T>
std::string fill_arg(const T& value) {
  if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else {
    return std::string(std::string_view(value));
  }
}
template <class... T>
std::string fill(std::string_view pattern, const T&... args) {
  const std::string texts[] = {fill_arg(args)..., std::string()};
  std::vector<std::string_view> list(std::begin(texts), std::end(texts) - 1);
  return fill_pattern_list(pattern, list);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic.

// The central content column for an available width: min(W - 14, 1180), centred.
struct ColumnLayout {
  float width;
  float margin;
};
ColumnLayout content_column(float available);

// floor(available / cell) clamped to 1..most; 0, negative or not a number gives 1.
int column_count(float available, float cell, int most);
inline int topic_columns(float available) { return column_count(available, 360.0f, 3); }
inline int input_columns(float available) { return column_count(available, 330.0f, 3); }
// Figures side by side: 2 from 900 points on, else 1 (also for a width that is not a number).
int figure_columns(float available);

// How a figure whose picture is w x h units (its pixels divided by the scale they were drawn at)
// is shown in `available` points: at most 1.6 times its own size, with its proportions.
ImVec2 figure_image_size(float available, float document_width, float document_height);
// The whole device pixels across an image shown `points` wide with the window's framebuffer scale
// (device pixels per point): what a figure is rasterised at to be drawn pixel for pixel. 0 for
// nothing to draw; at most kLargestFigureWidth, the widest image the renderer makes.
std::uint32_t figure_pixel_width(float points, float framebuffer_scale);
// A position in points moved to the nearest whole device pixel.
float snap_to_pixel(float points, float framebuffer_scale);

// "0.50 ms", "42.3 ms", "100 ms".
std::string time_text(double ms);
// Digits in groups of three from the right, separated by ",".
std::string group_thousands(std::uint64_t n);
// The answer card's heading for an outcome code.
std::string_view outcome_heading(std::string_view outcome);
// The first `most` Unicode scalar values of a UTF-8 text, followed by " …" when it was longer.
std::string cut_display(std::string_view text, std::size_t most);
// A colour with its four premultiplied channels multiplied by `factor`, rounded and clamped.
ImU32 faded(ImU32 colour, float factor);
// A premultiplied colour in the straight alpha that Dear ImGui blends with: each colour channel
// divided by the alpha, rounded and clamped; a colour with alpha 0 gives 0.
ImU32 straight_alpha(ImU32 premultiplied);

// ---------------------------------------------------------------------------------------------
// Drawing.

inline constexpr float kCardSpace = 10.0f;

// A label in a font at an em size, wrapped at the available width when `wrap` is set (at spaces
// only, by math::wrap_runs, as every wrapped text); the item is the label's rectangle, so it can be
// hovered.
void label(ImFont* font, float em, ImU32 colour, std::string_view text, bool wrap = true);
// The body, small and monospace styles in the theme's text colour, or a given one.
void body_text(std::string_view text, ImU32 colour = 0);
void small_text(std::string_view text, ImU32 colour = 0);
// A bold label at an em size (headings, titles).
void bold_text(float em, std::string_view text, ImU32 colour = 0);
// The caption style: capitals, 11.5 points, bold, wrapped.
void caption(std::string_view text, ImU32 colour);

// A clickable text in the accent colour, wrapped at the available width, underlined on hover.
// True on the frame it is clicked.
bool link(std::string_view id, std::string_view text, ImU32 colour, ImFont* font = nullptr);

// A framed region: begin_box ... end_box. The content's width is the available width minus the
// margins; the frame is drawn behind the content once its height is known.
struct BoxStyle {
  ImU32 fill;
  ImU32 stroke;     // 0 for none
  ImVec2 margin_x;  // left, right
  ImVec2 margin_y;  // top, bottom
  float radius;
};
void begin_box(const BoxStyle& style);
void end_box();
BoxStyle card_style(const Palette& palette);
BoxStyle formula_box_style(const Palette& palette);
BoxStyle value_box_style(const Palette& palette);
// A card followed by its 10 points of space.
inline void begin_card(const Palette& palette) { begin_box(card_style(palette)); }
void vspace(float points);
inline void end_card() {
  end_box();
  vspace(kCardSpace);
}

// A flowing row: each item after the first goes on the same line when its width fits, else on the
// next. Call `next(width)` before every item but the first.
class FlowRow {
 public:
  void next(float width);

 private:
  bool started_ = false;
};

// One styled run of rich text.
struct RichText {
  std::string text;
  ImFont* font;
  float em;
  ImU32 colour;
};
// The runs as one text, wrapped at its spaces at `wrap_width` (where two runs meet without a space
// is no place to break), each line's runs on a shared baseline. The item is the text's rectangle.
void rich_text(const std::vector<RichText>& runs, float wrap_width);

// A turning arc as tall as the frame height.
void spinner(ImU32 colour);

// A line of equal-width columns; `id` must be unique in the window. Returns false when nothing is
// drawn (then no end_columns).
// `equal` makes every column the same whole width, leaving the rounding's spare points unused
// rather than handing them to some columns.
bool begin_columns(const char* id, int columns, bool equal = false);
void next_column();
void end_columns();

// A single-line text field bound to a std::string. True when the text changed.
bool text_field(const char* id, std::string& text, const char* hint = nullptr, float width = -1.0f,
                ImGuiInputTextFlags flags = 0);
// The last item lost keyboard focus in this frame and Enter was pressed.
bool entered();

}  // namespace orvane::desktop::screens
