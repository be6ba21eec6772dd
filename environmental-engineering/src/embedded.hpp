// The model's data, linked into the program at build time.
#pragma once
#include <string_view>

namespace orvane::model {

// The merged model pack text (environmental-engineering/data/pack/, merged by tools/merge_pack.py).
std::string_view model_pack_text();

}  // namespace orvane::model
