// The top bar (brand, question box, Ask, About, theme switch), the two cards through which a
// question in words answers (the notice card when it was not read, the reading card when it was),
// and the About window's texts.
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "desktop/src/app_info.hpp"
#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"
#include "engine/runtime/lib.hpp"

namespace orvane::desktop::screens {

namespace {

// The brand name's size, given with the bold face to font_pixels to get the pixel size it is
// measured and drawn at.
constexpr float kBrandEm = 19.0f;

// Draws the product name as clickable text. An invisible button takes the text's width and the
// row's frame height, then the name is painted over it. The function returns true on a click,
// which top_bar_ui takes as going Home.
bool brand_button(const Palette& palette) {
  ImFont* font = ui_fonts().heading;
  const float px = font_pixels(FontFile::Bold, kBrandEm);
  const char* text = "Orvane";
  const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text);
  // Centred on the row's frame height, as the buttons beside it are.
  const float height = std::max(size.y, ImGui::GetFrameHeight());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("brand", ImVec2(size.x, height));
  // Painted at the position saved before the button, because the button moves the cursor past
  // itself. For example, a frame height of 28 and a text height of 24 put the text 2 pixels down.
  ImGui::GetWindowDrawList()->AddText(font, px, ImVec2(pos.x, pos.y + (height - size.y) * 0.5f),
                                      palette.accent, text);
  if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetTooltip("Home");
  }
  return clicked;
}

// The width ImGui::Button gives a label: the text plus the frame padding on both sides. It is used
// to reserve the bar's right end before those buttons are drawn.
float button_width(const char* text) {
  return ImGui::CalcTextSize(text).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// A row of links after a label, wrapping as needed; the index of the chosen one.
std::optional<std::size_t> link_row(const char* id, const char* lead, const std::vector<std::string>& texts,
                                    const Palette& palette) {
  std::optional<std::size_t> chosen;
  // The ID scopes the links, whose IDs are just "0", "1", and so on, so the "closest" and
  // "alternatives" rows do not clash.
  ImGui::PushID(id);
  FlowRow row;
  const ImVec2 lead_size =
      ui_fonts().small->CalcTextSizeA(font_pixels(FontFile::Sans, kSmallEm), FLT_MAX, 0.0f, lead);
  // Each item's width goes to row.next before it is drawn, measured with the same small font and
  // size the item uses.
  row.next(lead_size.x);
  label(ui_fonts().small, kSmallEm, palette.muted, lead, false);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const ImVec2 size = ui_fonts().small->CalcTextSizeA(font_pixels(FontFile::Sans, kSmallEm), FLT_MAX, 0.0f,
                                                        texts[i].c_str());
    row.next(size.x);
    // The function returns only an index into texts; the callers map it back to the hits they
    // built texts from, in the same order.
    if (link(std::to_string(i), texts[i], palette.accent, ui_fonts().small)) chosen = i;
  }
  ImGui::PopID();
  return chosen;
}

void echo_line(const AppState& state, const Palette& palette) {
  // The only italic face embedded is the formulas' serif italic.
  const UiFonts& fonts = ui_fonts_with_math();
  // The body face stands in when the math fonts have no italic loaded.
  ImFont* italic = fonts.math_it != nullptr ? fonts.math_it : fonts.body;
  label(italic, kBodyEm, palette.muted, question_echo_text(state.question_text));
}

}  // namespace

const std::string& question_hint() {
  // The hint is built once and kept in static storage, so the c_str handed to the question box on
  // every frame points at text that lives on.
  static const std::string hint = fill("Ask in words, e.g. {}", kHintQuestion);
  return hint;
}

// For example, 800 pixels available gives max(610, 160) - 70 = 540. With 300 available it gives
// max(110, 160) - 70 = 90, the smallest width the box gets.
float question_box_width(float available) { return std::max(available - 190.0f, 160.0f) - 70.0f; }

std::string question_echo_text(std::string_view question) {
  // A pasted page of text would fill the card; its start is enough to recognise it.
  constexpr std::size_t kEchoMost = 200;
  // Trimming comes first, so leading blanks do not use up the 200 characters that cut_display
  // keeps.
  return fill("Your question: {}", cut_display(std::string(trim_white_space(question)), kEchoMost));
}

void switch_theme(AppState& state) {
  state.dark = !state.dark;
  apply_theme(state.dark);
  // At once, without waiting for a re-raster in flight (a new width's, in the old theme): a click
  // starts one thread, and what the earlier one brings is dropped.
  const CapabilityPage* page = capability_page(state);
  // A redraw starts only when a capability page is open and figures_dark says its figures were
  // drawn in the other theme.
  if (page != nullptr && page->figures_dark != state.dark) start_figure_redraw(state);
}

void top_bar_ui(AppState& state, const Palette& palette) {
  // Going Home also drops the reading card and asks the central panel to scroll to its top.
  if (brand_button(palette)) {
    state.page = HomePage{};
    state.question_reading.reset();
    state.scroll_to_top = true;
  }
  ImGui::SameLine(0.0f, 10.0f);
  // The width left after the brand and its 10-pixel gap; question_box_width takes its share of it
  // for the box.
  const float w = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
  text_field("##question", state.question_text, question_hint().c_str(), question_box_width(w));
  ImGui::PopStyleVar();
  // Enter in the box and a click on Ask both lead to a single ask_question call in this frame.
  // Only the button is disabled for a blank question.
  bool ask = entered();
  ImGui::SameLine();
  ImGui::BeginDisabled(trim_white_space(state.question_text).empty());
  if (ImGui::Button("Ask")) ask = true;
  ImGui::EndDisabled();
  if (ask) ask_question(state);

  // The right end, from the edge leftwards: About, then the theme switch.
  const char* theme = state.dark ? "\u2600 Light" : "\u263E Dark";
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float right_width = button_width("About") + spacing + button_width(theme);
  ImGui::SameLine();
  const float right_edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  // The switch moves right so that About ends at the bar's right edge. max keeps it from moving
  // back over Ask when the row is too narrow; it then just follows Ask.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right_edge - right_width));
  if (ImGui::Button(theme)) switch_theme(state);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Switch theme");
  ImGui::SameLine();
  if (ImGui::Button("About")) state.show_about = true;
}

// Draws the "Not read" heading, the echoed question and notice.first as the error. The closest
// capabilities in notice.second follow as links. The function returns the clicked hit, and nothing
// when the list is empty or no link was clicked.
std::optional<CapabilityHit> question_echo_ui(
    const AppState& state, const Palette& palette,
    const std::pair<std::string, std::vector<CapabilityHit>>& notice) {
  bold_text(kBodyEm, "Not read");
  echo_line(state, palette);
  body_text(notice.first, palette.danger);
  if (notice.second.empty()) return std::nullopt;
  std::vector<std::string> texts;
  for (const CapabilityHit& hit : notice.second)
    texts.push_back(fill("{} ({})", hit.title, hit.model_display));
  if (auto i = link_row("closest", "Closest capabilities:", texts, palette)) return notice.second[*i];
  return std::nullopt;
}

std::optional<CapabilityHit> question_reading_ui(const AppState& state, const Palette& palette,
                                                 const AskRead& reading, const CapabilityPage& page,
                                                 bool for_this_page) {
  {
    // The braces end the flow row's scope before the echoed question is drawn.
    FlowRow row;
    ImFont* bold = ui_fonts().heading;
    const float px = font_pixels(FontFile::Bold, kBodyEm);
    row.next(0.0f);
    label(bold, kBodyEm, 0, "Read as:", false);
    const float title_width = bold->CalcTextSizeA(px, FLT_MAX, 0.0f, page.title.c_str()).x;
    // The title's width is capped at the width left in the row.
    row.next(std::min(title_width, ImGui::GetContentRegionAvail().x));
    label(bold, kBodyEm, palette.accent, page.title);
    // Shown when the open page is not the one the question was read as.
    if (!for_this_page) {
      row.next(90.0f);
      label(ui_fonts().small, kSmallEm, palette.muted, "(your choice)", false);
    }
  }
  echo_line(state, palette);
  if (for_this_page && !reading.answered && !reading.message.empty())
    body_text(reading.message, palette.danger);
  if (for_this_page && !reading.inputs.empty()) {
    std::string list;
    for (const ReadInput& input : reading.inputs) {
      if (!list.empty()) list += ", ";
      // For example, name L with value [85, 85] and no unit reads "L = [85, 85]". Entries are
      // joined by ", ".
      list += input.unit.empty() ? fill("{} = {}", input.name, input.value)
                                 : fill("{} = {} {}", input.name, input.value, input.unit);
    }
    small_text(fill("Read from the question: {}.", list), palette.muted);
  }
  std::vector<CapabilityHit> others;
  // A page without a model is matched against kModelId.
  const std::string_view page_model = page.model != nullptr ? page.model->id : kModelId;
  // The capability already open is left out of the links, so reading.hit drops out when it is this
  // page. The hit comes first, then the alternatives in their order.
  auto add = [&](const CapabilityHit& hit) {
    if (std::string_view(hit.model_id) == page_model && hit.key == page.capability) return;
    others.push_back(hit);
  };
  add(reading.hit);
  for (const CapabilityHit& hit : reading.alternatives) add(hit);
  if (others.empty()) return std::nullopt;
  std::vector<std::string> texts;
  for (const CapabilityHit& hit : others) {
    // The model's name is added only to hits from another model than the page's.
    texts.push_back(std::string_view(hit.model_id) == page_model
                        ? hit.title
                        : fill("{} ({})", hit.title, hit.model_display));
  }
  if (auto i = link_row("alternatives", "Or read as:", texts, palette)) return others[*i];
  return std::nullopt;
}

std::string about_count_text(const std::vector<IndexModel>& index) {
  // One model shows its capability count through group_thousands, its topic count and its version.
  // Any other size, an empty index included, sums the counts over all models.
  if (index.size() == 1) {
    const IndexModel& model = index.front();
    return fill("{} capabilities in {} topics (model version {}).", group_thousands(capability_count(model)),
                model.topics.size(), model.version);
  }
  std::uint64_t total = 0;
  for (const IndexModel& model : index) total += capability_count(model);
  return fill("{} models, {} capabilities.", index.size(), group_thousands(total));
}

// Only the About window's texts; its frame is laid out elsewhere.
void about_window_ui(const Palette& palette) {
  label(ui_fonts().heading, 24.0f, palette.accent, window_title());
  body_text(fill("Version {}", kProgramVersion));
  body_text(about_count_text(family_index()));
  vspace(6.0f);
  body_text("Everything is computed on this computer. The app makes no network connection.");
  vspace(6.0f);
  small_text("Keyboard: Ctrl+K search · Enter compute · ↑ ↓ choose a search result · Esc clear the search");
  vspace(6.0f);
  small_text("Fonts: DejaVu (Bitstream Vera licence).", palette.muted);
}

}  // namespace orvane::desktop::screens
