// The capability engine's records and entry points: the model data pack, the arguments of one
// computation, the typed inputs handed to the model, the model's answer and the engine's result.
//
// The road through the engine: request text -> JSON -> NamedArg list -> typed InputMap in SI ->
// the model's NativeSolver -> vetted SolveResult -> reply text. The roles live in their own files:
// pack (loading), units, coerce (reading inputs by declared type), expr (expression nodes),
// request_reader (the JSON request and the text-in, text-out entries), engine (solve and vetting),
// relation (the relation branch of solve), reply_writer (the reply text), explain (texts for
// people) and pyboundary (runtime values to and from the engine's). The question reader and the
// figures have their folders, ask/ and figures/; the value runtime below them all, with JSON and
// the shared text helpers, is engine/runtime/.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/pack.hpp"
#include "engine/request.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Entry points.

// One computation: never fails; every problem is an outcome with a message.
SolveResult solve(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                  std::optional<std::string_view> target);

// Text in, text out: a JSON request {"key", "inputs", "target"} -> the JSON reply. Keeps the
// thread's last solved result for figures_json.
std::string solve_json(const Pack& pack, std::string_view request);
// The figures of a request as a JSON list of {slug, title, svg, caption}.
std::string figures_json(const Pack& pack, std::string_view request);
// The figures request of a text, with the base found in this thread's last solved result; nothing
// when the text is not JSON.
std::optional<FiguresRequest> read_figures_request(std::string_view request);
// The compact JSON text of [key, inputs, target] of a request, null where absent.
std::string request_cache_key(const json::Value& request);
// The reply text of a result: compact JSON, keys in the reply's order.
std::string solve_result_json(const SolveResult& r);

// INTERNAL_ERROR with the message a person reads: what solve answers when the model could not
// compute, and what a caller answers when a computation ended without a reply.
SolveResult internal_error_result();

// Fills an explanation template's {in:x}, {out:x}, {val:x} and {unit:x} from a result object;
// absent when any placeholder cannot be filled.
std::optional<std::string> render_explanation(std::string_view tmpl, const json::Value& result);
// The short text a person reads for one value ("yes", 6 significant digits, "[1, 2]", "1 - 2i").
std::optional<std::string> value_display_text(const json::Value& v);

}  // namespace orvane
