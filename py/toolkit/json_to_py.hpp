#pragma once

#include <nlohmann/json.hpp>

#include "py/toolkit/errors.hpp"
#include "py/toolkit/handle.hpp"

namespace tavro::py {

// One level of list or dict nesting while it is being filled, counted
// against the interpreter's recursion limit: a tree nested past the limit
// raises RecursionError rather than exhausting the C stack.
class NestingLevel {
 public:
  NestingLevel() {
    if (Py_EnterRecursiveCall(" while converting JSON to Python") != 0) {
      throw ErrorAlreadySet{};
    }
  }
  ~NestingLevel() { Py_LeaveRecursiveCall(); }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
};

// A JSON value tree as Python objects: null None, booleans, ints (unsigned
// and signed 64-bit values alike), floats, str, list and dict (keys in the
// tree's order). Deep nesting raises RecursionError rather than exhausting
// the C stack. Throws ErrorAlreadySet on failure.
Ref json_value_to_py(const nlohmann::ordered_json& value);

}  // namespace tavro::py
