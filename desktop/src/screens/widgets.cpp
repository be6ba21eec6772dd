// The shared widgets and the screens' arithmetic.
//
// Boxes narrow the window's work rectangle while their content is drawn, so that every widget and
// wrapped text inside a card measures against the card's inner width; the frame is drawn into a
// channel behind the content once the content's height is known.
#include "desktop/src/screens/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "desktop/src/compute.hpp"
#include "desktop/src/math/wrap.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/pyfmt.hpp"

namespace orvane::desktop::screens {

// Scans the pattern byte by byte, and each "{}" takes the next argument in order. Once the
// arguments run out, any further "{}" is copied as it stands, and extra arguments are ignored: "{}
// of {}" with only "3" gives "3 of {}". At the last byte the compared slice is one character long,
// so it cannot match "{}".
std::string fill_pattern_list(std::string_view pattern, const std::vector<std::string_view>& args) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern.compare(i, 2, "{}") == 0 && next < args.size()) {
      out += args[next++];
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Arithmetic.

ColumnLayout content_column(float available) {
  // The column is 14 points narrower than the available width but never wider than 1180, and the
  // margin centres it. For 1400 the width is 1180 and the margin 110; for 500 the width is 486 and
  // the margin 7. The margin is clamped so it never goes below 0.
  const float width = std::min(available - 14.0f, 1180.0f);
  return {width, std::max((available - width) / 2.0f, 0.0f)};
}

int column_count(float available, float cell, int most) {
  // Worked example: 1000 / 360 floors to 2, which is below most = 3, so the result is 2. A width
  // of 2000 floors to 5 and is capped at 3.
  const float n = std::floor(available / cell);
  if (!(n >= 1.0f)) return 1;  // also catches NaN
  return n >= static_cast<float>(most) ? most : static_cast<int>(n);
}

int figure_columns(float available) { return available >= 900.0f ? 2 : 1; }

ImVec2 figure_image_size(float available, float document_width, float document_height) {
  // A zero, negative or NaN document size gives 0 x 0. Otherwise, for available 800 and a 400 x
  // 300 document, the width is min(800, 640) = 640 and the height is 640 * 300 / 400 = 480.
  if (!(document_width > 0.0f) || !(document_height > 0.0f)) return ImVec2(0.0f, 0.0f);
  const float width = std::max(std::min(available, document_width * 1.6f), 0.0f);
  return ImVec2(width, width * document_height / document_width);
}

std::uint32_t figure_pixel_width(float points, float framebuffer_scale) {
  // Example: 300 points at scale 2 gives 600 pixels. The cap is compared in float before the cast,
  // so a huge value is never converted to an integer that cannot hold it.
  const float pixels = std::floor(points * framebuffer_scale);
  if (!(pixels >= 1.0f)) return 0;  // also catches NaN
  constexpr float kLargest = static_cast<float>(kLargestFigureWidth);
  return pixels >= kLargest ? kLargestFigureWidth : static_cast<std::uint32_t>(pixels);
}

float snap_to_pixel(float points, float framebuffer_scale) {
  // A zero, negative or NaN scale leaves the position unchanged rather than dividing by it.
  // Example: 10.3 at scale 2 becomes 20.6, rounds to 21, and gives back 10.5.
  if (!(framebuffer_scale > 0.0f)) return points;
  return std::round(points * framebuffer_scale) / framebuffer_scale;
}

std::string time_text(double ms) {
  // Below 1 ms the text has two decimals, below 100 ms one, and otherwise none. A NaN fails both
  // comparisons and gets 0 decimals.
  const int decimals = ms < 1.0 ? 2 : ms < 100.0 ? 1 : 0;
  return format_fixed(ms, static_cast<unsigned>(decimals)) + " ms";
}

// The qualified name calls the string overload in the orvane namespace, not this function again.
std::string group_thousands(std::uint64_t n) { return orvane::group_thousands(std::to_string(n)); }

std::string_view outcome_heading(std::string_view outcome) {
  if (outcome == "SOLVED") return "Answer";
  if (outcome == "AMBIGUOUS") return "More than one reading";
  if (outcome == "NO_SOLUTION") return "No admissible answer";
  if (outcome == "OUT_OF_SCOPE") return "Outside this model";
  if (outcome == "INVALID_INPUT") return "An input cannot be used";
  if (outcome == "MISSING_INPUT") return "A value is missing";
  if (outcome == "UNRECOGNIZED_FORMAT") return "Not understood";
  // Any other code, the empty one included, falls through to here.
  return "Not computed";
}

std::string cut_display(std::string_view text, std::size_t most) {
  // Counts lead bytes, meaning every byte whose top bits are not 10. At the lead byte of scalar
  // number most + 1, the text is cut just before it. Example: "héllo" with most 2 gives "hé …". A
  // text of exactly `most` scalars comes back whole, and most 0 turns any non-empty text into "
  // …".
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A scalar value starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == most) return std::string(text.substr(0, i)) + " …";
    ++count;
  }
  return std::string(text);
}

ImU32 faded(ImU32 colour, float factor) {
  ImU32 out = 0;
  // Every byte is scaled, alpha included, so a premultiplied colour fades evenly. A channel of 255
  // at factor 0.5 becomes round(127.5) = 128.
  for (int shift = 0; shift < 32; shift += 8) {
    const float channel = static_cast<float>((colour >> shift) & 0xFFu);
    const float scaled = std::clamp(std::round(channel * factor), 0.0f, 255.0f);
    out |= static_cast<ImU32>(scaled) << shift;
  }
  return out;
}

ImU32 straight_alpha(ImU32 premultiplied) {
  const ImU32 alpha = (premultiplied >> IM_COL32_A_SHIFT) & 0xFFu;
  // Returning early for alpha 0 keeps the division below from dividing by zero. Example: a channel
  // of 64 at alpha 128 becomes round(127.5) = 128.
  if (alpha == 0) return 0;
  ImU32 out = alpha << IM_COL32_A_SHIFT;
  for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
    const float channel = static_cast<float>((premultiplied >> shift) & 0xFFu);
    const float straight = std::clamp(std::round(channel * 255.0f / static_cast<float>(alpha)), 0.0f, 255.0f);
    out |= static_cast<ImU32>(straight) << shift;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Labels.

namespace {

// Pixel sizes are always measured against the Sans font file, whichever font the text is then
// drawn in.
float em_pixels(float em) { return font_pixels(FontFile::Sans, em); }

// A colour of 0 means the theme's text colour, so fully transparent black cannot be asked for.
ImU32 or_text(ImU32 colour) { return colour != 0 ? colour : ImGui::GetColorU32(ImGuiCol_Text); }

}  // namespace

void label(ImFont* font, float em, ImU32 colour, std::string_view text, bool wrap) {
  if (font == nullptr) font = ImGui::GetFont();
  const float px = em_pixels(em);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The font may be one of the typesetter's (the question's italic echo), which in a window lives in
  // an atlas, and so a texture, of its own.
  ImDrawList* painter = ImGui::GetWindowDrawList();
  // The font's own atlas texture is pushed so its glyphs sample the right texture; it is popped
  // again before the item is placed.
  painter->PushTextureID(font->ContainerAtlas->TexID);
  ImVec2 size;
  if (wrap) {
    size = math::draw_wrapped(painter, font, px, or_text(colour), text, ImGui::GetContentRegionAvail().x, pos);
  } else {
    // Unwrapped text is measured with no wrap width. An empty text is measured but never drawn.
    size = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    if (!text.empty()) painter->AddText(font, px, pos, or_text(colour), text.data(), text.data() + text.size());
  }
  painter->PopTextureID();
  // The item is at least 1 point wide and one line tall, so an empty label still takes up a line
  // and can be hovered.
  ImGui::Dummy(ImVec2(std::max(size.x, 1.0f), std::max(size.y, px)));
}

void body_text(std::string_view text, ImU32 colour) { label(ui_fonts().body, kBodyEm, colour, text); }
void small_text(std::string_view text, ImU32 colour) { label(ui_fonts().small, kSmallEm, colour, text); }
void bold_text(float em, std::string_view text, ImU32 colour) { label(ui_fonts().heading, em, colour, text); }
void caption(std::string_view text, ImU32 colour) {
  label(ui_fonts().bold_label, kBoldLabelEm, colour, upper_text(text));
}

bool link(std::string_view id, std::string_view text, ImU32 colour, ImFont* font) {
  if (font == nullptr) font = ui_fonts().body;
  // Only the small font is drawn at the small size; every other font, the default body font
  // included, is drawn at the body size.
  const float px = font == ui_fonts().small ? em_pixels(kSmallEm) : em_pixels(kBodyEm);
  const math::WrapRun run{text, font, px};
  // The text is wrapped before anything is drawn so the button below can take exactly the text's
  // rectangle.
  const math::WrappedText wrapped = math::wrap_runs({&run, 1}, ImGui::GetContentRegionAvail().x);
  const ImVec2 size = math::wrapped_size(wrapped, px);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::PushID(id.data(), id.data() + id.size());
  // The invisible button advances the cursor and supplies the click and hover state; the text is
  // then drawn over its rectangle.
  const bool clicked = ImGui::InvisibleButton("link", ImVec2(std::max(size.x, 1.0f), std::max(size.y, px)));
  ImGui::PopID();
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  math::draw_wrapped_lines(draw, font, px, colour, wrapped, pos);
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // A link that wraps is underlined line by line, each line under its own text: one line the
    // width of the widest would run on under the shorter lines' empty ends.
    for (std::size_t k = 0; k < wrapped.lines.size(); ++k) {
      const float width = wrapped.lines[k].width;
      if (!(width > 0.0f)) continue;
      // Each underline sits one pixel above the bottom of its line, because every line is px tall.
      // Example: line k = 1 with px 16 is underlined 31 points below the top.
      const float y = pos.y + px * static_cast<float>(k + 1) - 1.0f;
      draw->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + width, y), colour);
    }
  }
  return clicked;
}

void vspace(float points) {
  // ImGui adds ItemSpacing.y after the Dummy, so it is subtracted here to make the whole gap equal
  // `points`. A request smaller than the spacing gives a zero-height Dummy.
  ImGui::Dummy(ImVec2(0.0f, std::max(points - ImGui::GetStyle().ItemSpacing.y, 0.0f)));
}

// ---------------------------------------------------------------------------------------------
// Boxes.

namespace {

// The state that begin_box saves and end_box needs: the draw splitter, the style, the top-left
// corner, the outer right edge, and the window's two right edges to restore.
struct OpenBox {
  ImDrawListSplitter splitter;
  BoxStyle style;
  ImVec2 start;
  float right = 0.0f;
  float saved_work = 0.0f;
  float saved_content = 0.0f;
};

std::vector<std::unique_ptr<OpenBox>>& open_boxes() {
  // Boxes form a stack for each thread, so nested boxes must close in the reverse order of
  // opening. end_box pops the most recent one.
  static thread_local std::vector<std::unique_ptr<OpenBox>> boxes;
  return boxes;
}

}  // namespace

BoxStyle card_style(const Palette& p) { return {p.surface, p.border, {16, 16}, {16, 16}, 10.0f}; }
BoxStyle formula_box_style(const Palette& p) { return {p.input_fill, p.border, {14, 14}, {10, 10}, 8.0f}; }
// A stroke of 0 has alpha 0, so value boxes are drawn with a fill and no frame line.
BoxStyle value_box_style(const Palette& p) { return {p.input_fill, 0, {12, 12}, {8, 8}, 8.0f}; }

void begin_box(const BoxStyle& style) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  auto box = std::make_unique<OpenBox>();
  box->style = style;
  box->start = ImGui::GetCursorScreenPos();
  box->right =
      box->start.x + std::max(ImGui::GetContentRegionAvail().x, style.margin_x.x + style.margin_x.y + 1.0f);
  box->saved_work = window->WorkRect.Max.x;
  box->saved_content = window->ContentRegionRect.Max.x;
  ImDrawList* draw = window->DrawList;
  // Content is drawn into channel 1 while it is laid out. Channel 0, which is merged underneath,
  // gets the frame later in end_box.
  box->splitter.Split(draw, 2);
  box->splitter.SetCurrentChannel(draw, 1);
  const float inner_right = box->right - style.margin_x.y;
  // Narrowing both rectangles makes GetContentRegionAvail, wrapping and FlowRow inside the box all
  // measure to the inner right edge.
  window->WorkRect.Max.x = inner_right;
  window->ContentRegionRect.Max.x = inner_right;
  ImGui::SetCursorScreenPos(ImVec2(box->start.x + style.margin_x.x, box->start.y + style.margin_y.x));
  // The group makes the content one item, so end_box can read its bottom edge.
  ImGui::BeginGroup();
  open_boxes().push_back(std::move(box));
}

void end_box() {
  auto& boxes = open_boxes();
  // With no open box, the call does nothing.
  if (boxes.empty()) return;
  std::unique_ptr<OpenBox> box = std::move(boxes.back());
  boxes.pop_back();
  ImGui::EndGroup();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The bottom comes from the content group's rectangle plus the bottom margin.
  const float bottom = ImGui::GetItemRectMax().y + box->style.margin_y.y;
  window->WorkRect.Max.x = box->saved_work;
  window->ContentRegionRect.Max.x = box->saved_content;
  ImDrawList* draw = window->DrawList;
  box->splitter.SetCurrentChannel(draw, 0);
  const ImVec2 max(box->right, bottom);
  // The fill and the stroke are each drawn only when their alpha byte is non-zero.
  if ((box->style.fill >> IM_COL32_A_SHIFT) != 0)
    draw->AddRectFilled(box->start, max, box->style.fill, box->style.radius);
  if ((box->style.stroke >> IM_COL32_A_SHIFT) != 0)
    draw->AddRect(box->start, max, box->style.stroke, box->style.radius, 0, 1.0f);
  box->splitter.Merge(draw);
  // The cursor goes back to the top-left corner and a Dummy covers the whole box, so the layout
  // moves past it and the box is one item.
  ImGui::SetCursorScreenPos(box->start);
  ImGui::Dummy(ImVec2(box->right - box->start.x, bottom - box->start.y));
}

void FlowRow::next(float width) {
  // The first call only records that the row has begun, so that first item stays where it is.
  if (!started_) {
    started_ = true;
    return;
  }
  const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  const float right = ImGui::GetCurrentWindow()->WorkRect.Max.x;
  // Example: the previous item ends at 300, spacing is 8, width is 100 and the right edge is 400.
  // Then 408 > 400, so the item starts a new line. Inside a box, the right edge is the box's inner
  // right.
  if (x + width <= right) ImGui::SameLine();
}

// ---------------------------------------------------------------------------------------------
// Rich text.

void rich_text(const std::vector<RichText>& runs, float wrap_width) {
  std::vector<math::WrapRun> wrap_runs;
  wrap_runs.reserve(runs.size());
  for (const RichText& run : runs) wrap_runs.push_back({run.text, run.font, em_pixels(run.em)});
  const math::WrappedText wrapped = math::wrap_runs(wrap_runs, wrap_width);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  float y = origin.y;
  float widest = 0.0f;
  for (const math::WrapLine& line : wrapped.lines) {
    // The runs of a line share its baseline, under the tallest ascent among them.
    float ascent = 0.0f, descent = 0.0f;
    for (std::size_t i = line.first; i < line.last; ++i) {
      const RichText& run = runs[wrapped.pieces[i].run];
      // Font metrics are scaled from the font's own size to the drawn size. Example: FontSize 20,
      // Ascent 16, drawn at 10 px gives an ascent of 8.
      const float scale = em_pixels(run.em) / run.font->FontSize;
      ascent = std::max(ascent, run.font->Ascent * scale);
      descent = std::max(descent, -run.font->Descent * scale);
    }
    float x = origin.x;
    for (std::size_t i = line.first; i < line.last;) {
      // Consecutive pieces of one run are drawn as one text, so that its glyphs keep their spacing.
      const math::WrapPiece& piece = wrapped.pieces[i];
      const RichText& run = runs[piece.run];
      const char* end = piece.text.data() + piece.text.size();
      float width = piece.width;
      // Pieces are merged only while they belong to the same run and follow each other in memory,
      // so the text from the first piece to `end` is one contiguous range.
      for (++i; i < line.last && wrapped.pieces[i].run == piece.run && wrapped.pieces[i].text.data() == end;
           ++i) {
        end += wrapped.pieces[i].text.size();
        width += wrapped.pieces[i].width;
      }
      const float px = em_pixels(run.em);
      // Each run's top is lowered by the gap between the line's ascent and its own, which puts
      // every run's baseline at y + ascent.
      const float top = y + ascent - run.font->Ascent * (px / run.font->FontSize);
      draw->AddText(run.font, px, ImVec2(x, top), run.colour, piece.text.data(), end);
      x += width;
    }
    widest = std::max(widest, line.width);
    // Each line is as tall as its largest ascent plus its largest descent, which may come from
    // different runs.
    y += ascent + descent;
  }
  // The item is at least 1 x 1, even for no runs at all.
  ImGui::Dummy(ImVec2(std::max(widest, 1.0f), std::max(y - origin.y, 1.0f)));
}

void spinner(ImU32 colour) {
  const float size = ImGui::GetFrameHeight();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size, size));
  // The radius is the frame height's half less 3 points, floored at 1 below. The arc's start turns
  // 6 radians per second and the arc always spans 4.2 radians, drawn with 24 segments.
  const float radius = size * 0.5f - 3.0f;
  const ImVec2 centre(pos.x + size * 0.5f, pos.y + size * 0.5f);
  const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PathArcTo(centre, std::max(radius, 1.0f), start, start + 4.2f, 24);
  draw->PathStroke(colour, 0, 2.5f);
}

bool begin_columns(const char* id, int columns, bool equal) {
  const ImGuiTableFlags flags =
      ImGuiTableFlags_SizingStretchSame | (equal ? ImGuiTableFlags_PreciseWidths : ImGuiTableFlags_None);
  // A column count below 1 is raised to 1. PreciseWidths is added only when `equal` is set.
  return ImGui::BeginTable(id, std::max(columns, 1), flags);
}
void next_column() { ImGui::TableNextColumn(); }
void end_columns() { ImGui::EndTable(); }

namespace {

int grow_string(ImGuiInputTextCallbackData* data) {
  // On each resize the string takes the new length and hands its storage back to ImGui, so edits
  // are written straight into the string.
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

}  // namespace

bool text_field(const char* id, std::string& text, const char* hint, float width, ImGuiInputTextFlags flags) {
  // A width of 0 or less becomes -FLT_MIN, which in ImGui means the full available width.
  ImGui::SetNextItemWidth(width > 0.0f ? width : -FLT_MIN);
  flags |= ImGuiInputTextFlags_CallbackResize;
  if (hint != nullptr) {
    // The buffer size is capacity + 1 because std::string keeps a terminator past its capacity.
    return ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1, flags, grow_string, &text);
  }
  return ImGui::InputText(id, text.data(), text.capacity() + 1, flags, grow_string, &text);
}

bool entered() {
  // Only a fresh press of Enter or keypad Enter counts, not a repeat, and only on the frame the
  // last item was deactivated.
  return ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
}

}  // namespace orvane::desktop::screens
