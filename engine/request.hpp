// The records of one computation as the engine passes them along: the arguments as the caller
// wrote them, the typed inputs handed to the model, the model's answer, and the engine's result
// that becomes the reply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/json.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Arguments: one input as the caller wrote it, before it is read as its declared type.

struct ArgValue {
  enum class Kind : uint8_t { Json, Text, Int, Float };
  Kind kind = Kind::Json;
  json::Value json;        // Json: null, a boolean, a list, an object, or a number past the double range
  std::string text;        // Text
  int64_t int_value = 0;   // Int
  double float_value = 0;  // Float

  static ArgValue of_json(json::Value v);
  static ArgValue of_text(std::string t);
  static ArgValue of_int(int64_t n);
  static ArgValue of_float(double x);
};

struct NamedArg {
  std::string name;
  ArgValue value;
};

// The one conversion from a JSON value to an argument: a string is Text, a number is Int when its
// text is a plain 64-bit integer, Json when it is past the double range (kept as written, for the
// message that refuses it) and Float otherwise, anything else Json.
ArgValue arg_from_json(const json::Value& v);

// ---------------------------------------------------------------------------------------------
// Typed inputs handed to the model.

struct Edge {
  std::string u;
  std::string v;
  std::optional<double> weight;
};

struct InputValue {
  enum class Kind : uint8_t { Number, Integer, Text, Boolean, Vector, Matrix, Edges };
  Kind kind = Kind::Number;
  double number = 0;     // Number, in SI
  int64_t integer = 0;   // Integer
  bool boolean = false;  // Boolean
  std::string text;      // Text (also a choice)
  std::vector<double> vector;
  std::vector<std::vector<double>> matrix;
  std::vector<Edge> edges;

  static InputValue of_number(double x);
  static InputValue of_integer(int64_t n);
  static InputValue of_text(std::string t);
  static InputValue of_boolean(bool b);
  static InputValue of_vector(std::vector<double> v);
  static InputValue of_matrix(std::vector<std::vector<double>> m);
  static InputValue of_edges(std::vector<Edge> e);
};

struct Procedure;

// One input of a computation: its symbol and, when it was given, its typed value.
struct InputEntry {
  std::string_view symbol;  // a view of text that outlives the map: the declaration's, or a literal
  bool given = false;
  InputValue value;  // meaningful only when given
};

// The typed inputs of one computation, a small vector read by position. The engine holds one entry
// per declared input, in the order of the declaration, so the model (whose bodies take their
// inputs in that order) reads each at its place; an optional input not given is an entry marked not
// given. Built from (symbol, value) pairs instead (tests, tools), the entries are the given ones in
// the order listed. Either way a symbol's value is its first given entry, and a read by place falls
// back to a read by name when the entry at that place is another input's.
class InputMap {
 public:
  InputMap() = default;
  // Given inputs in the order listed; a symbol listed twice keeps its first value.
  InputMap(std::initializer_list<std::pair<std::string_view, InputValue>> given) {
    entries_.reserve(given.size());
    for (const auto& [symbol, value] : given) emplace(symbol, value);
  }

  void reserve(std::size_t n) { entries_.reserve(n); }
  // Empties the map, keeping its room.
  void clear() {
    entries_.clear();
    declaration_ = nullptr;
  }
  // The declaration the entries follow, one entry per declared input in its order, once they are
  // all declared; null when the map is not known to follow one.
  void set_declaration(const Procedure* declaration) { declaration_ = declaration; }
  const Procedure* declaration() const { return declaration_; }
  // An entry for a declared input, not given yet; its place is the number of entries before it.
  void declare(std::string_view symbol) { entries_.emplace_back().symbol = symbol; }
  // Gives the input at a place (replacing a value given before).
  void set(std::size_t place, InputValue value) {
    entries_[place].given = true;
    entries_[place].value = std::move(value);
  }
  // Gives the input at a place a number (the value's other fields mean nothing for a number, so
  // they are left as they are).
  void set_number(std::size_t place, double x) {
    InputEntry& e = entries_[place];
    e.given = true;
    e.value.kind = InputValue::Kind::Number;
    e.value.number = x;
  }
  // Gives the input named `symbol`: its first entry, or a new one at the end.
  void insert_or_assign(std::string_view symbol, InputValue value) { slot(symbol) = std::move(value); }
  // Gives the input named `symbol` unless it is given already; true when it was not.
  bool emplace(std::string_view symbol, InputValue value) {
    if (find(symbol)) return false;
    slot(symbol) = std::move(value);
    return true;
  }
  // The value of the input named `symbol`, given now if it was not (as a default number).
  InputValue& operator[](std::string_view symbol) {
    if (InputEntry* e = given_entry(symbol)) return e->value;
    return slot(symbol);
  }

  // The value given for `symbol`, or null.
  const InputValue* find(std::string_view symbol) const {
    for (const InputEntry& e : entries_)
      if (e.given && e.symbol == symbol) return &e.value;
    return nullptr;
  }
  // The value given for `symbol`, which is declared at `place`: read there when that entry is the
  // symbol's and given, else by name (a map built in another order, or a symbol declared twice).
  const InputValue* find(std::size_t place, std::string_view symbol) const {
    if (place < entries_.size()) {
      const InputEntry& e = entries_[place];
      if (e.given && e.symbol == symbol) return &e.value;
    }
    return find(symbol);
  }
  bool contains(std::string_view symbol) const { return find(symbol) != nullptr; }
  // Whether the entry at `place` is given.
  bool given_at(std::size_t place) const { return place < entries_.size() && entries_[place].given; }

  // Every entry, given or not, in order.
  std::span<const InputEntry> entries() const { return entries_; }
  // How many inputs are given.
  std::size_t given_count() const {
    std::size_t n = 0;
    for (const InputEntry& e : entries_) n += e.given ? 1 : 0;
    return n;
  }

 private:
  InputEntry* given_entry(std::string_view symbol) {
    for (InputEntry& e : entries_)
      if (e.given && e.symbol == symbol) return &e;
    return nullptr;
  }
  // The value of the first entry named `symbol`, marked given; a new entry when there is none.
  InputValue& slot(std::string_view symbol) {
    for (InputEntry& e : entries_) {
      if (e.symbol == symbol) {
        e.given = true;
        return e.value;
      }
    }
    declaration_ = nullptr;  // an entry past the declaration's
    entries_.push_back(InputEntry{symbol, true, InputValue()});
    return entries_.back().value;
  }

  std::vector<InputEntry> entries_;
  const Procedure* declaration_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The model's answer.

struct OutputItem {
  OutputItem(std::string symbol, json::Value&& value, std::optional<double> number = std::nullopt)
      : symbol(std::move(symbol)), value(std::move(value)), number(number) {}
  OutputItem(std::string symbol, const json::Value& value, std::optional<double> number = std::nullopt)
      : symbol(std::move(symbol)), value(value), number(number) {}

  std::string symbol;
  json::Value value;  // a number keeps its exact decimal text
  // The finite double that a number value's text reads back to, when the model made the text from
  // it: the engine then takes it without reading the text again.
  std::optional<double> number;
};

struct [[nodiscard]] NativeOutcome {
  enum class Kind : uint8_t { Solved, Invalid, NotComputed };
  Kind kind = Kind::NotComputed;
  std::vector<OutputItem> items;  // Solved: in the order the procedure produced them
  double residual = 0;            // Solved: 0 when a second run reproduced the first; NaN if it failed
  std::string message;            // Invalid: one English sentence without a closing full stop

  static NativeOutcome solved(std::vector<OutputItem> items, double residual);
  static NativeOutcome invalid(std::string message);
  static NativeOutcome not_computed();
};

// An empty list with room for n output items: the room of the items of the last outcome this thread
// answered with, so that the model need not make a new list for each answer.
std::vector<OutputItem> output_items_room(std::size_t n);

// The largest residual of a Solved outcome that the engine answers SOLVED: the double nearest 1e-9.
inline constexpr double kResidualLimit = 1e-9;

// The function the model registers in the pack: (capability key, inputs) -> outcome. Called on the
// caller's thread with one entry per declared input in the order of the declaration; it keeps
// nothing of the map.
using NativeSolver = NativeOutcome (*)(std::string_view key, const InputMap& inputs);

// ---------------------------------------------------------------------------------------------
// The engine's result.

inline constexpr std::string_view kSolved = "SOLVED";
inline constexpr std::string_view kNeedsInput = "NEEDS_INPUT";
inline constexpr std::string_view kInvalidInput = "INVALID_INPUT";
inline constexpr std::string_view kInternalError = "INTERNAL_ERROR";
inline constexpr std::string_view kOutOfScope = "OUT_OF_SCOPE";
inline constexpr std::string_view kAmbiguous = "AMBIGUOUS";
inline constexpr std::string_view kUnrecognizedFormat = "UNRECOGNIZED_FORMAT";

// A text of a result. Most are the pack's own (a capability's name, equation and phrase, its
// primary symbol, unit texts), and a result refers to those instead of copying them: a pack is
// loaded once and outlives the results solved from it. Texts the engine builds are owned, on the
// heap, so that a result's texts move as one pointer each. Either way it reads as the std::string
// it holds, and assigning a text makes it owned.
class ResultText {
 public:
  ResultText() = default;
  ResultText(std::string text) { own(std::move(text)); }
  ResultText(const char* text) : ResultText(std::string(text)) {}
  ResultText(std::string_view text) : ResultText(std::string(text)) {}
  ResultText(const ResultText& other) : text_(other.text_), plain_(other.plain_) {
    if (other.owned_) own(*other.owned_);
  }
  ResultText(ResultText&& other) noexcept
      : text_(std::exchange(other.text_, &kNone)), owned_(std::move(other.owned_)), plain_(other.plain_) {}
  ResultText& operator=(const ResultText& other) {
    if (this != &other) *this = ResultText(other);
    return *this;
  }
  ResultText& operator=(ResultText&& other) noexcept {
    const std::string* text = std::exchange(other.text_, &kNone);
    owned_ = std::move(other.owned_);
    text_ = text;
    plain_ = other.plain_;
    return *this;
  }
  ~ResultText() = default;

  // The pack's text, referred to; plain when the pack found nothing in it that a JSON string
  // escapes, so that a reply copies it whole without looking.
  static ResultText of_pack(const std::string& text, bool plain) {
    ResultText t;
    t.text_ = &text;
    t.plain_ = plain;
    return t;
  }

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }
  // The reading side of std::string, for callers that take a result's text as one.
  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }
  size_t length() const { return text_->size(); }
  const char* data() const { return text_->data(); }
  const char* c_str() const { return text_->c_str(); }
  char operator[](size_t i) const { return (*text_)[i]; }
  char front() const { return text_->front(); }
  char back() const { return text_->back(); }
  std::string::const_iterator begin() const { return text_->begin(); }
  std::string::const_iterator end() const { return text_->end(); }
  size_t find(std::string_view s, size_t from = 0) const { return text_->find(s, from); }
  bool starts_with(std::string_view s) const { return text_->starts_with(s); }
  bool ends_with(std::string_view s) const { return text_->ends_with(s); }
  bool contains(std::string_view s) const { return text_->find(s) != std::string::npos; }
  std::string substr(size_t from, size_t n = std::string::npos) const { return text_->substr(from, n); }
  // Known to hold nothing that a JSON string escapes.
  bool plain() const { return plain_; }
  // Whether this refers to a pack's text rather than holding its own.
  bool borrowed() const { return text_ != &kNone && !owned_; }

  friend bool operator==(const ResultText& a, std::string_view b) { return std::string_view(*a.text_) == b; }
  friend std::string operator+(const ResultText& a, std::string_view b) { return *a.text_ + std::string(b); }
  friend std::string operator+(std::string_view a, const ResultText& b) { return std::string(a) + *b.text_; }

 private:
  // Not constinit: clang with libstdc++ 12 has no constant std::string, and the fuzz build uses it.
  static inline const std::string kNone{};
  void own(std::string text) {
    if (text.empty()) return;  // reads as kNone
    owned_ = std::make_unique<std::string>(std::move(text));
    text_ = owned_.get();
  }
  const std::string* text_ = &kNone;  // the pack's text, *owned_, or kNone
  std::unique_ptr<std::string> owned_;
  bool plain_ = false;
};
std::ostream& operator<<(std::ostream& out, const ResultText& text);

// A list of texts of a result: the pack's own list referred to (a procedure's assumptions), or
// an owned list. Reads as the std::vector<std::string> it holds; changing it makes it owned.
class ResultTextList {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  ResultTextList() = default;
  ResultTextList(std::vector<std::string> texts) : owned_(std::move(texts)) {}
  ResultTextList(std::initializer_list<std::string> texts) : owned_(texts) {}
  static ResultTextList of_pack(const std::vector<std::string>& texts, bool plain) {
    ResultTextList list;
    list.pack_ = &texts;
    list.plain_ = plain;
    return list;
  }

  const std::vector<std::string>& items() const { return pack_ ? *pack_ : owned_; }
  operator const std::vector<std::string>&() const { return items(); }
  size_t size() const { return items().size(); }
  bool empty() const { return items().empty(); }
  const std::string& operator[](size_t i) const { return items()[i]; }
  const std::string& at(size_t i) const { return items().at(i); }
  const std::string& front() const { return items().front(); }
  const std::string& back() const { return items().back(); }
  const_iterator begin() const { return items().begin(); }
  const_iterator end() const { return items().end(); }
  void push_back(std::string text) {
    own();
    owned_.push_back(std::move(text));
  }
  template <typename... Args>
  std::string& emplace_back(Args&&... args) {
    own();
    return owned_.emplace_back(std::forward<Args>(args)...);
  }
  void clear() {
    pack_ = nullptr;
    plain_ = false;
    owned_.clear();
  }
  // Known to hold no text that a JSON string escapes.
  bool plain() const { return plain_; }
  bool borrowed() const { return pack_ != nullptr; }

  friend bool operator==(const ResultTextList& a, const std::vector<std::string>& b) { return a.items() == b; }
  friend bool operator==(const ResultTextList& a, const ResultTextList& b) { return a.items() == b.items(); }

 private:
  void own() {
    if (!pack_) return;
    owned_ = *pack_;
    pack_ = nullptr;
    plain_ = false;
  }
  const std::vector<std::string>* pack_ = nullptr;
  std::vector<std::string> owned_;
  bool plain_ = false;
};
std::ostream& operator<<(std::ostream& out, const ResultTextList& list);

struct ResultValue {
  std::string name;
  json::Value value;  // as the model produced it
  ResultText unit;    // SI unit text of the declared output's kind; empty when none
};

struct UsedInput {
  std::string name;
  ResultText unit;   // SI unit text of the declared input's kind; empty when none
  double value = 0;  // SI value; NaN for a text input
  std::string text;  // the text of a text input; empty for a number
};

struct [[nodiscard]] SolveResult {
  std::string outcome;
  std::string message;
  std::optional<double> value;  // SI value of the primary output
  std::optional<ResultText> unit;
  std::optional<ResultText> solved_for;
  std::vector<std::pair<std::string, double>> si;  // inputs read as numbers, first mention order
  std::vector<ResultValue> values;
  std::optional<ResultText> target;
  ResultText phrase;
  ResultTextList assumptions;
  ResultText name;
  ResultText equation;
  std::vector<UsedInput> inputs;  // never written to JSON
};

// A deep copy that owns every text, so that it is independent of the pack it was solved from
// (a plain copy of a SolveResult still refers to the pack's texts).
SolveResult clone_solve_result(const SolveResult& r);

// A solved result handed to the figures, with the work steps its solve used.
struct FiguresBase {
  SolveResult result;
  uint64_t steps = 0;
};

// What figures_json reads from its request.
struct FiguresRequest {
  std::string key;
  std::vector<NamedArg> inputs;  // at most 64
  std::optional<std::string> target;
  std::optional<uint64_t> budget;   // most solves
  std::optional<double> ms;         // time one solve took, finite and > 0
  std::optional<FiguresBase> base;  // this thread's last solved result, when it is this request's
};

}  // namespace orvane
