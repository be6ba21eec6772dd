#include "desktop/src/app_info.hpp"

namespace orvane::desktop {

std::string app_id() { return "orvane-environmental-engineering"; }

std::string usage_text() {
  return "usage: " + app_id() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | "
         "--version\n";
}

std::string window_title() { return "Orvane Environmental Engineering"; }

std::string version_line() {
  return window_title() + " " + kProgramVersion + " (model " + kModelId + ")\n";
}

}  // namespace orvane::desktop
