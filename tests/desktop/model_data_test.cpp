// The embedded descriptor and family index: they read, and they agree with the pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "engine/runtime/lib.hpp"
#include "environmental-engineering/src/embedded.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::desktop {
namespace {

TEST(EmbeddedModelData, IndexHoldsTheSevenTopicsOfThisModel) {
  const std::vector<IndexModel>& index = family_index();
  ASSERT_EQ(index.size(), 1u);
  const IndexModel& m = index[0];
  EXPECT_EQ(m.id, "environmental_engineering");
  EXPECT_EQ(m.display, "Environmental Engineering");
  EXPECT_EQ(m.field, "Engineering");
  EXPECT_EQ(m.version, "1.0.0");
  // The topics whose procedures the pack has: every key the index lists for one of them is a
  // capability of the dispatch table (made from the pack); a topic still to come has none yet.
  std::set<std::string> pack_topics;
  for (const Procedure& p : model::MODEL().procedures)
    pack_topics.insert(p.topic.substr(0, p.topic.find(" / ")));
  std::map<std::string, size_t> in_pack_topic;
  for (const Procedure& p : model::MODEL().procedures)
    ++in_pack_topic[p.topic.substr(0, p.topic.find(" / "))];
  std::vector<std::string> names;
  std::set<std::string> keys;
  for (const IndexTopic& t : m.topics) {
    names.push_back(t.name);
    const bool in_pack = pack_topics.contains(unicode_lower(t.name));
    // A topic of the pack lists every procedure of that topic.
    if (in_pack) {
      EXPECT_EQ(t.caps.size(), in_pack_topic[unicode_lower(t.name)]) << t.name;
    }
    for (const IndexCap& c : t.caps) {
      EXPECT_EQ(c.kind, "procedure") << c.key;
      EXPECT_TRUE(keys.insert(c.key).second) << c.key << " listed twice";
      if (in_pack) {
        EXPECT_TRUE(model::dispatch_row_index(c.key) >= 0) << c.key << " is not a capability";
      }
    }
  }
  EXPECT_FALSE(pack_topics.empty());
  // Seven topics in the order of their names; the pack's topics among them.
  EXPECT_EQ(names.size(), 7u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const std::string& topic : pack_topics) {
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [&](const std::string& n) { return unicode_lower(n) == topic; }),
              names.end())
        << topic;
  }
  EXPECT_EQ(capability_count(m), 99u);
  auto place = capability_place(m, "enveng_chick_law");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->topic->name, "Water treatment");
  EXPECT_EQ(place->cap - place->topic->caps.data(), 17);  // 18th of the topic
}

// A descriptor that failed to read would pass as the empty one: read it here and hold it against
// the pack and the index.
TEST(EmbeddedModelData, DescriptorReadsAndMatchesThePackAndTheIndex) {
  auto read = read_descriptor(model::model_descriptor_text());
  ASSERT_TRUE(read) << read.error().message << " at " << read.error().line << ":" << read.error().column;
  const ModelDescriptor& d = *read;
  EXPECT_EQ(d.id, "environmental_engineering");
  EXPECT_EQ(d.dist, "environmental-engineering-orvane");
  EXPECT_EQ(d.display, "Environmental Engineering");
  EXPECT_EQ(d.version, "1.0.0");
  EXPECT_TRUE(d.explain.empty());

  const Pack& pack = model::MODEL();
  std::set<std::string> procedures;
  for (const Procedure& p : pack.procedures) procedures.insert(p.key);
  std::set<std::string> caps;
  for (const auto& [key, cap] : d.caps) caps.insert(key);
  EXPECT_EQ(caps, procedures);

  const IndexModel& entry = family_index().at(0);
  for (const Procedure& p : pack.procedures) {
    const CapData* cap = d.cap(p.key);
    if (!cap) continue;
    auto place = capability_place(entry, p.key);
    ASSERT_TRUE(place) << p.key;
    EXPECT_EQ(cap->name, place->cap->title) << p.key;
    EXPECT_EQ(cap->name, p.name) << p.key;
    EXPECT_EQ(cap->kind, "procedure") << p.key;
    EXPECT_FALSE(cap->purpose.empty()) << p.key;
    EXPECT_FALSE(cap->eq.empty()) << p.key;
    ASSERT_TRUE(cap->math) << p.key;
    EXPECT_EQ(cap->math->items().at(0).text(), "g") << p.key;
    // The assumptions a reply states, and beside them the bounds the body refuses.
    EXPECT_GE(cap->conditions.size(), p.assumptions.size()) << p.key;
    EXPECT_LE(cap->conditions.size(), 3u) << p.key;
    if (!cap->cond_math.empty()) {
      EXPECT_EQ(cap->cond_math.size(), cap->conditions.size()) << p.key;
    }
    EXPECT_EQ(cap->outputs.size(), p.outputs.size()) << p.key;
    EXPECT_EQ(cap->question, p.templates.empty() ? "" : p.templates[0]) << p.key;
    EXPECT_FALSE(cap->example.empty()) << p.key;
    for (const auto& [symbol, value] : cap->example) {
      bool input = false;
      for (const ProcedureInput& in : p.inputs) input = input || in.symbol == symbol;
      EXPECT_TRUE(input) << p.key << ": example symbol " << symbol << " is not an input";
      EXPECT_EQ(value.second, "") << p.key << " " << symbol;
    }
  }
  // The process-wide cell holds the same record.
  EXPECT_EQ(model_descriptor(0).caps.size(), d.caps.size());
}

}  // namespace
}  // namespace orvane::desktop

namespace orvane::desktop {
namespace {

// Every capability with descriptor data: its form follows the pack's inputs and the worked
// example, and the example, sent as the form sends it, is answered SOLVED.
TEST(EmbeddedModelData, EveryWorkedExampleFormComputes) {
  const Pack& pack = model::MODEL();
  const ModelDescriptor& d = model_descriptor(0);
  size_t checked = 0;
  for (const Procedure& p : pack.procedures) {
    const CapData* cap = d.cap(p.key);
    if (!cap) continue;
    std::optional<InputForm> form = build_input_form(p.key);
    ASSERT_TRUE(form) << p.key;
    ASSERT_EQ(form->rows.size(), p.inputs.size()) << p.key;
    for (size_t i = 0; i < p.inputs.size(); ++i) {
      const InputRow& row = form->rows[i];
      EXPECT_EQ(row.symbol, p.inputs[i].symbol) << p.key;
      EXPECT_EQ(row.label, p.inputs[i].meaning) << p.key;
      EXPECT_EQ(row.unit_hint, kind_si_unit(pack, p.inputs[i].kind)) << p.key;
      EXPECT_EQ(row.unit, row.unit_hint) << p.key << " " << row.symbol;
      auto ex = cap->example.find(row.symbol);
      EXPECT_EQ(row.value, ex == cap->example.end() ? "" : ex->second.first) << p.key << " " << row.symbol;
      if (ex == cap->example.end()) {
        EXPECT_FALSE(p.inputs[i].required) << p.key << ": required input " << row.symbol << " has no example";
      }
    }
    ComputeRun run = run_compute(this_model(), *form);
    EXPECT_EQ(run.answer.outcome, "SOLVED") << p.key << ": " << run.answer.message << "\n" << run.request;
    EXPECT_FALSE(run.answer.values.empty()) << p.key;
    ++checked;
  }
  EXPECT_GE(checked, 17u);
}

TEST(EmbeddedModelData, ConcurrentFirstUseGivesOneRecord) {
  std::vector<const ModelDescriptor*> seen(8);
  std::vector<const std::vector<IndexModel>*> index(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      seen[i] = &model_descriptor(0);
      index[i] = &family_index();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(index[i], index[0]);
  }
}

}  // namespace
}  // namespace orvane::desktop
