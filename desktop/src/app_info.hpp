// The program's names, version and usage texts.
#pragma once
#include <string>
#include <vector>

namespace orvane::desktop {

struct IndexModel;

inline constexpr const char* kProgramVersion = "1.2.0";
inline constexpr const char* kModelId = "environmental_engineering";

// "orvane-environmental-engineering": the application id and the program name in the usage text.
std::string app_id();
// The usage text, ending with one line feed.
std::string usage_text();
// "Orvane {}" with the model's display name in the family index; the bare "Orvane" when the index
// has no entry for the model. Callable from any thread.
std::string window_title();
// The same from a given index.
std::string window_title_in(const std::vector<IndexModel>& index);
// "{title} 1.2.0 (model environmental_engineering)" and a line feed.
std::string version_line();

}  // namespace orvane::desktop
