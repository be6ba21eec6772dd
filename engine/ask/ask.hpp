// The question reader's two text-in, text-out entry points, as the application's bridge calls them:
// the capability search and the reading of a question. Both read the given pack in place (the
// caller passes the model's) and never fail: every refusal is inside the returned JSON.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/pack.hpp"

namespace orvane {

// The best `limit` capabilities for a query as a JSON array of search rows, best first.
std::string search_index(const Pack& pack, std::string_view query, size_t limit);
// The reading of a question as a JSON object (the question result).
std::string answer_question(const Pack& pack, std::string_view question);

}  // namespace orvane
