// Answer values and the texts of figures: the named values of a solve result, the numbers read out
// of them, the input lists of re-solves, the readers of input texts (numbers with units, name
// lists, boolean formulas), and the small helpers that shorten, capitalise and quote figure texts.
// Lengths count characters (Unicode scalar values), never bytes.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/figures/types.hpp"

namespace orvane::figures {

// ---- Answer values
std::vector<AnswerValue> answer_values(const Pack& pack, std::string_view key, const SolveResult& r);
const AnswerValue* find_answer(std::span<const AnswerValue> answers, std::string_view name);
// The finite number of a JSON number value.
std::optional<double> finite_number(const json::Value& v);
// The finite number at a slot (first answer of the name only).
std::optional<double> slot_number(std::span<const AnswerValue> answers, const AnswerSlot& slot);
std::optional<std::string> value_label(const json::Value& v);
std::optional<std::string> answer_value_label(std::span<const AnswerValue> answers,
                                              const std::optional<std::string>& name);
std::string answer_label(std::span<const AnswerValue> answers, std::string_view name);
std::optional<std::pair<double, double>> complex_parts(const json::Value& v);
std::string complex_text(double re, double im);
std::optional<std::vector<double>> finite_numbers(std::span<const json::Value> values);
// "{name} = {value}{unit}" of one answer, or nothing.
std::optional<std::string> answer_text(const AnswerValue& a);
std::vector<std::string> value_list_text(std::span<const std::string> names,
                                         std::span<const std::optional<double>> numbers);

// ---- Inputs
std::optional<std::string> scalar_text(const ArgValue& v);
// The declaration of the input of that name, or nothing.
const FigureInput* declared_input(std::span<const FigureInput> declared, std::string_view name);
const FigureInput* declared_input(const FigureContext& ctx, std::string_view name);
// "3.5 kg" -> (3.5, "kg"); nothing without a finite leading number or for an expression.
std::optional<std::pair<double, std::string>> read_number_unit(std::string_view text);
std::vector<NamedArg> inputs_with(std::span<const NamedArg> inputs, std::string_view name,
                                  std::string_view text);
std::vector<NamedArg> inputs_at(std::span<const NamedArg> inputs, const SweepPlan& plan, double x);
// The text a sweep sends for the value x of the plan.
std::string plan_value_text(const SweepPlan& plan, double x);

// A list of 1 to 6 distinct names with truth literals: each name and the byte span of its literal.
struct NameListEntry {
  std::string name;
  size_t value_start = 0;
  size_t value_end = 0;
};
std::optional<std::vector<NameListEntry>> read_name_list(std::string_view text);
struct VariableOccurrence {
  size_t start = 0;
  size_t end = 0;
  std::string name;
};
struct BooleanFormula {
  std::vector<std::string> variables;  // sorted by bytes, distinct, 1 to 6
  std::vector<VariableOccurrence> occurrences;
};
std::optional<BooleanFormula> parse_boolean_formula(std::string_view text);

// ---- Texts
size_t char_count(std::string_view text);
std::string shorten_label(std::string_view text, size_t limit);
std::string capitalize_first(std::string_view text);
std::string lowercase_first_word(std::string_view text);
std::string strip_paren_suffix(std::string_view text);
std::string value_axis_label(std::span<const AnswerValue> answers, const AnswerSlot& slot);
std::string input_axis_label(const SweepPlan& plan);
std::string slot_text(const AnswerSlot& slot);
std::string slot_name(const SweepPlan& plan);
std::string sig4(double x);
// A unit suffix " {unit}", or nothing for an empty unit or "1".
std::string unit_suffix(std::string_view unit);
bool has_unit(std::string_view unit);
// 64-bit integer text of x rounded half away from zero; NaN gives 0, the ends saturate.
std::string rounded_integer_text(double x);

}  // namespace orvane::figures
