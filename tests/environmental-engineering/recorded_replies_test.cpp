// The engine's replies, work-step counts and limit-hit flags, compared with those recorded in
// fixtures/recorded_replies.txt: every request of tools/reply_requests.hpp (the fixed snapshot set,
// the worked examples and seeded random requests) answered with no work limit and under a spread
// of limits that stop it part-way. A change that must not alter any answer keeps this green.
//
// To record the current replies (after a change that alters them on purpose):
//   ORVANE_RECORD_REPLIES=1 build/tests/model_tests --gtest_filter='RecordedReplies.*'
// To write every request with its replies in full (to compare two trees with diff):
//   ORVANE_DUMP_REPLIES=FILE build/tests/model_tests --gtest_filter='RecordedReplies.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tools/reply_requests.hpp"

namespace orvane {
namespace {

constexpr uint64_t kRandomSeed = 20261212;
constexpr std::size_t kRandomCount = 3000;
const char* const kRecordPath =
    ORVANE_SOURCE_DIR "/tests/environmental-engineering/fixtures/recorded_replies.txt";

uint64_t fnv1a(std::string_view bytes, uint64_t h = 0xcbf29ce484222325ULL) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

struct Answer {
  uint64_t limit = UINT64_MAX;  // allowance of work steps; UINT64_MAX for none
  uint64_t steps = 0;
  bool hit = false;
  std::string reply;
};

Answer answer_once(const Pack& pack, const std::string& request, uint64_t allowance) {
  WorkLimit& w = thread_work_limit();
  const uint64_t saved = w.work_limit;
  const uint64_t before = w.work_steps;
  w.work_limit_hit = false;
  if (allowance != UINT64_MAX) w.work_limit = before + allowance;
  Answer r;
  r.limit = allowance;
  r.reply = solve_json(pack, request);
  r.steps = w.work_steps - before;
  r.hit = w.work_limit_hit;
  w.work_limit = saved;
  w.work_limit_hit = false;
  return r;
}

// One request's runs: first with no limit, then under limits that stop it at its start, a quarter,
// half and three quarters of the way, one step short, and at a point drawn from the request.
std::vector<Answer> runs_of(const Pack& pack, const std::string& request) {
  std::vector<Answer> runs{answer_once(pack, request, UINT64_MAX)};
  const uint64_t s = runs[0].steps;
  if (s == 0) return runs;
  reply_requests::Random random{fnv1a(request)};
  std::vector<uint64_t> limits{0, s / 4, s / 2, s - s / 4, s - 1, random.below(s)};
  std::sort(limits.begin(), limits.end());
  limits.erase(std::unique(limits.begin(), limits.end()), limits.end());
  for (uint64_t limit : limits) runs.push_back(answer_once(pack, request, limit));
  return runs;
}

// The recorded line of a request: its hash, its steps and flag with no limit, its reply's hash and
// one hash over every limited run's limit, steps, flag and reply.
std::string line_of(const std::string& request, const std::vector<Answer>& runs) {
  uint64_t limited = 0xcbf29ce484222325ULL;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    char head[64];
    std::snprintf(head, sizeof head, "%" PRIu64 " %" PRIu64 " %d ", runs[i].limit, runs[i].steps,
                  runs[i].hit ? 1 : 0);
    limited = fnv1a(runs[i].reply, fnv1a(head, limited));
  }
  char out[128];
  std::snprintf(out, sizeof out, "%08" PRIx32 " %" PRIu64 " %d %016" PRIx64 " %016" PRIx64,
                static_cast<uint32_t>(fnv1a(request)), runs[0].steps, runs[0].hit ? 1 : 0,
                fnv1a(runs[0].reply), limited);
  return out;
}

std::string describe(const std::string& request, const std::vector<Answer>& runs) {
  std::string out = "request: " + request + "\n";
  for (const Answer& r : runs) {
    out += r.limit == UINT64_MAX ? std::string("no limit") : "limit " + std::to_string(r.limit);
    out += ": " + std::to_string(r.steps) + " steps" + (r.hit ? ", limit hit" : "") + "\n  " + r.reply + "\n";
  }
  return out;
}

struct Request {
  const Pack* pack;
  std::string text;
};

std::vector<Request> all_requests(const std::optional<Pack>& relations) {
  std::vector<Request> out;
  auto keep = [&](const Pack& pack, const std::string& text) { out.push_back({&pack, text}); };
  const Pack& model = model::MODEL();
  reply_requests::snapshot_requests(model, relations ? &*relations : nullptr, keep);
  reply_requests::example_requests(model, keep);
  reply_requests::random_requests(model, kRandomSeed, kRandomCount, keep);
  return out;
}

TEST(RecordedReplies, RepliesStepsAndLimitFlagsAreThoseRecorded) {
  auto loaded =
      load_pack(reply_requests::read_file(ORVANE_SOURCE_DIR "/tests/engine/fixtures/relations.json"));
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const std::optional<Pack> relations(std::move(*loaded));  // the requests refer to it
  const std::vector<Request> requests = all_requests(relations);
  ASSERT_GT(requests.size(), 9000u);

  const char* record = std::getenv("ORVANE_RECORD_REPLIES");
  const char* dump = std::getenv("ORVANE_DUMP_REPLIES");
  std::vector<std::string> recorded;
  if (!record) {
    std::ifstream in(kRecordPath);
    ASSERT_TRUE(in) << "cannot read " << kRecordPath;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') recorded.push_back(line);
  }
  std::ofstream dump_out;
  if (dump) dump_out.open(dump);

  std::string lines;
  int failures = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Request& q = requests[i];
    std::vector<Answer> runs = runs_of(*q.pack, q.text);
    std::string line = line_of(q.text, runs);
    if (dump) dump_out << describe(q.text, runs);
    if (record) {
      lines += line + "\n";
      continue;
    }
    if (i >= recorded.size()) {
      ADD_FAILURE() << "request " << i << " was not recorded (the set of requests changed: record again)";
      break;
    }
    if (recorded[i].substr(0, 8) != line.substr(0, 8)) {
      ADD_FAILURE() << "request " << i
                    << " is not the one recorded (the set of requests changed: record again)\n"
                    << "request: " << q.text;
      break;
    }
    if (recorded[i] != line && ++failures <= 10) {
      ADD_FAILURE() << "request " << i << " answers differently\n  recorded: " << recorded[i]
                    << "\n  now:      " << line << "\n  (hash steps hit reply-hash limited-runs-hash)\n"
                    << describe(q.text, runs);
    }
  }
  if (record) {
    std::ofstream out(kRecordPath, std::ios::binary);
    out << "# Recorded by tests/environmental-engineering/recorded_replies_test.cpp; one request a line:\n"
        << "# request hash, steps and limit-hit flag with no limit, reply hash, hash of the limited runs.\n"
        << lines;
    ASSERT_TRUE(out.good()) << "cannot write " << kRecordPath;
    return;
  }
  EXPECT_EQ(failures, 0) << failures << " requests answer differently (the first 10 are shown)";
  EXPECT_EQ(recorded.size(), requests.size()) << "the set of requests changed: record again";
}

}  // namespace
}  // namespace orvane
