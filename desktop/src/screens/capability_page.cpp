// The capability page: the reading card of a question, the header card (where the capability
// sits, its title, formula, purpose and the conditions it holds under), the inputs card (the
// quantity to find, one editor per input, Compute and Reset), then the answer, explanation and
// figures. Requests made while drawing are acted on once the page is drawn.
#include <algorithm>
#include <cfloat>

#include "desktop/src/math/model.hpp"
#include "desktop/src/screens/widgets.hpp"
#include "desktop/src/screens/screens.hpp"

namespace orvane::desktop::screens {

namespace {

// Width of the unit field. kUnitReserve is what the value editor leaves for it: 12 px more,
// covering the gap that SameLine adds.
constexpr float kUnitWidth = 84.0f;
constexpr float kUnitReserve = 96.0f;

// Collects what the buttons, Enter and the reading card ask for while the page draws.
// capability_page_ui acts on it only after every card is drawn.
struct Requests {
  bool compute = false;
  bool reset = false;
  std::optional<CapabilityHit> reading_choice;
};

// Used both for the Find drop-down items and for target_text, so the closed combo shows the same
// text as the selected item.
std::string row_text(const InputRow& row) { return fill("{} — {}", row.symbol, row.label); }

void header_card(const CapabilityPage& page, const Palette& palette) {
  begin_card(palette);
  // Without a model, the page falls back to kModelId. The caption shows the index entry's display
  // name when one is found, otherwise the raw id.
  const std::string_view model_id = page.model != nullptr ? page.model->id : kModelId;
  const IndexModel* model = index_entry(family_index(), model_id);
  caption(fill("{} · {}", model != nullptr ? model->display : std::string(model_id), page.topic),
          palette.muted);
  bold_text(24.0f, page.title);
  if (const CapData* cap = page.descriptor) {
    // This is the same test tally_formulas uses to count a formula, so every counted formula gets
    // a box.
    if (!cap->eq.empty() || cap->math.has_value()) {
      vspace(4.0f);
      begin_box(formula_box_style(palette));
      math::paint_formula(*cap, palette.text_strong);
      end_box();
    }
    if (!cap->purpose.empty()) {
      vspace(4.0f);
      body_text(cap->purpose);
    }
    if (!cap->conditions.empty()) {
      vspace(4.0f);
      caption("Holds when", palette.muted);
      for (std::size_t i = 0; i < cap->conditions.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginGroup();
        // condition_tree returns null for a missing, null or invalid tree. In that case
        // condition_formula_ui gets only the condition's text to show.
        math::condition_formula_ui(palette.text_strong, palette.accent, math::condition_tree(*cap, i),
                                   cap->conditions[i]);
        ImGui::EndGroup();
        ImGui::PopID();
      }
    }
  }
  end_card();
}

// A drop-down of a choice or boolean row.
void choice_editor(InputRow& row, std::size_t index, float width, const std::vector<std::string>& choices) {
  // An empty value stands for "not chosen". A required row shows a prompt, and an optional row
  // shows that its default applies.
  const std::string shown = !row.value.empty() ? row.value : row.required ? "— choose —" : "— default —";
  // "##" hides the label. The index and symbol keep two editors from sharing one widget id.
  const std::string id = fill("##choice-{}-{}", index, row.symbol);
  ImGui::SetNextItemWidth(width);
  // A closed combo returns here, because EndCombo may only follow a BeginCombo that returned true.
  if (!ImGui::BeginCombo(id.c_str(), shown.c_str())) return;
  // Only optional rows offer the default entry, which clears the value back to the empty "default"
  // state.
  if (!row.required && ImGui::Selectable("— default —", row.value.empty())) row.value.clear();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(choices[i].c_str(), row.value == choices[i])) row.value = choices[i];
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void input_cell(InputRow& row, std::size_t index, const Palette& palette, bool focus, Requests& requests) {
  ImGui::PushID(static_cast<int>(index));
  {
    FlowRow caption_row;
    caption_row.next(0.0f);
    label(ui_fonts().mono, kMonospaceEm, palette.accent, row.symbol, false);
    const std::string text = row.required ? row.label : row.label + " (optional)";
    // The label's width is measured at the small font's pixel size and capped at the width left,
    // so a long label does not claim more than the row has.
    caption_row.next(std::min(
        ui_fonts().small->CalcTextSizeA(font_pixels(FontFile::Sans, kSmallEm), FLT_MAX, 0.0f, text.c_str()).x,
        ImGui::GetContentRegionAvail().x));
    label(ui_fonts().small, kSmallEm, palette.muted, text);
  }
  // A hint of "1" marks a quantity with no unit, so no unit field is shown for it.
  const bool unit_field = !row.unit_hint.empty() && row.unit_hint != "1";
  // The value editor leaves room for the unit field and 8 px, but never shrinks below 60 px.
  const float width =
      std::max(ImGui::GetContentRegionAvail().x - (unit_field ? kUnitReserve : 0.0f) - 8.0f, 60.0f);
  // The padding applies to both fields and the combo, and is popped at the end of the cell.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
  if (row.type == InputType::Choice) {
    choice_editor(row, index, width, row.choices);
  } else if (row.type == InputType::Boolean) {
    choice_editor(row, index, width, {"true", "false"});
  } else {
    const char* hint = row.type == InputType::Vector   ? "e.g. 1, 2, 3"
                       : row.type == InputType::Matrix ? "e.g. [[1, 2], [3, 4]]"
                       : !row.required                 ? "leave empty for the default"
                                                       : nullptr;
    // The focus request applies to the next item, the value field. Choice and Boolean rows never
    // take the focus.
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::PushFont(ui_fonts().mono);
    text_field("##value", row.value, hint, width);
    ImGui::PopFont();
    // entered() is read right after each field, so Enter in either the value or the unit field
    // asks for Compute.
    if (entered()) requests.compute = true;
  }
  if (unit_field) {
    ImGui::SameLine();
    ImGui::PushFont(ui_fonts().mono);
    text_field("##unit", row.unit, nullptr, kUnitWidth);
    ImGui::PopFont();
    if (entered()) requests.compute = true;
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("Unit (any unit of the same kind, e.g. %s)", row.unit_hint.c_str());
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void inputs_card(CapabilityPage& page, const Palette& palette, const std::optional<std::string>& note,
                 Requests& requests) {
  InputForm& form = page.form;
  begin_card(palette);
  bold_text(17.0f, "Compute");
  small_text(form.choose_target ? "Choose the quantity to find, fill in the others (any unit of the right "
                                  "kind), then press Compute."
                                : "Fill in the inputs (prefilled with a worked example), then press Compute.",
             palette.muted);
  vspace(6.0f);
  if (form.choose_target) {
    FlowRow row;
    row.next(0.0f);
    ImGui::AlignTextToFramePadding();
    label(ui_fonts().heading, kBodyEm, 0, "Find", false);
    const float width = std::min(ImGui::GetContentRegionAvail().x - 8.0f, 460.0f);
    row.next(width);
    ImGui::SetNextItemWidth(std::max(width, 60.0f));
    const std::string id = "##find-" + page.capability;
    if (ImGui::BeginCombo(id.c_str(), target_text(form).c_str())) {
      for (std::size_t i = 0; i < form.rows.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const bool selected = form.target && *form.target == form.rows[i].symbol;
        if (ImGui::Selectable(row_text(form.rows[i]).c_str(), selected)) form.target = form.rows[i].symbol;
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    vspace(4.0f);
  }
  std::vector<std::size_t> visible;
  for (std::size_t i = 0; i < form.rows.size(); ++i) {
    // The quantity to find gets no editor. visible keeps each row's index into form.rows, which
    // also serves as its widget id.
    if (!form.target || form.rows[i].symbol != *form.target) visible.push_back(i);
  }
  const int columns = input_columns(ImGui::GetContentRegionAvail().x);
  for (std::size_t first = 0; first < visible.size(); first += static_cast<std::size_t>(columns)) {
    ImGui::PushID(static_cast<int>(first));
    if (begin_columns("##inputs", columns)) {
      for (int c = 0; c < columns; ++c) {
        next_column();
        const std::size_t v = first + static_cast<std::size_t>(c);
        if (v >= visible.size()) continue;
        InputRow& row = form.rows[visible[v]];
        // The focus goes to the row whose symbol the question's note names, the field the question
        // left empty.
        input_cell(row, visible[v], palette, note && *note == row.symbol, requests);
      }
      end_columns();
    }
    ImGui::PopID();
    vspace(4.0f);
  }
  vspace(6.0f);
  FlowRow actions;
  actions.next(110.0f);
  // Only Compute is disabled while a computation runs; Reset stays usable.
  ImGui::BeginDisabled(page.busy);
  ImGui::PushStyleColor(ImGuiCol_Button, kBrandAccent);
  // ORing in full alpha keeps the faded hover and active colours opaque.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, faded(kBrandAccent, 0.9f) | IM_COL32(0, 0, 0, 0xff));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, faded(kBrandAccent, 0.8f) | IM_COL32(0, 0, 0, 0xff));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
  ImGui::PushFont(ui_fonts().heading);
  // The heading font is scaled to button size for this one button, then the scale is set back
  // before anything else is drawn.
  ImGui::SetWindowFontScale(kButtonEm / kHeadingEm);
  if (ImGui::Button("Compute", ImVec2(110.0f, 30.0f))) requests.compute = true;
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
  // Pops the four colours pushed above.
  ImGui::PopStyleColor(4);
  if (!page.busy && ImGui::IsItemHovered()) ImGui::SetTooltip("Enter");
  ImGui::EndDisabled();
  actions.next(80.0f);
  if (ImGui::Button("Reset", ImVec2(80.0f, 30.0f))) requests.reset = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the worked example");
  if (page.busy) {
    actions.next(ImGui::GetFrameHeight());
    spinner(palette.accent);
  }
  const char* offline = "Runs on this computer, offline.";
  actions.next(
      ui_fonts().small->CalcTextSizeA(font_pixels(FontFile::Sans, kSmallEm), FLT_MAX, 0.0f, offline).x);
  ImGui::AlignTextToFramePadding();
  small_text(offline, palette.muted);
  end_card();
}

}  // namespace

std::string target_text(const InputForm& form) {
  // No target gives empty text. A target that matches no row shows its bare symbol.
  if (!form.target) return {};
  for (const InputRow& row : form.rows) {
    if (row.symbol == *form.target) return row_text(row);
  }
  return *form.target;
}

// Puts every row's example value and unit back, and restores the example's target, which may be
// empty.
void restore_example(InputForm& form) {
  for (InputRow& row : form.rows) {
    row.value = row.example_value;
    row.unit = row.example_unit;
  }
  form.target = form.example_target;
}

void capability_page_ui(AppState& state, CapabilityPage& page, const Palette& palette) {
  // The note is taken and cleared at once, so it sets the focus only on the first frame after the
  // question.
  const std::optional<std::string> note = std::move(state.question_note);
  state.question_note.reset();
  Requests requests;
  const std::string_view model_id = page.model != nullptr ? page.model->id : kModelId;
  // The reading card is considered only when the question was asked for this page's own model and
  // capability.
  if (state.asked_capability && state.question_reading &&
      std::string_view(state.asked_capability->first) == model_id &&
      state.asked_capability->second == page.capability) {
    const AskRead& reading = *state.question_reading;
    auto is_page = [&](const CapabilityHit& hit) {
      return std::string_view(hit.model_id) == model_id && hit.key == page.capability;
    };
    const bool for_this_page = is_page(reading.hit);
    const bool among = std::any_of(reading.alternatives.begin(), reading.alternatives.end(), is_page);
    // The card appears when this page is the reading's hit or one of its alternatives.
    // for_this_page tells question_reading_ui which of the two applies.
    if (for_this_page || among) {
      begin_card(palette);
      requests.reading_choice = question_reading_ui(state, palette, reading, page, for_this_page);
      end_card();
      // The field a question left empty takes the focus below, and the focus scrolls the page down
      // to it: at a small window the card that says what the question was read as, and what it
      // lacks, would go out of sight. The page stays at its top; the field keeps the focus.
      if (note) state.scroll_to_top = true;
    }
  }
  header_card(page, palette);
  inputs_card(page, palette, note, requests);
  if (page.answer) {
    begin_card(palette);
    answer_ui(*page.answer, palette);
    end_card();
    if (page.answer->solved && page.answer->explanation) {
      begin_card(palette);
      explanation_ui(*page.answer->explanation);
      end_card();
    }
  }
  // The wanted figure width is stored only when some card shows an image, so a page without
  // figures leaves the last width as it was.
  if (std::optional<std::uint32_t> wanted = figures_ui(page, palette)) state.figure_width = *wanted;

  // The page may be replaced by what follows: nothing of it is touched afterwards.
  if (requests.reset) {
    // Reset also computes, so the worked example's answer is shown again. A Reset and a Compute in
    // the same frame compute once.
    restore_example(page.form);
    start_compute(state);
  } else if (requests.compute) {
    start_compute(state);
  }
  // The choice is a copy held in requests, so it stays usable after start_compute has acted on the
  // state.
  if (requests.reading_choice) {
    open_from_question(state, requests.reading_choice->model_id, requests.reading_choice->key);
  }
}

}  // namespace orvane::desktop::screens
