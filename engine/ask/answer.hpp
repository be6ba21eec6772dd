// Answering a question: the limits, the documented forms, the candidate readings and the choice
// between them, and the question result as a JSON object with its keys in a fixed order per path.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/ask/reading.hpp"
#include "engine/runtime/json.hpp"
#include "engine/pack.hpp"

namespace orvane::ask {

inline constexpr size_t kMaxQuestionChars = 2000;

json::Value answer_question(const Pack& pack, std::string_view question);

json::Value bare_question_result(std::string_view outcome, std::string_view message);
json::Value result_from_reading(const Pack& pack, const Reading& reading, std::string_view mode,
                                const std::vector<json::Value>& alternatives);
std::vector<json::Value> alternatives_json(const Pack& pack, const std::vector<std::string>& keys);
std::pair<std::string, std::string> capability_name_kind(const Pack& pack, std::string_view key);
json::Value strings_to_json(const std::vector<std::string>& texts);
std::vector<NamedArg> clone_inputs(const std::vector<NamedArg>& inputs);
ArgValue clone_arg(const ArgValue& v);
// A text written between double quotes for the debug lines: \" \\ \t \r \n \0, other
// non-printable characters as \u{hex}.
std::string debug_quote(std::string_view text);

}  // namespace orvane::ask
