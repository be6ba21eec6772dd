// The search and question bridge: capability hits with the family index's titles, the one-entry
// search cache, and the reading of a question into a capability with its inputs, or a notice.
#include "desktop/src/search.hpp"

#include <algorithm>
#include <cmath>

#include "desktop/src/data.hpp"
#include "engine/ask/ask.hpp"
#include "engine/runtime/json.hpp"
#include "engine/runtime/lib.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::desktop {
namespace {

// The most hits listed, both as closest matches in a notice and as alternatives to a reading.
constexpr size_t kMostListed = 6;

// A non-number, an unreadable number or a non-finite number scores 0.
float score_of(const json::Value& v) {
  if (!v.is_number()) return 0.0f;
  std::optional<double> x = v.to_double();
  if (!x || !std::isfinite(*x)) return 0.0f;
  return static_cast<float>(*x);
}

// Any non-string value reads as the empty text.
std::string text_of(const json::Value& v) { return v.is_string() ? v.text() : std::string(); }

std::optional<json::Value> parse(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return std::nullopt;
  return std::move(*v);
}

// Unordered scores (NaN) count as equal; then model id and key by bytes.
bool hit_before(const CapabilityHit& a, const CapabilityHit& b) {
  // Hits are ordered by descending score. A NaN fails both comparisons, so it falls through to
  // model id and then key. Example: two hits scored 0.8 are ordered by model id, then by key.
  if (a.score > b.score) return true;
  if (a.score < b.score) return false;
  int m = std::string_view(a.model_id).compare(b.model_id);
  if (m != 0) return m < 0;
  return a.key < b.key;
}

}  // namespace

const AskServices& engine_ask_services() {
  // The three services are built once, on first use. Each one calls the engine with the model that
  // model::MODEL() returns.
  static const AskServices services{
      [](std::string_view q, size_t limit) { return search_index(model::MODEL(), q, limit); },
      [](std::string_view q) { return answer_question(model::MODEL(), q); },
      [] { model::force_model(); },
  };
  return services;
}

CapabilityHit make_hit(const char* model_id, std::string_view key, std::string_view name, float score,
                       std::string_view topic) {
  // Title and topic come from the family index when both the model entry and the capability's
  // place are found. Otherwise the title is the given name, or the key when the name is empty, and
  // the topic is the one given.
  CapabilityHit hit;
  hit.key = std::string(key);
  hit.model_id = model_id;
  hit.score = score;
  const IndexModel* entry = index_entry(family_index(), model_id);
  std::optional<CapPlace> place = entry ? capability_place(*entry, key) : std::nullopt;
  if (place) {
    hit.title = place->cap->title;
    hit.topic = place->topic->name;
  } else {
    hit.title = std::string(name.empty() ? key : name);
    hit.topic = std::string(topic);
  }
  hit.model_display = entry ? entry->display : std::string(model_id);
  return hit;
}

std::vector<CapabilityHit> hits_from_search_reply(std::string_view reply, size_t limit) {
  std::vector<CapabilityHit> hits;
  // A reply that cannot be parsed or is not an array gives no hits. Rows without a string key are
  // skipped.
  std::optional<json::Value> rows = parse(reply);
  if (rows && rows->is_array()) {
    for (const json::Value& row : rows->items()) {
      const json::Value& key = row.get("key");
      if (!key.is_string()) continue;
      hits.push_back(make_hit(kModelId, key.text(), text_of(row.get("name")), score_of(row.get("score")),
                              text_of(row.get("topic"))));
    }
  }
  // The stable sort keeps the reply's order among hits that compare equal, and only then is the
  // list cut to `limit`.
  std::stable_sort(hits.begin(), hits.end(), hit_before);
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}

std::vector<CapabilityHit> SearchCache::search(std::string_view query, size_t limit) {
  // The query is trimmed, and an empty query returns no hits without calling the engine.
  std::string_view q = trim_white_space(query);
  if (q.empty()) return {};
  {
    std::lock_guard lock(mutex_);
    // There is only one cached entry, and it is reused only when both the trimmed query and the
    // limit match it.
    if (filled_ && query_ == q && limit_ == limit) return hits_;
  }
  // The lock is not held during the engine call, so concurrent searches each call the engine and
  // the last one to finish fills the cache.
  if (services_.force_model) services_.force_model();
  std::vector<CapabilityHit> hits = hits_from_search_reply(services_.search_index(q, limit), limit);
  std::lock_guard lock(mutex_);
  filled_ = true;
  query_ = std::string(q);
  limit_ = limit;
  hits_ = hits;
  return hits;
}

std::pair<std::string, std::string> split_value_unit(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (s.empty()) return {};
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  // One leading sign is allowed before the digits and dots.
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t run = i;
  bool any_digit = false;
  while (run < s.size() && (digit(s[run]) || s[run] == '.')) any_digit |= digit(s[run++]);
  size_t end = run;
  // An exponent counts only when at least one digit follows "e" and its optional sign. Otherwise
  // `end` stays before the "e", and the check on the next character below rejects the split.
  if (run > i && run < s.size() && (s[run] == 'e' || s[run] == 'E')) {
    size_t j = run + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && digit(s[j])) {
      while (j < s.size() && digit(s[j])) ++j;
      end = j;
    }
  }
  auto whole = std::pair{std::string(s), std::string()};
  // The text comes back whole in four cases: no number at its start, a number made only of dots,
  // nothing after the number, or a number not followed by white space. Examples: "12.5 kg" gives
  // "12.5" and "kg"; "3e5 m" gives "3e5" and "m"; "5kg" and "5" come back whole.
  if (run == i || !any_digit || end >= s.size()) return whole;
  char next = s[end];
  if (next != ' ' && next != '\t' && next != '\n' && next != '\r' && next != '\f' && next != '\v')
    return whole;
  std::string_view rest = trim_white_space(s.substr(end));
  if (rest.empty()) return whole;
  return {std::string(s.substr(0, end)), std::string(rest)};
}

namespace {

ReadInput read_input(const std::string& name, const json::Value& v) {
  // Null gives an empty value, numbers keep their text, and strings are split into value and unit.
  // Flat arrays are joined with ", ", strings unquoted; nested arrays and objects are written as
  // JSON.
  ReadInput in{name, "", ""};
  switch (v.kind()) {
    case json::Kind::Null: break;
    case json::Kind::Bool: in.value = v.as_bool() ? "true" : "false"; break;
    case json::Kind::Number: in.value = v.text(); break;
    case json::Kind::String: std::tie(in.value, in.unit) = split_value_unit(v.text()); break;
    case json::Kind::Array: {
      bool flat = std::all_of(v.items().begin(), v.items().end(),
                              [](const json::Value& e) { return !e.is_array() && !e.is_object(); });
      if (!flat) {
        in.value = json::write(v);
        break;
      }
      for (size_t i = 0; i < v.items().size(); ++i) {
        if (i) in.value += ", ";
        const json::Value& e = v.items()[i];
        in.value += e.is_string() ? e.text() : json::write(e);
      }
      break;
    }
    case json::Kind::Object: in.value = json::write(v); break;
  }
  return in;
}

}  // namespace

AskResult read_question(std::string_view question, const AskServices& services, SearchCache& cache) {
  std::string_view q = trim_white_space(question);
  // An empty question gets the prompt and no hits, without calling the engine.
  if (q.empty()) return AskNotRead{"Type a question, e.g. one of the worked examples.", {}};
  if (services.force_model) services.force_model();
  json::Value reply = parse(services.answer_question(q)).value_or(json::Value::null());
  const json::Value& alternatives = reply.get("alternatives");
  const json::Value& capability = reply.get("capability");

  // Without a capability string the question was not read, and the result is a notice.
  if (!capability.is_string()) {
    AskNotRead notice;
    for (const json::Value& alt : alternatives.items()) {
      const json::Value& key = alt.get("capability");
      if (!key.is_string()) continue;
      notice.closest.push_back(make_hit(kModelId, key.text(), text_of(alt.get("name")), 0.0f, ""));
    }
    // The reader's own words where they tell the user what to change: which readings to choose
    // between, or that the question is too long to read at all. Other refusals get the advice.
    const json::Value& message = reply.get("message");
    const std::string outcome = text_of(reply.get("outcome"));
    // The engine's message is shown only for AMBIGUOUS or INVALID_INPUT, and only when it is a
    // non-empty string.
    if ((outcome == "AMBIGUOUS" || outcome == "INVALID_INPUT") && message.is_string() &&
        !message.text().empty()) {
      notice.message = message.text();
    } else {
      notice.message =
          "No model reads this question. Try other words, use a worked example's wording, or search on the "
          "left.";
    }
    // When no alternative gave a key, the closest matches come from a cached search for the
    // trimmed question. Either way the list is cut to kMostListed.
    if (notice.closest.empty()) notice.closest = cache.search(q, kMostListed);
    if (notice.closest.size() > kMostListed) notice.closest.resize(kMostListed);
    return notice;
  }

  AskRead read;
  const std::string& key = capability.text();
  float score = 0.0f;
  // The score is found by searching again with a limit of 20. It stays 0 when the chosen key is
  // not among those rows.
  if (std::optional<json::Value> rows = parse(services.search_index(q, 20)); rows && rows->is_array()) {
    for (const json::Value& row : rows->items()) {
      const json::Value& k = row.get("key");
      if (k.is_string() && k.text() == key) {
        score = score_of(row.get("score"));
        break;
      }
    }
  }
  const json::Value& request = reply.get("request");
  const json::Value* inputs = nullptr;
  // The request's inputs are used first, then the reply's own inputs when the request has none.
  if (request.get("inputs").is_object()) {
    inputs = &request.get("inputs");
  } else if (reply.get("inputs").is_object()) {
    inputs = &reply.get("inputs");
  }
  if (inputs) {
    for (const json::Member& m : inputs->members()) read.inputs.push_back(read_input(m.first, m.second));
  }
  if (request.get("target").is_string()) read.target = request.get("target").text();
  // Alternatives leave out the chosen capability and any repeated key, and stop at kMostListed.
  for (const json::Value& alt : alternatives.items()) {
    const json::Value& k = alt.get("capability");
    if (!k.is_string() || k.text() == key) continue;
    bool seen = std::any_of(read.alternatives.begin(), read.alternatives.end(),
                            [&](const CapabilityHit& h) { return h.key == k.text(); });
    if (seen) continue;
    read.alternatives.push_back(make_hit(kModelId, k.text(), text_of(alt.get("name")), 0.0f, ""));
    if (read.alternatives.size() == kMostListed) break;
  }
  read.outcome = text_of(reply.get("outcome"));
  const json::Value* answer = reply.find("answer");
  // A reading counts as answered only when it is not AMBIGUOUS and the reply holds a non-null
  // answer.
  read.answered = read.outcome != "AMBIGUOUS" && answer && !answer->is_null();
  read.hit = make_hit(kModelId, key, text_of(reply.get("name")), score, "");
  read.message = text_of(reply.get("message"));
  for (const json::Value& n : reply.get("needs").items()) {
    if (n.is_string()) read.needs.push_back(n.text());
  }
  return read;
}

namespace {
SearchCache& process_cache() {
  // The cache is allocated once and never deleted, so it stays alive until the process ends.
  static SearchCache* const cache = new SearchCache(engine_ask_services());
  return *cache;
}
}  // namespace

std::vector<CapabilityHit> search_capabilities(std::string_view query, size_t limit) {
  return process_cache().search(query, limit);
}

AskResult read_question(std::string_view question) {
  return read_question(question, engine_ask_services(), process_cache());
}

void warm_up_search() {
  // One search is run and its result discarded, so that the model is loaded and a first search has
  // already been made.
  model::force_model();
  (void)search_index(model::MODEL(), "energy", 1);
}

}  // namespace orvane::desktop
