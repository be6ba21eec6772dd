// Reads one engine request per line on standard input and writes the reply per line: solve_json
// replies, or figures_json replies with --figures. The model by default, or the pack file given
// with --pack FILE, answered by the model's native solver as the model's own pack is: an edited
// copy of the model's pack computes, while keys the model does not know answer INTERNAL_ERROR.
//
// usage: solve_harness [--figures] [--pack FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

// The pack the harness answers from when no file is given: the model, with its solver registered.
const orvane::Pack* model_pack() { return &orvane::model::MODEL(); }

}  // namespace

int main(int argc, char** argv) {
  bool figures = false;
  const char* pack_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--figures") {
      figures = true;
    } else if (arg == "--pack" && i + 1 < argc) {
      pack_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--figures] [--pack FILE]\n", argv[0]);
      return 2;
    }
  }
  const orvane::Pack* pack = nullptr;
  orvane::Pack file_pack;
  if (pack_path) {
    std::ifstream in(pack_path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "solve_harness: cannot open %s\n", pack_path);
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto loaded = orvane::model::pack_with_model_solver(text.str());
    if (!loaded) {
      std::fprintf(stderr, "solve_harness: %s: %s\n", pack_path, loaded.error().c_str());
      return 2;
    }
    file_pack = std::move(*loaded);
    pack = &file_pack;
  } else {
    pack = model_pack();
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string reply = figures ? orvane::figures_json(*pack, line) : orvane::solve_json(*pack, line);
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return 0;
}
