#include "environmental-engineering/src/embedded.hpp"

#include "engine/embedded.hpp"

ORVANE_EMBEDDED_DECLARE(model_pack)

namespace orvane::model {

std::string_view model_pack_text() { return ORVANE_EMBEDDED(model_pack); }

}  // namespace orvane::model
