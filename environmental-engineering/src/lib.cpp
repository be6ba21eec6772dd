// Registration of the model with the engine, and the dispatcher from a capability key to its body.
#include "environmental-engineering/src/lib.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/num.hpp"
#include "engine/pyboundary.hpp"
#include "environmental-engineering/src/embedded.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"
#include "environmental-engineering/src/procedures/verify.hpp"

namespace orvane::model {
namespace {

// Each row's body, gathered once from the tables of the pack's topics. A body whose parameter
// count differs from its row's inputs is left out (and the data checks report it).
const std::vector<BodyFn>& bodies() {
  static const std::vector<BodyFn> table = [] {
    std::vector<BodyFn> t(dispatch_rows().size(), nullptr);
    for (BodyTable topic : topic_body_tables()) {
      for (const BodyEntry& entry : topic) {
        int row = dispatch_row_index(entry.key);
        if (row >= 0 && dispatch_rows()[row].inputs.size() == entry.arity) t[row] = entry.run;
      }
    }
    return t;
  }();
  return table;
}

std::atomic<int> builds{0};

// Loads the embedded pack and registers the solver. The pack is part of the program, so a pack
// that does not load is a broken build: the program stops.
Pack init_model() {
  std::expected<Pack, std::string> pack = load_pack(model_pack_text());
  if (!pack) {
    std::string line = "the bundled model data is valid: " + debug_quoted(pack.error()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::abort();
  }
  pack->native_solver = solve_native;
  builds.fetch_add(1);
  return std::move(*pack);
}

}  // namespace

const Pack& MODEL() {
  // Never freed: detached workers may still read the model while the process ends, after the
  // static destructors have run.
  static const Pack& model = *new Pack(init_model());
  return model;
}

void force_model() { (void)MODEL(); }

NativeOutcome solve_native(std::string_view key, const InputMap& inputs) {
  int row = dispatch_row_index(key);
  if (row < 0) return NativeOutcome::not_computed();
  BodyFn body = bodies()[row];
  if (body == nullptr) return NativeOutcome::not_computed();
  return dispatch(dispatch_rows()[row].inputs, body, inputs);
}

NativeOutcome dispatch(std::span<const InputSlot> slots, BodyFn body, const InputMap& inputs) {
  if (slots.size() > kMaxInputs) return NativeOutcome::not_computed();
  std::array<PyValue, kMaxInputs> args;
  // The values converted before a missing input are released with args.
  if (read_arguments(slots, inputs, args)) return NativeOutcome::not_computed();
  PyResult first = body(std::span<PyValue>(args.data(), slots.size()));
  return run_verified(std::move(first), inputs, body, slots);
}

int model_builds() { return builds.load(); }

bool has_body(std::string_view key) {
  int row = dispatch_row_index(key);
  return row >= 0 && bodies()[row] != nullptr;
}

}  // namespace orvane::model
