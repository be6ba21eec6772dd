// The JSON layer shared by the engine, the descriptor reader and the question reader.
//
// Objects keep their members in insertion order (duplicates are kept as read, and the reader can
// refuse them); numbers keep their exact source text ("1e999", "-0", "18446744073709551616") and are
// converted only when asked. The writer is compact, escapes only what JSON requires and writes a
// double as Python's repr does.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::json {

enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

class Value {
 public:
  Value() noexcept : text_() {}  // null
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  // Inline, so that tearing down a list of texts and numbers calls nothing per node but the
  // string's own release.
  ~Value() {
    if (kind_ == Kind::Array || kind_ == Kind::Object)
      destroy_list();
    else
      text_.~basic_string();
  }
  static Value null() { return Value(); }
  static Value boolean(bool b);
  // A number from its JSON text, kept as given. The text must be a valid JSON number.
  static Value number_text(std::string text);
  // A double written as Python's repr writes it; a non-finite double becomes null.
  static Value number(double x);
  static Value integer(int64_t n);
  static Value string(std::string text);
  static Value array(Array items = {});
  static Value object(Object members = {});

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::Number; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  bool as_bool() const { return bool_; }
  // The exact number text of a Number, the content of a String; empty otherwise.
  const std::string& text() const;
  // The number as the nearest double (overflow gives an infinity, "-0" gives -0.0); nullopt when
  // this is not a Number.
  std::optional<double> to_double() const;
  // The number when its text is an integer that fits 64 bits ("12", "-0"; not "1.0" or "1e2").
  std::optional<int64_t> to_int64() const;
  // The number when its text is an unsigned integer that fits 64 bits ("0", "18446744073709551615";
  // not "-0", "-1", "3.0" or "1e2").
  std::optional<uint64_t> to_uint64() const;
  // True for a Number whose text has neither a fraction nor an exponent ("-12", "0").
  bool is_integer_text() const;

  // Items of an Array, members of an Object (empty for other kinds; what is added through the
  // mutable form on another kind is dropped, as the value never had such a list).
  const Array& items() const;
  Array& items();
  const Object& members() const;
  Object& members();
  // The first member named key, or nullptr (also when this is not an Object).
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // The first member named key, or null: records read an absent field as null.
  const Value& get(std::string_view key) const;
  // Appends to an Array / an Object (no duplicate check).
  void push_back(Value item);
  void add(std::string key, Value value);
  // Replaces the first member named key, or appends it.
  void set(std::string key, Value value);

  // Byte offset in the parsed text where this value starts (0 for values made in code), so that a
  // reader of records can report where a record went wrong; see error_at.
  size_t source_offset() const { return offset_; }

  friend bool operator==(const Value& a, const Value& b);  // structural; numbers by text

 private:
  friend class Reader;
  explicit Value(Kind kind) noexcept;
  // Ends the lifetime of the list or text that the kind holds.
  void destroy() noexcept;
  // destroy() for an Array or an Object.
  void destroy_list() noexcept;
  // Makes this a Value of kind, holding an empty list or text.
  void become(Kind kind) noexcept;
  // Starts the lifetime of the empty list or text that kind_ holds.
  void hold_empty() noexcept;

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  uint32_t offset_ = 0;  // saturates for texts past 4 GiB
  // One of three, by kind: items for an Array, members for an Object, the text for the rest (empty
  // for null and booleans). A document's nodes are mostly short strings and numbers, so a node is
  // the size of its largest part rather than of all three. Value semantics: a copy is deep.
  union {
    std::string text_;
    Array items_;
    Object members_;
  };
};

struct ParseError {
  std::string message;  // e.g. "expected ',' or '}'"
  size_t line = 1;      // 1-based; 0 when no position is known
  size_t column = 1;    // 1-based, in characters of the line
  // "{message} at line {line} column {column}", or the message alone when line is 0.
  std::string to_string() const;
};

// An error placed at a byte offset of text (as from Value::source_offset); an offset past the end
// is taken as the end.
ParseError error_at(std::string_view text, size_t offset, std::string message);

struct ParseOptions {
  // Deepest nesting of arrays and objects accepted; deeper input is refused (never a stack
  // overflow). 128 for the descriptor and the index; requests use the default. The reader does not
  // recurse, but writing, comparing and destroying a value do, so keep this in the thousands.
  size_t max_depth = 512;
  // Refuse an object that names the same key twice.
  bool reject_duplicate_keys = false;
};

// Reads one JSON text: whitespace around one value, nothing after it. Invalid UTF-8 is refused.
[[nodiscard]] std::expected<Value, ParseError> parse(std::string_view text, const ParseOptions& options = {});

// Compact text: no spaces; strings escape '"', '\\' and control characters only.
std::string write(const Value& value);
void write_to(std::string& out, const Value& value);
// A string literal with JSON escapes, quotes included.
void write_string(std::string& out, std::string_view text);
// The length of text's leading part that write_string copies unchanged (all of it when the text
// holds no '"', '\\' or control byte).
size_t plain_prefix(std::string_view text);

}  // namespace orvane::json
