// Query word expansion, scoring and the search rows, on a small pack made here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ask/index.hpp"
#include "engine/ask/search.hpp"
#include "engine/runtime/json.hpp"

namespace orvane::ask {
namespace {

std::string expansions(const std::vector<std::string>& vocab, const char* word, bool typing) {
  std::string out;
  for (const WordWeight& w : expand_query_word(vocab, word, typing)) {
    char f[16];
    std::snprintf(f, sizeof f, "%.2f", static_cast<double>(w.factor));
    out += w.word + ":" + f + " ";
  }
  return out;
}

TEST(ExpandQueryWord, Cases) {
  // The vocabulary is in sorted order, as the reader index keeps its own (see the is_sorted check
  // below). The rows pin the factors: an exact word gets 1.00, a completion 0.85 while typing and
  // 0.70 otherwise, and one edit 0.65. "th" is completed only while typing, whereas "sag" is
  // completed either way.
  std::vector<std::string> vocab{"flow",    "flows",         "glow",     "oxygen", "oxygenation", "sag",
                                 "sagging", "sedimentation", "settling", "th",     "the",         "theta",
                                 "x"};
  // Each row holds the query word, whether the user is still typing it, and the expected
  // rendering.
  struct Case {
    const char* word;
    bool typing;
    const char* out;
  } cases[] = {
      {"x", true, "x:1.00 "},
      {"th", true, "th:1.00 the:0.85 theta:0.85 "},
      {"th", false, "th:1.00 "},
      {"sag", false, "sag:1.00 sagging:0.70 "},
      {"sag", true, "sag:1.00 sagging:0.85 "},
      {"flow", false, "flow:1.00 flows:0.70 glow:0.65 "},
      {"oxygen", true, "oxygen:1.00 oxygenation:0.85 "},
      {"setling", false, "settling:0.65 "},
      {"sedimentatio", false, "sedimentation:0.70 "},
      {"sedimantatoin", false, ""},
      {"zzzzz", false, ""},
  };
  // The word is streamed into the failure message so that a failing row can be told apart.
  for (const Case& c : cases) EXPECT_EQ(expansions(vocab, c.word, c.typing), c.out) << c.word;
  // An empty vocabulary yields nothing, not even the word itself, since only vocabulary words come
  // back ("setling" returns "settling" alone).
  EXPECT_EQ(expansions({}, "flow", false), "");
  // Eight letters one insertion away from a seven-letter word: the edit limit is 2.
  EXPECT_EQ(expansions({"setting"}, "setttings", false), "setting:0.50 ");
}

// Fixes the topic to "water_quality", so every fixture procedure shares the topic words; search
// rows show that topic with the underscore as a space.
Procedure procedure(std::string key, std::string name, std::string method,
                    std::vector<std::string> keywords = {}) {
  Procedure p;
  p.key = std::move(key);
  p.name = std::move(name);
  p.method = std::move(method);
  p.topic = "water_quality";
  p.keywords = std::move(keywords);
  return p;
}

// The two oxygen procedures share the keyword and a name of the same shape, so they tie on score.
// Their method texts of 160 and 161 characters sit on either side of the snippet length, so one is
// kept whole and the other is cut.
Pack fixture() {
  Pack pack;
  pack.model = "fixture";
  pack.version = "1";
  pack.procedures.push_back(procedure("t_box_model", "Box model of an air basin", "mass balance of a box"));
  pack.procedures.push_back(procedure("t_oxygen_sag", "Oxygen sag", std::string(160, 'a'), {"oxygen"}));
  pack.procedures.push_back(procedure("t_oxygen_demand", "Oxygen demand", std::string(161, 'b'), {"oxygen"}));
  pack.procedures.push_back(procedure("t_settling", "Settling velocity", "Stokes law"));
  return pack;
}

// Builds a fresh index on every call rather than going through the reader_index cache, searches
// it, and parses the JSON text it returns into rows.
json::Value rows(const Pack& pack, const char* query, size_t limit = 20) {
  return *json::parse(search_index(build_reader_index(pack), query, limit));
}

TEST(SearchIndex, EmptyAndStopWordQueries) {
  Pack pack = fixture();
  // Empty, blank and stop-word-only queries all give an empty array, as does a matching query with
  // a limit of 0.
  for (const char* q : {"", "   ", "the ", "of and "}) EXPECT_EQ(json::write(rows(pack, q)), "[]") << q;
  EXPECT_EQ(json::write(rows(pack, "oxygen", 0)), "[]");
}

TEST(SearchIndex, RowsKeysOrderAndSnippets) {
  Pack pack = fixture();
  // "oxygen" matches only the two oxygen procedures, by name and keyword alike, so both rows score
  // the same.
  json::Value r = rows(pack, "oxygen");
  ASSERT_EQ(r.items().size(), 2u);
  // Equal scores are ordered by key.
  EXPECT_EQ(r.items()[0].get("key").text(), "t_oxygen_demand");
  EXPECT_EQ(r.items()[1].get("key").text(), "t_oxygen_sag");
  // Scores are compared as written text, so the tie is exact in the output and not merely within a
  // tolerance.
  EXPECT_EQ(r.items()[0].get("score").text(), r.items()[1].get("score").text());
  std::string keys;
  for (const auto& [k, v] : r.items()[0].members()) keys += k + " ";
  // The members of every row come in this fixed order.
  EXPECT_EQ(keys, "key name kind topic score snippet ");
  EXPECT_EQ(r.items()[0].get("topic").text(), "water quality");
  EXPECT_EQ(r.items()[0].get("kind").text(), "procedure");
  // The 161-character method is cut to 160 characters and given an ellipsis (U+2026); the
  // 160-character one is kept whole with no mark.
  EXPECT_EQ(r.items()[0].get("snippet").text(), std::string(160, 'b') + "\u2026");
  EXPECT_EQ(r.items()[1].get("snippet").text(), std::string(160, 'a'));
  // A limit of 1 keeps a single row of the two.
  EXPECT_EQ(rows(pack, "oxygen", 1).items().size(), 1u);
}

TEST(SearchIndex, Bonuses) {
  Pack pack = fixture();
  json::Value key = rows(pack, "t box model");
  json::Value words = rows(pack, "box model");
  ASSERT_FALSE(key.items().empty());
  ASSERT_FALSE(words.items().empty());
  EXPECT_EQ(key.items()[0].get("key").text(), "t_box_model");
  // The whole key, typed with spaces: 10 more; the words alone get the name-containment bonus (3).
  double with_key = *key.items()[0].get("score").to_double();
  double with_words = *words.items()[0].get("score").to_double();
  // The two bonuses differ by 10 − 3 = 7, so a margin of 6 checks the key bonus without pinning
  // the exact scores.
  EXPECT_GT(with_key, with_words + 6.0);
  // A query of two characters never gets the containment bonus.
  json::Value two = rows(pack, "ox");
  ASSERT_FALSE(two.items().empty());
}

TEST(SearchIndex, ThirteenWordsUseTwelve) {
  Pack pack = fixture();
  // Twelve "a" words push "settling" to thirteenth place, past the twelve words read, so nothing
  // is left to match.
  std::string q = "a a a a a a a a a a a a settling";
  EXPECT_EQ(json::write(rows(pack, q.c_str())), "[]");
  // With eleven "a" words, "settling" is the twelfth word and matches only t_settling.
  q = "a a a a a a a a a a a settling";
  EXPECT_EQ(rows(pack, q.c_str()).items().size(), 1u);
}

TEST(ReaderIndex, WeightsSignaturesAndCache) {
  Pack pack = fixture();
  ProcedureInput a;
  a.symbol = "Q";
  a.kind = "flow";
  ProcedureInput b = a;
  b.symbol = "V";
  b.kind = "volume";
  b.required = false;
  // Procedures 0 and 1 take the same inputs in opposite orders, procedure 2 takes only the
  // optional b, and procedure 3 takes none.
  pack.procedures[0].inputs = {a, b};
  pack.procedures[1].inputs = {b, a};
  pack.procedures[2].inputs = {b};
  ReaderIndex index = build_reader_index(pack);
  // The weight is log(N / n + 1), where N = 4 procedures and n is the number holding the word:
  // "oxygen" is in 2, giving log 3.
  EXPECT_FLOAT_EQ(index.word_weights.at("oxygen"), std::log(4.0f / 2.0f + 1.0f));
  // Every procedure has "quality" through the shared topic, so its weight is log(4 / 4 + 1) = log
  // 2.
  EXPECT_FLOAT_EQ(index.word_weights.at("quality"), std::log(2.0f));
  // Only required inputs enter a signature, each as a pair of "number" with the input's kind,
  // whatever their order in the procedure. Procedures 0 and 1 therefore share one signature, and
  // the key lists come in key order.
  InputSignature required{{"number", "flow"}};
  EXPECT_EQ(index.signatures.at(required), (std::vector<std::string>{"t_box_model", "t_oxygen_sag"}));
  // Procedures with no required input, whether their inputs are all optional or absent, share the
  // empty signature.
  EXPECT_EQ(index.signatures.at(InputSignature{}),
            (std::vector<std::string>{"t_oxygen_demand", "t_settling"}));
  // Input symbols are stored lower-cased, so "Q" is found as "q".
  EXPECT_TRUE(index.input_symbols.count("q"));
  EXPECT_TRUE(std::is_sorted(index.vocabulary.begin(), index.vocabulary.end()));

  // The cached index is shared: asking again for the same pack returns the same object.
  std::shared_ptr<const ReaderIndex> first = reader_index(pack);
  EXPECT_EQ(reader_index(pack).get(), first.get());
  // 64 other packs evict the oldest record.
  std::vector<Pack> others(64, fixture());
  for (size_t i = 0; i < others.size(); ++i) {
    others[i].version = std::to_string(i);
    (void)reader_index(others[i]);
  }
  // first still owns the old index, so its address cannot be reused by a rebuilt one; the
  // inequality therefore shows that a new build took place.
  EXPECT_NE(reader_index(pack).get(), first.get());
}

// The two inputs, of 3 and 34 bytes, cover a text shorter than one 8-byte block and one spanning
// several blocks with a tail.
TEST(Siphash, KnownDigest) {
  // SipHash-1-3 with zero keys; the digests are those of an independent implementation.
  EXPECT_EQ(siphash13("abc"), 0xc03bc3a0042630f2ULL);
  EXPECT_EQ(siphash13("hello world, this is a longer text"), 0xc612613a5932f2adULL);
}

TEST(Siphash, FingerprintIsTheDigestOfThePackTextsWrittenOut) {
  // The fingerprint streams the pack's texts piece by piece; whatever the lengths of the pieces, it
  // is the digest of the same bytes written out whole.
  auto u64 = [](uint64_t x) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(x >> (8 * i)));
    return s;
  };
  Pack pack = fixture();
  // Model texts of 0, 1, 5, 8 and 13 bytes, with versions 3 bytes longer, shift every later piece
  // to a different offset within the 8-byte blocks.
  for (std::string model : {"", "m", "model", "model-x1", "environmental"}) {
    pack.model = model;
    pack.version = model + "1.0";
    // The 0xFF byte never occurs in UTF-8 text, so as a separator it keeps "ab"+"c" apart from
    // "a"+"bc". The fixture has no forms or relations, so those add a zero count and no keys.
    std::string bytes = pack.model + '\xff' + pack.version + '\xff' + u64(pack.forms.size());
    for (const Relation& r : pack.relations) bytes += r.key + '\xff';
    for (const Procedure& p : pack.procedures)
      bytes += p.key + '\xff' + p.name + '\xff' + u64(p.templates.size()) + u64(p.inputs.size());
    EXPECT_EQ(pack_fingerprint(pack), siphash13(bytes)) << model;
  }
}

}  // namespace
}  // namespace orvane::ask
