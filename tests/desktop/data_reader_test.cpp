// The record rules of the descriptor and index readers: defaults, every error text, and where each
// error is placed.
#include <gtest/gtest.h>

#include "desktop/src/data.hpp"

namespace orvane::desktop {
namespace {

// Builds a descriptor whose only capability, under key "k", is `cap` pasted in as is. The prefix
// is 36 characters, so the capability text starts at column 37. An error found at its first
// closing character, as in "{}", is therefore reported at column 38.
std::string descriptor_with_cap(const std::string& cap) {
  return R"({"id":"m","display":"M","caps":{"k":)" + cap + "}}";
}

// One bad input and the exact RecordError (message, line, column) it must give. `why` only labels
// a failure.
struct ErrorCase {
  const char* why;
  std::string text;
  RecordError want;
};

// Columns are 1-based and point at the last character read when the error is found. For example,
// "{}" is reported at 1:2, the closing brace, and "[1]" at 1:2, the `1`. A run with three elements
// gives "trailing characters" rather than a length error, because the pair is read and then the
// extra element is left over.
TEST(DescriptorReader, Errors) {
  // clang-format off
  const ErrorCase cases[] = {
      {"empty object reports id first", "{}", {"missing field `id`", 1, 2}},
      {"display is required", R"({"id":"m","caps":{}})", {"missing field `display`", 1, 20}},
      {"caps is required", R"({"id":"m","display":"M"})", {"missing field `caps`", 1, 24}},
      {"top level of the wrong kind", "[1]", {"invalid type: integer `1`, expected a string", 1, 2}},
      {"a number where a string goes", R"({"id":5})", {"invalid type: integer `5`, expected a string", 1, 7}},
      {"a capability needs a name", descriptor_with_cap("{}"), {"missing field `name`", 1, 38}},
      {"a capability as an empty array", descriptor_with_cap("[]"),
       {"invalid length 0, expected struct CapData with 11 elements", 1, 38}},
      {"a capability as a string", descriptor_with_cap(R"("x")"),
       {"invalid type: string \"x\", expected struct CapData", 1, 39}},
      {"name given twice", descriptor_with_cap(R"({"name":"a","name":"b"})"), {"duplicate field `name`", 1, 54}},
      {"style above a byte", descriptor_with_cap(R"({"name":"a","eq":[["x",256]]})"),
       {"invalid value: integer `256`, expected u8", 1, 62}},
      {"negative style", descriptor_with_cap(R"({"name":"a","eq":[["x",-1]]})"),
       {"invalid value: integer `-1`, expected u8", 1, 61}},
      {"style with a fraction", descriptor_with_cap(R"({"name":"a","eq":[["x",1.5]]})"),
       {"invalid type: floating point `1.5`, expected u8", 1, 62}},
      {"style as a string", descriptor_with_cap(R"({"name":"a","eq":[["x","1"]]})"),
       {"invalid type: string \"1\", expected u8", 1, 62}},
      {"a run of one element", descriptor_with_cap(R"({"name":"a","eq":[["x"]]})"),
       {"invalid length 1, expected a tuple of size 2", 1, 59}},
      {"a run of three elements", descriptor_with_cap(R"({"name":"a","eq":[["x",0,1]]})"),
       {"trailing characters", 1, 62}},
      {"eq not a list", descriptor_with_cap(R"({"name":"a","eq":{}})"),
       {"invalid type: map, expected a sequence", 1, 53}},
      {"example not a map", descriptor_with_cap(R"({"name":"a","example":[]})"),
       {"invalid type: sequence, expected a map", 1, 58}},
      {"an example pair too short", descriptor_with_cap(R"({"name":"a","example":{"q":["1"]}})"),
       {"invalid length 1, expected a tuple of size 2", 1, 68}},
      {"target of the wrong kind", descriptor_with_cap(R"({"name":"a","target":true})"),
       {"invalid type: boolean `true`, expected a string", 1, 61}},
      {"null where a text goes", descriptor_with_cap(R"({"name":null})"),
       {"invalid type: null, expected a string", 1, 48}},
      {"capability array longer than the record",
       descriptor_with_cap(R"(["a","","",[],null,[],[],[],"",null,{},7])"), {"trailing characters", 1, 76}},
      {"explain of the wrong kind", R"({"id":"m","display":"M","caps":{},"explain":{"k":3}})",
       {"invalid type: integer `3`, expected struct Explain", 1, 50}},
      {"array form ending before a required field that follows an optional one", R"(["m"])",
       {"invalid length 1, expected struct ModelDescriptor with 6 elements", 1, 5}},
      {"error on a later line", "{\"id\":\"m\",\n\"display\":\"M\",\n\"caps\":{\"k\":{\"name\":1}}}",
       {"invalid type: integer `1`, expected a string", 3, 21}},
  };
  // clang-format on
  for (const ErrorCase& c : cases) {
    // The result converts to false on failure, and error() then holds the RecordError.
    auto r = read_descriptor(c.text);
    // ASSERT stops at the first input that wrongly succeeds, since error() is not read on a
    // success.
    ASSERT_FALSE(r) << c.why;
    // Prints the message and position actually produced, so a changed text or column shows what it
    // became.
    EXPECT_EQ(r.error(), c.want) << c.why << ": got " << r.error().message << " at " << r.error().line << ":"
                                 << r.error().column;
  }
}

// Here only the presence of an error is pinned, not its text. The inputs are empty input, an
// unclosed object, a trailing comma, text after the record, and 200 arrays nested inside one
// capability's `math`.
TEST(DescriptorReader, SyntaxAndDepthErrorsCarryAPosition) {
  std::string deep =
      descriptor_with_cap(R"({"name":"a","math":)" + std::string(200, '[') + std::string(200, ']') + "}");
  const std::string cases[] = {"", "{", R"({"id":"m",})", R"({"id":"m"} x)", deep};
  for (const std::string& text : cases) {
    auto r = read_descriptor(text);
    ASSERT_FALSE(r) << text.substr(0, 40);
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_GE(r.error().line, 1u);
  }
}

// Unknown keys (summary, topics, field, colour, extra) are skipped, not rejected. Where a key
// repeats, its later value is kept.
TEST(DescriptorReader, DefaultsAndSkippedKeys) {
  auto r = read_descriptor(
      R"({"id":"m","display":"M","summary":"skipped","topics":[1,2],"field":{"x":[]},)"
      R"("caps":{"only":{"name":"N","colour":"blue"},)"
      R"("full":{"name":"F","kind":"procedure","purpose":"P","eq":[["a",0],["b",7]],"math":null,)"
      R"("conditions":["x > 0",3],"cond_math":[["g",[]]],"outputs":[{"symbol":"s","extra":1},["t","tm","kg"]],)"
      R"("question":"Q","target":null,"example":{"a":["1",""],"a":["2","m"]}},)"
      R"("twice":{"name":"first"},"twice":{"name":"second"}},)"
      R"("explain":{"k":{"standard":null,"short":"S"}}})");
  ASSERT_TRUE(r) << r.error().message;
  // dist and version are absent from this object form and default to empty strings.
  EXPECT_EQ(r->dist, "");
  EXPECT_EQ(r->version, "");
  // cap() returns a pointer that is null for a key not in caps, as checked at the end.
  const CapData* only = r->cap("only");
  ASSERT_TRUE(only);
  EXPECT_EQ(only->kind, "");
  // A capability with only a name leaves every list, the example map, math and target at their
  // empty defaults.
  EXPECT_TRUE(only->eq.empty() && only->conditions.empty() && only->outputs.empty() && only->example.empty());
  EXPECT_FALSE(only->math);
  EXPECT_FALSE(only->target);

  const CapData* full = r->cap("full");
  ASSERT_TRUE(full);
  ASSERT_EQ(full->eq.size(), 2u);
  EXPECT_EQ(full->eq[1].style, 7);  // read, and shown as normal text
  EXPECT_FALSE(full->math);         // null counts as absent
  ASSERT_EQ(full->conditions.size(), 2u);
  // Conditions keep any JSON value. The number 3 stays a number and is written back as "3".
  EXPECT_EQ(json::write(full->conditions[1]), "3");
  EXPECT_EQ(full->cond_math.size(), 1u);  // shorter than conditions: the rest stay text
  ASSERT_EQ(full->outputs.size(), 2u);
  EXPECT_EQ(full->outputs[0].symbol, "s");
  // An output given as an object without a unit gets an empty unit. In the array form
  // ["t","tm","kg"], the third element is the unit.
  EXPECT_EQ(full->outputs[0].unit, "");
  EXPECT_EQ(full->outputs[1].unit, "kg");
  EXPECT_EQ(full->example.at("a"), (std::pair<std::string, std::string>{"2", "m"}));  // the later entry wins
  // Duplicate capability keys follow the same rule: the second "twice" replaces the first.
  EXPECT_EQ(r->cap("twice")->name, "second");
  const Explain& e = r->explain.at("k");
  // A null `standard` leaves it absent while `short` is still read.
  EXPECT_FALSE(e.standard);
  EXPECT_EQ(e.short_text, "S");
  EXPECT_FALSE(r->cap("absent"));

  // Array forms: optional fields past the end keep their defaults.
  auto arrays = read_descriptor(R"(["m","d","M","1",{"k":["N","procedure"]}])");
  // In the array form, position 1 is dist, and a capability array gives name then kind. Explain,
  // which lies past the end of the array, stays empty.
  ASSERT_TRUE(arrays) << arrays.error().message;
  EXPECT_EQ(arrays->dist, "d");
  EXPECT_EQ(arrays->cap("k")->kind, "procedure");
  EXPECT_TRUE(arrays->explain.empty());
}

// read_kept_index keeps only entries whose id equals its second argument. Entries may be objects
// or arrays; here the array-form "other" entry is read and dropped.
TEST(IndexReader, KeptEntriesAndErrors) {
  const std::string entry_a =
      R"({"id":"environmental_engineering","display":"A","field":"F","summary":"S","version":"1",)"
      R"("topics":[{"name":"T","caps":[["k1","K one","procedure"]]}]})";
  const std::string other = R"(["other","O","F","S","1",[["T",[]]]])";
  // clang-format off
  {
    // The same entry twice yields two kept entries, in order.
    auto r = read_kept_index("[" + other + "," + entry_a + "," + entry_a + "]", "environmental_engineering");
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(r->size(), 2u);  // two entries for the model both stay
    // In a capability triple, the second element is the title.
    EXPECT_EQ((*r)[0].topics.at(0).caps.at(0).title, "K one");
  }
  {
    // No matching entry is a success with an empty list, not an error.
    auto r = read_kept_index("[" + other + "]", "environmental_engineering");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
  }
  // Errors use the same column rule as the descriptor cases. A top-level map is reported at column
  // 0, before its first character.
  const ErrorCase cases[] = {
      {"summary missing", R"([{"id":"x","display":"d","field":"f","version":"v","topics":[]}])",
       {"missing field `summary`", 1, 63}},
      {"short triple", R"([["x","d","f","s","v",[["T",[["k","t"]]]]]])",
       {"invalid length 2, expected a tuple of size 3", 1, 38}},
      {"long triple", R"([["x","d","f","s","v",[["T",[["k","t","p","q"]]]]]])", {"trailing characters", 1, 43}},
      {"short model array", R"([["x","d"]])", {"invalid length 2, expected struct IndexModel with 6 elements", 1, 10}},
      {"short topic array", R"([["x","d","f","s","v",[["T"]]]])",
       {"invalid length 1, expected struct IndexTopic with 2 elements", 1, 28}},
      {"not a list", R"({"id":"x"})", {"invalid type: map, expected a sequence", 1, 0}},
      {"a model of the wrong kind", "[7]", {"invalid type: integer `7`, expected struct IndexModel", 1, 2}},
  };
  // clang-format on
  for (const ErrorCase& c : cases) {
    // Every case is read keeping id "x", the id each bad entry uses.
    auto r = read_kept_index(c.text, "x");
    ASSERT_FALSE(r) << c.why;
    EXPECT_EQ(r.error(), c.want) << c.why << ": got " << r.error().message << " at " << r.error().line << ":"
                                 << r.error().column;
  }
  // index_stop_text wraps a RecordError in one fixed sentence that carries the message, line and
  // column.
  EXPECT_EQ(index_stop_text({"missing field `summary`", 3, 7}),
            "the bundled index is valid: Error(\"missing field `summary`\", line: 3, column: 7)");
}

}  // namespace
}  // namespace orvane::desktop
