// The model data pack: one JSON document read once into read-only records. Fields that are absent
// or of another JSON type take their defaults silently; only the keys whose loss would leave the
// engine unable to work (kinds, relations and the parts of a relation, expression nodes) fail the
// load, and the first failure ends it with nothing of the partial pack kept.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/pack.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

using Fail = std::unexpected<std::string>;

// An empty string stands for both an absent key and a value of another JSON type, so callers
// cannot tell the two apart; read_relation relies on this when it turns an empty role into
// "plain".
std::string text_field(const json::Value& obj, std::string_view key) {
  const json::Value& v = obj.get(key);
  return v.is_string() ? v.text() : std::string();
}

// Elements that are not strings are dropped without failing, and the rest keep their order, so
// ["a", 3, "b"] gives {"a", "b"}.
std::vector<std::string> text_list_field(const json::Value& obj, std::string_view key) {
  std::vector<std::string> out;
  for (const json::Value& item : obj.get(key).items())
    if (item.is_string()) out.push_back(item.text());
  return out;
}

// Only a real JSON boolean counts: the string "true" or the number 1 both give the fallback.
bool flag_field(const json::Value& obj, std::string_view key, bool fallback) {
  const json::Value& v = obj.get(key);
  return v.is_bool() ? v.as_bool() : fallback;
}

// An integer that to_int64 accepts keeps its exact integer text, so 5 gives {5.0, "5"}. Any other
// number uses the double and its float_repr text, so 2.5 gives {2.5, "2.5"}. A non-finite or
// non-number value yields nothing, which drops the bound instead of failing the load.
std::optional<Bound> bound_field(const json::Value& obj, std::string_view key) {
  const json::Value& v = obj.get(key);
  if (!v.is_number()) return std::nullopt;
  if (auto n = v.to_int64()) return Bound{static_cast<double>(*n), std::to_string(*n)};
  auto x = v.to_double();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return Bound{*x, float_repr(*x)};
}

// A value that is not a number yields nothing; for a number, to_uint64 alone decides whether a
// count comes back.
std::optional<uint64_t> count_field(const json::Value& obj, std::string_view key) {
  const json::Value& v = obj.get(key);
  return v.is_number() ? v.to_uint64() : std::nullopt;
}

// A required expression: an absent key reads as null, which the node reader refuses.
[[nodiscard]] std::expected<ExprNode, std::string> node_field(const json::Value& obj, std::string_view key) {
  return read_expr_node(obj.get(key));
}

// Every element read as an expression node.
[[nodiscard]] std::expected<std::vector<ExprNode>, std::string> read_nodes(const json::Array& items) {
  // Elements are read in order. The first one that read_expr_node refuses ends the read, and that
  // element's error is passed out.
  std::vector<ExprNode> out;
  out.reserve(items.size());
  for (const json::Value& item : items) {
    TRY_ASSIGN(auto node, read_expr_node(item));
    out.push_back(std::move(node));
  }
  return out;
}

// A required list of expression nodes.
[[nodiscard]] std::expected<std::vector<ExprNode>, std::string> node_list_field(const json::Value& obj,
                                                                                std::string_view key) {
  // Unlike text_list_field, a key that is absent or is not a list fails the whole load.
  const json::Value& v = obj.get(key);
  if (!v.is_array()) return Fail("expected a list");
  return read_nodes(v.items());
}

[[nodiscard]] std::expected<QuantityKind, std::string> read_kind(const std::string& name,
                                                                 const json::Value& v) {
  // The kind is given a name and unit, then filled from "dim" and "difference"; it fails only on a
  // dimension text that parse_exponent refuses.
  QuantityKind kind;
  kind.name = name;
  kind.unit = text_field(v, "unit");
  std::vector<std::string> dims = text_list_field(v, "dim");
  // Only the first eight dimension texts are read, and any slot past the list is left at its
  // default. Non-strings were already dropped, so later entries shift down: ["1", 2, "3"] sets
  // exp[0] from "1" and exp[1] from "3".
  for (size_t k = 0; k < dims.size() && k < 8; ++k) {
    auto r = parse_exponent(dims[k]);
    if (!r) return Fail("bad dimension of " + name);
    kind.dim.exp[k] = *r;
  }
  kind.difference = flag_field(v, "difference", false);
  return kind;
}

[[nodiscard]] std::expected<double, std::string> default_value(const json::Value& def,
                                                               const std::string& key) {
  // A number that is not finite, or that to_double cannot give, becomes 0.0 with no error. A
  // string is trimmed, then read by read_decimal_float. Any other type fails with the relation key
  // in the message.
  const json::Value& v = def.get("value");
  if (v.is_number()) {
    auto x = v.to_double();
    return x && std::isfinite(*x) ? *x : 0.0;
  }
  if (v.is_string()) {
    std::string_view text = trim_white_space(v.text());
    // Text of nothing but white space fails here with its own message, before any parse is tried.
    if (text.empty()) return Fail("cannot parse float from empty string");
    auto x = read_decimal_float(text);
    if (!x) return Fail("invalid float literal");
    return *x;
  }
  return Fail(key + ": bad default");
}

[[nodiscard]] std::expected<RelationForm, std::string> read_relation_form(const json::Value& v) {
  RelationForm form;
  // "alt" and "variants" are optional and read only when they have the expected JSON type. "form",
  // "terms" and "bounded_terms" are required, and a missing list fails with "expected a list".
  if (const json::Value& alt = v.get("alt"); alt.is_object()) {
    TRY_ASSIGN(form.alt, read_expr_node(alt));
  }
  if (const json::Value& variants = v.get("variants"); variants.is_array()) {
    TRY_ASSIGN(form.variants, read_nodes(variants.items()));
  }
  TRY_ASSIGN(form.form, node_field(v, "form"));
  TRY_ASSIGN(form.terms, node_list_field(v, "terms"));
  TRY_ASSIGN(form.bounded_terms, node_list_field(v, "bounded_terms"));
  return form;
}

[[nodiscard]] std::expected<Relation, std::string> read_relation(const json::Value& v) {
  Relation rel;
  const std::string key = text_field(v, "key");
  const json::Value& symbols = v.get("symbols");
  // Symbols are built from the "order" list, in that order. An entry of "symbols" that "order"
  // does not name is never read, and a name given twice in "order" gives two symbols.
  if (!symbols.is_object()) return Fail("no symbols");
  for (const std::string& name : text_list_field(v, "order")) {
    const json::Value* entry = symbols.find(name);
    if (!entry) return Fail(key + ": no symbol " + name);
    RelationSymbol sym;
    sym.name = name;
    // A default exists only when "default" is an object. Once it is an object, its value is
    // required and may fail the load.
    if (const json::Value& def = entry->get("default"); def.is_object()) {
      SymbolDefault d;
      TRY_ASSIGN(d.value, default_value(def, key));
      d.unit = text_field(def, "unit");
      if (const json::Value& a = def.get("assumption"); a.is_string()) d.assumption = a.text();
      d.unless = text_list_field(def, "unless");
      sym.default_value = std::move(d);
    }
    sym.role = text_field(*entry, "role");
    if (sym.role.empty()) sym.role = "plain";
    // Any sign word other than "positive" or "nonnegative", an empty one included, becomes
    // SignRule::Any.
    sym.sign = sign_rule_of(text_field(*entry, "sign"));
    sym.kind = text_field(*entry, "kind");
    sym.desc = text_field(*entry, "desc");
    rel.symbols.push_back(std::move(sym));
  }

  const json::Value& forms = v.get("forms");
  if (!forms.is_object()) return Fail("no forms");
  for (const auto& [target, list] : forms.members()) {
    if (!list.is_array()) return Fail("bad forms");
    // Every form of one target is read into a local vector before rel.forms is touched, so a
    // failure part way leaves nothing half-merged.
    std::vector<RelationForm> read(list.items().size());
    for (size_t k = 0; k < read.size(); ++k) {
      TRY_ASSIGN(read[k], read_relation_form(list.items()[k]));
    }
    // A key named twice keeps its first place and its last value, as a map insert would.
    bool replaced = false;
    // A linear scan over a vector of pairs keeps targets in the order they first appeared, which
    // forms_for then searches.
    for (auto& entry : rel.forms) {
      if (entry.first == target) {
        entry.second = std::move(read);
        replaced = true;
        break;
      }
    }
    if (!replaced) rel.forms.emplace_back(target, std::move(read));
  }

  rel.key = key;
  rel.name = text_field(v, "name");
  rel.equation = text_field(v, "equation");
  rel.lhs = text_field(v, "lhs");
  rel.assumptions = text_list_field(v, "assumptions");
  rel.requires_ = text_list_field(v, "requires");
  rel.excludes = text_list_field(v, "excludes");
  // A relation counts as dimensionally consistent only when the pack says so with a real true.
  rel.dimensions_consistent = flag_field(v, "dimensions_consistent", false);
  // The residual lists are required like the form lists, so a relation without them fails the
  // load.
  TRY_ASSIGN(rel.residual_terms, node_list_field(v, "residual_terms"));
  TRY_ASSIGN(rel.residual_bounded, node_list_field(v, "residual_bounded"));
  rel.family = text_field(v, "family");
  rel.examples = text_list_field(v, "examples");
  return rel;
}

// Reading an input never fails: every field falls back to its default. "required" defaults to
// true, and an unrecognized "type" word gives InputType::Unknown.
ProcedureInput read_input(const json::Value& v) {
  ProcedureInput in;
  in.symbol = text_field(v, "symbol");
  in.kind = text_field(v, "kind");
  in.meaning = text_field(v, "meaning");
  in.type = text_field(v, "type");
  in.input_type = input_type_of(in.type);
  in.choices = text_list_field(v, "choices");
  in.min = bound_field(v, "min");
  in.max = bound_field(v, "max");
  in.min_length = count_field(v, "min_length");
  in.max_length = count_field(v, "max_length");
  in.required = flag_field(v, "required", true);
  return in;
}

[[nodiscard]] std::expected<Procedure, std::string> read_procedure(const json::Value& v) {
  Procedure p;
  // A procedure entry that is not an object yields an empty record with an empty key rather than a
  // failure.
  if (!v.is_object()) return p;
  for (const json::Value& item : v.get("inputs").items()) p.inputs.push_back(read_input(item));
  for (const json::Value& item : v.get("outputs").items()) {
    ProcedureOutput out;
    out.symbol = text_field(item, "symbol");
    out.kind = text_field(item, "kind");
    out.meaning = text_field(item, "meaning");
    // An absent expression leaves out.expr at its default. A present but malformed one fails the
    // load.
    if (const json::Value& expr = item.get("expr"); !expr.is_null()) {
      TRY_ASSIGN(out.expr, read_expr_node(expr));
    }
    p.outputs.push_back(std::move(out));
  }
  for (const json::Value& item : v.get("conditions").items()) {
    Condition c;
    c.text = text_field(item, "text");
    // Each condition needs a "diff" expression, while an unrecognized "op" becomes
    // ConditionOp::Unknown instead of failing.
    TRY_ASSIGN(c.diff, node_field(item, "diff"));
    c.op = condition_op_of(text_field(item, "op"));
    p.conditions.push_back(std::move(c));
  }
  for (const json::Value& item : v.get("equations").items()) {
    Equation eq;
    TRY_ASSIGN(eq.lhs, node_field(item, "lhs"));
    TRY_ASSIGN(eq.rhs, node_field(item, "rhs"));
    p.equations.push_back(std::move(eq));
  }
  p.key = text_field(v, "key");
  p.name = text_field(v, "name");
  p.method = text_field(v, "method");
  p.primary = text_field(v, "primary");
  p.assumptions = text_list_field(v, "assumptions");
  p.structured_example = text_field(v, "structured_example");
  p.native = flag_field(v, "native", false);
  p.topic = text_field(v, "topic");
  p.keywords = text_list_field(v, "keywords");
  p.templates = text_list_field(v, "templates");
  p.questions = text_list_field(v, "questions");
  return p;
}

template <typename Record>
const Record* find_by_key(const std::vector<Record>& records, std::string_view key) {
  // This is a linear scan that returns the first record with the key, or nullptr when none has it.
  for (const Record& r : records)
    if (r.key == key) return &r;
  return nullptr;
}

using Places = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;

template <typename Record>
Places places_of(const std::vector<Record>& records) {
  Places places;
  places.reserve(records.size());
  // emplace leaves an existing entry alone, so a duplicate key maps to its first index, which is
  // the same record find_by_key would return.
  for (size_t i = 0; i < records.size(); ++i) places.emplace(records[i].key, i);  // the first place stays
  return places;
}

// The index is trusted only where the record it names still has the key: a pack changed in code
// after it loaded is searched instead.
template <typename Record>
const Record* find_by_place(const std::vector<Record>& records, const Places& places, std::string_view key) {
  // The bounds check comes before the indexing, so a stale index past a shrunken vector is never
  // dereferenced.
  if (auto it = places.find(key); it != places.end() && it->second < records.size() && records[it->second].key == key)
    return &records[it->second];
  return find_by_key(records, key);
}

}  // namespace

[[nodiscard]] std::expected<Pack, std::string> load_pack(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return Fail(parsed.error().to_string());
  const json::Value& top = *parsed;
  Pack pack;

  const json::Value& kinds = top.get("kinds");
  // Kinds are read first because kind_si_unit, used further down for procedure outputs, looks them
  // up in pack.kinds. A repeated kind name keeps its last value.
  if (!kinds.is_object()) return Fail("no kinds");
  for (const auto& [name, value] : kinds.members()) {
    QuantityKind kind;
    TRY_ASSIGN(kind, read_kind(name, value));
    pack.kinds.insert_or_assign(name, std::move(kind));
  }

  const json::Value& relations = top.get("relations");
  if (!relations.is_array()) return Fail("no relations");
  // The vector is sized first and each slot is filled in place, so a relation's position matches
  // its position in the JSON list.
  pack.relations.resize(relations.items().size());
  for (size_t k = 0; k < pack.relations.size(); ++k) {
    TRY_ASSIGN(pack.relations[k], read_relation(relations.items()[k]));
  }

  const json::Array& procedures = top.get("procedures").items();
  pack.procedures.resize(procedures.size());
  for (size_t k = 0; k < procedures.size(); ++k) {
    TRY_ASSIGN(pack.procedures[k], read_procedure(procedures[k]));
  }

  for (const auto& [phrase, value] : top.get("labels").members()) {
    // A label that is not a two-element list is skipped. A part that is not a string becomes an
    // empty string, and a repeated phrase keeps its last value.
    if (!value.is_array() || value.items().size() != 2) continue;
    const json::Value& kind = value.items()[0];
    const json::Value& role = value.items()[1];
    pack.labels.insert_or_assign(phrase, PhraseLabel{kind.is_string() ? kind.text() : std::string(),
                                                     role.is_string() ? role.text() : std::string()});
  }

  // The indexes are built only after both vectors have their final size, because they store
  // positions into them.
  pack.procedure_places = places_of(pack.procedures);
  pack.relation_places = places_of(pack.relations);

  // What a reply copies from a record is looked at once here rather than in every reply.
  const auto plain = [](const std::string& text) { return json::plain_prefix(text) == text.size(); };
  const auto all_plain = [&](const std::vector<std::string>& texts) { return std::ranges::all_of(texts, plain); };
  for (Procedure& p : pack.procedures) {
    p.plain_texts = plain(p.name) && plain(p.method) && plain(p.primary) && all_plain(p.assumptions);
    for (ProcedureOutput& out : p.outputs) {
      // Each output's SI unit is stored even when plain_texts is already false, so every output
      // gets its si_unit.
      out.si_unit = kind_si_unit(pack, out.kind);
      p.plain_texts = p.plain_texts && plain(out.meaning) && plain(*out.si_unit);
    }
  }
  for (Relation& r : pack.relations)
    r.plain_texts = plain(r.name) && plain(r.equation) && all_plain(r.assumptions);

  pack.model = text_field(top, "model");
  pack.distribution = text_field(top, "distribution");
  pack.version = text_field(top, "version");
  // "terms" is kept as a raw JSON value and is not checked here.
  pack.terms = top.get("terms");
  pack.forms = top.get("forms").items();
  return pack;
}

std::string kind_si_unit(const Pack& pack, std::string_view kind) {
  // "number" gives an empty unit without a lookup. An unknown kind also gives an empty unit, so
  // callers cannot tell the two apart.
  if (kind == "number") return std::string();
  const QuantityKind* k = find_kind(pack, kind);
  return k ? k->unit : std::string();
}

const QuantityKind* find_kind(const Pack& pack, std::string_view kind) {
  auto it = pack.kinds.find(kind);
  // The pointer refers to the entry inside pack.kinds, and nullptr means no kind has that name.
  return it == pack.kinds.end() ? nullptr : &it->second;
}

const Procedure* find_procedure(const std::vector<Procedure>& records, std::string_view key) {
  // Both find_procedure overloads scan linearly without the index, for any vector of records.
  return find_by_key(records, key);
}

const Relation* find_procedure(const std::vector<Relation>& records, std::string_view key) {
  return find_by_key(records, key);
}

const Procedure* find_pack_procedure(const Pack& pack, std::string_view key) {
  // The index is tried first and the linear search is the fallback, through find_by_place.
  return find_by_place(pack.procedures, pack.procedure_places, key);
}

const Relation* find_pack_relation(const Pack& pack, std::string_view key) {
  return find_by_place(pack.relations, pack.relation_places, key);
}

const std::vector<RelationForm>* Relation::forms_for(std::string_view target) const {
  // This returns the first entry for the target. read_relation merges repeated targets, so a
  // loaded pack holds at most one.
  for (const auto& entry : forms)
    if (entry.first == target) return &entry.second;
  return nullptr;
}

namespace {

// An absent type is a number; a type's own word comes before any other word that reads as it.
// clang-format off
constexpr std::pair<std::string_view, InputType> kInputTypeWords[] = {
    {"number", InputType::Number},    {"", InputType::Number},         {"integer", InputType::Integer},
    {"boolean", InputType::Boolean},  {"choice", InputType::Choice},   {"text", InputType::Text},
    {"vector", InputType::Vector},    {"matrix", InputType::Matrix},   {"edges", InputType::Edges},
};
// clang-format on

}  // namespace

InputType input_type_of(std::string_view type) {
  // The table is searched top down, so "" reads as Number while input_type_word(Number) still
  // gives "number". A word missing from the table, or one in another case, gives Unknown.
  for (const auto& [word, t] : kInputTypeWords)
    if (word == type) return t;
  return InputType::Unknown;
}

std::string_view input_type_word(InputType type) {
  // A type with no row in the table, Unknown included, is written as "unknown".
  for (const auto& [word, t] : kInputTypeWords)
    if (t == type) return word;
  return "unknown";
}

ConditionOp condition_op_of(std::string_view op) {
  // clang-format off
  static constexpr std::pair<std::string_view, ConditionOp> kWords[] = {
      {">", ConditionOp::Greater},       {"<", ConditionOp::Less},        {">=", ConditionOp::GreaterEqual},
      {"<=", ConditionOp::LessEqual},    {"!=", ConditionOp::NotEqual},
  };
  // clang-format on
  for (const auto& [word, o] : kWords)
    if (word == op) return o;
  // Only exact matches count, so "=", "==" or ">= " all give ConditionOp::Unknown.
  return ConditionOp::Unknown;
}

std::string_view sign_word(SignRule rule) {
  switch (rule) {
    case SignRule::Positive: return "positive";
    case SignRule::Nonnegative: return "nonnegative";
    case SignRule::Any: break;
  }
  // Any, and any value outside the named cases, is written as "any".
  return "any";
}

SignRule sign_rule_of(std::string_view sign) {
  if (sign == "positive") return SignRule::Positive;
  if (sign == "nonnegative") return SignRule::Nonnegative;
  // The match is case-sensitive, so "Positive" or an empty word gives SignRule::Any.
  return SignRule::Any;
}

}  // namespace orvane

#undef TAKE_OR_FAIL
