// The model data pack as the engine reads it once: quantity kinds, procedures with their declared
// inputs and outputs, relations, phrases, and the slot for the model's native solver.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/expr.hpp"
#include "engine/runtime/json.hpp"
#include "engine/request.hpp"
#include "engine/units.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// The model data pack.

struct QuantityKind {
  std::string name;
  std::string unit;  // SI unit text, e.g. "kg/m^3"
  Dimension dim;
  bool difference = false;  // a difference of absolute quantities: no offset is added
};

// The pack's fixed words, read once when it loads so that no solve compares texts.

// An input's declared type ("number" when the pack gives none; Unknown for a word the engine does
// not read, which coerce_input refuses with the word).
enum class InputType : uint8_t { Number, Integer, Boolean, Choice, Text, Vector, Matrix, Edges, Unknown };
InputType input_type_of(std::string_view type);
// The pack's word of an input type ("unknown" for Unknown).
std::string_view input_type_word(InputType type);

// A condition's comparison of its difference with zero (Unknown never holds).
enum class ConditionOp : uint8_t { Greater, Less, GreaterEqual, LessEqual, NotEqual, Unknown };
ConditionOp condition_op_of(std::string_view op);

// A relation symbol's sign rule ("any" when the pack gives none or another word).
enum class SignRule : uint8_t { Any, Positive, Nonnegative };
SignRule sign_rule_of(std::string_view sign);
// The pack's word of a sign rule.
std::string_view sign_word(SignRule rule);

// A numeric limit of an input and its text as messages show it.
struct Bound {
  double value = 0;
  std::string text;
};

struct ProcedureInput {
  std::string symbol;
  std::string kind;  // a key of the pack's kinds, or "number"
  std::string meaning;
  std::string type;  // number, integer, boolean, choice, text, vector, matrix, edges; may be empty
  InputType input_type = InputType::Number;  // `type` read
  std::vector<std::string> choices;
  std::optional<Bound> min;
  std::optional<Bound> max;
  std::optional<uint64_t> min_length;
  std::optional<uint64_t> max_length;
  bool required = true;
};

struct ProcedureOutput {
  std::string symbol;
  std::string kind;
  std::string meaning;
  std::optional<ExprNode> expr;
  // The SI unit text of kind, found when the pack loads (empty for "number" and for a kind the
  // pack lacks); absent in a record built otherwise, whose unit is looked up when asked.
  std::optional<std::string> si_unit;
};

struct Condition {
  std::string text;
  ExprNode diff;
  ConditionOp op = ConditionOp::Unknown;
};

struct Equation {
  ExprNode lhs;
  ExprNode rhs;
};

struct Procedure {
  std::string key;
  std::string name;
  std::string method;
  std::string primary;  // symbol of the primary output
  std::vector<ProcedureInput> inputs;
  std::vector<ProcedureOutput> outputs;
  std::vector<Condition> conditions;
  std::vector<Equation> equations;
  std::vector<std::string> assumptions;
  std::string structured_example;
  std::string topic;
  std::vector<std::string> keywords;
  std::vector<std::string> templates;
  std::vector<std::string> questions;
  bool native = false;
  // Set when the pack loads if none of the texts a reply copies from this record (name, method,
  // primary, the outputs' meanings and SI units, the assumptions) holds anything a JSON string
  // escapes: the reply then copies them without looking.
  bool plain_texts = false;
};

struct SymbolDefault {
  double value = 0;
  std::string unit;
  std::optional<std::string> assumption;
  std::vector<std::string> unless;
};

struct RelationSymbol {
  std::string name;
  std::optional<SymbolDefault> default_value;
  std::string role = "plain";
  SignRule sign = SignRule::Any;
  std::string kind;
  std::string desc;
};

struct RelationForm {
  std::optional<ExprNode> alt;
  std::vector<ExprNode> variants;
  ExprNode form;
  std::vector<ExprNode> terms;
  std::vector<ExprNode> bounded_terms;
};

struct Relation {
  std::string key;
  std::string name;
  std::string equation;
  std::string lhs;
  std::vector<RelationSymbol> symbols;  // in the order of `order`
  // target name -> its forms, in file order (one entry per key).
  std::vector<std::pair<std::string, std::vector<RelationForm>>> forms;
  std::vector<std::string> assumptions;
  std::vector<std::string> requires_;
  std::vector<std::string> excludes;
  bool dimensions_consistent = false;
  std::vector<ExprNode> residual_terms;
  std::vector<ExprNode> residual_bounded;
  std::string family;
  std::vector<std::string> examples;
  // As for a procedure: name, equation and assumptions need no JSON escape.
  bool plain_texts = false;

  // The forms solving for target, or nullptr.
  const std::vector<RelationForm>* forms_for(std::string_view target) const;
};

struct PhraseLabel {
  std::string kind;
  std::string role;
};

// Hash of texts that also finds a std::string key from a string_view, without a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Tells whether a pack is still alive, for a record kept past the call that solved it (the
// thread's last solved result), which refers to the pack's texts. A copy of a pack is another
// pack with texts of its own, so it gets its own token; a move takes the token along, as the
// records that hold the texts move with it.
class PackLife {
 public:
  PackLife() : token_(std::make_shared<char>()) {}
  PackLife(const PackLife&) : PackLife() {}
  PackLife& operator=(const PackLife&) {
    token_ = std::make_shared<char>();
    return *this;
  }
  PackLife(PackLife&&) noexcept = default;
  PackLife& operator=(PackLife&&) noexcept = default;
  // Expires when this pack is destroyed or replaced.
  std::weak_ptr<const char> watch() const { return token_; }
  const void* id() const { return token_.get(); }

 private:
  std::shared_ptr<char> token_;
};

struct Pack {
  std::string model;
  std::string distribution;
  std::string version;
  std::vector<Relation> relations;
  std::vector<Procedure> procedures;
  std::vector<json::Value> forms;
  json::Value terms;
  std::unordered_map<std::string, QuantityKind, TextHash, std::equal_to<>> kinds;
  std::unordered_map<std::string, PhraseLabel, TextHash, std::equal_to<>> labels;
  NativeSolver native_solver = nullptr;  // empty after loading; the model fills it
  PackLife life;
  // Key -> place of the first record with that key, made when the pack loads, so that a solve
  // finds its capability without comparing keys one by one.
  std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> procedure_places;
  std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> relation_places;
};

// Reads the model data pack; all or nothing. The pack's native_solver is left empty.
[[nodiscard]] std::expected<Pack, std::string> load_pack(std::string_view text);

// The SI unit text of a kind: empty for "number" and for a kind the pack lacks.
std::string kind_si_unit(const Pack& pack, std::string_view kind);
// The pack's quantity kind of that name, or null when it has none ("number" included, when absent).
const QuantityKind* find_kind(const Pack& pack, std::string_view kind);

// The first record whose key equals key byte for byte, or nullptr.
const Procedure* find_procedure(const std::vector<Procedure>& records, std::string_view key);
const Relation* find_procedure(const std::vector<Relation>& records, std::string_view key);
// The procedure or relation of key as find_procedure finds it in the pack, through the pack's index
// of keys; a key the index lacks (a pack built in code) is searched for.
const Procedure* find_pack_procedure(const Pack& pack, std::string_view key);
const Relation* find_pack_relation(const Pack& pack, std::string_view key);

}  // namespace orvane
