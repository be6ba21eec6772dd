// The side panel: the search box with its keys, and below it one scrolling list that shows the
// model tree while the box is empty and the search results once something is typed. Every choice
// made here opens the capability with its worked example and computes it at once.
//
// When the list scrolls by itself (to reveal the open capability, or to follow the highlighted
// result) its top edge comes to rest on a row's top: a row cut in half there reads as a row
// slipping under the search box. The rows are measured as they are drawn and the scroll is chosen
// once all of them are known, since the row to show may lie anywhere in the list.
//
// The open capability's row stays in view as the list changes size (the window resized by the user
// or by a window manager fitting a small screen, the panel dragged), until the user scrolls the list
// with the wheel or its scroll bar: from then on the list stays where they put it.
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"
#include "engine/runtime/lib.hpp"

namespace orvane::desktop::screens {

namespace {

constexpr std::size_t kSearchLimit = 60;
constexpr float kTreeEm = 13.5f;
constexpr float kRowRadius = 6.0f;
constexpr float kMarkerWidth = 3.0f;
// The frames in which a revealed row is brought into view: the one that opens its topic (or in which
// the list changed size) and two more while the list's length and wrapping settle.
constexpr int kRevealFrames = 3;

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); }

// The rows of the list as this frame draws them, in the list's content coordinates, and the row
// the list is to bring into view once they are all known.
struct ListRows {
  std::vector<float> tops;
  struct Wish {
    float top = 0.0f;
    float bottom = 0.0f;
    bool centre = false;  // centred, as a revealed row is; else moved as little as will do
    // The list's top edge brought onto a row's top though the row shows already: a list that grew
    // is held back by its end, which need not leave its top edge on a row.
    bool on_row_top = false;
  };
  std::optional<Wish> wish;
};

ListRows& list_rows() {
  static thread_local ListRows rows;
  return rows;
}

// The user scrolls the list in this frame: the wheel turned over it while it has somewhere to scroll
// (else the wheel goes on to the panel), or its scroll bar held. Ctrl turns the wheel into no
// scroll at all, and Shift into a sideways one.
bool user_scrolls_list() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* list = ImGui::GetCurrentWindow();
  const bool wheel = g.IO.MouseWheel != 0.0f && !g.IO.KeyCtrl && !g.IO.KeyShift && g.WheelingWindow == list &&
                     list->ScrollMax.y > 0.0f;
  const bool bar = list->ScrollbarY && g.ActiveId == ImGui::GetWindowScrollbarID(list, ImGuiAxis_Y);
  return wheel || bar;
}

float content_y(float screen_y) { return screen_y - ImGui::GetCurrentWindow()->DC.CursorStartPos.y; }

// Records the item just drawn as a row of the list.
void note_row() { list_rows().tops.push_back(content_y(ImGui::GetItemRectMin().y)); }

// Records the item just drawn as the row to bring into view.
void wish_in_view(bool centre, bool on_row_top) {
  list_rows().wish = ListRows::Wish{content_y(ImGui::GetItemRectMin().y),
                                    content_y(ImGui::GetItemRectMax().y), centre, on_row_top};
}

// Once the rows are drawn: the space that lets the list's end be reached on a row's top, and the
// scroll that brings the wished row into view.
void settle_list() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ListRows& rows = list_rows();
  const float view = window->InnerRect.GetHeight();
  const float end = content_y(window->DC.CursorMaxPos.y);
  const float space = list_end_space(rows.tops, end, view);
  if (space > 0.0f) window->DC.CursorMaxPos.y += space;
  if (rows.wish) {
    const ListRows::Wish& wish = *rows.wish;
    const float scroll = window->Scroll.y;
    const bool in_view = wish.top >= scroll && wish.bottom <= scroll + view;
    if (wish.centre || wish.on_row_top || !in_view) {
      const float wanted = wish.centre                   ? (wish.top + wish.bottom - view) * 0.5f
                           : wish.top < scroll           ? wish.top
                           : wish.bottom > scroll + view ? wish.bottom - view
                                                         : scroll;
      const float target = row_scroll(rows.tops, wanted, view, end + space - view, wish.top, wish.bottom);
      if (target != scroll) ImGui::SetScrollY(target);
    }
  }
  rows.tops.clear();
  rows.wish.reset();
}

}  // namespace

float list_end_space(const std::vector<float>& tops, float end, float view) {
  const float last = end - view;
  if (!(last > 0.0f)) return 0.0f;
  const auto reach = std::lower_bound(tops.begin(), tops.end(), last);
  return reach == tops.end() ? 0.0f : *reach - last;
}

float row_scroll(const std::vector<float>& tops, float wanted, float view, float most, float keep_top,
                 float keep_bottom) {
  std::optional<float> best;
  auto consider = [&](float top) {
    if (!best || std::abs(top - wanted) < std::abs(*best - wanted)) best = top;
  };
  for (float top : tops) {
    if (top < 0.0f || top > most) continue;
    if (top <= keep_top && top >= keep_bottom - view) consider(top);
  }
  if (best) return *best;
  // A row taller than the view, or one beyond the rows: its top at the view's top.
  for (float top : tops) {
    if (top >= 0.0f && top <= std::min(keep_top, most)) best = top;
  }
  return best.value_or(0.0f);
}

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
  if (user_scrolls_list()) {
    state.panels.keep_open_row = false;
    state.panels.reveal_frames = 0;
  }
  list_rows() = {};
  search_results_ui(state, palette, hits);
  settle_list();
  ImGui::EndChild();
}

void search_results_ui(AppState& state, const Palette& palette, const std::vector<CapabilityHit>& hits) {
  if (trim_white_space(state.search_query).empty()) {
    model_tree_ui(state, palette);
    return;
  }
  // The tree is not on show: a reveal still settling there is given up.
  state.panels.reveal_frames = 0;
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
    note_row();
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
    if (selected && hits.size() > 1) wish_in_view(false, false);
  }
  if (clicked) {
    const CapabilityHit hit = hits[*clicked];
    open_capability(state, hit.model_id, hit.key, true);
  }
}

void model_tree_ui(AppState& state, const Palette& palette) {
  const std::optional<CapabilityRef> reveal = std::move(state.reveal_request);
  state.reveal_request.reset();
  PanelMemory& memory = state.panels;
  // The row is centred again in the frames that follow: opening its topic lengthens the list, and
  // the scroll bar that may come with it narrows the rows and rewraps their titles, so the row's
  // place settles only a frame or two later.
  if (reveal) {
    memory.reveal_frames = kRevealFrames;
    memory.reveal_centred = true;
    memory.keep_open_row = true;
  }
  // A list of another size places its rows anew, and a shorter one may leave the open row below its
  // end: the row is brought back into view, moved as little as will do so that a list the user is
  // looking at does not jump, and again while the scroll bar and the wrapping settle.
  const ImVec2 list_size = ImGui::GetCurrentWindow()->InnerRect.GetSize();
  if (memory.keep_open_row && (list_size.x != memory.list_width || list_size.y != memory.list_height)) {
    if (memory.reveal_frames == 0) memory.reveal_centred = false;
    memory.reveal_frames = kRevealFrames;
  }
  memory.list_width = list_size.x;
  memory.list_height = list_size.y;
  const bool revealing = memory.reveal_frames > 0;
  if (revealing) memory.reveal_frames -= 1;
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
  note_row();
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
    note_row();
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
      note_row();
      if (selected && revealing) wish_in_view(memory.reveal_centred, true);
      ImGui::GetWindowDrawList()->AddText(font, ImGui::GetFontSize(), pos, ImGui::GetColorU32(ImGuiCol_Text),
                                          cap.title.c_str(), nullptr, wrap);
      ImGui::Unindent(8.0f);
      ImGui::PopID();
    }
  }
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  if (chosen) {
    open_capability(state, kModelId, *chosen, true);
    // The user is already looking at the row; it is still followed when the list changes size.
    state.reveal_request.reset();
    memory.reveal_frames = 0;
    memory.keep_open_row = true;
  }
}

}  // namespace orvane::desktop::screens
