// Program entry: hands the arguments after the program name to the application.
#include <string>
#include <vector>

#include "desktop/src/app/launch.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return orvane::desktop::run_program(args);
}
