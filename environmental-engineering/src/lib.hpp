// The model's registration with the capability engine and its dispatcher: the one process-wide
// model, and the native solver that routes a capability key to its procedure body.
#pragma once
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"
#include "environmental-engineering/src/procedures/verify.hpp"

namespace orvane::model {

// The process's model pack with the model's solver registered. Built on first use from any
// thread (others wait), then read-only for the rest of the process.
const Pack& MODEL();
// Builds the model if it is not built yet, on the calling thread.
void force_model();
// The model's one native solver: runs the capability's body and verifies it.
NativeOutcome solve_native(std::string_view key, const InputMap& inputs);
// A pack read from text (an edited copy of the model's pack, say) and answered by the model's
// solver, as the model's own pack is: keys the model does not know answer NotComputed. The model is
// built first, because the solver reads its declarations: otherwise the first request would pay
// for building it, and a figures request would spend its time budget on that.
std::expected<Pack, std::string> pack_with_model_solver(std::string_view text);

// The dispatch table, generated from the merged pack when the program is built
// (tools/gen_dispatch.py): one row per procedure in key order.
struct DispatchRow {
  std::string_view key;
  std::span<const InputSlot> inputs;  // in pack order
};
std::span<const DispatchRow> dispatch_rows();
// The row of a key, or -1: chosen on the key's length, then by comparing the keys of that length.
int dispatch_row_index(std::string_view key);
// The body tables of the topics the pack has.
std::span<const BodyTable> topic_body_tables();
// Whether a key's body is built (a key without one answers NotComputed).
bool has_body(std::string_view key);
// One computation of a body whose inputs are `slots` (pack order): the inputs read from the map,
// the body run once and then verified. `in_place` as for read_arguments.
NativeOutcome dispatch(std::span<const InputSlot> slots, BodyFn body, const InputMap& inputs,
                       bool in_place = false);
// How many times this process has built the model (1 once it is used).
int model_builds();

}  // namespace orvane::model
