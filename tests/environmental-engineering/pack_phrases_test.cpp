// The model pack's phrase tables for the relation reader: the labels that name quantities and the
// terms (wordings, situations, implied values) load whole, and every kind they name is a kind of
// the pack, so that a relation added later reads with them as they stand.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "environmental-engineering/src/lib.hpp"

namespace orvane::model {
namespace {

size_t member_size(const json::Value& terms, const char* name) {
  const json::Value* v = terms.find(name);
  if (!v) return 0;
  return v->is_array() ? v->items().size() : v->is_object() ? v->members().size() : 0;
}

TEST(PackPhrases, LabelsNameKindsOfThePack) {
  const Pack& pack = MODEL();
  std::set<std::string> kinds, roles;
  size_t how = 0;
  for (const auto& [phrase, label] : pack.labels) {
    EXPECT_TRUE(pack.kinds.count(label.kind)) << phrase << " names " << label.kind;
    kinds.insert(label.kind);
    roles.insert(label.role);
    if (phrase.rfind("how ", 0) == 0) ++how;
  }
  EXPECT_EQ(pack.labels.size(), 317u);
  EXPECT_EQ(kinds.size(), 45u);
  EXPECT_EQ(roles.size(), 72u);
  EXPECT_EQ(how, 9u);
  // clang-format off
  struct Row {
    const char* phrase;
    const char* kind;
    const char* role;
  } rows[] = {{"acceleration", "acceleration", "plain"},
              {"acceleration due to gravity", "acceleration", "gravity"},
              {"initial speed", "speed", "initial"},
              {"work done", "energy", "work"},
              {"how far", "length", "distance"},
              {"how fast", "speed", "plain"}};
  // clang-format on
  for (const Row& r : rows) {
    ASSERT_TRUE(pack.labels.count(r.phrase)) << r.phrase;
    EXPECT_EQ(pack.labels.at(r.phrase).kind, r.kind) << r.phrase;
    EXPECT_EQ(pack.labels.at(r.phrase).role, r.role) << r.phrase;
  }
}

TEST(PackPhrases, TermsTables) {
  const Pack& pack = MODEL();
  // The model has no relations, so the tables never reach an answer of its own.
  EXPECT_TRUE(pack.relations.empty());
  ASSERT_TRUE(pack.terms.is_object());
  struct Row {
    const char* member;
    size_t size;
  } rows[] = {{"unsupported", 0}, {"sign", 7},     {"refine", 46},           {"context", 442},
              {"kind_tags", 6},   {"implied", 20}, {"role_default_tags", 16}};
  for (const Row& r : rows) EXPECT_EQ(member_size(pack.terms, r.member), r.size) << r.member;
  std::set<std::string> tags;
  for (const json::Value& row : pack.terms.get("context").items()) {
    ASSERT_TRUE(row.get("phrase").is_string() && row.get("tag").is_string());
    tags.insert(row.get("tag").text());
  }
  EXPECT_EQ(tags.size(), 57u);
  for (const json::Value& row : pack.terms.get("implied").items()) {
    EXPECT_TRUE(pack.kinds.count(row.get("kind").text())) << row.get("phrase").text();
    EXPECT_TRUE(row.get("value").is_number()) << row.get("phrase").text();
  }
  for (const auto& [kind, tag] : pack.terms.get("kind_tags").members())
    EXPECT_TRUE(pack.kinds.count(kind)) << kind;
}

}  // namespace
}  // namespace orvane::model
