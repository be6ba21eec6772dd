// What the request reader (engine/request_reader.cpp), the reply writer (engine/reply_writer.cpp)
// and solving (engine/engine.cpp) share: the spare room of lists that one request hands to the
// next on the same thread, and the reply text of a list of figures.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/request.hpp"

namespace orvane {

struct Figure;

// An empty list with room for n: the spare one when there is one.
template <typename List>
List reuse(List& spare, size_t n) {
  List list = std::move(spare);  // leaves the spare empty
  list.clear();
  list.reserve(n);
  return list;
}

// Keeps the room of a list that is done with.
template <typename List>
void keep_room(List& spare, List& done) {
  done.clear();
  if (done.capacity() > spare.capacity()) spare = std::move(done);
}

// Keeps the room of the lists of a result that is being replaced, for the next result this thread
// solves.
void keep_result_room(SolveResult& done);

// The reply text of figures: a JSON list of {slug, title, svg, caption}.
std::string figures_reply_json(const std::vector<Figure>& figures);

}  // namespace orvane
