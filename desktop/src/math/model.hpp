// The typesetter on the model's own records: a capability's formula panel and the formula check
// of the whole descriptor that the self-test reports.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/src/data.hpp"
#include "desktop/src/math/display.hpp"

namespace orvane::math {

// The formula panel of a capability: its math tree, or its equation runs when the tree is absent
// or fails the check.
void paint_formula(const desktop::CapData& cap, ImU32 formula_colour);

// The condition tree the page hands to condition_formula_ui: entry i of cond_math when it exists,
// is not null and passes check_math_node; otherwise none.
const MathNode* condition_tree(const desktop::CapData& cap, size_t i);

// What the formula check of the self-test counts.
struct FormulaTally {
  uint64_t formulas = 0;  // capabilities with equation runs or a math tree
  uint64_t typeset = 0;   // math trees that typeset at 21 px
  uint64_t conditions = 0;
  uint64_t conditions_with_typeset_math = 0;  // condition trees that typeset at 15.5 px
  std::vector<std::string> failures;  // "{model}/{key}: {message}", "{model}/{key} (condition): {message}"
};

// Checks every formula and condition formula of a descriptor, adding to the tally.
void tally_formulas(std::string_view model_id, const desktop::ModelDescriptor& descriptor,
                    const MathFonts& fonts, FormulaTally& tally);

// "MATH formulas={} typeset={} ({:.2}%) shown_as_text={} conditions={} conditions_with_typeset_math={} failed={}"
std::string math_report_line(const FormulaTally& tally);

}  // namespace orvane::math
