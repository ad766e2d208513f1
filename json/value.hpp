#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace tavro::json {

// The one JSON value tree of the system: objects keep their members in the
// order they were read or written (a plain nlohmann::json would sort them).
using Value = nlohmann::ordered_json;

// Deepest nesting of arrays and objects accepted from outside input; one
// level more is an error, never a deep recursion.
inline constexpr std::size_t kMaxDepth = 128;

// The members of an object as the vector they are kept in: positional access
// without the map's by-key lookups.
using Members = Value::object_t::Container;

inline const Members& members_of(const Value& object) {
  return object.get_ref<const Value::object_t&>();
}
inline Members& members_of(Value& object) { return object.get_ref<Value::object_t&>(); }

}  // namespace tavro::json
