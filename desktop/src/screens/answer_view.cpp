// The sections under the inputs card: the answer card (outcome heading, value boxes with Copy,
// the equation line, assumptions and timing), the explanation card, and the figures, one card per
// figure in rows of one or two.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"

namespace orvane::desktop::screens {

namespace {

constexpr std::size_t kDisplayCut = 1500;

void value_line(const ValueRow& row, std::size_t index, const Palette& palette) {
  const UiFonts& fonts = ui_fonts();
  std::vector<RichText> runs;
  runs.push_back({row.name, fonts.mono, 17.0f, palette.accent});
  runs.push_back({" = ", fonts.mono, 17.0f, palette.muted});
  runs.push_back({cut_display(row.display, kDisplayCut), fonts.heading, 19.0f, palette.text_strong});
  if (!row.unit.empty()) runs.push_back({" " + row.unit, fonts.body, 16.0f, palette.text_strong});
  const float available = ImGui::GetContentRegionAvail().x;
  const float line_start = ImGui::GetCursorPosX();
  const float line_top = ImGui::GetCursorPosY();
  rich_text(runs, available - 60.0f);
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    ImGui::TextUnformatted(row.plain.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const float after_y = ImGui::GetCursorPosY();
  // Copy sits at the right end of the line's first row.
  ImGui::PushID(static_cast<int>(index));
  ImGui::PushFont(fonts.body);
  const float copy_width = ImGui::CalcTextSize("Copy").x + 2.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::SetCursorPos(ImVec2(line_start + std::max(available - copy_width, 0.0f), line_top));
  if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(copy_text(row).c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Copy every digit");
  ImGui::PopFont();
  ImGui::PopID();
  ImGui::SetCursorPos(ImVec2(line_start, std::max(after_y, ImGui::GetCursorPosY())));
}

// Device pixels per point, across and down; 1 where the platform has not said.
ImVec2 framebuffer_scale() {
  const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  return ImVec2(scale.x > 0.0f ? scale.x : 1.0f, scale.y > 0.0f ? scale.y : 1.0f);
}

// A figure's card. The image's shown size follows from the card's width and the picture's own size,
// never from the texture's, which is the size it happened to be rasterised at. A texture as wide as
// the shown width in device pixels is drawn at its own size from a whole pixel, so that each texel
// lands on one pixel and a stroke a pixel thin stays as the rasteriser drew it; any other texture
// (the one shown until its redraw for a new width arrives) is scaled to the shown size. Returns the
// pixel width the card wants its figure rasterised at, 0 when it shows no image.
std::uint32_t figure_card(const FigureTexture& shown, const Palette& palette) {
  std::uint32_t wanted = 0;
  begin_box(card_style(palette));
  bold_text(15.0f, shown.figure.title);
  const FigurePixels* pixels = shown.figure.image.get();
  if (!shown.texture || pixels == nullptr || !(pixels->scale > 0.0f)) {
    body_text("This figure could not be drawn.", palette.danger);
  } else {
    const float available = ImGui::GetContentRegionAvail().x;
    const ImVec2 shown_size = figure_image_size(available, static_cast<float>(pixels->width) / pixels->scale,
                                                static_cast<float>(pixels->height) / pixels->scale);
    const ImVec2 fb = framebuffer_scale();
    wanted = figure_pixel_width(shown_size.x, fb.x);
    ImVec2 size = shown_size;
    if (wanted != 0 && static_cast<std::uint32_t>(shown.texture->width()) == wanted) {
      size = ImVec2(static_cast<float>(shown.texture->width()) / fb.x,
                    static_cast<float>(shown.texture->height()) / fb.y);
    }
    // Screen positions count from the viewport's corner, where device pixel (0, 0) is.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float left = at.x + std::max((available - size.x) * 0.5f, 0.0f);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + snap_to_pixel(left - origin.x, fb.x),
                                     origin.y + snap_to_pixel(at.y - origin.y, fb.y)));
    ImGui::Image(shown.texture->id(), size);
  }
  if (!shown.figure.caption.empty()) small_text(shown.figure.caption, palette.muted);
  end_box();
  return wanted;
}

}  // namespace

std::string copy_text(const ValueRow& row) {
  return row.unit.empty() ? row.plain : row.plain + " " + row.unit;
}

std::string computed_in_text(double elapsed_ms) {
  return fill("Computed in {} on this computer.", time_text(elapsed_ms));
}

void answer_ui(const Answer& answer, const Palette& palette) {
  bold_text(17.0f, outcome_heading(answer.outcome), answer.solved ? palette.success : palette.danger);
  if (!answer.solved) {
    body_text(answer.message);
    return;
  }
  for (std::size_t i = 0; i < answer.values.size(); ++i) {
    const ValueRow& row = answer.values[i];
    begin_box(value_box_style(palette));
    value_line(row, i, palette);
    if (!row.meaning.empty()) small_text(row.meaning, palette.muted);
    end_box();
    vspace(2.0f);
  }
  if (!answer.equation_line.empty()) small_text(answer.equation_line, palette.muted);
  if (!answer.assumptions.empty()) {
    std::string joined;
    for (const std::string& a : answer.assumptions) {
      if (!joined.empty()) joined += "; ";
      joined += a;
    }
    small_text(fill("Assumes: {}", joined), palette.muted);
  }
  small_text(computed_in_text(answer.elapsed_ms), palette.muted);
}

void explanation_ui(const std::string& explanation) {
  bold_text(17.0f, "What this means");
  body_text(explanation);
}

std::optional<std::uint32_t> figures_ui(const CapabilityPage& page, const Palette& palette) {
  const auto& figures = page.figure_textures;
  if (figures.empty()) {
    if (page.answer && page.answer->solved && !page.busy) {
      small_text("No figure is drawn for these inputs.", palette.muted);
    }
    return std::nullopt;
  }
  caption("Figures for these inputs", palette.muted);
  const int columns = figure_columns(ImGui::GetContentRegionAvail().x);
  std::uint32_t wanted = 0;
  for (std::size_t first = 0; first < figures.size(); first += static_cast<std::size_t>(columns)) {
    ImGui::PushID(static_cast<int>(first));
    // Columns of one whole width, so that every card wants its figure at the same pixel width.
    if (begin_columns("##figures", columns, true)) {
      for (int c = 0; c < columns; ++c) {
        next_column();
        const std::size_t f = first + static_cast<std::size_t>(c);
        if (f >= figures.size()) continue;
        const std::uint32_t card = figure_card(figures[f], palette);
        if (wanted == 0) wanted = card;
      }
      end_columns();
    }
    ImGui::PopID();
    vspace(8.0f);
  }
  if (wanted == 0) return std::nullopt;
  return wanted;
}

}  // namespace orvane::desktop::screens
