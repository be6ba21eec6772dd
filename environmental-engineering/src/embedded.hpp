// The model's data, linked into the program at build time.
#pragma once
#include <string_view>

namespace orvane::model {

// The merged model pack text (environmental-engineering/data/pack/, merged by tools/merge_pack.py).
std::string_view model_pack_text();
// The merged model descriptor text (data/descriptor/, merged by tools/merge_descriptor.py).
std::string_view model_descriptor_text();
// The family index text (data/index.json): this model's entry only.
std::string_view family_index_text();

}  // namespace orvane::model
