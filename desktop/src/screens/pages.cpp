// The central panel: one scrolling, centred column holding the page body (the notice of the last
// unread question, then the page, then bottom space), and the two list pages, Home and the model
// overview, which show the model's header card and its capabilities grouped by topic.
#include <imgui_internal.h>

#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"

namespace orvane::desktop::screens {

namespace {


// Exactly one page is drawn, chosen by the variant in state.page. Home always lists kModelId and
// the overview lists its own model. Any other page goes through capability_page, and nothing is
// drawn when that returns null.
void page_body(AppState& state, const Palette& palette) {
  if (state.question_notice) {
    const auto notice = *state.question_notice;
    begin_box(card_style(palette));
    const std::optional<CapabilityHit> chosen = question_echo_ui(state, palette, notice);
    end_box();
    vspace(kCardSpace);
    // A chosen closest capability clears the notice before the capability opens, so the card is
    // gone from the next frame on. In this frame it has already been drawn to its end.
    if (chosen) {
      state.question_notice.reset();
      open_capability(state, chosen->model_id, chosen->key, true);
    }
  }
  if (std::holds_alternative<HomePage>(state.page)) {
    capability_list_ui(state, palette, kModelId);
  } else if (const auto* overview = std::get_if<ModelOverviewPage>(&state.page)) {
    capability_list_ui(state, palette, overview->model);
  } else if (CapabilityPage* page = capability_page(state)) {
    capability_page_ui(state, *page, palette);
  }
  // Space below the last card, so that at full scroll the page does not end flush against the
  // panel's lower edge.
  vspace(24.0f);
}

}  // namespace

void central_panel_ui(AppState& state, const Palette& palette) {
  // scroll_to_top is a one-shot request. SetNextWindowScroll acts on the child begun below: x of
  // -1 leaves the sideways scroll alone and y of 0 is the top. The flag is cleared so that later
  // frames keep the user's scroll.
  if (state.scroll_to_top) {
    ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f));
    state.scroll_to_top = false;
  }
  ImGui::BeginChild("##page-scroll", ImVec2(0.0f, 0.0f), false);
  // content_column turns the child's full width into the centred column's width and left margin.
  // The margin becomes an x offset of the cursor.
  const ColumnLayout column = content_column(ImGui::GetContentRegionAvail().x);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + column.margin);
  // The column is a box without a frame: everything in it measures against its width.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The column's right edge in screen coordinates, at least 1 pixel right of its left, so that a
  // zero-width column still leaves a non-empty work rect.
  const float right = ImGui::GetCursorScreenPos().x + std::max(column.width, 1.0f);
  // Wrapping, GetContentRegionAvail and full-width items measure against WorkRect and
  // ContentRegionRect, so narrowing both lays page_body out within the column. The saved edges are
  // put back before EndChild, so the child ends with its own bounds.
  const float saved_work = window->WorkRect.Max.x;
  const float saved_content = window->ContentRegionRect.Max.x;
  window->WorkRect.Max.x = right;
  window->ContentRegionRect.Max.x = right;
  // The group takes the cursor's indented x as its indent, so each new line in the body returns to
  // the column's left edge rather than the window's.
  ImGui::BeginGroup();
  page_body(state, palette);
  ImGui::EndGroup();
  window->WorkRect.Max.x = saved_work;
  window->ContentRegionRect.Max.x = saved_content;
  ImGui::EndChild();
}

// Nothing is drawn when model_id is not in the family index.
void capability_list_ui(AppState& state, const Palette& palette, std::string_view model_id) {
  const IndexModel* model = index_entry(family_index(), model_id);
  if (model == nullptr) return;
  begin_card(palette);
  caption(model->field, palette.muted);
  bold_text(26.0f, model->display);
  body_text(model->summary, palette.muted);
  small_text(fill("{} capabilities in {} topics · version {}", capability_count(*model), model->topics.size(),
                  model->version),
             palette.accent);
  end_card();
  const int columns = topic_columns(ImGui::GetContentRegionAvail().x);
  std::optional<std::string> chosen;
  // Each pass draws one row of up to `columns` topic cards. For example, 7 topics in 3 columns
  // gives passes at first = 0, 3 and 6, and the last pass holds one card and two empty cells.
  for (std::size_t first = 0; first < model->topics.size(); first += static_cast<std::size_t>(columns)) {
    // The row's index scopes its "##topics" column set, so rows do not share one ID.
    ImGui::PushID(static_cast<int>(first));
    if (begin_columns("##topics", columns)) {
      for (int c = 0; c < columns; ++c) {
        // The column is advanced before the range check, so the cells past the last topic stay
        // empty rather than shifting the cards.
        next_column();
        const std::size_t t = first + static_cast<std::size_t>(c);
        if (t >= model->topics.size()) continue;
        const IndexTopic& topic = model->topics[t];
        ImGui::PushID(static_cast<int>(t));
        begin_box(card_style(palette));
        bold_text(15.0f, topic.name);
        vspace(2.0f);
        for (const IndexCap& cap : topic.caps) {
          // The click is only remembered here. The capability opens after the loop, so state.page
          // does not change while this model's list is still being drawn.
          if (link(cap.key, cap.title, palette.accent)) chosen = cap.key;
        }
        end_box();
        ImGui::PopID();
      }
      end_columns();
    }
    ImGui::PopID();
    vspace(6.0f);
  }
  if (chosen) open_capability(state, model->id, *chosen, true);
}

}  // namespace orvane::desktop::screens
