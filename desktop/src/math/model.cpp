// The formula panel of a capability record and the descriptor-wide formula check.
#include "desktop/src/math/model.hpp"

#include "engine/runtime/num.hpp"

namespace orvane::math {

// Copies each equation run's text and style into the form the display overload takes, and hands it
// the math tree, or a null pointer when the capability has none.
void paint_formula(const desktop::CapData& cap, ImU32 formula_colour) {
  std::vector<EquationRun> runs;
  runs.reserve(cap.eq.size());
  for (const desktop::RichRun& run : cap.eq) runs.push_back({run.text, run.style});
  paint_formula(cap.math ? &*cap.math : nullptr, runs, formula_colour);
}

const MathNode* condition_tree(const desktop::CapData& cap, size_t i) {
  if (i >= cap.cond_math.size() || !cap.cond_math[i] || cap.cond_math[i]->is_null()) return nullptr;
  if (!check_math_node(*cap.cond_math[i])) return nullptr;
  // The pointer refers into cap's own cond_math entry, so it is valid only while cap is.
  return &*cap.cond_math[i];
}

void tally_formulas(std::string_view model_id, const desktop::ModelDescriptor& descriptor,
                    const MathFonts& fonts, FormulaTally& tally) {
  for (const auto& [key, cap] : descriptor.caps) {
    const std::string who = std::string(model_id) + "/" + key;
    // A capability counts as one formula whether it has runs, a tree or both. Only a tree is
    // typeset, so a capability with runs alone adds to formulas but never to typeset.
    if (!cap.eq.empty() || cap.math) tally.formulas += 1;
    if (cap.math) {
      if (auto r = check_typeset(fonts, *cap.math, kFormulaSize)) {
        tally.typeset += 1;
      } else {
        tally.failures.push_back(who + ": " + r.error());
      }
    }
    // Every condition text counts here, with or without a tree. So conditions_with_typeset_math
    // can be lower even when nothing failed.
    tally.conditions += cap.conditions.size();
    for (const std::optional<json::Value>& tree : cap.cond_math) {
      // A missing or null condition tree is not a failure; it is simply not counted as typeset
      // math.
      if (!tree || tree->is_null()) continue;
      if (auto r = check_typeset(fonts, *tree, kConditionSize)) {
        tally.conditions_with_typeset_math += 1;
      } else {
        tally.failures.push_back(who + " (condition): " + r.error());
      }
    }
  }
}

std::string math_report_line(const FormulaTally& t) {
  const double share =
      100.0 * static_cast<double>(t.typeset) / static_cast<double>(std::max<uint64_t>(t.formulas, 1));
  const std::string percent = format_fixed(share, 2);
  // As tally_formulas fills the tally, typeset grows only for a capability that also added to
  // formulas, so this unsigned difference does not wrap.
  return "MATH formulas=" + std::to_string(t.formulas) + " typeset=" + std::to_string(t.typeset) + " (" +
         percent + "%) shown_as_text=" + std::to_string(t.formulas - t.typeset) +
         " conditions=" + std::to_string(t.conditions) +
         " conditions_with_typeset_math=" + std::to_string(t.conditions_with_typeset_math) +
         " failed=" + std::to_string(t.failures.size());
}

}  // namespace orvane::math
