// Interim question reader: the two text-in, text-out calls of the capability search and the question
// reader, answering "no hits" and "not read" until the reader itself is built. The reader replaces
// this file and keeps the two signatures.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// The best `limit` capabilities for a query as a JSON array of search rows: for now always "[]".
std::string search_index(std::string_view query, size_t limit);
// The reading of a question as a JSON object: for now never a capability, with outcome
// UNRECOGNIZED_FORMAT.
std::string answer_question(std::string_view question);

}  // namespace orvane
