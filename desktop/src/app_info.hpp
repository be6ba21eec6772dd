// The program's name, version and usage texts.
#pragma once
#include <string>

namespace orvane::desktop {

inline constexpr const char* kProgramVersion = "1.2.0";
inline constexpr const char* kModelId = "environmental_engineering";

// "orvane-environmental-engineering": the application id and the program name in the usage text.
std::string app_id();
// The usage text, ending with one line feed.
std::string usage_text();

}  // namespace orvane::desktop
