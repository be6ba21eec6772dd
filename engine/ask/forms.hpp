// Documented question forms: the pack's worked questions turned into token patterns with value
// slots, the trimming of request phrases, matching a question against a form, and the small
// readers and comparisons of stated values (lists, units after a number, agreement of values).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ask/words.hpp"
#include "engine/runtime/json.hpp"
#include "engine/pack.hpp"
#include "engine/request.hpp"
#include "engine/units.hpp"

namespace orvane::ask {

struct SlotKind {
  enum class Kind : uint8_t { Plain, Percent, WithUnit, Converted, ListItem, ListValue, ListText };
  Kind kind = Kind::Plain;
  bool whole = false;      // Plain, ListItem
  std::string unit;        // WithUnit, Converted
  bool negated = false;    // WithUnit
  size_t index = 0;        // ListItem
  bool bracketed = false;  // ListText
};

struct FormInput {
  std::string name;
  bool is_slot = false;
  json::Value fixed;  // when not a slot
  SlotKind slot;      // when a slot
  size_t position = 0;
};

struct DocumentedForm {
  std::vector<Token> tokens;
  std::vector<uint8_t> unit_marks;
  std::string outcome;
  std::string key;
  std::vector<FormInput> inputs;
  std::optional<std::string> target;
};

struct UnitReading {
  std::string text;
  size_t count = 0;
  Unit unit;
};

bool numbers_close(double a, double b);
// A number token that stands as an exponent: right after "^", or after "^" and a sign.
bool is_exponent_position(const std::vector<Token>& tokens, size_t i);
bool is_symbol_word(const Token& t);

std::pair<size_t, size_t> trim_question(const std::vector<Token>& tokens);
std::optional<DocumentedForm> build_documented_forms(const Pack& pack, const json::Value& entry);
std::optional<std::vector<NamedArg>> match_form(const DocumentedForm& form, const std::vector<Token>& tokens);

std::optional<json::Value> read_value_text(std::string_view text);
std::optional<json::Value> read_number_list(const std::u32string& chars, size_t& pos, size_t depth);
std::optional<UnitReading> read_unit_at(const std::vector<Token>& tokens, size_t p);
bool values_agree(const json::Value& a, const json::Value& b, bool si);
bool values_equal_numeric(const json::Value& a, const json::Value& b);
bool json_equal(const json::Value& a, const json::Value& b);
json::Value arg_to_json(const ArgValue& v);
// Depth of a list value: 0 for a non-array, 1 + depth of the first element for an array.
size_t list_depth(const json::Value& v);

}  // namespace orvane::ask
