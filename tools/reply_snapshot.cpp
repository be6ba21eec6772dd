// Writes the replies of a wide, fixed set of requests with the work steps each used, one request a
// line: the model's forms and their checks, every capability with each input left out in turn,
// negated, scaled and given as a text, with no inputs, and each relation of a pack file with every
// symbol but one given (tools/reply_requests.hpp). Run it before and after a change that must not
// alter any answer and compare the two outputs byte for byte (tools/compare-replies does both).
//
// usage: reply_snapshot [RELATIONS_PACK_FILE]
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/runtime/py/py.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tools/reply_requests.hpp"

namespace {

void answer(const orvane::Pack& pack, const std::string& request) {
  uint64_t before = orvane::thread_work_limit().work_steps;
  std::string reply = orvane::solve_json(pack, request);
  uint64_t steps = orvane::thread_work_limit().work_steps - before;
  std::printf("%s\t%llu\t%s\n", request.c_str(), static_cast<unsigned long long>(steps), reply.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<orvane::Pack> relations;
  if (argc > 1) {
    auto pack = orvane::load_pack(orvane::reply_requests::read_file(argv[1]));
    if (!pack) {
      std::fprintf(stderr, "%s: %s\n", argv[1], pack.error().c_str());
      return 2;
    }
    relations = std::move(*pack);
  }
  orvane::reply_requests::snapshot_requests(orvane::model::MODEL(), relations ? &*relations : nullptr,
                                            answer);
  return 0;
}
