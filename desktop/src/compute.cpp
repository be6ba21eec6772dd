// The compute and figure jobs: the request of a form, the engine's reply read into an Answer, the
// figures of a solved request, the result channel and the worker threads.
//
// [SECTION] Result channel and worker threads
// [SECTION] Compute request
// [SECTION] Reading a compute reply
// [SECTION] Jobs
#include "desktop/src/compute.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/runtime/json.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/numparse.hpp"

namespace orvane::desktop {

// =============================================================================================
// [SECTION] Result channel and worker threads

bool ResultSender::send(JobMessage message) const {
  // A sender with no channel state, or whose receiver is gone, drops the message and returns
  // false. The check and the push happen under the lock the receiver takes, so a message is never
  // queued after the receiver has closed the channel.
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  if (!state_->receiver_alive) return false;
  state_->queue.push_back(std::move(message));
  return true;
}

// Closes the channel and drops anything still queued, so a worker that finishes after its page has
// gone cannot grow the queue; senders sharing the state see the flag on their next send.
ResultReceiver::~ResultReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
  state_->queue.clear();
}

// Messages leave in the order they were sent. An empty queue or a missing state gives nothing at
// once instead of waiting, so the frame loop can poll every frame.
std::optional<JobMessage> ResultReceiver::try_receive() {
  if (!state_) return std::nullopt;
  std::lock_guard lock(state_->mutex);
  if (state_->queue.empty()) return std::nullopt;
  JobMessage m = std::move(state_->queue.front());
  state_->queue.pop_front();
  return m;
}

// Both ends share one heap state, which lives until the last sender copy and the receiver are both
// destroyed, in either order.
std::pair<ResultSender, ResultReceiver> make_result_channel() {
  auto state = std::make_shared<detail::ChannelState>();
  return {ResultSender(state), ResultReceiver(state)};
}

namespace {

// Procedure bodies and the figures recurse on deep inputs; the default 8 MiB is not enough.
constexpr size_t kWorkerStack = size_t{64} << 20;

void* run_body(void* arg) {
  // Takes back the function allocated in spawn_worker, so it is freed when the body returns
  // normally.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

}  // namespace

// The thread is detached and never joined, so the body can report back only through what it
// captures, such as a ResultSender. On false the body never runs.
bool spawn_worker(std::function<void()> body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kWorkerStack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // The body moves to the heap because the thread outlives this call; run_body frees it after a
  // successful start, and it is deleted here when the thread cannot be created.
  auto* owned = new std::function<void()>(std::move(body));
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, run_body, owned);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete owned;
    return false;
  }
  return true;
}

// =============================================================================================
// [SECTION] Compute request

namespace {

// True only for a non-empty run of ASCII digits: no sign, point or exponent.
bool digits_only(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The typed value of a sent value text, as explanations see it.
json::Value typed_input(const InputRow& row, std::string_view v) {
  // Compares ASCII letters case-insensitively; `word` must already be lower case.
  auto lower_is = [](std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  // Only boolean rows turn "true" or "FALSE" into JSON booleans. Any other text on such a row
  // falls through to the number and string cases.
  if (row.type == InputType::Boolean) {
    if (lower_is(v, "true")) return json::Value::boolean(true);
    if (lower_is(v, "false")) return json::Value::boolean(false);
  }
  std::string_view body = v;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Integers keep their exact digits as number text, with leading zeros removed: "-007" gives "-7"
  // and "000" gives "0".
  if (digits_only(body)) {
    size_t first = body.find_first_not_of('0');
    std::string digits = first == std::string_view::npos ? "0" : std::string(body.substr(first));
    if (negative) digits.insert(0, "-");
    return json::Value::number_text(digits);
  }
  // Only text that starts with a digit or a point and holds nothing but digits, signs, points and
  // e or E is read as a float; "1.5e3" gives 1500. "2 m" stays a string, as does any text that
  // yields no finite number.
  if (!body.empty() && ((body[0] >= '0' && body[0] <= '9') || body[0] == '.') &&
      body.find_first_not_of("0123456789+-.eE") == std::string_view::npos) {
    std::optional<double> x = read_decimal_float_in_range(body);
    if (x && std::isfinite(*x)) return json::Value::number(negative ? -*x : *x);
  }
  // The string keeps the text as typed, including its sign.
  return json::Value::string(std::string(v));
}

struct BuiltRequest {
  std::string text;
  json::Value used;  // the inputs as used, for explanations
};

// The target row is skipped because it is solved for, and blank rows are skipped, so neither
// appears in the inputs or in `used`. The sent text is the value and the unit: "3.5" with unit " m
// " gives "3.5 m". `used` keeps the typed value and the unit apart.
BuiltRequest build_request(const InputForm& form) {
  json::Value inputs = json::Value::object();
  json::Value used = json::Value::object();
  for (const InputRow& row : form.rows) {
    if (form.target && row.symbol == *form.target) continue;
    std::string_view v = trim_white_space(row.value);
    if (v.empty()) continue;
    std::string text(v);
    std::string unit;
    // A hint of "1" marks a dimensionless row: a unit typed there is neither sent nor recorded.
    if (!row.unit_hint.empty() && row.unit_hint != "1") {
      unit = std::string(trim_white_space(row.unit));
      if (!unit.empty()) text += " " + unit;
    }
    inputs.add(row.symbol, json::Value::string(text));
    json::Value u = json::Value::object();
    u.add("value", typed_input(row, v));
    u.add("unit", json::Value::string(unit));
    used.add(row.symbol, std::move(u));
  }
  json::Value request = json::Value::object();
  request.add("key", json::Value::string(form.capability));
  request.add("inputs", std::move(inputs));
  request.add("target", form.target ? json::Value::string(*form.target) : json::Value::null());
  return {json::write(request), std::move(used)};
}

}  // namespace

std::string compute_request_text(const InputForm& form) { return build_request(form).text; }

json::Value inputs_as_used(const InputForm& form) { return build_request(form).used; }

// =============================================================================================
// [SECTION] Reading a compute reply

namespace {

struct RawRow {
  std::string name;
  json::Value value;
  std::string unit;
};

std::string text_or_empty(const json::Value& v) { return v.is_string() ? v.text() : std::string(); }

ValueRow value_row(const RawRow& raw, const InputForm& form, const CapData* cap) {
  ValueRow row;
  row.name = raw.name;
  // An output may share its symbol with an input (a level L computed from hourly levels L): the
  // row is then the output, and says what the output is. Only the target a relation solves for
  // is an input row itself.
  auto input = std::find_if(form.rows.begin(), form.rows.end(),
                            [&](const InputRow& in) { return in.symbol == raw.name; });
  // The row counts as the solved input only when an input row has this name and the form's target
  // is that name. Only then is the output lookup skipped, and the meaning comes from the input's
  // label.
  const bool solved_input = input != form.rows.end() && form.target == raw.name;
  const Output* output = nullptr;
  if (cap && !solved_input) {
    auto o = std::find_if(cap->outputs.begin(), cap->outputs.end(),
                          [&](const Output& out) { return out.symbol == raw.name; });
    if (o != cap->outputs.end()) output = &*o;
  }
  if (output) {
    row.meaning = output->meaning;
  } else if (input != form.rows.end()) {
    row.meaning = input->label;
  }
  const json::Value& v = raw.value;
  // Null shows as "none" and booleans as words. Other kinds go through value_display_text and fall
  // back to their JSON text.
  switch (v.kind()) {
    case json::Kind::Null: row.display = "none"; break;
    case json::Kind::Bool: row.display = v.as_bool() ? "true" : "false"; break;
    default: row.display = value_display_text(v).value_or(json::write(v)); break;
  }
  // `plain` holds the raw text of a number or string, and compact JSON for arrays and objects.
  if (v.is_number() || v.is_string()) {
    row.plain = v.text();
  } else {
    row.plain = json::write(v);
  }
  // A unit of "1" is dimensionless and shows as no unit.
  row.unit = raw.unit == "1" ? std::string() : raw.unit;
  return row;
}

}  // namespace

Answer read_compute_reply(const ModelEntry& model, const InputForm& form, std::string_view reply_text) {
  Answer a;
  std::expected<json::Value, json::ParseError> parsed = json::parse(reply_text);
  // A reply that does not parse is read as null, so its outcome falls back to kInternalError
  // below.
  json::Value reply = parsed ? std::move(*parsed) : json::Value::null();
  const json::Value& outcome = reply.get("outcome");
  a.outcome = outcome.is_string() ? outcome.text() : std::string(kInternalError);
  a.solved = a.outcome == kSolved;
  a.message = text_or_empty(reply.get("message"));
  // Only a solved answer gets values, an equation line, assumptions and an explanation. Any other
  // answer carries just its outcome and message.
  if (!a.solved) return a;

  std::vector<RawRow> raw;
  const json::Value& values = reply.get("values");
  // Two reply shapes are read: a non-empty "values" array of [name, value, unit] triples, or a
  // single "value" with "target" and "unit". Every array element yields one row, and any field it
  // lacks stays empty.
  if (values.is_array() && !values.items().empty()) {
    for (const json::Value& e : values.items()) {
      RawRow r;
      if (e.is_array()) {
        const json::Array& it = e.items();
        if (!it.empty() && it[0].is_string()) r.name = it[0].text();
        if (it.size() >= 2) r.value = it[1];
        if (it.size() >= 3 && it[2].is_string()) r.unit = it[2].text();
      }
      raw.push_back(std::move(r));
    }
  } else if (const json::Value* value = reply.find("value"); value && !value->is_null()) {
    RawRow r;
    const json::Value& target = reply.get("target");
    // The name comes from the reply's target, then the form's target, then "value".
    r.name = target.is_string() ? target.text() : form.target ? *form.target : "value";
    r.value = *value;
    r.unit = text_or_empty(reply.get("unit"));
    raw.push_back(std::move(r));
  }

  const ModelDescriptor* descriptor = nullptr;
  // The descriptor is found by address, so `model` must be an element of builtin_models() itself.
  // A copy finds none, and its rows then get no output meanings and no explanation.
  for (size_t i = 0; i < builtin_models().size(); ++i) {
    if (&builtin_models()[i] == &model) descriptor = &model_descriptor(i);
  }
  const CapData* cap = descriptor ? descriptor->cap(form.capability) : nullptr;
  for (const RawRow& r : raw) a.values.push_back(value_row(r, form, cap));

  std::string name = text_or_empty(reply.get("name"));
  std::string eq = text_or_empty(reply.get("equation"));
  // "Area" with "A = w h" gives "Area: A = w h"; an empty equation, or one equal to the name,
  // gives just the name.
  a.equation_line = eq.empty() || eq == name ? name : name + ": " + eq;
  const json::Value& assumptions = reply.get("assumptions");
  for (const json::Value& s : assumptions.items()) {
    if (s.is_string()) a.assumptions.push_back(s.text());
  }

  // Explanations are rendered only for this program's own model.
  if (descriptor && std::string_view(model.id) == kModelId) {
    auto it = descriptor->explain.find(form.capability);
    if (it != descriptor->explain.end()) {
      json::Value outputs = json::Value::object();
      for (const RawRow& r : raw) {
        json::Value o = json::Value::object();
        o.add("value", r.value);
        o.add("unit", json::Value::string(r.unit));
        outputs.set(r.name, std::move(o));
      }
      json::Value context = json::Value::object();
      context.add("inputs", build_request(form).used);
      context.add("outputs", std::move(outputs));
      // The standard template is tried before the short one, and the first that renders wins. A
      // template that is missing, empty or fails to render passes to the next; if both fail, the
      // explanation stays empty.
      for (const std::optional<std::string>* tmpl : {&it->second.standard, &it->second.short_text}) {
        if (!*tmpl || (*tmpl)->empty()) continue;
        if (auto text = render_explanation(**tmpl, context)) {
          a.explanation = std::move(*text);
          break;
        }
      }
    }
  }
  return a;
}

ComputeRun run_compute(const ModelEntry& model, const InputForm& form) {
  const Pack& pack = model.model();
  std::string request = build_request(form).text;
  // The time covers only solve_json, not building the request or reading the reply.
  auto start = std::chrono::steady_clock::now();
  std::string reply = solve_json(pack, request);
  auto end = std::chrono::steady_clock::now();
  Answer a = read_compute_reply(model, form, reply);
  a.elapsed_ms = end < start ? 0.0 : std::chrono::duration<double, std::milli>(end - start).count();
  return {std::move(a), std::move(request)};
}

// =============================================================================================
// [SECTION] Jobs

void compute_job(ComputeJob job) {
  // The generation and the theme are copied before anything can throw, so even a failure reply can
  // be matched to its request.
  Computed message;
  message.generation = job.generation;
  message.dark = job.dark;
  try {
    ComputeRun run = run_compute(*job.model, job.form);
    // Figures are drawn only for solved answers, at the scale for the job's width, and `width`
    // records that width.
    if (run.answer.solved) {
      message.figures =
          run_figures(job.model->model, run.request, job.dark, figure_scale_for_width(job.figure_width));
      message.width = job.figure_width;
    }
    message.answer = std::move(run.answer);
    message.request = std::move(run.request);
  } catch (...) {
    // Whatever ended the computation, the page must hear back or it stays busy.
    message.answer = Answer{};
    message.answer.outcome = std::string(kInternalError);
    message.answer.message = internal_error_result().message;
    message.figures.clear();
    // On failure the request text is rebuilt, so the reply still carries what was asked. If
    // rebuilding also throws, it stays empty.
    if (message.request.empty()) {
      try {
        message.request = compute_request_text(job.form);
      } catch (...) {
      }
    }
  }
  // The frame request wakes the window so that it polls the channel. A send whose receiver has
  // gone is simply dropped.
  job.result_sender.send(std::move(message));
  if (job.request_frame) job.request_frame();
}

// A width of 0 gives the default scale, and wider widths are capped at kLargestFigureWidth. For
// example, 1040 gives 1040 / 520 = 2 exactly, so no step down is needed.
float figure_scale_for_width(uint32_t width) {
  if (width == 0) return kDefaultFigureScale;
  const uint32_t w = std::min(width, kLargestFigureWidth);
  // The nearest float to w / 520 may lie above it; the one below then draws w pixels too, since
  // 520 x scale stays above w - 1, and reads back a picture of at least 520.
  float scale = static_cast<float>(w) / kFigureDocumentWidth;
  if (static_cast<double>(scale) * kFigureDocumentWidth > w) scale = std::nextafter(scale, 0.0f);
  return scale;
}

std::vector<FigureImage> read_figures_reply(std::string_view reply_text, bool dark, float scale) {
  std::vector<FigureImage> out;
  std::expected<json::Value, json::ParseError> reply = json::parse(reply_text);
  // A reply that does not parse, or is not an array, gives no figures.
  if (!reply || !reply->is_array()) return out;
  for (const json::Value& e : reply->items()) {
    FigureImage f;
    if (e.is_object()) {
      f.svg = text_or_empty(e.get("svg"));
      f.slug = text_or_empty(e.get("slug"));
      f.title = text_or_empty(e.get("title"));
      f.caption = text_or_empty(e.get("caption"));
      if (auto pixels = rasterise_figure(f.svg, dark, scale)) {
        f.image = share_figure_pixels(std::move(*pixels));
      }
    }
    // Every element yields one entry, even a non-object or an SVG that cannot be rasterised (then
    // it has no image), so entries keep the reply's order.
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<FigureImage> run_figures(const Pack& (*model)(), std::string_view request, bool dark,
                                     float scale) {
  // The pack is fetched through the function on the calling worker thread.
  const Pack& pack = model();
  return read_figures_reply(figures_json(pack, request), dark, scale);
}

// Each figure is drawn again from its kept SVG at the new width and theme. One that fails or
// throws ends up with a null image instead of failing the batch. The generation and serial are
// sent back so the receiver can match the batch to its request.
void rerender_figures_job(RedrawJob job) {
  const float scale = figure_scale_for_width(job.width);
  for (FigureImage& f : job.figures) {
    std::optional<FigurePixels> pixels;
    try {
      pixels = rasterise_figure(f.svg, job.dark, scale);
    } catch (...) {
    }
    f.image = pixels ? share_figure_pixels(std::move(*pixels)) : nullptr;
  }
  job.result_sender.send(Redrawn{std::move(job.figures), job.generation, job.dark, job.width, job.serial});
  if (job.request_frame) job.request_frame();
}

}  // namespace orvane::desktop
