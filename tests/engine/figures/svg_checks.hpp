// Checks the figure tests make of a drawn SVG text.
#pragma once
#include <cstddef>
#include <regex>
#include <string>

namespace orvane::figures {

// How many times `what` stands in `s`, overlapping ones included.
inline size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// No attribute holds a NaN or an infinity, and the drawing is one line.
inline bool clean(const std::string& svg) {
  static const std::regex bad(R"(="[^"]*(nan|inf)[^"]*")");
  return !std::regex_search(svg, bad) && svg.find('\n') == std::string::npos;
}

}  // namespace orvane::figures
