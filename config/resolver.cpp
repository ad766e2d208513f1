/*
 * Turns a stack of layers into one flat configuration. The constructor sorts the layers once,
 * weakest first. resolve_all_values then drops every layer weaker than the strongest final one,
 * gathers the dotted leaf keys that the remaining layers name, and asks those layers, strongest
 * first, for each key. collect_leaf_keys and flatten_value_recursive walk Objects the same way,
 * joining keys with full stops.
 */
#include "config/resolver.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <utility>

namespace tavro::config {
namespace {

// Only a boolean true counts; a string "true" or an integer 1 leaves the layer ordinary.
bool is_final(const ConfigLayer& layer) {
  const auto* value = layer.get_value("final");
  return value != nullptr && value->as_bool() != nullptr && *value->as_bool();
}

// The keys of a set in the order in which they were first added.
class OrderedKeys {
 public:
  void add(const std::string& key) {
    if (seen_.insert(key).second) {
      keys_.push_back(key);
    }
  }
  const std::vector<std::string>& keys() const noexcept { return keys_; }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> keys_;
};

// Like `flatten_value_recursive`, but collecting only the keys.
void collect_leaf_keys(const ConfigValue& value, std::string& prefix, OrderedKeys& out) {
  const auto* members = value.as_object();
  if (members == nullptr) {
    out.add(prefix);
    return;
  }
  for (const auto& [key, member] : *members) {
    const auto length = prefix.size();
    prefix += '.';
    prefix += key;
    collect_leaf_keys(member, prefix, out);
    prefix.resize(length);
  }
}

}  // namespace

ConfigResolver::ConfigResolver(std::vector<ConfigLayer> layers) {
  std::vector<std::pair<std::int32_t, std::size_t>> order;
  order.reserve(layers.size());
  for (std::size_t position = 0; position < layers.size(); ++position) {
    // A position taken as a signed 32-bit integer, as priorities are.
    const auto key = layers[position].priority.value_or(static_cast<std::int32_t>(position));
    order.emplace_back(key, position);
  }
  // Stable, so layers with equal keys keep their input order. Example: A and C without priority at
  // positions 0 and 2, and B with priority -1 at position 1, sort as B, A, C.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  layers_.reserve(layers.size());
  for (const auto& [key, position] : order) {
    layers_.push_back(std::move(layers[position]));
  }
}

ConfigMap ConfigResolver::resolve_all_values() const {
  std::span<const ConfigLayer> taking_part = layers_;
  // Scanning from the end finds the strongest final layer; it and every stronger layer take part.
  // With four layers and only index 2 final, layers 2 and 3 remain.
  for (std::size_t i = layers_.size(); i-- > 0;) {
    if (is_final(layers_[i])) {
      taking_part = taking_part.subspan(i);
      break;
    }
  }

  OrderedKeys keys;
  for (const auto& layer : taking_part) {
    for (const auto& [key, value] : layer.values) {
      // The top-level key is added as well, so a key that holds a leaf in one layer and a table in
      // another is still resolved from the strongest of them.
      keys.add(key);
      std::string prefix = key;
      collect_leaf_keys(value, prefix, keys);
    }
  }

  ConfigMap resolved;
  for (const auto& key : keys.keys()) {
    // The first layer, strongest first, that has the key decides. When it holds an Object the key
    // is skipped and weaker layers are not asked.
    for (auto layer = taking_part.rbegin(); layer != taking_part.rend(); ++layer) {
      if (const auto* value = layer->get_value(key)) {
        if (!value->is_object()) {
          resolved.insert(key, *value);
        }
        break;
      }
    }
  }
  return resolved;
}

void flatten_value_recursive(const ConfigValue& value, std::string prefix, ConfigMap& out) {
  const auto* members = value.as_object();
  if (members == nullptr) {
    out.insert(std::move(prefix), value);
    return;
  }
  for (const auto& [key, member] : *members) {
    flatten_value_recursive(member, prefix + "." + key, out);
  }
}

}  // namespace tavro::config
