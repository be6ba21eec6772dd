// The sections under the inputs card: the answer card (outcome heading, value boxes with Copy,
// the equation line, assumptions and timing), the explanation card, and the figures, one card per
// figure in rows of one or two.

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

void figure_card(const FigureTexture& shown, const Palette& palette) {
  begin_box(card_style(palette));
  bold_text(15.0f, shown.figure.title);
  if (!shown.texture) {
    body_text("This figure could not be drawn.", palette.danger);
  } else {
    const float available = ImGui::GetContentRegionAvail().x;
    const ImVec2 size = figure_image_size(available, static_cast<float>(shown.texture->width()),
                                          static_cast<float>(shown.texture->height()));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((available - size.x) * 0.5f, 0.0f));
    ImGui::Image(shown.texture->id(), size);
  }
  if (!shown.figure.caption.empty()) small_text(shown.figure.caption, palette.muted);
  end_box();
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

void figures_ui(const CapabilityPage& page, const Palette& palette) {
  const auto& figures = page.figure_textures;
  if (figures.empty()) {
    if (page.answer && page.answer->solved && !page.busy) {
      small_text("No figure is drawn for these inputs.", palette.muted);
    }
    return;
  }
  caption("Figures for these inputs", palette.muted);
  const int columns = figure_columns(ImGui::GetContentRegionAvail().x);
  for (std::size_t first = 0; first < figures.size(); first += static_cast<std::size_t>(columns)) {
    ImGui::PushID(static_cast<int>(first));
    if (begin_columns("##figures", columns)) {
      for (int c = 0; c < columns; ++c) {
        next_column();
        const std::size_t f = first + static_cast<std::size_t>(c);
        if (f < figures.size()) figure_card(figures[f], palette);
      }
      end_columns();
    }
    ImGui::PopID();
    vspace(8.0f);
  }
}

}  // namespace orvane::desktop::screens
