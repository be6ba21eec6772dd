/*
 * Fixed answers for the two calls: the search returns an empty JSON array for any query and limit,
 * and every question gets the same unrecognized-format reply.
 */
#include "engine/ask/interim.hpp"

namespace orvane {

std::string search_index(std::string_view, size_t) { return "[]"; }

std::string answer_question(std::string_view) {
  return R"({"outcome":"UNRECOGNIZED_FORMAT","message":"questions in words are not read yet","capability":null,)"
         R"("alternatives":[],"needs":[],"answer":null})";
}

}  // namespace orvane
