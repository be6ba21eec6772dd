// The screens inside the window's panels, each drawn every frame from the application state by
// functions read top to bottom. The panels themselves (frames, sizes, the About window's frame) are
// laid out by the per-frame update; what is drawn inside them is here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/src/app/state.hpp"
#include "desktop/src/app/theme.hpp"

namespace orvane::desktop::screens {

// Side panel: the search box, then the model tree or the search results.
void search_panel_ui(AppState& state, const Palette& palette);
void search_results_ui(AppState& state, const Palette& palette, const std::vector<CapabilityHit>& hits);
// How a search result row is drawn. The highlighted row (the one Enter opens) is filled with the
// accent faded by 0.22 (dark) or 0.10 (light), outlined in the accent and marked by an accent bar
// at its left edge, since the fill alone is too faint for the eye to find.
struct ResultRowLook {
  ImU32 fill;     // straight alpha; 0 for none
  ImU32 outline;  // 1 px; 0 for none
  ImU32 marker;   // the bar at the left edge; 0 for none
  ImU32 title;
  ImU32 detail;
};
ResultRowLook result_row_look(const Palette& palette, bool dark, bool selected);
void model_tree_ui(AppState& state, const Palette& palette);
// The scroll of a list with rows starting at `tops` (ascending, in content coordinates) in a view
// `view` tall, scrolled at most `most`: the row top nearest `wanted` that puts the view's top edge
// on it and keeps the row [keep_top, keep_bottom) wholly in view; a row taller than the view gets
// its top at the view's top.
float row_scroll(const std::vector<float>& tops, float wanted, float view, float most, float keep_top,
                 float keep_bottom);
// The space after a list's rows, ending at `end`, that lets its last scroll put the view's top
// edge on a row's top.
float list_end_space(const std::vector<float>& tops, float end, float view);

// Top bar: brand, question box, Ask, then About and the theme switch at the right edge.
void top_bar_ui(AppState& state, const Palette& palette);
// The example in the question box's hint: a documented question this model answers as written,
// short enough to show whole in the box at the smallest window.
inline constexpr std::string_view kHintQuestion = "Add sound levels: L = [85, 85]";
// "Ask in words, e.g. {}" with that example.
const std::string& question_hint();
// The question box's width, given the width left in the row after the product name.
float question_box_width(float available);
// Flips the theme and re-renders the figures on show in the new one.
void switch_theme(AppState& state);
// The notice card's content; a chosen closest capability, if any.
std::optional<CapabilityHit> question_echo_ui(
    const AppState& state, const Palette& palette,
    const std::pair<std::string, std::vector<CapabilityHit>>& notice);
// The reading card's content; a chosen other reading, if any.
std::optional<CapabilityHit> question_reading_ui(const AppState& state, const Palette& palette,
                                                 const AskRead& reading, const CapabilityPage& page,
                                                 bool for_this_page);
// "Your question: {}" with the question trimmed and cut after its first 200 characters.
std::string question_echo_text(std::string_view question);
// The About window's texts.
void about_window_ui(const Palette& palette);
// "{} capabilities in {} topics (model version {})." for one model, else "{} models, {} capabilities.".
std::string about_count_text(const std::vector<IndexModel>& index);

// The central panel: the scrolling column with the page body.
void central_panel_ui(AppState& state, const Palette& palette);
// Home and the model overview: the model's header card and its topic cards.
void capability_list_ui(AppState& state, const Palette& palette, std::string_view model_id);
// The capability page, with its answer and figures.
void capability_page_ui(AppState& state, CapabilityPage& page, const Palette& palette);
// Puts the worked example back into a form.
void restore_example(InputForm& form);
// The texts of the page's "Find" drop-down: "{} — {}" of the target's row, else the target itself.
std::string target_text(const InputForm& form);

// The answer card's, explanation card's and figures section's contents.
void answer_ui(const Answer& answer, const Palette& palette);
void explanation_ui(const std::string& explanation);
// The figures section returns the pixel width its cards want their figures rasterised at, when it
// shows an image.
std::optional<std::uint32_t> figures_ui(const CapabilityPage& page, const Palette& palette);
// What Copy puts on the clipboard for a value.
std::string copy_text(const ValueRow& row);
// The timing line of a solved answer.
std::string computed_in_text(double elapsed_ms);

}  // namespace orvane::desktop::screens
