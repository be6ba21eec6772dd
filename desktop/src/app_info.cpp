// The program's names, version, usage text and window title, read from the embedded family index.
#include "desktop/src/app_info.hpp"

#include "desktop/src/data.hpp"

namespace orvane::desktop {

std::string app_id() { return "orvane-environmental-engineering"; }

std::string usage_text() {
  return "usage: " + app_id() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | "
         "--version\n";
}

std::string window_title_in(const std::vector<IndexModel>& index) {
  const IndexModel* entry = index_entry(index, kModelId);
  return entry ? "Orvane " + entry->display : "Orvane";
}

std::string window_title() { return window_title_in(family_index()); }

std::string version_line() { return window_title() + " " + kProgramVersion + " (model " + kModelId + ")\n"; }

}  // namespace orvane::desktop
