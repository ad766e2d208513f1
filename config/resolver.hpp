#pragma once

#include <string>
#include <vector>

#include "config/layers.hpp"
#include "config/value.hpp"

namespace tavro::config {

// Merges a stack of layers, weakest first, into one map from dotted leaf keys
// to values.
class ConfigResolver {
 public:
  // Orders the layers by priority, a layer without one counting as its
  // position in `layers`; equal keys keep their order. The last is the strongest.
  explicit ConfigResolver(std::vector<ConfigLayer> layers);

  const std::vector<ConfigLayer>& layers() const noexcept { return layers_; }

  // The strongest layer whose "final" is the boolean true hides every weaker
  // one. Each leaf key of the remaining layers then takes its value from the
  // strongest layer that has the key; where that layer holds a table the key
  // is left out, so tables merge member by member and arrays replace whole.
  // Keys appear in the order in which the layers, weakest first, name them.
  ConfigMap resolve_all_values() const;

 private:
  std::vector<ConfigLayer> layers_;
};

// Stores every leaf below `value` in `out` under `prefix` followed by the
// dotted path to the leaf; a value that is not an Object is itself a leaf
// stored under `prefix`. An empty Object stores nothing.
void flatten_value_recursive(const ConfigValue& value, std::string prefix, ConfigMap& out);

}  // namespace tavro::config
