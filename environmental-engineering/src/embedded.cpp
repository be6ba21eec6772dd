// The model's embedded texts: the merged pack, the merged descriptor and the family index,
// linked into the program as data at build time and handed out as views that live as long as it.
#include "environmental-engineering/src/embedded.hpp"

#include "engine/embedded.hpp"

ORVANE_EMBEDDED_DECLARE(model_pack)
ORVANE_EMBEDDED_DECLARE(model_descriptor)
ORVANE_EMBEDDED_DECLARE(family_index)

namespace orvane::model {

std::string_view model_pack_text() { return ORVANE_EMBEDDED(model_pack); }
std::string_view model_descriptor_text() { return ORVANE_EMBEDDED(model_descriptor); }
std::string_view family_index_text() { return ORVANE_EMBEDDED(family_index); }

}  // namespace orvane::model
