// The entry points: the shared index of the pack, then the search or the question driver.
#include "engine/ask/ask.hpp"

#include "engine/ask/answer.hpp"
#include "engine/ask/index.hpp"
#include "engine/ask/search.hpp"

namespace orvane {

std::string search_index(const Pack& pack, std::string_view query, size_t limit) {
  std::shared_ptr<const ask::ReaderIndex> index = ask::reader_index(pack);
  return ask::search_index(*index, query, limit);
}

std::string answer_question(const Pack& pack, std::string_view question) {
  return json::write(ask::answer_question(pack, question));
}

}  // namespace orvane
