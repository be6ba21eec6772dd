// Reads one bridge command per line on standard input and writes one compact JSON reply per line:
// the model data as read, reader results of given texts, input forms, computations with their
// figures, the figure text pass and rasterising, searches and questions. Records are written with
// their field names in declared order, absent optionals as null and maps by sorted key.
//
//   {"op":"model"}                                   -> {"index":[IndexModel],"descriptor":ModelDescriptor}
//   {"op":"descriptor","text":T}                     -> {"record":ModelDescriptor} | {"error","line","column"}
//   {"op":"index","text":T}                          -> {"record":[IndexModel]} | {"error","line","column","stop"}
//   {"op":"form","key":K}                            -> InputForm | null
//   {"op":"compute","form":F,"figures":{"dark","scale"}?} -> {"request","answer","figures":[...]}
//     (figures of a solved answer, light at scale 2.0 unless "figures" says otherwise)
//   {"op":"prepare","svg":S,"dark":B}                -> {"text"}
//   {"op":"rasterise","svg":S,"dark":B,"scale":X}    -> null | {"width","height","rgba":base64}
//   {"op":"search","query":Q,"limit":N}              -> [CapabilityHit]
//   {"op":"ask","question":Q}                        -> {"read":...} | {"not_read":{"message","closest"}}
//
// A line that is not such a command gets {"error": message}.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "desktop/src/search.hpp"
#include "engine/runtime/json.hpp"

namespace {

using namespace orvane;
using namespace orvane::desktop;
using json::Value;

// Wraps text as a JSON string; the view is copied into a std::string first because Value::string
// takes one.
Value str(std::string_view s) { return Value::string(std::string(s)); }
// An absent optional is written as JSON null rather than as an empty string, so readers can tell
// "no value" from "".
Value opt(const std::optional<std::string>& s) { return s ? str(*s) : Value::null(); }
Value strings(const std::vector<std::string>& list) {
  Value a = Value::array();
  for (const std::string& s : list) a.push_back(str(s));
  return a;
}
// The array of write(item) for each item of list, in its order.
template <class List, class F>
Value list_of(const List& list, F write) {
  Value a = Value::array();
  for (const auto& item : list) a.push_back(write(item));
  return a;
}
// An object of text members, in the order given.
Value text_members(std::initializer_list<std::pair<const char*, std::string_view>> members) {
  Value o = Value::object();
  for (const auto& [key, text] : members) o.add(key, str(text));
  return o;
}
// Writes a map as an object with its keys in ascending std::string order, whatever order the map
// iterates in. Each key is looked up again with find, so write receives the value stored under
// that key.
template <class Map, class F>
Value sorted_map(const Map& map, F write) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  Value o = Value::object();
  for (const std::string& k : keys) o.add(k, write(map.find(k)->second));
  return o;
}

Value cap_json(const CapData& c) {
  Value o = Value::object();
  o.add("name", str(c.name));
  o.add("kind", str(c.kind));
  o.add("purpose", str(c.purpose));
  Value eq = Value::array();
  // Each rich run becomes a two-item array [text, style], with the style as an integer.
  for (const RichRun& r : c.eq) eq.push_back(Value::array({str(r.text), Value::integer(r.style)}));
  o.add("eq", std::move(eq));
  // The parsed math value is copied when present and written as null otherwise; cond_math below
  // does the same for each condition.
  o.add("math", c.math ? *c.math : Value::null());
  o.add("conditions", Value::array(c.conditions));
  Value cm = Value::array();
  for (const auto& t : c.cond_math) cm.push_back(t ? *t : Value::null());
  o.add("cond_math", std::move(cm));
  o.add("outputs", list_of(c.outputs, [](const Output& out) {
          return text_members({{"symbol", out.symbol}, {"meaning", out.meaning}, {"unit", out.unit}});
        }));
  o.add("question", str(c.question));
  o.add("target", opt(c.target));
  // Example entries come out by sorted key, each value as a two-item array of its pair's first and
  // second texts.
  o.add("example", sorted_map(c.example, [](const auto& p) {
          return Value::array({str(p.first), str(p.second)});
        }));
  return o;
}

Value descriptor_json(const ModelDescriptor& d) {
  // Member order here (id, dist, display, version) is the declared order the header promises, so
  // it must not be reordered.
  Value o = text_members({{"id", d.id}, {"dist", d.dist}, {"display", d.display}, {"version", d.version}});
  o.add("caps", sorted_map(d.caps, cap_json));
  o.add("explain", sorted_map(d.explain, [](const Explain& e) {
          Value x = Value::object();
          x.add("standard", opt(e.standard));
          x.add("short", opt(e.short_text));
          return x;
        }));
  return o;
}

Value index_json(const std::vector<IndexModel>& index) {
  Value a = Value::array();
  for (const IndexModel& m : index) {
    Value o = text_members({{"id", m.id},
                            {"display", m.display},
                            {"field", m.field},
                            {"summary", m.summary},
                            {"version", m.version}});
    Value topics = Value::array();
    for (const IndexTopic& t : m.topics) {
      Value caps = Value::array();
      // Each capability of a topic is written as a three-item array [key, title, kind] rather than
      // as an object.
      for (const IndexCap& c : t.caps) caps.push_back(Value::array({str(c.key), str(c.title), str(c.kind)}));
      Value to = Value::object();
      to.add("name", str(t.name));
      to.add("caps", std::move(caps));
      topics.push_back(std::move(to));
    }
    o.add("topics", std::move(topics));
    a.push_back(std::move(o));
  }
  return a;
}

// Shared by the descriptor and index replies; line and column are widened to int64_t for
// Value::integer.
Value error_json(const RecordError& e) {
  Value o = Value::object();
  o.add("error", str(e.message));
  o.add("line", Value::integer(static_cast<int64_t>(e.line)));
  o.add("column", Value::integer(static_cast<int64_t>(e.column)));
  return o;
}

Value form_json(const InputForm& f) {
  Value o = Value::object();
  o.add("capability", str(f.capability));
  Value rows = Value::array();
  for (const InputRow& r : f.rows) {
    Value x = Value::object();
    x.add("symbol", str(r.symbol));
    x.add("label", str(r.label));
    x.add("unit_hint", str(r.unit_hint));
    // The type is written as its word through input_type_word; form_from_json turns it back with
    // input_type_of, so the two must stay inverse.
    x.add("type", str(input_type_word(r.type)));
    x.add("choices", strings(r.choices));
    x.add("value", str(r.value));
    x.add("unit", str(r.unit));
    x.add("example_value", str(r.example_value));
    x.add("example_unit", str(r.example_unit));
    x.add("required", Value::boolean(r.required));
    rows.push_back(std::move(x));
  }
  o.add("rows", std::move(rows));
  o.add("target", opt(f.target));
  o.add("example_target", opt(f.example_target));
  o.add("model", str(f.model));
  o.add("choose_target", Value::boolean(f.choose_target));
  return o;
}

// Any non-string value, including a missing member, reads as the empty string, so commands with
// absent fields are handled rather than rejected.
std::string text_of(const Value& v) { return v.is_string() ? v.text() : std::string(); }
std::optional<std::string> opt_text(const Value& v) {
  return v.is_string() ? std::optional<std::string>(v.text()) : std::nullopt;
}

// Rebuilds a form from JSON written by form_json, tolerating missing members: texts become empty,
// and a missing or non-array rows or choices contributes no items only if items() of such a value
// is empty.
InputForm form_from_json(const Value& v) {
  InputForm f;
  f.capability = text_of(v.get("capability"));
  for (const Value& r : v.get("rows").items()) {
    InputRow row;
    row.symbol = text_of(r.get("symbol"));
    row.label = text_of(r.get("label"));
    row.unit_hint = text_of(r.get("unit_hint"));
    row.type = input_type_of(text_of(r.get("type")));
    for (const Value& c : r.get("choices").items()) row.choices.push_back(text_of(c));
    row.value = text_of(r.get("value"));
    row.unit = text_of(r.get("unit"));
    row.example_value = text_of(r.get("example_value"));
    row.example_unit = text_of(r.get("example_unit"));
    // Required defaults to true: only an explicit JSON false clears it.
    row.required = !r.get("required").is_bool() || r.get("required").as_bool();
    f.rows.push_back(std::move(row));
  }
  f.target = opt_text(v.get("target"));
  f.example_target = opt_text(v.get("example_target"));
  // Choose_target, unlike required, defaults to false: only an explicit JSON true sets it.
  f.choose_target = v.get("choose_target").is_bool() && v.get("choose_target").as_bool();
  return f;
}

Value answer_json(const Answer& a) {
  Value o = Value::object();
  o.add("outcome", str(a.outcome));
  o.add("message", str(a.message));
  o.add("values", list_of(a.values, [](const ValueRow& r) {
          return text_members({{"name", r.name},
                               {"meaning", r.meaning},
                               {"display", r.display},
                               {"plain", r.plain},
                               {"unit", r.unit}});
        }));
  o.add("equation_line", str(a.equation_line));
  o.add("assumptions", strings(a.assumptions));
  o.add("explanation", opt(a.explanation));
  o.add("elapsed_ms", Value::number(a.elapsed_ms));
  o.add("solved", Value::boolean(a.solved));
  return o;
}

Value hit_json(const CapabilityHit& h) {
  Value o = text_members({{"key", h.key},
                          {"title", h.title},
                          {"topic", h.topic},
                          {"model_display", h.model_display},
                          {"model_id", h.model_id}});
  // The score is converted to double because it is written with Value::number.
  o.add("score", Value::number(static_cast<double>(h.score)));
  return o;
}
Value hits_json(const std::vector<CapabilityHit>& hits) { return list_of(hits, hit_json); }

// Standard base64 with padding. Each 3-byte group yields four digits; a final group of one byte
// ends in "==" and one of two bytes ends in "=".
std::string base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters per started group of three bytes, so 4 bytes reserve (4+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into a 24-bit number, first byte highest; bytes past the end stay
    // zero, and their digits are replaced by '=' below.
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// Only a JSON true counts; absent, null or any other value is false.
bool flag(const Value& v) { return v.is_bool() && v.as_bool(); }
float scale_of(const Value& v, float fallback) {
  // Falls back whenever to_double yields no value, for example when the member is absent.
  std::optional<double> x = v.to_double();
  return x ? static_cast<float>(*x) : fallback;
}

// One function per op, each answering one command line.

Value model_reply(const Value&) {
  Value o = Value::object();
  o.add("index", index_json(family_index()));
  // Only descriptor 0 is written beside the full family index.
  o.add("descriptor", descriptor_json(model_descriptor(0)));
  return o;
}

Value descriptor_reply(const Value& cmd) {
  auto r = read_descriptor(text_of(cmd.get("text")));
  // A failed read is answered with its message, line and column instead of a record.
  if (!r) return error_json(r.error());
  Value o = Value::object();
  o.add("record", descriptor_json(*r));
  return o;
}

Value index_reply(const Value& cmd) {
  // The text is read as a kept index for this model's id; on failure, the stop text derived from
  // the error is added to the usual error members.
  auto r = read_kept_index(text_of(cmd.get("text")), this_model().id);
  if (!r) {
    Value o = error_json(r.error());
    o.add("stop", str(index_stop_text(r.error())));
    return o;
  }
  Value o = Value::object();
  o.add("record", index_json(*r));
  return o;
}

Value form_reply(const Value& cmd) {
  std::optional<InputForm> f = build_input_form(text_of(cmd.get("key")));
  // An unknown key gives JSON null rather than an error object.
  return f ? form_json(*f) : Value::null();
}

Value figure_image_json(const FigureImage& f) {
  Value x = Value::object();
  x.add("slug", str(f.slug));
  x.add("title", str(f.title));
  x.add("caption", str(f.caption));
  // Width and height are null when the figure has no image, while slug, title and caption are
  // still written.
  x.add("width", f.image ? Value::integer(f.image->width) : Value::null());
  x.add("height", f.image ? Value::integer(f.image->height) : Value::null());
  return x;
}

Value compute_reply(const Value& cmd) {
  InputForm form = form_from_json(cmd.get("form"));
  ComputeRun run = run_compute(this_model(), form);
  Value figures = Value::array();
  // Figures of a solved answer, as the compute job draws them: light at scale 2.0 unless asked.
  const Value& fig = cmd.get("figures");
  // Unsolved answers get an empty figures array. A missing "figures" member falls back to light at
  // 2.0, as flag and scale_of treat absent members.
  if (run.answer.solved) {
    for (const FigureImage& f : run_figures(this_model().model, run.request, flag(fig.get("dark")),
                                            scale_of(fig.get("scale"), 2.0f)))
      figures.push_back(figure_image_json(f));
  }
  Value o = Value::object();
  o.add("request", str(run.request));
  o.add("answer", answer_json(run.answer));
  o.add("figures", std::move(figures));
  return o;
}

Value prepare_reply(const Value& cmd) {
  Value o = Value::object();
  o.add("text", str(prepare_figure_svg(text_of(cmd.get("svg")), flag(cmd.get("dark")))));
  return o;
}

Value rasterise_reply(const Value& cmd) {
  // The default scale here is 1.0, not the 2.0 used for compute's figures.
  auto px = rasterise_figure(text_of(cmd.get("svg")), flag(cmd.get("dark")), scale_of(cmd.get("scale"), 1.0f));
  // A figure that does not rasterise is answered with null.
  if (!px) return Value::null();
  Value o = Value::object();
  o.add("width", Value::integer(px->width));
  o.add("height", Value::integer(px->height));
  // The raw RGBA bytes travel as base64 text so the reply stays one JSON line.
  o.add("rgba", str(base64(px->rgba)));
  return o;
}

Value search_reply(const Value& cmd) {
  // A limit that is missing or that to_uint64 cannot give falls back to 60 hits.
  std::optional<uint64_t> limit = cmd.get("limit").to_uint64();
  return hits_json(search_capabilities(text_of(cmd.get("query")), limit.value_or(60)));
}

Value ask_read_json(const AskRead& read) {
  Value x = Value::object();
  x.add("hit", hit_json(read.hit));
  x.add("inputs", list_of(read.inputs, [](const ReadInput& in) {
          return text_members({{"name", in.name}, {"value", in.value}, {"unit", in.unit}});
        }));
  x.add("alternatives", hits_json(read.alternatives));
  x.add("outcome", str(read.outcome));
  x.add("message", str(read.message));
  x.add("needs", strings(read.needs));
  x.add("target", opt(read.target));
  x.add("answered", Value::boolean(read.answered));
  return x;
}

Value ask_reply(const Value& cmd) {
  AskResult r = read_question(text_of(cmd.get("question")));
  Value o = Value::object();
  // Read questions return early under "read"; any other result is taken as an AskNotRead below.
  if (const AskRead* read = std::get_if<AskRead>(&r)) {
    o.add("read", ask_read_json(*read));
    return o;
  }
  const AskNotRead& n = std::get<AskNotRead>(r);
  Value x = Value::object();
  x.add("message", str(n.message));
  x.add("closest", hits_json(n.closest));
  o.add("not_read", std::move(x));
  return o;
}

// Pairs an op name with its reply function for the dispatch table below.
struct Op {
  std::string_view name;
  Value (*reply)(const Value& cmd);
};

// Searched in order by command, so the first entry with a matching name wins; names must stay
// distinct.
constexpr Op kOps[] = {
    {"model", model_reply},         {"descriptor", descriptor_reply}, {"index", index_reply},
    {"form", form_reply},           {"compute", compute_reply},       {"prepare", prepare_reply},
    {"rasterise", rasterise_reply}, {"search", search_reply},         {"ask", ask_reply},
};

Value command(const Value& cmd) {
  // A missing or non-string op reads as "", which matches no entry and yields unknown op "".
  std::string op = text_of(cmd.get("op"));
  for (const Op& o : kOps)
    if (o.name == op) return o.reply(cmd);
  Value e = Value::object();
  e.add("error", str("unknown op \"" + op + "\""));
  return e;
}

}  // namespace

int main() {
  // Unsynchronised streams speed up the line loop; only std::cin and std::cout are used, so the
  // stdio buffers do not interleave.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    // Lines of only spaces, tabs or carriage returns are skipped without a reply, so a driver must
    // not expect one reply per input line.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::expected<Value, json::ParseError> cmd = json::parse(line);
    Value reply;
    // Unparsable lines and JSON that is not an object each get a single error member, never a
    // dispatch.
    if (!cmd || !cmd->is_object()) {
      reply = Value::object();
      reply.add("error", str(cmd ? "a command is a JSON object" : "not JSON: " + cmd.error().to_string()));
    } else {
      reply = command(*cmd);
    }
    // Each reply is flushed as it is written, so a driver waiting on one line per command never
    // blocks on buffered output.
    std::cout << json::write(reply) << '\n' << std::flush;
  }
  return 0;
}
