// Registration of the model with the engine, and the dispatcher from a capability key to its body.
#include "environmental-engineering/src/lib.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/runtime/num.hpp"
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

// For each row, the model pack's procedure of that row when it declares exactly the row's inputs
// in the row's order (always, in a consistent build); null otherwise. A map that follows that
// declaration is read by place without comparing symbols.
const std::vector<const Procedure*>& own_declarations() {
  static const std::vector<const Procedure*> table = [] {
    std::span<const DispatchRow> rows = dispatch_rows();
    const std::vector<Procedure>& procedures = MODEL().procedures;
    std::vector<const Procedure*> t(rows.size(), nullptr);
    for (std::size_t row = 0; row < rows.size() && row < procedures.size(); ++row) {
      const Procedure& proc = procedures[row];
      bool same = proc.key == rows[row].key && proc.inputs.size() == rows[row].inputs.size();
      for (std::size_t i = 0; same && i < proc.inputs.size(); ++i)
        same = proc.inputs[i].symbol == rows[row].inputs[i].symbol;
      if (same) t[row] = &proc;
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

std::expected<Pack, std::string> pack_with_model_solver(std::string_view text) {
  std::expected<Pack, std::string> pack = load_pack(text);
  if (!pack) return pack;
  pack->native_solver = solve_native;
  force_model();
  return pack;
}

NativeOutcome solve_native(std::string_view key, const InputMap& inputs) {
  int row = dispatch_row_index(key);
  if (row < 0) return NativeOutcome::not_computed();
  BodyFn body = bodies()[row];
  if (body == nullptr) return NativeOutcome::not_computed();
  const bool in_place = inputs.declaration() != nullptr && inputs.declaration() == own_declarations()[row];
  return dispatch(dispatch_rows()[row].inputs, body, inputs, in_place);
}

NativeOutcome dispatch(std::span<const InputSlot> slots, BodyFn body, const InputMap& inputs, bool in_place) {
  if (slots.size() > kMaxInputs) return NativeOutcome::not_computed();
  ArgumentBuffer args(slots.size());
  // The values converted before a missing input are released with args.
  if (read_arguments(slots, inputs, args.values(), in_place)) return NativeOutcome::not_computed();
  return run_verified(run_noting_overflow(body, args.values()), inputs, body, slots, in_place);
}

int model_builds() { return builds.load(); }

bool has_body(std::string_view key) {
  int row = dispatch_row_index(key);
  return row >= 0 && bodies()[row] != nullptr;
}

}  // namespace orvane::model
