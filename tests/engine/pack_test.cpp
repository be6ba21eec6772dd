// Loading the model data pack: defaults, required keys and the messages of a load that fails.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.hpp"
#include "tests/engine/fixtures/engine_fixture.hpp"

namespace orvane {
namespace {

// A pack text with the given members; empty kinds and relations unless the members give them.
std::string pack_with(const std::string& members) {
  // The defaults are added only when the quoted member name appears nowhere in members. This is a
  // plain substring test, so the name inside any nested text also counts. For example,
  // pack_with(R"("procedures":[])") gives {"procedures":[],"kinds":{},"relations":[]}, which holds
  // both keys load_pack requires.
  std::string text = "{" + members;
  if (members.find("\"kinds\"") == std::string::npos) text += R"(,"kinds":{})";
  if (members.find("\"relations\"") == std::string::npos) text += R"(,"relations":[])";
  return text + "}";
}

// EXPECT is used here because ASSERT cannot be used in a function that returns a reference. With
// no procedures, at(0) throws std::out_of_range, which ends the test as a failure instead of
// reading past the end.
const Procedure& only_procedure(const Pack& p) {
  EXPECT_EQ(p.procedures.size(), 1u);
  return p.procedures.at(0);
}

TEST(LoadPack, TheFixturePack) {
  auto p = load_pack(fixture::pack_text());
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->model, "fixture_model");
  EXPECT_EQ(p->distribution, "fixture-distribution");
  EXPECT_EQ(p->version, "0.1.0");
  // A pack loaded from text alone has no native solver attached.
  EXPECT_EQ(p->native_solver, nullptr);
  EXPECT_EQ(p->kinds.size(), 10u);
  const QuantityKind& conc = p->kinds.at("mass_concentration");
  EXPECT_EQ(conc.unit, "kg/m^3");
  // The stored dimension is compared with the one parse_unit derives from the same unit text, so
  // the fixture's dim list must agree with its unit.
  EXPECT_EQ(conc.dim, parse_unit("kg/m^3")->dimension);
  EXPECT_FALSE(conc.difference);
  EXPECT_TRUE(p->kinds.at("temperature_difference").difference);
  ASSERT_EQ(p->forms.size(), 2u);
  // Forms are kept as raw JSON values; writing the second one back must give exactly the text
  // "second", quotes included.
  EXPECT_EQ(json::write(p->forms[1]), "\"second\"");
  EXPECT_EQ(json::write(p->terms), R"({"context":[]})");
  ASSERT_EQ(p->labels.size(), 1u);  // the one-element label is skipped
  EXPECT_EQ(p->labels.at("a rod of length").kind, "length");
  EXPECT_EQ(p->labels.at("a rod of length").role, "wire_length");

  const Procedure* types = find_procedure(p->procedures, "enveng_fixture_types");
  ASSERT_NE(types, nullptr);
  const ProcedureInput& n = types->inputs[0];
  EXPECT_EQ(n.type, "integer");
  ASSERT_TRUE(n.min && n.max);
  // An input bound keeps both its source text and its numeric value: min is checked here by text
  // and max by value.
  EXPECT_EQ(n.min->text, "2");
  EXPECT_EQ(n.max->value, 200.0);
  EXPECT_TRUE(n.required);
  EXPECT_EQ(types->inputs[1].type, "number");
  EXPECT_FALSE(types->inputs[1].required);
  EXPECT_EQ(types->inputs[3].min_length, 2u);
  EXPECT_EQ(types->inputs[3].max_length, 4u);
  EXPECT_EQ(types->inputs[5].choices, (std::vector<std::string>{"Rural", "Urban"}));
  const Procedure* expr = find_procedure(p->procedures, "enveng_fixture_expr");
  ASSERT_NE(expr, nullptr);
  EXPECT_FALSE(expr->native);
  EXPECT_TRUE(expr->outputs[0].expr.has_value());
  EXPECT_EQ(expr->conditions.size(), 2u);
  EXPECT_EQ(expr->equations.size(), 1u);
  // Procedure lookup compares keys exactly, so a different letter case or a leading space finds
  // nothing.
  EXPECT_FALSE(find_procedure(p->procedures, "enveng_fixture_LOAD"));
  EXPECT_FALSE(find_procedure(p->procedures, " enveng_fixture_load"));
}

TEST(LoadPack, KindsAndTheirDimensions) {
  // Each dim entry is the exponent text of one base dimension, in order. The kinds probe non-text
  // entries, an extra entry, fractions and decimals with spaces, and a kind key given twice.
  auto p = load_pack(pack_with(R"("kinds":{
      "a":{"unit":"kg","dim":["1","-3"]},
      "b":{"dim":["0","0","0","0","0","0","0","1","junk"]},
      "c":{"dim":[1,"2"],"difference":1},
      "d":{"dim":["1/2"," 0.5 "]},
      "a2":{"unit":"x","dim":["1"]},
      "a2":{"unit":"y","dim":["2"]}})"));
  ASSERT_TRUE(p.has_value()) << p.error();
  // Exponents are ratios {numerator, denominator}: kind a has 1 in the first slot and -3 in the
  // second, and the rest stay at their defaults.
  Dimension a;
  a.exp[0] = {1, 1};
  a.exp[1] = {-3, 1};
  EXPECT_EQ(p->kinds.at("a").dim, a);
  // A list with 1 in the eighth slot and a ninth "junk" entry still loads, and equals the
  // dimension of rad. A kind without a unit keeps an empty unit text.
  EXPECT_EQ(p->kinds.at("b").dim, parse_unit("rad")->dimension);
  EXPECT_EQ(p->kinds.at("b").unit, "");
  // The number 1 in c's list is dropped, so the text "2" lands in the first slot. A difference of
  // 1 is not the JSON true, so c is not a difference.
  Dimension c;
  c.exp[0] = {2, 1};
  EXPECT_EQ(p->kinds.at("c").dim, c);
  EXPECT_FALSE(p->kinds.at("c").difference);
  // "1/2" and " 0.5 " (spaces included) both read as the ratio 1/2, here in the second slot.
  EXPECT_EQ(p->kinds.at("d").dim.exp[1], (Ratio{1, 2}));
  // When a kind key repeats, the later entry wins.
  EXPECT_EQ(p->kinds.at("a2").unit, "y");
}

TEST(LoadPack, InputFieldsAndTheirDefaults) {
  // Each input probes which JSON shapes the loader takes for bounds, lengths and required. A value
  // it refuses leaves that field absent or at its default; it does not fail the load.
  auto p = load_pack(pack_with(R"("procedures":[{"inputs":[
      {"symbol":"a","min":200,"max":0.5,"min_length":3,"max_length":3.0},
      {"symbol":"b","min":1e3,"max":"2","min_length":-1,"max_length":1e2,"required":"no"},
      {"symbol":"c","min":1e999,"max":-0,"min_length":18446744073709551616,"required":false},
      7]}])"));
  ASSERT_TRUE(p.has_value()) << p.error();
  const Procedure& proc = only_procedure(*p);
  ASSERT_EQ(proc.inputs.size(), 4u);
  const ProcedureInput& a = proc.inputs[0];
  // For a, the whole number 200 keeps the text "200" and min_length 3 is taken. max_length 3.0 is
  // written as a float and is refused. An input without a type has the empty type.
  EXPECT_EQ(a.min->value, 200.0);
  EXPECT_EQ(a.min->text, "200");
  EXPECT_EQ(a.max->text, "0.5");
  EXPECT_EQ(a.min_length, 3u);
  EXPECT_FALSE(a.max_length.has_value());
  EXPECT_TRUE(a.required);
  EXPECT_EQ(a.type, "");
  const ProcedureInput& b = proc.inputs[1];
  // For b, 1e3 becomes 1000 with the text "1000.0". The text "2", the negative -1 and the float
  // 1e2 are all refused. "no" is not a boolean, so required stays true.
  EXPECT_EQ(b.min->value, 1000.0);
  EXPECT_EQ(b.min->text, "1000.0");
  EXPECT_FALSE(b.max.has_value());
  EXPECT_FALSE(b.min_length.has_value());
  EXPECT_FALSE(b.max_length.has_value());
  EXPECT_TRUE(b.required);
  const ProcedureInput& c = proc.inputs[2];
  // For c, 1e999 overflows a double and leaves min absent, and -0 writes back as "0".
  // 18446744073709551616 (2^64) does not fit a length and is refused. Only the JSON false clears
  // required.
  EXPECT_FALSE(c.min.has_value());
  EXPECT_EQ(c.max->text, "0");
  EXPECT_FALSE(c.min_length.has_value());
  EXPECT_FALSE(c.required);
  // A list entry that is not an object still yields an input, with an empty symbol and required
  // true.
  EXPECT_EQ(proc.inputs[3].symbol, "");
  EXPECT_TRUE(proc.inputs[3].required);
}

// A form written out and read back keeps each input's type; an absent type is a number.
TEST(InputTypeWords, ReadAndWrittenBack) {
  struct Case {
    std::string_view word;
    InputType type;
    std::string_view written;
  };
  const Case cases[] = {
      {"number", InputType::Number, "number"},    {"", InputType::Number, "number"},
      {"integer", InputType::Integer, "integer"}, {"boolean", InputType::Boolean, "boolean"},
      {"choice", InputType::Choice, "choice"},    {"text", InputType::Text, "text"},
      {"vector", InputType::Vector, "vector"},    {"matrix", InputType::Matrix, "matrix"},
      {"edges", InputType::Edges, "edges"},       {"Number", InputType::Unknown, "unknown"},
      {"tensor", InputType::Unknown, "unknown"},
  };
  // Matching is case-sensitive: "Number" and any unlisted word read as Unknown and write back as
  // "unknown", so those words are not restored by the round trip.
  for (const Case& c : cases) {
    EXPECT_EQ(input_type_of(c.word), c.type) << c.word;
    EXPECT_EQ(input_type_word(c.type), c.written) << c.word;
  }
}

TEST(LoadPack, ProcedureFields) {
  // An entry that is not an object still counts, so three procedures load. The number in
  // assumptions is dropped, and a keywords text that is not a list leaves keywords empty.
  auto p = load_pack(pack_with(R"("procedures":[
      {"key":"k","name":"N","method":"m","primary":"y","native":true,"assumptions":["a",1,"b"],
       "keywords":"none","topic":"t","questions":["q"],"templates":[],"structured_example":"e",
       "outputs":[{"symbol":"y","kind":"length","meaning":"why","expr":null}]},
      "not an object",
      {"key":"k","name":"again"}])"));
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->procedures.size(), 3u);
  EXPECT_EQ(find_procedure(p->procedures, "k")->name, "N");  // the first of one key
  const Procedure& k = p->procedures[0];
  EXPECT_EQ(k.assumptions, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(k.keywords.empty());
  EXPECT_TRUE(k.native);
  // An expr of null leaves the output without an expression instead of failing the load.
  EXPECT_FALSE(k.outputs[0].expr.has_value());
  EXPECT_EQ(k.questions, std::vector<std::string>{"q"});
  // The string entry becomes a procedure with every field at its default.
  const Procedure& empty = p->procedures[1];
  EXPECT_EQ(empty.key, "");
  EXPECT_FALSE(empty.native);
  EXPECT_TRUE(empty.inputs.empty());
}

// A solve finds its capability through the index the pack makes when it loads; a pack changed in
// code afterwards is still answered as a search from the first record would answer it.
TEST(LoadPack, CapabilitiesFoundByKey) {
  auto p = load_pack(
      pack_with(R"("procedures":[{"key":"a","name":"first a"},{"key":"b"},{"key":"a","name":"second a"}],
    "relations":[{"key":"r","name":"R","order":[],"symbols":{},"forms":{},"residual_terms":[],"residual_bounded":[]},
                  {"key":"a","name":"relation a","order":[],"symbols":{},"forms":{},"residual_terms":[],"residual_bounded":[]}])"));
  ASSERT_TRUE(p.has_value()) << p.error();
  Pack& pack = *p;
  // For the duplicate key "a" the index answers with the first record, index 0, not "second a" at
  // index 2. Procedures and relations are looked up apart, so "r" is no procedure and "b" no
  // relation.
  EXPECT_EQ(find_pack_procedure(pack, "a"), &pack.procedures[0]);
  EXPECT_EQ(find_pack_procedure(pack, "b"), &pack.procedures[1]);
  EXPECT_EQ(find_pack_procedure(pack, "r"), nullptr);
  EXPECT_EQ(find_pack_procedure(pack, ""), nullptr);
  EXPECT_EQ(find_pack_relation(pack, "r"), &pack.relations[0]);
  EXPECT_EQ(find_pack_relation(pack, "a"), &pack.relations[1]);
  EXPECT_EQ(find_pack_relation(pack, "b"), nullptr);

  // Inserting at the front shifts every record. The loaded "a" moves to index 1, and the new "b"
  // at index 0 comes before the loaded "b", which is what a scan from the start finds.
  Procedure b;
  b.key = "b";
  b.name = "new b";
  pack.procedures.insert(pack.procedures.begin(), b);
  Procedure c;
  c.key = "c";
  pack.procedures.push_back(c);
  EXPECT_EQ(find_pack_procedure(pack, "b")->name, "new b");
  EXPECT_EQ(find_pack_procedure(pack, "a")->name, "first a");
  EXPECT_EQ(find_pack_procedure(pack, "c"), &pack.procedures.back());
  // With the records gone, no key is found, even one the load indexed.
  pack.procedures.clear();
  EXPECT_EQ(find_pack_procedure(pack, "a"), nullptr);
}

TEST(LoadPack, ARelationWithItsDefaultsAndForms) {
  // Symbols follow the order list, so "unused", which is absent from it, is not loaded.
  auto p = load_pack(pack_with(R"("relations":[{
      "key":"r","name":"R","equation":"a = b c","lhs":"a","order":["a","b","c"],
      "symbols":{"a":{"kind":"length","role":"","desc":"the a"},
                 "b":{"kind":"time","sign":"positive","default":{"value":" 2.5 ","unit":"s","assumption":"b is 2.5 s","unless":["x"]}},
                 "c":{"kind":"speed","default":{"value":3}},
                 "unused":{}},
      "forms":{"a":[{"form":{"*":[{"s":"b"},{"s":"c"}]},"alt":[1],"variants":[{"n":1}],"terms":[],"bounded_terms":[{"s":"b"}]}]},
      "residual_terms":[{"s":"a"}],"residual_bounded":[],"dimensions_consistent":true,"requires":["steady_state"]}])"));
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->relations.size(), 1u);
  const Relation& r = p->relations[0];
  ASSERT_EQ(r.symbols.size(), 3u);
  // An empty role reads as "plain", and an absent sign as Any.
  EXPECT_EQ(r.symbols[0].role, "plain");
  EXPECT_EQ(r.symbols[0].sign, SignRule::Any);
  EXPECT_FALSE(r.symbols[0].default_value.has_value());
  ASSERT_TRUE(r.symbols[1].default_value.has_value());
  // The default text " 2.5 " is trimmed and parsed to 2.5. The numeric default 3 is taken as it is
  // and has no assumption.
  EXPECT_EQ(r.symbols[1].default_value->value, 2.5);
  EXPECT_EQ(r.symbols[1].default_value->assumption, "b is 2.5 s");
  EXPECT_EQ(r.symbols[1].sign, SignRule::Positive);
  EXPECT_EQ(r.symbols[2].default_value->value, 3.0);
  EXPECT_FALSE(r.symbols[2].default_value->assumption.has_value());
  const auto* forms = r.forms_for("a");
  ASSERT_NE(forms, nullptr);
  ASSERT_EQ(forms->size(), 1u);
  // The alt [1] is not an expression object, so the form has no alternative; this does not fail
  // the load.
  EXPECT_FALSE((*forms)[0].alt.has_value());
  EXPECT_EQ((*forms)[0].variants.size(), 1u);
  EXPECT_EQ((*forms)[0].bounded_terms.size(), 1u);
  // forms_for answers only for symbols with a forms entry, and b has none.
  EXPECT_EQ(r.forms_for("b"), nullptr);
  EXPECT_TRUE(r.dimensions_consistent);
  EXPECT_EQ(r.requires_, std::vector<std::string>{"steady_state"});
  // find_procedure also searches relations by their key.
  EXPECT_NE(find_procedure(p->relations, "r"), nullptr);
}

// what labels the case in the trace. An empty message marks a JSON syntax error, whose text is
// checked only for its position.
struct FailCase {
  const char* what;
  std::string text;
  std::string message;
};

TEST(LoadPack, FailuresEndTheLoad) {
  const std::string good_form = R"({"form":{"n":1},"terms":[],"bounded_terms":[]})";
  // Wraps a relation body into a full pack with empty kinds, so each case isolates one failure of
  // the relation reader.
  auto relation = [&](const std::string& body) { return pack_with(R"("relations":[{)" + body + "}]"); };
  // clang-format off
  const FailCase cases[] = {
      {"not JSON", "{\"kinds\":", ""},
      {"no kinds", R"({"relations":[]})", "no kinds"},
      {"kinds not an object", R"({"kinds":[],"relations":[]})", "no kinds"},
      {"the top level not an object", "[1]", "no kinds"},
      {"a bad dimension", R"({"kinds":{"q":{"dim":["1","x"]}},"relations":[]})", "bad dimension of q"},
      {"no relations", R"({"kinds":{},"procedures":[]})", "no relations"},
      {"relation without symbols", relation(R"("key":"r")"), "no symbols"},
      {"a bad default", relation(R"("key":"r","order":["a"],"symbols":{"a":{"default":{"value":true}}},"forms":{})"),
       "r: bad default"},
      {"an empty default text", relation(R"("key":"r","order":["a"],"symbols":{"a":{"default":{"value":"  "}}},"forms":{})"),
       "cannot parse float from empty string"},
      {"a default text that is no number", relation(R"("key":"r","order":["a"],"symbols":{"a":{"default":{"value":"x"}}},"forms":{})"),
       "invalid float literal"},
      {"no forms", relation(R"("key":"r","symbols":{})"), "no forms"},
      {"forms not a list", relation(R"("key":"r","symbols":{},"forms":{"a":{}})"), "bad forms"},
      {"a form without terms", relation(R"("key":"r","symbols":{},"forms":{"a":[{"form":{"n":1},"bounded_terms":[]}]})"),
       "expected a list"},
      {"a form without its node", relation(R"("key":"r","symbols":{},"forms":{"a":[{"terms":[],"bounded_terms":[]}]})"),
       "an expression node must be an object"},
      {"residual terms missing", relation(R"("key":"r","symbols":{},"forms":{"a":[)" + good_form + "]}"),
       "expected a list"},
      {"a bad output expression", pack_with(R"("procedures":[{"outputs":[{"expr":{"k":"tau"}}]}])"),
       "unknown constant tau"},
      {"a condition without diff", pack_with(R"("procedures":[{"conditions":[{"text":"x","op":">"}]}])"),
       "an expression node must be an object"},
      {"an equation side missing", pack_with(R"("procedures":[{"equations":[{"lhs":{"n":1}}]}])"),
       "an expression node must be an object"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = load_pack(c.text);
    ASSERT_FALSE(p.has_value());
    if (c.message.empty()) {
      EXPECT_NE(p.error().find(" at line 1 column "), std::string::npos) << p.error();
    } else {
      EXPECT_EQ(p.error(), c.message);
    }
  }
  // A pack without procedures loads with none.
  auto p = load_pack(R"({"kinds":{},"relations":[]})");
  // Only kinds and relations are required. An absent terms member stays a JSON null.
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(p->procedures.empty());
  EXPECT_TRUE(p->terms.is_null());
}

}  // namespace
}  // namespace orvane
