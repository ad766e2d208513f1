#pragma once

#include <string_view>

namespace tavro::cdk {

// The kit's built-in configuration, a TOML document compiled into the
// library; the user's config.toml is layered over it.
std::string_view embedded_cdk_defaults() noexcept;

}  // namespace tavro::cdk
