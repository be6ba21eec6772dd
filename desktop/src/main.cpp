// Program entry: the command line. The window and its screens come with the application shell;
// until then the program answers --version and --help and prints its usage otherwise.
#include <cstdio>
#include <cstring>

#include "desktop/src/app_info.hpp"

namespace {

bool has_arg(int argc, char** argv, const char* a, const char* b) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], a) == 0 || std::strcmp(argv[i], b) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane::desktop;
  if (has_arg(argc, argv, "-V", "--version")) {
    std::printf("Orvane Environmental Engineering %s (model %s)\n", kProgramVersion, kModelId);
    return 0;
  }
  // Until the window exists, every other command line shows the usage; unknown arguments are not an
  // error, as they will not be for the window.
  std::fputs(usage_text().c_str(), stdout);
  return 0;
}
