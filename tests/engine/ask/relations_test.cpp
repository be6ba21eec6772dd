// The relation reader on a fixture pack with relations, labels and terms: the facts of a question
// (wordings, situation tags, stated quantities, the asked label), the reading of each relation
// candidate, and whole questions answered through the harness.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ask/relations.hpp"
#include "engine/ask/search.hpp"
#include "tests/engine/harness_run.hpp"

namespace orvane::ask {
namespace {

const char* const kFixture = ORVANE_SOURCE_DIR "/tests/engine/fixtures/ask_relations.json";

const Pack& fixture() {
  static const Pack pack = [] {
    std::ifstream in(kFixture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto loaded = load_pack(text.str());
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? std::move(*loaded) : Pack{};
  }();
  return pack;
}

std::string joined(std::vector<std::string> items, const char* sep = "; ") {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : sep) + s;
  return out;
}

std::string sorted(const WordSet& set) {
  std::vector<std::string> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
  return joined(v, " ");
}

TEST(RelationFacts, WordingsListsAndTags) {
  // clang-format off
  struct Case {
    const char* question;
    const char* problems;
    const char* tags;
  } cases[] = {
      // A stem of six bytes or more matches the start of a word; "climb" (5 bytes) only itself.
      {"It decelerates at 2 m/s^2. What is the time?", "the wording 'decelerat' is not read by this reader", ""},
      {"The deceleration is 2 m/s^2. What is the time?", "the wording 'decelerat' is not read by this reader", ""},
      {"It climbs 3 m. What is the time?", "the wording 'climbs' is not read by this reader", ""},
      {"It climbed 3 m. What is the time?", "", ""},
      {"It slows down by 2 m/s. What is the time?", "the wording 'slows down by' is not read by this reader", ""},
      // Unsupported wordings match whole phrases only.
      {"What is the half life?", "the wording 'half life' is not read by this reader", ""},
      {"What is the half lives?", "", ""},
      {"Values (1, 2, 3) and (4, 5). What is the time?", "a list of values; a list of values", ""},
      // A situation tag that sets a symbol's state is reported once per tag.
      {"A stone is dropped into 2 m^3/s of water. What is the time?",
       "the wording sets which state a stated quantity belongs to; "
       "the wording sets which state a stated quantity belongs to",
       "accelerated flow"},
      // Kind tags need a dimensioned kind that the pack has; a bare number states none.
      {"The batch holds 2. What is the time?", "", "batch_reactor"},
      {"On the moon it takes 2 rad. What is the time?", "", "oblique_force on_the_moon"},
  };
  // clang-format on
  for (const Case& c : cases) {
    RelationQuestion q = relation_question(fixture(), tokenize(c.question));
    EXPECT_EQ(joined(q.problems), c.problems) << c.question;
    EXPECT_EQ(sorted(q.situation_tags), c.tags) << c.question;
  }
}

TEST(RelationFacts, StatedQuantities) {
  struct Case {
    const char* question;
    const char* texts;
  } cases[] = {
      {"A plate of 5 m^2 lies 3 m away. What is the time?", "5 m^2|3 m"},
      {"A factor of 0.25 and 4 m/s. What is the time?", "0.25|4 m/s"},
      // A number after "^" (and a sign) that no unit took is an exponent, never a quantity.
      {"It is 10 ^ 3 or 10 ^ -3 m. What is the time?", "10|10"},
  };
  for (const Case& c : cases) {
    RelationQuestion q = relation_question(fixture(), tokenize(c.question));
    std::vector<std::string> texts;
    for (const StatedQuantity& s : q.stated_quantities) texts.push_back(s.text);
    EXPECT_EQ(joined(texts, "|"), c.texts) << c.question;
  }
  RelationQuestion q = relation_question(fixture(), tokenize("After 3 s it moves 2 m. What is the speed?"));
  ASSERT_EQ(q.stated_quantities.size(), 2u);
  EXPECT_EQ(q.stated_quantities[0].dimension, fixture().kinds.at("time").dim);
  EXPECT_EQ(q.stated_quantities[1].dimension, fixture().kinds.at("length").dim);
  EXPECT_FALSE(q.stated_quantities[0].context_words.empty());
}

TEST(RelationFacts, AskedLabel) {
  struct Case {
    const char* question;
    const char* kind;  // "" when absent
    const char* role;
    const char* leftover;
    bool unnamed;  // the closing problem is added
  } cases[] = {
      {"What is the final speed?", "speed", "final", "", false},
      {"What is the launch speed of the stone?", "speed", "initial", "", false},
      {"What is the stone launch speed?", "speed", "initial", "stone", false},
      {"How far does it go?", "length", "distance", "", false},
      {"How high does it go?", "length", "plain", "", false},
      {"How fast does it go?", "speed", "plain", "", false},
      // Equally long labels of different quantities tie; the same kind and role do not.
      {"What is the depth height?", "", "", "height", true},
      {"What is the depth size?", "length", "depth", "size", false},
      // A longer label clears an earlier tie.
      {"What is the depth height reached?", "length", "plain", "depth", false},
      {"What is the colour?", "", "", "colour", true},
      {"The stone is 3 m up.", "", "", "stone", true},
  };
  for (const Case& c : cases) {
    RelationQuestion q = relation_question(fixture(), tokenize(c.question));
    EXPECT_EQ(q.asked_kind.value_or(""), c.kind) << c.question;
    if (q.asked_kind) {
      EXPECT_EQ(q.asked_role, c.role) << c.question;
    }
    EXPECT_EQ(joined(q.leftover_words, " "), c.leftover) << c.question;
    RelationReadings r = read_relations(*reader_index(fixture()), tokenize(c.question), {});
    bool unnamed = !r.problems.empty() && r.problems.back() == "the asked quantity is not named";
    EXPECT_EQ(unnamed, c.unnamed) << c.question;
  }
}

// Readings of every relation of the fixture, each given as a candidate in pack order.
std::string relation_readings(const char* question) {
  const ReaderIndex& index = *reader_index(fixture());
  std::vector<ScoredEntry> candidates;
  for (size_t i = 0; i < index.entries.size(); ++i)
    if (index.entries[i].kind == "formula") candidates.push_back({i, 1.0f});
  RelationReadings rr = read_relations(index, tokenize(question), candidates);
  std::vector<std::string> out;
  for (const Reading& r : rr.readings) {
    std::vector<std::string> inputs;
    for (const NamedArg& a : r.inputs) inputs.push_back(a.name + "=" + a.value.text);
    out.push_back(r.key + " " + r.target.value_or("-") + " [" + joined(inputs, ", ") + "] needs [" +
                  joined(r.needs, ", ") + "] doubts [" + joined(r.doubts) + "]");
  }
  return joined(out, " | ");
}

TEST(RelationReading, Cases) {
  // clang-format off
  struct Case {
    const char* question;
    const char* readings;
  } cases[] = {
      {"A stone is thrown up at 10 m/s. What is the height after 1 s?",
       "rel_vertical_throw h [v0=10 m/s, t=1 s] needs [] doubts []"},
      // A default gives way to a stated situation of its unless list.
      {"A stone is thrown up at 10 m/s on the moon. What is the height after 1 s?",
       "rel_vertical_throw h [v0=10 m/s, t=1 s] needs [g] doubts []"},
      // Implied values fill free symbols only; the acceleration of a drop goes to gravity.
      {"A stone is dropped. What is the height after 2 s?",
       "rel_vertical_throw h [v0=0.0 m/s, t=2 s, g=9.80665 m/s^2] needs [] doubts [the wording sets which state a "
       "stated quantity belongs to]"},
      {"A stone is dropped at 3 m/s. What is the height after 2 s?",
       "rel_vertical_throw h [v0=3 m/s, t=2 s, g=9.80665 m/s^2] needs [] doubts [the wording sets which state a "
       "stated quantity belongs to]"},
      // Two speed symbols: the asked words decide, and no words or equal words give no reading.
      {"A cart starts from rest and speeds up at 2 m/s^2 for 3 s. What is its final speed?",
       "rel_speed_change v [v0=0.0 m/s, a=2 m/s^2, t=3 s] needs [] doubts []"},
      {"A cart speeds up at 2 m/s^2 for 3 s. What is its speed?",
       "rel_vertical_throw v0 [t=3 s, g=2 m/s^2] needs [h] doubts []"},
      {"A cart speeds up at 2 m/s^2 for 3 s. What is the speed final?",
       "rel_vertical_throw v0 [t=3 s, g=2 m/s^2] needs [h] doubts [the asked 'final' is not part of launch speed] | "
       "rel_speed_change v [a=2 m/s^2, t=3 s] needs [v0] doubts []"},
      // A stated quantity with no place removes the relation.
      {"A cart at 2 m/s^2 for 3 s and 4 kg/m^3. What is its final speed?", ""},
      // An excluded situation removes the relation; a missing required one is a doubt.
      {"A cart on a circle speeds up at 2 m/s^2 for 3 s from rest. What is its final speed?", ""},
      {"The rate constant is 0.1 1/s for 5 s and the remaining concentration is 1 kg/m^3. What is the starting "
       "concentration?",
       ""},
      {"What is the rate constant of 2 kg/m^3 decaying to 1 kg/m^3 in a batch over 5 s?", ""},
      {"In a batch the initial concentration is 2 kg/m^3 and the remaining concentration is 1 kg/m^3 after 5 s. "
       "What is the rate constant?",
       "rel_first_order_decay k [C=1 kg/m^3, C0=2 kg/m^3, t=5 s] needs [] doubts [the situation 'constant "
       "temperature' is not stated]"},
      {"What is the rate constant?", "rel_first_order_decay k [] needs [C, C0, t] doubts [the situation 'batch "
       "reactor' is not stated; the situation 'constant temperature' is not stated]"},
      // Leftover asked words: list nouns never count; of the others the first in byte order is named.
      {"A stone is thrown up at 10 m/s. What is the sample height after 1 s?",
       "rel_vertical_throw h [v0=10 m/s, t=1 s] needs [] doubts []"},
      {"A stone is thrown up at 10 m/s. What is the zenith apex height after 1 s?",
       "rel_vertical_throw h [v0=10 m/s, t=1 s] needs [] doubts [the asked 'apex' is not part of height reached]"},
      {"A stone is thrown up at (1, 2) m/s. What is the height after 1 s?",
       "rel_vertical_throw h [t=1 s] needs [v0] doubts [a list of values]"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(relation_readings(c.question), c.readings) << c.question;
}

TEST(RelationReading, ReadsAtMostFortyCandidates) {
  const ReaderIndex& index = *reader_index(fixture());
  size_t throw_entry = 0;
  while (index.entries[throw_entry].key != "rel_vertical_throw") ++throw_entry;
  const char* question = "A stone is thrown up at 10 m/s. What is the height after 1 s?";
  for (size_t before : {39u, 40u}) {
    std::vector<ScoredEntry> candidates(before, ScoredEntry{throw_entry == 0 ? 1u : 0u, 2.0f});
    candidates.push_back({throw_entry, 1.0f});
    RelationReadings rr = read_relations(index, tokenize(question), candidates);
    bool read = std::any_of(rr.readings.begin(), rr.readings.end(), [&](const Reading& r) {
      return r.key == "rel_vertical_throw" && r.score == 1.0f;
    });
    EXPECT_EQ(read, before == 39u) << before;
  }
}

// Whole questions through the harness with the fixture pack.
TEST(RelationAnswers, ThroughTheHarness) {
  const std::filesystem::path harness = built_harness("ask_harness");
  if (harness.empty() || !std::filesystem::exists(harness)) GTEST_SKIP() << "no harness at " << harness;
  struct Case {
    const char* question;
    std::vector<const char*> parts;  // texts the answer line holds
  } cases[] = {
      // A complete relation reading is solved for its target; the procedure reading is left out.
      {"A stone is thrown up at 10 m/s. What is the height after 1 s?",
       {R"("capability":"rel_vertical_throw")", R"("kind":"formula")",
        R"("request":{"key":"rel_vertical_throw","inputs":{"v0":"10 m/s","t":"1 s"},"target":"h"})",
        R"("outcome":"SOLVED")", R"("value":5.096675)"}},
      {"A cart starts from rest and speeds up at 2 m/s^2 for 3 s. What is its final speed?",
       {R"("capability":"rel_speed_change")", R"("outcome":"SOLVED")", R"("value":6.0)"}},
      {"A ball is launched up at 10 m/s on the moon. How high is it after 1 s?",
       {R"("capability":"rel_vertical_throw")", R"("outcome":"NEEDS_INPUT")", R"("needs":["g"])"}},
      {"A ball is launched up at 10 m/s. How high is it after 1 s?",
       {R"("capability":"rel_vertical_throw")", R"("outcome":"SOLVED")"}},
      {"A cart decelerates at 2 m/s^2. What is the colour?",
       {R"("outcome":"OUT_OF_SCOPE")",
        "(the wording 'decelerat' is not read by this reader; the asked quantity is not named)",
        R"("alternatives":[{"capability":"rel_speed_change")"}},
      // A wording problem reaches the procedure's doubts too.
      {"A stone is thrown up and climbs at 10 m/s. What is the height after 1 s?",
       {R"("capability":"fixture_throw_height")", "the wording 'climbs' is not read by this reader"}},
  };
  std::vector<std::string> questions;
  for (const Case& c : cases) questions.push_back(c.question);
  const HarnessRun run = run_harness(harness, "--pack '" + std::string(kFixture) + "'", questions);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
  const std::string& output = run.out;
  std::istringstream lines(output);
  std::string line;
  for (const Case& c : cases) {
    ASSERT_TRUE(std::getline(lines, line)) << c.question;
    for (const char* part : c.parts)
      EXPECT_NE(line.find(part), std::string::npos) << c.question << "\n" << line;
  }
}

}  // namespace
}  // namespace orvane::ask
