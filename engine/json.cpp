// JSON reader and writer. (Being written; see engine/json.hpp for the contract.)
#include "engine/json.hpp"
