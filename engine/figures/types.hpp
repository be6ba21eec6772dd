// The records every figure kind shares: a named value of a solved answer, a numeric place among
// those values, a declared input as the figures see it, a sweepable place of the user's inputs, the
// per-call context handed to every drawer, and a drawer's result.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/json.hpp"
#include "engine/pack.hpp"
#include "engine/request.hpp"

namespace orvane::figures {

// One named value of a solve result.
struct AnswerValue {
  std::string name;
  std::string unit;   // empty or "1" means no unit
  std::string label;  // the output's meaning; empty when the pack has none
  json::Value value;
};

// A numeric place among the answer values: the whole value of a name, or entry `index` (from 0)
// of the list value of that name.
struct AnswerSlot {
  enum class Kind : uint8_t { Whole, Entry };
  Kind kind = Kind::Whole;
  std::string name;
  uint64_t index = 0;

  static AnswerSlot whole(std::string name) { return {Kind::Whole, std::move(name), 0}; }
  static AnswerSlot entry(std::string name, uint64_t i) { return {Kind::Entry, std::move(name), i}; }
  friend bool operator==(const AnswerSlot&, const AnswerSlot&) = default;
};

// One declared input of the capability.
struct FigureInput {
  std::optional<double> min;
  std::optional<double> max;
  const ProcedureInput* declaration = nullptr;  // absent for relation inputs
  std::string name;
  std::string meaning;
  InputType type = InputType::Number;  // the declared type; Number when the declaration leaves it empty
  std::string unit;  // SI unit of the input's kind
  std::vector<std::string> choices;
};

// One sweepable numeric place of the user's inputs: a number or integer input, an entry of a
// vector, a cell of a matrix, or a whole number written inside a text.
struct SweepPlan {
  enum class Kind : uint8_t { Scalar, Element };
  Kind kind = Kind::Scalar;
  uint64_t index = 0;  // Element: entry index, or cell index row by row
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> step;
  std::optional<uint64_t> columns;  // matrix cells: the row length
  std::string name;
  std::string typed_unit;  // the unit written after the number in the request
  std::string label;
  std::string unit;            // unit shown for the value
  std::vector<double> values;  // Element: every entry of the vector, or every cell row by row
  std::vector<AnswerSlot> slots;
  std::optional<std::string> text;  // a number inside a text: the whole text
  uint64_t start = 0;               // byte span of that number in the text
  uint64_t end = 0;
  std::optional<std::string> shown_label;  // the answer whose short text shades the chart
  std::optional<std::vector<double>> samples;
  double value = 0;
  bool integer = false;
  bool wide = false;
  bool log = false;
  bool whole_steps = false;
};

// What a drawer made: title, SVG body (may hold the placeholder "CLIPID") and caption.
struct DrawnFigure {
  std::string title;
  std::string body;
  std::string caption;
};

// What every drawer receives; built once per call and only read by the drawers.
struct FigureContext {
  std::string primary;
  std::vector<AnswerValue> answers;
  std::vector<AnswerSlot> slots;
  std::string answer_summary;  // at most 64 characters
  std::vector<FigureInput> declared;
  std::optional<std::string> text_answer;
  std::span<const NamedArg> inputs;
};

}  // namespace orvane::figures
