// The search and question bridge: the question reader's two text services turned into records for
// the screens (listed capabilities, a reading of a question or a notice), with a one-entry search
// cache so that the side panel can ask on every frame.
#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/src/app_info.hpp"

namespace orvane::desktop {

struct CapabilityHit {
  std::string key;
  std::string title;
  std::string topic;
  std::string model_display;
  const char* model_id = kModelId;
  float score = 0.0f;
  friend bool operator==(const CapabilityHit& a, const CapabilityHit& b) {
    return a.key == b.key && a.title == b.title && a.topic == b.topic && a.model_display == b.model_display &&
           std::string_view(a.model_id) == b.model_id && a.score == b.score;
  }
};

struct ReadInput {
  std::string name;
  std::string value;
  std::string unit;
  friend bool operator==(const ReadInput&, const ReadInput&) = default;
};

struct [[nodiscard]] AskRead {
  CapabilityHit hit;
  std::vector<ReadInput> inputs;
  std::vector<CapabilityHit> alternatives;
  std::string outcome;
  std::string message;
  std::vector<std::string> needs;
  std::optional<std::string> target;
  bool answered = false;
};

struct AskNotRead {
  std::string message;
  std::vector<CapabilityHit> closest;
};

using AskResult = std::variant<AskRead, AskNotRead>;

// The question reader's calls: search (query, limit) -> rows text; answer (question) -> result text.
struct AskServices {
  std::function<std::string(std::string_view, size_t)> search_index;
  std::function<std::string(std::string_view)> answer_question;
  std::function<void()> force_model;
};
// The services of the program's own engine.
const AskServices& engine_ask_services();

// One search cache entry behind a mutex; the engine is called with the lock released.
class SearchCache {
 public:
  explicit SearchCache(const AskServices& services) : services_(services) {}
  std::vector<CapabilityHit> search(std::string_view query, size_t limit);

 private:
  const AskServices& services_;
  std::mutex mutex_;
  bool filled_ = false;
  std::string query_;
  size_t limit_ = 0;
  std::vector<CapabilityHit> hits_;
};

CapabilityHit make_hit(const char* model_id, std::string_view key, std::string_view name, float score,
                       std::string_view topic);
// The sorted, truncated hits of a search reply text.
std::vector<CapabilityHit> hits_from_search_reply(std::string_view reply, size_t limit);
// Splits "3 kg" into ("3", "kg"); anything else is the whole text with no unit.
std::pair<std::string, std::string> split_value_unit(std::string_view text);

// The process-wide search used by the side panel and the question bridge.
std::vector<CapabilityHit> search_capabilities(std::string_view query, size_t limit);
AskResult read_question(std::string_view question);
// The same with given services and cache (tests, other engines).
AskResult read_question(std::string_view question, const AskServices& services, SearchCache& cache);
// Body of the warm-up thread: builds the model and the reader's index off the interface thread.
void warm_up_search();

}  // namespace orvane::desktop
