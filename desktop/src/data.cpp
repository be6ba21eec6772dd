// The model descriptor and family index readers, the process-wide model data, and input forms.
//
// [SECTION] Record reading: positions, error texts, the record rules
// [SECTION] Descriptor and index records
// [SECTION] Process-wide data and lookups
// [SECTION] Input forms
#include "desktop/src/data.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "engine/runtime/num.hpp"
#include "engine/runtime/try.hpp"
#include "environmental-engineering/src/embedded.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::desktop {
namespace {

// =============================================================================================
// [SECTION] Record reading
//
// The text is first read whole by the JSON reader (syntax, nesting); the record rules then walk
// the tree. An error is placed where a streaming reader of the text would have stopped: after a
// value of the wrong kind (or at the bracket of an array or object of the wrong kind), after the
// closing bracket of a record that lacks a field or a tuple that is too short, after the key of a
// repeated field, and at the first element too many of a long array.

struct Stop {
  // The first error found on a walk. The Records error helpers throw it and only read_document
  // catches it, turning it into the unexpected result, so one failure ends the whole read with no
  // partial record.
  RecordError error;
};

// Holds only a view of the source text, which must outlive it. Every error position is worked out
// again from that text and a value's source_offset, so the tree handed to its readers must come
// from parsing exactly this text.
class Records {
 public:
  explicit Records(std::string_view text) : text_(text) {}

  // Line and column of the position just before byte `index`: the line counts line feeds before
  // it, the column the bytes between the line's start and index.
  RecordError at(size_t index, std::string message) const {
    index = std::min(index, text_.size());
    size_t line_start = 0;
    size_t line = 1;
    // Example: for the text "ab\ncd" and index 4, the loop passes the line feed at byte 2, so the
    // line is 2 and line_start is 3, giving column 4 - 3 = 1.
    for (size_t i = 0; i < index; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    return RecordError{std::move(message), line, index - line_start};
  }

  // Byte offset just past a value of the text.
  size_t end_of(const json::Value& v) const {
    // Scalars end at the first byte outside the digits, signs and letters of true, false and null;
    // strings end past their closing quote. Example: in "12.5," the number starting at offset 0
    // ends at offset 4, the comma.
    size_t i = v.source_offset();
    if (i >= text_.size()) return text_.size();
    char c = text_[i];
    if (c == '"') return skip_string(i);
    if (c != '[' && c != '{') {
      while (i < text_.size() &&
             std::string_view("+-.0123456789eEtruefalsn").find(text_[i]) != std::string_view::npos) {
        ++i;
      }
      return i;
    }
    // Brackets of both kinds count alike because the parser has already checked the nesting.
    // Strings are skipped whole so that a bracket inside a key or text never changes the depth.
    int depth = 0;
    while (i < text_.size()) {
      char d = text_[i];
      if (d == '"') {
        i = skip_string(i);
        continue;
      }
      if (d == '[' || d == '{') ++depth;
      if (d == ']' || d == '}') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return i;
  }

  // Byte offset just past the closing quote of the key of a member whose value starts at `value`.
  size_t key_end(const json::Value& value) const {
    // Walks back from the value to the colon, then to the key's closing quote. Example: in "a": 1
    // the value is at offset 5; the walk stops at the colon at 3, then at the quote at 2, and
    // returns 3.
    size_t i = value.source_offset();
    while (i > 0 && text_[i - 1] != ':') --i;
    if (i > 0) --i;  // the colon
    while (i > 0 && text_[i - 1] != '"') --i;
    return i;
  }

  // Each helper throws and never returns, so readers such as style need no return statement after
  // calling one.
  [[noreturn]] void invalid_type(const json::Value& v, std::string_view expected) const {
    size_t where = v.is_array() || v.is_object() ? v.source_offset() : end_of(v);
    throw Stop{at(where, "invalid type: " + unexpected(v) + ", expected " + std::string(expected))};
  }
  [[noreturn]] void invalid_value(const json::Value& v, std::string_view expected) const {
    throw Stop{at(end_of(v), "invalid value: " + unexpected(v) + ", expected " + std::string(expected))};
  }
  [[noreturn]] void invalid_length(const json::Value& array, size_t n, std::string_view expected) const {
    throw Stop{
        at(end_of(array), "invalid length " + std::to_string(n) + ", expected " + std::string(expected))};
  }
  [[noreturn]] void trailing(const json::Value& extra) const {
    throw Stop{at(extra.source_offset() + 1, "trailing characters")};
  }
  [[noreturn]] void missing_field(const json::Value& object, std::string_view field) const {
    throw Stop{at(end_of(object), "missing field `" + std::string(field) + "`")};
  }
  [[noreturn]] void duplicate_field(const json::Value& value, std::string_view field) const {
    throw Stop{at(key_end(value), "duplicate field `" + std::string(field) + "`")};
  }

  // What a value of the wrong kind is called in an error.
  static std::string unexpected(const json::Value& v) {
    // Integer text is tried as unsigned first, then as signed, so -3 reads "integer `-3`". Integer
    // text that fits neither is shown as a float; if even that conversion fails, 0.0 is shown.
    switch (v.kind()) {
      case json::Kind::Null: return "null";
      case json::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
      case json::Kind::Number: {
        if (v.is_integer_text()) {
          if (auto u = v.to_uint64()) return "integer `" + std::to_string(*u) + "`";
          if (auto s = v.to_int64()) return "integer `" + std::to_string(*s) + "`";
        }
        return "floating point `" + float_text(v.to_double().value_or(0.0)) + "`";
      }
      case json::Kind::String: return "string " + debug_quoted(v.text());
      case json::Kind::Array: return "sequence";
      case json::Kind::Object: return "map";
    }
    // Reached only if kind() returns a value outside the cases above.
    return "value";
  }

  // A float as plain decimal digits, shortest round trip, with ".0" when it has no point.
  static std::string float_text(double x) {
    // Infinities and NaN bypass the digit form. A whole value whose shortest text has no point
    // gains ".0", so a text of 3 becomes 3.0.
    if (!std::isfinite(x)) return float_repr(x);
    std::string s = shortest_fixed_text(x);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }

  // ---- leaf readers

  std::string text(const json::Value& v) const {
    // Only a JSON string is accepted: a number or boolean is never turned into text, and null is
    // an invalid type here (optional_text handles null first).
    if (!v.is_string()) invalid_type(v, "a string");
    return v.text();
  }
  std::optional<std::string> optional_text(const json::Value& v) const {
    if (v.is_null()) return std::nullopt;
    return text(v);
  }
  uint8_t style(const json::Value& v) const {
    if (!v.is_number()) invalid_type(v, "u8");
    // Any number that is not integer text, such as 1.5, or integer text too large for both 64-bit
    // forms is reported as the wrong type.
    if (!v.is_integer_text() || (!v.to_uint64() && !v.to_int64())) invalid_type(v, "u8");
    // An integer that does fit but lies outside 0 to 255 is a wrong value instead. Example: 300
    // and -1 (which only to_int64 accepts) both end in invalid_value.
    if (auto u = v.to_uint64(); u && *u <= 255) return static_cast<uint8_t>(*u);
    invalid_value(v, "u8");
  }
  const json::Array& sequence(const json::Value& v) const {
    if (!v.is_array()) invalid_type(v, "a sequence");
    return v.items();
  }
  const json::Object& map(const json::Value& v) const {
    if (!v.is_object()) invalid_type(v, "a map");
    return v.members();
  }
  // An array of exactly n strings.
  std::vector<std::string> strings(const json::Value& v, size_t n) const {
    std::string expected = "a tuple of size " + std::to_string(n);
    if (!v.is_array()) invalid_type(v, expected);
    const json::Array& items = v.items();
    std::vector<std::string> out;
    // Elements are read before the length is checked, so ["a",1] fails on the 1 before any length
    // error. A short array such as ["a"] reads its string first and then fails as "invalid length
    // 1".
    for (size_t i = 0; i < items.size() && i < n; ++i) out.push_back(text(items[i]));
    if (items.size() < n) invalid_length(v, items.size(), expected);
    if (items.size() > n) trailing(items[n]);
    return out;
  }

  // ---- records

  struct Field {
    // Matched exactly against an object's keys; in array form, the field's index in the list is
    // its position in the array.
    std::string_view name;
    bool required;
    // Stores the value into a variable the caller owns. The lambdas capture the record by
    // reference, so the fields must not outlive the record being read.
    std::function<void(const json::Value&)> read;
  };

  // Reads a record in object or array form; fields that do not occur keep the defaults the caller
  // gave them.
  void record(const json::Value& v, std::string_view struct_name, std::span<const Field> fields) const {
    if (v.is_object()) {
      std::vector<bool> seen(fields.size(), false);
      // Keys that match no field are skipped without error. A repeated field fails at its second
      // occurrence, after the first one has already been read.
      for (const json::Member& m : v.members()) {
        for (size_t i = 0; i < fields.size(); ++i) {
          if (fields[i].name != m.first) continue;
          if (seen[i]) duplicate_field(m.second, fields[i].name);
          seen[i] = true;
          fields[i].read(m.second);
          break;
        }
      }
      // Required fields are checked only after every member is read, in declaration order, so the
      // first missing required field in that order is the one reported.
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) missing_field(v, fields[i].name);
      }
      return;
    }
    if (v.is_array()) {
      const json::Array& items = v.items();
      // Fields past the end keep their defaults, unless one of them is required.
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i < items.size()) {
          fields[i].read(items[i]);
        } else if (fields[i].required) {
          invalid_length(
              v, items.size(),
              "struct " + std::string(struct_name) + " with " + std::to_string(fields.size()) + " elements");
        }
      }
      if (items.size() > fields.size()) trailing(items[fields.size()]);
      return;
    }
    // Any other kind of value (string, number, boolean, null) cannot be a record.
    invalid_type(v, "struct " + std::string(struct_name));
  }

 private:
  size_t skip_string(size_t i) const {
    // Starts on the opening quote. A backslash skips the next byte too, so an escaped quote does
    // not end the string; an unterminated string ends at the end of the text.
    ++i;
    while (i < text_.size() && text_[i] != '"') i += text_[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text_.size());
  }

  std::string_view text_;
};

// =============================================================================================
// [SECTION] Descriptor and index records

Output read_output(const Records& r, const json::Value& v) {
  Output o;
  // Every field is optional, so an empty object or array gives an Output with its default members.
  const Records::Field fields[] = {
      {"symbol", false, [&](const json::Value& x) { o.symbol = r.text(x); }},
      {"meaning", false, [&](const json::Value& x) { o.meaning = r.text(x); }},
      {"unit", false, [&](const json::Value& x) { o.unit = r.text(x); }},
  };
  r.record(v, "Output", fields);
  return o;
}

Explain read_explain(const Records& r, const json::Value& v) {
  Explain e;
  const Records::Field fields[] = {
      {"standard", false, [&](const json::Value& x) { e.standard = r.optional_text(x); }},
      {"short", false, [&](const json::Value& x) { e.short_text = r.optional_text(x); }},
  };
  r.record(v, "Explain", fields);
  return e;
}

RichRun read_run(const Records& r, const json::Value& v) {
  // A run is taken only in array form. Its text and style are read before the length check, so []
  // fails as "invalid length 0" while ["x"] reads "x" first and then fails as "invalid length 1".
  if (!v.is_array()) r.invalid_type(v, "a tuple of size 2");
  const json::Array& items = v.items();
  RichRun run;
  if (!items.empty()) run.text = r.text(items[0]);
  if (items.size() > 1) run.style = r.style(items[1]);
  if (items.size() < 2) r.invalid_length(v, items.size(), "a tuple of size 2");
  if (items.size() > 2) r.trailing(items[2]);
  return run;
}

// A non-null tree is kept as it is, unread, for later use.
std::optional<json::Value> optional_value(const json::Value& v) {
  if (v.is_null()) return std::nullopt;
  return v;
}

CapData read_cap(const Records& r, const json::Value& v) {
  CapData c;
  // Only name is required. math, conditions and cond_math keep raw JSON trees unchecked beyond
  // being sequences where asked.
  const Records::Field fields[] = {
      {"name", true, [&](const json::Value& x) { c.name = r.text(x); }},
      {"kind", false, [&](const json::Value& x) { c.kind = r.text(x); }},
      {"purpose", false, [&](const json::Value& x) { c.purpose = r.text(x); }},
      {"eq", false,
       [&](const json::Value& x) {
         for (const json::Value& run : r.sequence(x)) c.eq.push_back(read_run(r, run));
       }},
      {"math", false, [&](const json::Value& x) { c.math = optional_value(x); }},
      {"conditions", false, [&](const json::Value& x) { c.conditions = r.sequence(x); }},
      {"cond_math", false,
       [&](const json::Value& x) {
         for (const json::Value& tree : r.sequence(x)) c.cond_math.push_back(optional_value(tree));
       }},
      {"outputs", false,
       [&](const json::Value& x) {
         for (const json::Value& o : r.sequence(x)) c.outputs.push_back(read_output(r, o));
       }},
      {"question", false, [&](const json::Value& x) { c.question = r.text(x); }},
      {"target", false, [&](const json::Value& x) { c.target = r.optional_text(x); }},
      {"example", false,
       [&](const json::Value& x) {
         // Each example maps a symbol to a two-string tuple of value and unit. If members repeat a
         // key, insert_or_assign makes the later pair win.
         for (const json::Member& m : r.map(x)) {
           std::vector<std::string> pair = r.strings(m.second, 2);
           c.example.insert_or_assign(m.first, std::pair{std::move(pair[0]), std::move(pair[1])});
         }
       }},
  };
  r.record(v, "CapData", fields);
  return c;
}

ModelDescriptor read_descriptor_value(const Records& r, const json::Value& v) {
  ModelDescriptor d;
  // id, display and caps are required, and caps must be a map even if it is empty.
  const Records::Field fields[] = {
      {"id", true, [&](const json::Value& x) { d.id = r.text(x); }},
      {"dist", false, [&](const json::Value& x) { d.dist = r.text(x); }},
      {"display", true, [&](const json::Value& x) { d.display = r.text(x); }},
      {"version", false, [&](const json::Value& x) { d.version = r.text(x); }},
      {"caps", true,
       [&](const json::Value& x) {
         for (const json::Member& m : r.map(x)) d.caps.insert_or_assign(m.first, read_cap(r, m.second));
       }},
      {"explain", false,
       [&](const json::Value& x) {
         for (const json::Member& m : r.map(x)) {
           d.explain.insert_or_assign(m.first, read_explain(r, m.second));
         }
       }},
  };
  r.record(v, "ModelDescriptor", fields);
  return d;
}

IndexTopic read_topic(const Records& r, const json::Value& v) {
  IndexTopic t;
  const Records::Field fields[] = {
      {"name", true, [&](const json::Value& x) { t.name = r.text(x); }},
      {"caps", true,
       [&](const json::Value& x) {
         // Each cap must be a tuple of exactly three strings, stored in tuple order.
         for (const json::Value& triple : r.sequence(x)) {
           std::vector<std::string> s = r.strings(triple, 3);
           t.caps.push_back(IndexCap{std::move(s[0]), std::move(s[1]), std::move(s[2])});
         }
       }},
  };
  r.record(v, "IndexTopic", fields);
  return t;
}

IndexModel read_index_model(const Records& r, const json::Value& v) {
  IndexModel m;
  // Every field of an index model is required.
  const Records::Field fields[] = {
      {"id", true, [&](const json::Value& x) { m.id = r.text(x); }},
      {"display", true, [&](const json::Value& x) { m.display = r.text(x); }},
      {"field", true, [&](const json::Value& x) { m.field = r.text(x); }},
      {"summary", true, [&](const json::Value& x) { m.summary = r.text(x); }},
      {"version", true, [&](const json::Value& x) { m.version = r.text(x); }},
      {"topics", true,
       [&](const json::Value& x) {
         for (const json::Value& t : r.sequence(x)) m.topics.push_back(read_topic(r, t));
       }},
  };
  r.record(v, "IndexModel", fields);
  return m;
}

template <class T, class Read>
[[nodiscard]] std::expected<T, RecordError> read_document(std::string_view text, Read read) {
  json::ParseOptions options;
  // The depth limit applies during parsing, so documents nested too deeply fail with the parser's
  // own message, line and column before any record rule runs.
  options.max_depth = kRecordMaxDepth;
  std::expected<json::Value, json::ParseError> doc = json::parse(text, options);
  if (!doc) return std::unexpected(RecordError{doc.error().message, doc.error().line, doc.error().column});
  Records r(text);
  try {
    // Only Stop is caught here; any other exception thrown by a reader passes to the caller.
    return read(r, *doc);
  } catch (const Stop& stop) {
    return std::unexpected(stop.error);
  }
}

}  // namespace

// The pointer aims into caps and stays valid as long as the descriptor. It is null when the key is
// absent.
const CapData* ModelDescriptor::cap(std::string_view key) const {
  auto it = caps.find(key);
  return it == caps.end() ? nullptr : &it->second;
}

[[nodiscard]] std::expected<ModelDescriptor, RecordError> read_descriptor(std::string_view text) {
  return read_document<ModelDescriptor>(text, read_descriptor_value);
}

[[nodiscard]] std::expected<std::vector<IndexModel>, RecordError> read_index(std::string_view text) {
  return read_document<std::vector<IndexModel>>(text, [](const Records& r, const json::Value& v) {
    // The index must be a top-level array; an object there fails as "invalid type: map, expected a
    // sequence".
    std::vector<IndexModel> models;
    for (const json::Value& m : r.sequence(v)) models.push_back(read_index_model(r, m));
    return models;
  });
}

[[nodiscard]] std::expected<std::vector<IndexModel>, RecordError> read_kept_index(std::string_view text,
                                                                                  std::string_view model_id) {
  // The whole index is read and checked before filtering, so an error in any model's record fails
  // the read, even for a model that is not kept.
  TRY_ASSIGN(auto all, read_index(text));
  std::vector<IndexModel> kept;
  // Keeps every entry with the id in index order, which may mean several entries or none.
  for (IndexModel& m : all) {
    if (m.id == model_id) kept.push_back(std::move(m));
  }
  return kept;
}

std::string index_stop_text(const RecordError& error) {
  return "the bundled index is valid: Error(" + debug_quoted(error.message) +
         ", line: " + std::to_string(error.line) + ", column: " + std::to_string(error.column) + ")";
}

// =============================================================================================
// [SECTION] Process-wide data and lookups

std::span<const ModelEntry> builtin_models() {
  // A single entry, so this_model and position 0 name the same model.
  static const ModelEntry models[] = {
      {kModelId, &model::MODEL, model::model_descriptor_text()},
  };
  return models;
}

const ModelEntry& this_model() { return builtin_models()[0]; }

const std::vector<IndexModel>& family_index() {
  // Never freed: detached workers may read it while the process ends.
  static const std::vector<IndexModel>* const kept = [] {
    // Read once, thread-safe through static initialisation. A bundled index that fails the record
    // rules writes its error text to standard error and aborts; an index that holds no entry for
    // this model yields an empty list, not an abort.
    std::expected<std::vector<IndexModel>, RecordError> read =
        read_kept_index(model::family_index_text(), this_model().id);
    if (!read) {
      std::string line = index_stop_text(read.error()) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::abort();
    }
    return new std::vector<IndexModel>(std::move(*read));
  }();
  return *kept;
}

const ModelDescriptor& model_descriptor(size_t position) {
  struct Cell {
    std::once_flag once;
    const ModelDescriptor* descriptor = nullptr;
  };
  // One once_flag per built-in model, allocated once and never freed. position is not checked
  // against the count and must be below builtin_models().size().
  static Cell* const cells = new Cell[builtin_models().size()];
  Cell& cell = cells[position];
  std::call_once(cell.once, [&] {
    std::expected<ModelDescriptor, RecordError> read = read_descriptor(builtin_models()[position].descriptor);
    // Each descriptor is parsed at most once, on first request. A descriptor that fails to read
    // becomes an empty default ModelDescriptor, with no error reported.
    cell.descriptor = new ModelDescriptor(read ? std::move(*read) : ModelDescriptor{});
  });
  return *cell.descriptor;
}

const IndexModel* index_entry(const std::vector<IndexModel>& index, std::string_view model_id) {
  for (const IndexModel& m : index) {
    if (m.id == model_id) return &m;
  }
  return nullptr;
}

// Returns the first match in topic order; its pointers aim into model and share its lifetime.
std::optional<CapPlace> capability_place(const IndexModel& model, std::string_view key) {
  for (const IndexTopic& t : model.topics) {
    for (const IndexCap& c : t.caps) {
      if (c.key == key) return CapPlace{&t, &c};
    }
  }
  return std::nullopt;
}

size_t capability_count(const IndexModel& model) {
  size_t n = 0;
  // Counts caps across all topics, so a key listed under two topics is counted twice.
  for (const IndexTopic& t : model.topics) n += t.caps.size();
  return n;
}

// =============================================================================================
// [SECTION] Input forms

namespace {

// Unit hint and the worked example's value and unit of one row.
void prefill(InputRow& row, const Pack& pack, const CapData* cap, std::string_view kind) {
  // Starts from the kind's SI unit and an empty value. A worked example overrides the value, and
  // the unit too when the example's unit is not empty. Example: an example of ["2.5", ""] gives
  // value 2.5 with the hint as unit.
  row.unit_hint = kind_si_unit(pack, kind);
  row.value.clear();
  row.unit = row.unit_hint;
  if (cap) {
    auto it = cap->example.find(row.symbol);
    if (it != cap->example.end()) {
      row.value = it->second.first;
      if (!it->second.second.empty()) row.unit = it->second.second;
    }
  }
  // Records the prefilled pair as the row's example values, whether or not an example was found.
  row.example_value = row.value;
  row.example_unit = row.unit;
}

std::string spaced(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    // Example: flow_rate becomes "flow rate".
    if (c == '_') c = ' ';
  }
  return s;
}

}  // namespace

std::optional<InputForm> build_input_form(const Pack& pack, const ModelDescriptor& descriptor,
                                          std::string_view key) {
  const CapData* cap = descriptor.cap(key);
  InputForm form;
  form.capability = std::string(key);
  // A relation takes precedence over a procedure with the same key. Its rows are always numeric
  // and required only when the symbol has no default value.
  if (const Relation* rel = find_procedure(pack.relations, key)) {
    for (const RelationSymbol& s : rel->symbols) {
      InputRow row;
      row.symbol = s.name;
      row.label = s.desc.empty() ? spaced(s.kind) : s.desc;
      row.type = InputType::Number;
      row.required = !s.default_value.has_value();
      prefill(row, pack, cap, s.kind);
      form.rows.push_back(std::move(row));
    }
    std::string target = rel->lhs;
    // The descriptor's target replaces the relation's left-hand side only when it names one of the
    // relation's symbols; otherwise lhs stays.
    if (cap && cap->target) {
      for (const RelationSymbol& s : rel->symbols) {
        if (s.name == *cap->target) target = *cap->target;
      }
    }
    form.target = target;
    form.example_target = target;
    form.choose_target = true;
    return form;
  }
  const Procedure* proc = find_procedure(pack.procedures, key);
  // A key that names neither a relation nor a procedure gives no form. A procedure form leaves
  // target and choose_target at their defaults.
  if (!proc) return std::nullopt;
  for (const ProcedureInput& in : proc->inputs) {
    InputRow row;
    row.symbol = in.symbol;
    row.label = in.meaning;
    row.type = in.input_type;
    row.choices = in.choices;
    row.required = in.required;
    prefill(row, pack, cap, in.kind);
    form.rows.push_back(std::move(row));
  }
  return form;
}

std::optional<InputForm> build_input_form(std::string_view key) {
  // Uses position 0, the single built-in model, whose descriptor is parsed on the first call.
  model::force_model();
  return build_input_form(this_model().model(), model_descriptor(0), key);
}

}  // namespace orvane::desktop
