#pragma once

#include <vector>

#include "config/layers.hpp"
#include "config/resolver.hpp"

namespace tavro::config {

// A resolved stack of layers; it never changes once built.
class LayeredConfig {
 public:
  explicit LayeredConfig(ConfigResolver resolver) : resolver_(std::move(resolver)) {}

  const ConfigResolver& resolver() const noexcept { return resolver_; }
  // Resolved anew on every call.
  ConfigMap get_resolved_values() const { return resolver_.resolve_all_values(); }

 private:
  ConfigResolver resolver_;
};

// Collects layers; a layer added later is stronger unless priorities say otherwise.
class LayeredConfigBuilder {
 public:
  LayeredConfigBuilder() = default;

  LayeredConfigBuilder with_layer(ConfigLayer layer) && {
    layers_.push_back(std::move(layer));
    return std::move(*this);
  }

  LayeredConfig build() && { return LayeredConfig(ConfigResolver(std::move(layers_))); }

 private:
  std::vector<ConfigLayer> layers_;
};

}  // namespace tavro::config
