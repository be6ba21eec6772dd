// The side panel: the search box with its keys, and below it one scrolling list that shows the
// model tree while the box is empty and the search results once something is typed. Every choice
// made here opens the capability with its worked example and computes it at once.
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"
#include "engine/runtime/lib.hpp"

namespace orvane::desktop::screens {

namespace {

constexpr std::size_t kSearchLimit = 60;
constexpr float kTreeEm = 13.5f;
constexpr float kRowRadius = 6.0f;
constexpr float kMarkerWidth = 3.0f;

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); }

}  // namespace

ResultRowLook result_row_look(const Palette& palette, bool dark, bool selected) {
  if (!selected) return {0u, 0u, 0u, palette.text_strong, palette.muted};
  // The faded accent is a premultiplied colour, and Dear ImGui blends straight alpha: handed over as
  // it is, it comes out far darker than the accent at that share over the panel, on the dark panel
  // all but invisible.
  const ImU32 fill = straight_alpha(faded(palette.accent, dark ? 0.22f : 0.10f));
  // The muted details read at about 4:1 on the light fill, short of what small text needs.
  return {fill, palette.accent, palette.accent, palette.text_strong,
          dark ? palette.muted : palette.text_strong};
}

void search_panel_ui(AppState& state, const Palette& palette) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
  if (state.focus_search) {
    ImGui::SetKeyboardFocusHere();
    state.focus_search = false;
  }
  if (text_field("##search", state.search_query, "Search this model  (Ctrl+K)")) state.search_cursor = 0;
  ImGui::PopStyleVar();
  const std::vector<CapabilityHit> hits = search_capabilities(state.search_query, kSearchLimit);
  if (ImGui::IsItemActive()) {
    // One step per frame, however often the key repeated within it.
    if (pressed(ImGuiKey_DownArrow) && state.search_cursor + 1 < hits.size()) state.search_cursor += 1;
    if (pressed(ImGuiKey_UpArrow) && state.search_cursor > 0) state.search_cursor -= 1;
  }
  // The field gives up the focus on Escape (and would put its old text back): the box empties.
  if (ImGui::IsItemDeactivated() && pressed(ImGuiKey_Escape)) {
    state.search_query.clear();
    state.search_cursor = 0;
  } else if (entered() && state.search_cursor < hits.size()) {
    const CapabilityHit hit = hits[state.search_cursor];
    open_capability(state, hit.model_id, hit.key, true);
  }
  vspace(6.0f + ImGui::GetStyle().ItemSpacing.y);
  ImGui::BeginChild("##search-list", ImVec2(0.0f, 0.0f), false);
  search_results_ui(state, palette, hits);
  ImGui::EndChild();
}

void search_results_ui(AppState& state, const Palette& palette, const std::vector<CapabilityHit>& hits) {
  if (trim_white_space(state.search_query).empty()) {
    model_tree_ui(state, palette);
    return;
  }
  if (hits.empty()) {
    body_text("Nothing matches. Try fewer or shorter words.", palette.muted);
    return;
  }
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const CapabilityHit& hit = hits[i];
    const bool selected = i == state.search_cursor;
    const ResultRowLook look = result_row_look(palette, state.dark, selected);
    begin_box({look.fill, look.outline, {8, 8}, {5, 5}, kRowRadius});
    body_text(hit.title, look.title);
    small_text(fill("{} · {}", hit.model_display, hit.topic), look.detail);
    end_box();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    if ((look.marker >> IM_COL32_A_SHIFT) != 0) {
      // Between the rounded corners, so that the bar stays inside the row's outline.
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x, min.y + kRowRadius),
                                                ImVec2(min.x + kMarkerWidth, max.y - kRowRadius),
                                                look.marker, kMarkerWidth / 2.0f);
    }
    ImGui::SetCursorScreenPos(min);
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::InvisibleButton("hit", ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)))) {
      clicked = i;
    }
    ImGui::PopID();
    if (selected && hits.size() > 1)
      ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(), ImRect(min, max));
  }
  if (clicked) {
    const CapabilityHit hit = hits[*clicked];
    open_capability(state, hit.model_id, hit.key, true);
  }
}

void model_tree_ui(AppState& state, const Palette& palette) {
  const std::optional<CapabilityRef> reveal = std::move(state.reveal_request);
  state.reveal_request.reset();
  std::string open_key;
  if (const CapabilityPage* page = capability_page(state)) open_key = page->capability;
  const IndexModel* model = index_entry(family_index(), kModelId);
  if (model == nullptr) return;
  if (link("overview", fill("Overview · {} capabilities", capability_count(*model)), palette.accent,
           ui_fonts().small)) {
    state.page = ModelOverviewPage{};
    state.scroll_to_top = true;
    open_key.clear();
  }
  std::optional<std::string> chosen;
  ImGui::PushFont(ui_fonts().body);
  ImGui::SetWindowFontScale(kTreeEm / kBodyEm);
  for (const IndexTopic& topic : model->topics) {
    const bool reveal_here = reveal && std::string_view(reveal->first) == model->id &&
                             capability_place(*model, reveal->second).has_value() &&
                             capability_place(*model, reveal->second)->topic == &topic;
    if (reveal_here) ImGui::SetNextItemOpen(true);
    const std::string header = fill("{}##{}/{}", topic.name, model->id, topic.name);
    // Topic headers read as quiet captions of the tree, filled only while hovered or pressed.
    ImGui::PushStyleColor(ImGuiCol_Text, palette.muted);
    ImGui::PushStyleColor(ImGuiCol_Header, IM_COL32(0, 0, 0, 0));
    const bool open = ImGui::CollapsingHeader(header.c_str());
    ImGui::PopStyleColor(2);
    if (!open) continue;
    for (const IndexCap& cap : topic.caps) {
      const bool selected = cap.key == open_key;
      ImGui::PushID(cap.key.c_str());
      ImGui::Indent(8.0f);
      // Long titles wrap inside the row rather than run past the panel's edge.
      ImFont* font = ImGui::GetFont();
      const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
      const ImVec2 size = font->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, wrap, cap.title.c_str());
      const ImVec2 pos = ImGui::GetCursorScreenPos();
      if (ImGui::Selectable("##cap", selected, 0, ImVec2(0.0f, size.y))) chosen = cap.key;
      ImGui::GetWindowDrawList()->AddText(font, ImGui::GetFontSize(), pos, ImGui::GetColorU32(ImGuiCol_Text),
                                          cap.title.c_str(), nullptr, wrap);
      ImGui::Unindent(8.0f);
      ImGui::PopID();
      if (selected && reveal) ImGui::SetScrollHereY(0.5f);
    }
  }
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  if (chosen) {
    open_capability(state, kModelId, *chosen, true);
    state.reveal_request.reset();
  }
}

}  // namespace orvane::desktop::screens
