// Throughput of the JSON reader and writer on a document shaped like the model pack (its 498 kB:
// procedures with texts, numbers and lists, quantity kinds, phrase labels), and of reading the
// embedded model pack itself (its size is whatever the pack has grown to). Set
// ORVANE_BENCH_JSON_OUT to a path to also write the document there, so that other JSON tools can
// be timed on the very same bytes.
//
// BM_JsonReadCPython is the reference, measured in the same run: it writes the document to a
// temporary file and runs tools/json_loads_reference.py on it (CPython's json.loads, the median of
// several timed rounds); its MB/s sits beside BM_JsonRead's. It is skipped when python3 is missing.
#include <stdlib.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench/cpython_reference.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/embedded.hpp"

namespace {

using orvane::json::Value;

// A fixed linear congruential sequence: the same document on every run and machine.
struct Sequence {
  // Fixed seed: with it, every run draws the same sequence and so builds the same document.
  uint64_t state = 0x2545F4914F6CDD1DULL;
  // Unsigned 64-bit arithmetic wraps modulo 2^64; the shift drops the low 33 bits, so each result
  // is below 2^31.
  uint64_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
  // Gives a value in [0, n) by remainder; n must not be zero, and the small bias of the remainder
  // does not matter here.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

// The entries include multi-byte UTF-8 text, so the reader and writer also handle non-ASCII
// strings as the pack's units do.
const char* const kWords[] = {
    "flow",        "rate",
    "oxygen",      "deficit",
    "stream",      "velocity",
    "depth",       "sludge",
    "retention",   "time",
    "mass",        "load",
    "per",         "unit",
    "volume",      "area",
    "settling",    "particle",
    "density",     "viscosity",
    "temperature", "constant",
    "pressure",    "henry",
    "noise",       "level",
    "decibel",     "waste",
    "landfill",    "gas",
    "plume",       "stack",
    "height",      "wind",
    "dispersion",  "\u00b0C",
    "m\u00b3/s",   "\u03bcg/m\u00b3",
};

// Joins count drawn words with single spaces; a count of zero gives an empty string.
std::string words(Sequence& seq, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[seq.below(std::size(kWords))];
  }
  return out;
}

// Four number shapes, each one time in four: an integer, a large fraction, a number kept as its
// own text, and a value below 1. For example, draws of 512 and 3 give the text 512e-3.
Value number(Sequence& seq) {
  switch (seq.below(4)) {
    case 0: return Value::integer(static_cast<int64_t>(seq.below(100000)));
    case 1: return Value::number(static_cast<double>(seq.next()) / 7919.0);
    case 2: return Value::number_text(std::to_string(seq.below(1000)) + "e-" + std::to_string(seq.below(12)));
    default: return Value::number(static_cast<double>(seq.below(1000)) / 1000.0);
  }
}

// Every field value comes from seq, so each call consumes draws and successive procedures differ
// while the whole document stays reproducible.
Value procedure(Sequence& seq, size_t index) {
  Value p;
  std::string key = "enveng_" + words(seq, 3);
  for (char& c : key)
    if (c == ' ') c = '_';
  // Spaces become underscores and the index is appended, so keys stay distinct even when the three
  // drawn words repeat.
  p.add("key", Value::string(key + "_" + std::to_string(index)));
  p.add("name", Value::string(words(seq, 5)));
  p.add("method", Value::string(words(seq, 2)));
  p.add("primary", Value::string("C"));
  p.add("topic", Value::string(words(seq, 2)));
  Value inputs = Value::array();
  // 3 to 8 inputs. About one in five is a vector and about three in four are required.
  for (size_t i = 0, n = 3 + seq.below(6); i < n; ++i) {
    Value in;
    in.add("symbol", Value::string("x" + std::to_string(i)));
    in.add("kind", Value::string(words(seq, 1)));
    in.add("meaning", Value::string(words(seq, 8)));
    in.add("type", Value::string(seq.below(5) ? "number" : "vector"));
    in.add("min", number(seq));
    in.add("max", number(seq));
    in.add("required", Value::boolean(seq.below(4) != 0));
    inputs.push_back(std::move(in));
  }
  p.add("inputs", std::move(inputs));
  Value outputs = Value::array();
  // 1 to 5 outputs, each with a null expr.
  for (size_t i = 0, n = 1 + seq.below(5); i < n; ++i) {
    Value out;
    out.add("symbol", Value::string("y" + std::to_string(i)));
    out.add("kind", Value::string(words(seq, 1)));
    out.add("meaning", Value::string(words(seq, 7)));
    out.add("expr", Value());
    outputs.push_back(std::move(out));
  }
  p.add("outputs", std::move(outputs));
  Value assumptions = Value::array();
  // 1 to 4 sentences, each of ten words and a full stop.
  for (size_t i = 0, n = 1 + seq.below(4); i < n; ++i)
    assumptions.push_back(Value::string(words(seq, 10) + "."));
  p.add("assumptions", std::move(assumptions));
  Value example;
  // 3 to 7 entries, each a two-element array of a number and a word.
  for (size_t i = 0, n = 3 + seq.below(5); i < n; ++i)
    example.add("x" + std::to_string(i), Value::array({number(seq), Value::string(words(seq, 1))}));
  p.add("structured_example", std::move(example));
  Value keywords = Value::array();
  // 4 to 11 single-word keywords.
  for (size_t i = 0, n = 4 + seq.below(8); i < n; ++i) keywords.push_back(Value::string(words(seq, 1)));
  p.add("keywords", std::move(keywords));
  Value questions = Value::array();
  // 2 to 5 questions of twelve words each.
  for (size_t i = 0, n = 2 + seq.below(4); i < n; ++i)
    questions.push_back(Value::string("What is the " + words(seq, 12) + "?"));
  p.add("questions", std::move(questions));
  p.add("native", Value::boolean(true));
  return p;
}

// Fills the fixed-size parts first (150 kinds, 600 labels), then adds procedures until the written
// document reaches the target size.
std::string make_document() {
  Sequence seq;
  Value pack;
  pack.add("distribution", Value::string("environmental-engineering-orvane"));
  Value kinds;
  for (size_t i = 0; i < 150; ++i) {
    Value kind;
    Value dim = Value::array();
    // Each of the 8 dimension exponents is a string from -2 to 2.
    for (int d = 0; d < 8; ++d) dim.push_back(Value::string(std::to_string(int(seq.below(5)) - 2)));
    kind.add("dim", std::move(dim));
    kind.add("unit", Value::string(words(seq, 1)));
    kind.add("difference", Value::boolean(seq.below(10) == 0));
    kinds.add("kind_" + std::to_string(i), std::move(kind));
  }
  pack.add("kinds", std::move(kinds));
  Value labels;
  for (size_t i = 0; i < 600; ++i)
    labels.add(words(seq, 3) + " " + std::to_string(i),
               Value::array({Value::string(words(seq, 1)), Value::string(words(seq, 1))}));
  pack.add("labels", std::move(labels));
  pack.add("model", Value::string("environmental_engineering"));
  pack.add("relations", Value::array());
  pack.add("version", Value::string("1.0.0"));
  // Enough procedures to reach the size of the full model pack, 497,959 bytes.
  constexpr size_t kPackSize = 497'959;
  // Estimates the final size: the pack as written so far, plus the text that the procedures member
  // will add once its array is filled in.
  size_t size = orvane::json::write(pack).size() + std::string_view(",\"procedures\":[]").size();
  Value procedures = Value::array();
  for (size_t i = 0; size < kPackSize; ++i) {
    Value p = procedure(seq, i);
    // The + 1 counts the comma that separates this element from the previous one in the array.
    size += orvane::json::write(p).size() + 1;
    procedures.push_back(std::move(p));
  }
  pack.add("procedures", std::move(procedures));
  return orvane::json::write(pack);
}

// Built on the first call only; a function-local static is initialised once, so every benchmark
// times the same bytes and the file is written at most once.
const std::string& document() {
  static const std::string text = [] {
    std::string t = make_document();
    if (const char* path = std::getenv("ORVANE_BENCH_JSON_OUT")) {
      // If the path cannot be opened, the copy is skipped without an error.
      if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(t.data(), 1, t.size(), f);
        std::fclose(f);
      }
    }
    return t;
  }();
  return text;
}

// Bytes processed is the iteration count times the document size. The MB/s counter is a rate, so
// it is divided by elapsed time, in decimal megabytes.
void report(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["doc_kB"] = static_cast<double>(bytes) / 1e3;
}

void BM_JsonRead(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = orvane::json::parse(text);
    // A failed parse marks the benchmark as errored instead of timing an early failure.
    if (!v) state.SkipWithError(v.error().to_string().c_str());
    benchmark::DoNotOptimize(v);
  }
  report(state, text.size());
}
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State& state) {
  const std::string& text = document();
  const Value value = *orvane::json::parse(text);
  // The writer must give back the very bytes it read, or the figure measures the wrong work.
  if (orvane::json::write(value) != text) state.SkipWithError("the document does not round-trip");
  for (auto _ : state) {
    std::string out = orvane::json::write(value);
    benchmark::DoNotOptimize(out);
  }
  report(state, text.size());
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);

void BM_JsonReadModelPack(benchmark::State& state) {
  // Parses the pack embedded in the program, so its size follows the pack rather than kPackSize.
  const std::string_view text = orvane::model::model_pack_text();
  for (auto _ : state) {
    auto v = orvane::json::parse(text);
    if (!v) state.SkipWithError(v.error().to_string().c_str());
    benchmark::DoNotOptimize(v);
  }
  report(state, text.size());
}
BENCHMARK(BM_JsonReadModelPack)->Unit(benchmark::kMillisecond);

void BM_JsonReadCPython(benchmark::State& state) {
  const std::string& text = document();
  // mkstemp replaces the XXXXXX in place, creates the file and returns its descriptor.
  char path[] = "/tmp/orvane-bench-json-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("cannot make a temporary file");
    return;
  }
  // After fdopen, fclose also closes fd.
  FILE* f = fdopen(fd, "wb");
  bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f) std::fclose(f);
  double seconds = 0.0;
  if (written)
    seconds =
        run_cpython_reference("json_loads_reference.py", (std::string("'") + path + "' 5").c_str()).seconds;
  // The temporary file is removed whether or not the script ran.
  std::remove(path);
  // seconds stays 0 when the write failed; a result that is not positive is also treated as a
  // failed run.
  if (seconds <= 0.0) {
    state.SkipWithError("the CPython reference did not run");
    return;
  }
  // With manual time and one iteration, the reported time is the script's own measurement. report
  // then gives an MB/s figure comparable with BM_JsonRead's.
  for (auto _ : state) state.SetIterationTime(seconds);
  report(state, text.size());
}
BENCHMARK(BM_JsonReadCPython)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
