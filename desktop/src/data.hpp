// The model data the application carries: the model descriptor and the family index, read once per
// process into read-only records, the lookups the screens make in them, and the input form of a
// capability built from the pack's inputs and the descriptor's worked example.
//
// Both documents are read by one set of record rules: a record is a JSON object, or an array of its
// fields in declared order; unknown keys are skipped; a repeated known key, a missing required field,
// a value of the wrong kind, a short or long array each end the read with one error carrying the
// line and column where reading stopped.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/src/app_info.hpp"
#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"

namespace orvane::desktop {

// ---------------------------------------------------------------------------------------------
// Model descriptor records.

// One styled run of a formula line: style 1 superscript, 2 subscript, anything else normal.
struct RichRun {
  std::string text;
  uint8_t style = 0;
};

struct Output {
  std::string symbol;
  std::string meaning;
  std::string unit;  // SI unit text; empty for a plain number
};

// Explanation templates of a capability; each absent when null or missing.
struct Explain {
  std::optional<std::string> standard;
  std::optional<std::string> short_text;  // the JSON field "short"
};

using TextMap =
    std::unordered_map<std::string, std::pair<std::string, std::string>, TextHash, std::equal_to<>>;

struct CapData {
  std::string name;
  std::string kind;
  std::string purpose;
  std::vector<RichRun> eq;
  std::optional<json::Value> math;  // a formula tree; null counts as absent
  std::vector<json::Value> conditions;
  std::vector<std::optional<json::Value>> cond_math;
  std::vector<Output> outputs;
  std::string question;
  std::optional<std::string> target;
  TextMap example;  // input symbol -> (value text, unit text)
};

struct ModelDescriptor {
  std::string id;
  std::string dist;
  std::string display;
  std::string version;
  std::unordered_map<std::string, CapData, TextHash, std::equal_to<>> caps;
  std::unordered_map<std::string, Explain, TextHash, std::equal_to<>> explain;

  // The record of a capability, or nullptr.
  const CapData* cap(std::string_view key) const;
};

// ---------------------------------------------------------------------------------------------
// Family index records.

struct IndexCap {
  std::string key;
  std::string title;
  std::string kind;  // "procedure" or "formula"
};

struct IndexTopic {
  std::string name;
  std::vector<IndexCap> caps;
};

struct IndexModel {
  std::string id;
  std::string display;
  std::string field;
  std::string summary;
  std::string version;
  std::vector<IndexTopic> topics;
};

// ---------------------------------------------------------------------------------------------
// Reading.

struct RecordError {
  std::string message;
  size_t line = 0;
  size_t column = 0;
  friend bool operator==(const RecordError&, const RecordError&) = default;
};

// Deepest nesting the two documents may have.
inline constexpr size_t kRecordMaxDepth = 128;

[[nodiscard]] std::expected<ModelDescriptor, RecordError> read_descriptor(std::string_view text);
// Every entry of an index text, in order.
[[nodiscard]] std::expected<std::vector<IndexModel>, RecordError> read_index(std::string_view text);
// The entries of an index text whose id is model_id, in index order; the others are dropped.
[[nodiscard]] std::expected<std::vector<IndexModel>, RecordError> read_kept_index(std::string_view text,
                                                                                  std::string_view model_id);
// "the bundled index is valid: Error("{}", line: {}, column: {})": the stop of a broken index.
std::string index_stop_text(const RecordError& error);

// ---------------------------------------------------------------------------------------------
// The built-in model and its process-wide data.

struct ModelEntry {
  const char* id;               // kModelId
  const Pack& (*model)();       // the process-wide engine model, built on first call
  std::string_view descriptor;  // the embedded descriptor text
};

// The fixed list of built-in models: exactly this model.
std::span<const ModelEntry> builtin_models();
// The record of this model (position 0).
const ModelEntry& this_model();

// The kept family index, read on the first call (others wait). A broken embedded index stops the
// program with index_stop_text.
const std::vector<IndexModel>& family_index();
// The descriptor of the built-in model at a position, read on its first use; a descriptor that does
// not read is replaced by the empty one, silently. position < builtin_models().size().
const ModelDescriptor& model_descriptor(size_t position);

// Lookups in a kept index: linear scans that take the first match.
const IndexModel* index_entry(const std::vector<IndexModel>& index, std::string_view model_id);
struct CapPlace {
  const IndexTopic* topic;
  const IndexCap* cap;
};
std::optional<CapPlace> capability_place(const IndexModel& model, std::string_view key);
size_t capability_count(const IndexModel& model);

// ---------------------------------------------------------------------------------------------
// Input forms.

struct InputRow {
  std::string symbol;
  std::string label;
  std::string unit_hint;
  InputType type = InputType::Number;
  std::vector<std::string> choices;
  std::string value;
  std::string unit;
  std::string example_value;
  std::string example_unit;
  bool required = true;
};

struct InputForm {
  std::string capability;
  std::vector<InputRow> rows;
  std::optional<std::string> target;
  std::optional<std::string> example_target;
  const char* model = kModelId;
  bool choose_target = false;
};

// A fresh form of a capability of this model, prefilled with its worked example; nothing when the
// pack has no relation or procedure of that key.
std::optional<InputForm> build_input_form(std::string_view key);
// The same from a given pack and descriptor (the model's own data in the program).
std::optional<InputForm> build_input_form(const Pack& pack, const ModelDescriptor& descriptor,
                                          std::string_view key);

}  // namespace orvane::desktop
