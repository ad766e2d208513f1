#pragma once

#include <nlohmann/json.hpp>

#include "py/toolkit/handle.hpp"

namespace tavro::py {

// A JSON value tree as Python objects: null None, booleans, ints (unsigned
// and signed 64-bit values alike), floats, str, list and dict (keys in the
// tree's order). Deep nesting raises RecursionError rather than exhausting
// the C stack. Throws ErrorAlreadySet on failure.
Ref json_value_to_py(const nlohmann::ordered_json& value);

}  // namespace tavro::py
