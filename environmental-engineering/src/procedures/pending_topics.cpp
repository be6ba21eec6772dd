// Empty body tables of the topics whose procedures are not written yet. A topic's file defines its
// own table and removes its line here.
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {


}  // namespace orvane::model
