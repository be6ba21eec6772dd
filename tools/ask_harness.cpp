// Reads one line per request on standard input (the bytes before each line feed, kept exactly) and
// writes one flushed line per request: the question result of the line as compact JSON; with
// --search, the search rows of "LIMIT<tab>QUERY"; with --tokens, the line's tokens as
// [[kind, text, raw, value, spaced], ...]; with --words, {"normal", "content", "plain", "phrase"}.
// The model's pack by default, or the pack file given with --pack FILE.
//
// usage: ask_harness [--pack FILE] [--search | --tokens | --words]
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/ask/ask.hpp"
#include "engine/ask/words.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

using namespace orvane;

enum class Mode { Answer, Search, Tokens, Words };

json::Value strings(const std::vector<std::string>& items) {
  json::Value a = json::Value::array();
  for (const std::string& s : items) a.push_back(json::Value::string(s));
  return a;
}

std::string tokens_line(std::string_view line) {
  json::Value out = json::Value::array();
  for (const ask::Token& t : ask::tokenize(line)) {
    json::Value row = json::Value::array();
    row.push_back(json::Value::integer(static_cast<int>(t.kind)));
    row.push_back(json::Value::string(t.text));
    row.push_back(json::Value::string(t.raw));
    row.push_back(t.kind == ask::TokenKind::Number && std::isfinite(t.value) ? json::Value::number(t.value)
                                                                             : json::Value::null());
    row.push_back(json::Value::boolean(t.spaced));
    out.push_back(std::move(row));
  }
  return json::write(out);
}

std::string words_line(std::string_view line) {
  json::Value out = json::Value::object();
  out.add("normal", json::Value::string(ask::normalize_word(line)));
  out.add("content", strings(ask::content_words(line)));
  out.add("plain", strings(ask::token_words(ask::tokenize(line))));
  out.add("phrase", strings(ask::phrase_words(line)));
  return json::write(out);
}

std::string search_line(const Pack& pack, std::string_view line) {
  size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0 || tab > 19) return "[]";
  size_t limit = 0;
  for (char c : line.substr(0, tab)) {
    if (c < '0' || c > '9') return "[]";
    limit = limit * 10 + static_cast<size_t>(c - '0');
  }
  return search_index(pack, line.substr(tab + 1), limit);
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::Answer;
  const char* pack_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--pack" && i + 1 < argc)
      pack_path = argv[++i];
    else if (arg == "--search")
      mode = Mode::Search;
    else if (arg == "--tokens")
      mode = Mode::Tokens;
    else if (arg == "--words")
      mode = Mode::Words;
    else {
      std::fprintf(stderr, "usage: %s [--pack FILE] [--search | --tokens | --words]\n", argv[0]);
      return 2;
    }
  }
  const Pack* pack = nullptr;
  Pack file_pack;
  if (pack_path) {
    std::ifstream in(pack_path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ask_harness: cannot open %s\n", pack_path);
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto loaded = model::pack_with_model_solver(text.str());
    if (!loaded) {
      std::fprintf(stderr, "ask_harness: %s: %s\n", pack_path, loaded.error().c_str());
      return 2;
    }
    file_pack = std::move(*loaded);
    pack = &file_pack;
  } else if (mode == Mode::Answer || mode == Mode::Search) {
    pack = &model::MODEL();
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string out;
    switch (mode) {
      case Mode::Answer: out = answer_question(*pack, line); break;
      case Mode::Search: out = search_line(*pack, line); break;
      case Mode::Tokens: out = tokens_line(line); break;
      case Mode::Words: out = words_line(line); break;
    }
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}
