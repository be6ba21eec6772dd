// The model's data against its code: the pack's procedures against the dispatch table, the bodies
// against their rows, and the quantity kinds against the unit reader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/runtime/json.hpp"
#include "engine/units.hpp"
#include "environmental-engineering/src/embedded.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"
#include "environmental-engineering/src/procedures/verify.hpp"
#include "tests/environmental-engineering/fixtures/input_slots.hpp"

namespace orvane::model {
namespace {

// A procedure's inputs written as the test fixture writes input slots.
std::string input_list_of(const Procedure& p) {
  std::string s;
  for (const ProcedureInput& in : p.inputs) {
    if (!s.empty()) s += ' ';
    s += in.symbol;
    if (!in.required) s += '?';
  }
  return s;
}

TEST(PackData, EveryProcedureAgreesWithItsDispatchRow) {
  std::set<std::string> keys;
  for (const Procedure& p : MODEL().procedures) {
    EXPECT_TRUE(keys.insert(p.key).second) << "duplicate " << p.key;
    int row = dispatch_row_index(p.key);
    ASSERT_GE(row, 0) << p.key << " has no dispatch row";
    EXPECT_EQ(input_list_of(p), slots_text(dispatch_rows()[row].inputs)) << p.key;
    EXPECT_TRUE(p.native) << p.key;
  }
  // A built body the pack does not declare could never be reached.
  for (const DispatchRow& row : dispatch_rows()) {
    if (has_body(row.key)) {
      EXPECT_TRUE(keys.contains(std::string(row.key))) << row.key << " is not in the pack";
    }
  }
}

// The documented forms are the procedures' questions, procedure by procedure in key order, whatever
// topic file each came from.
TEST(PackData, FormsFollowTheQuestionsInProcedureOrder) {
  const Pack& pack = MODEL();
  std::vector<std::string> questions;
  for (const Procedure& p : pack.procedures) {
    for (const std::string& q : p.questions) questions.push_back(q);
  }
  std::vector<std::string> forms;
  for (const json::Value& form : pack.forms) {
    const json::Value* q = form.find("q");
    forms.push_back(q && q->is_string() ? q->text() : "");
  }
  EXPECT_EQ(forms, questions);
}

TEST(PackData, InputKindsOutputsAndPrimaries) {
  const Pack& pack = MODEL();
  for (const Procedure& p : pack.procedures) {
    for (const ProcedureInput& in : p.inputs) {
      EXPECT_TRUE(in.kind == "number" || pack.kinds.contains(in.kind)) << p.key << " " << in.symbol;
      if (in.type != "number") {
        EXPECT_EQ(in.kind, "number") << p.key << " " << in.symbol;
      }
      if (in.type == "choice") {
        EXPECT_FALSE(in.choices.empty()) << p.key << " " << in.symbol;
      }
    }
    bool primary_found = false;
    for (const ProcedureOutput& out : p.outputs) {
      EXPECT_TRUE(out.kind == "number" || pack.kinds.contains(out.kind)) << p.key << " " << out.symbol;
      primary_found = primary_found || out.symbol == p.primary;
    }
    EXPECT_TRUE(primary_found) << p.key << ": primary " << p.primary;
  }
}

TEST(PackData, KindsParseToTheirOwnDimension) {
  const Pack& pack = MODEL();
  EXPECT_EQ(pack.kinds.size(), 69u);
  for (const auto& [name, kind] : pack.kinds) {
    auto unit = parse_unit(kind.unit);
    ASSERT_TRUE(unit.has_value()) << name << ": " << unit.error();
    EXPECT_TRUE(unit->dimension == kind.dim) << name << " " << kind.unit;
    EXPECT_EQ(unit->scale, 1.0) << name << " " << kind.unit;
    EXPECT_EQ(unit->offset, 0.0) << name;
    EXPECT_EQ(kind.difference, name == "temperature_difference") << name;
  }
}

// Object members in alphabetical order at every level (a member repeated counts as out of order).
bool members_sorted(const json::Value& v, std::string& where) {
  if (v.is_object()) {
    const json::Object& members = v.members();
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0 && !(members[i - 1].first < members[i].first)) {
        where = members[i].first;
        return false;
      }
      if (!members_sorted(members[i].second, where)) return false;
    }
  }
  for (const json::Value& item : v.items()) {
    if (!members_sorted(item, where)) return false;
  }
  return true;
}

// The merged text the program embeds: one line of ASCII, keys sorted at every level, procedures in
// key order, whichever topic file each came from.
TEST(PackData, EmbeddedTextIsTheMergedForm) {
  std::string_view text = model_pack_text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string_view::npos);
  for (unsigned char c : text) {
    ASSERT_LT(c, 0x80) << "a byte beyond ASCII";
  }
  EXPECT_EQ(text.find(",\""), std::string_view::npos) << "items are separated by \", \"";
  EXPECT_EQ(text.find("\":\""), std::string_view::npos) << "keys are separated by \": \"";
  auto pack = json::parse(text);
  ASSERT_TRUE(pack.has_value());
  std::vector<std::string> top;
  for (const json::Member& m : pack->members()) top.push_back(m.first);
  EXPECT_EQ(top, (std::vector<std::string>{"distribution", "forms", "kinds", "labels", "model", "procedures",
                                           "relations", "skipped", "terms", "version"}));
  std::string where;
  EXPECT_TRUE(members_sorted(*pack, where)) << "out of order at " << where;
  const json::Value* procedures = pack->find("procedures");
  ASSERT_TRUE(procedures && procedures->is_array());
  for (std::size_t i = 1; i < procedures->items().size(); ++i) {
    EXPECT_LT(procedures->items()[i - 1].find("key")->text(), procedures->items()[i].find("key")->text());
  }
}

TEST(PackData, BodiesMatchTheirRows) {
  for (BodyTable topic : topic_body_tables()) {
    for (const BodyEntry& entry : topic) {
      int row = dispatch_row_index(entry.key);
      ASSERT_GE(row, 0) << entry.key << " names no capability";
      EXPECT_EQ(dispatch_rows()[row].inputs.size(), entry.arity) << entry.key;
      EXPECT_TRUE(has_body(entry.key)) << entry.key;
    }
  }
}

}  // namespace
}  // namespace orvane::model
