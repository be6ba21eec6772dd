#include "desktop/src/app_info.hpp"

namespace orvane::desktop {

std::string app_id() { return "orvane-environmental-engineering"; }

std::string usage_text() {
  return "usage: " + app_id() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | "
         "--version\n";
}

}  // namespace orvane::desktop
