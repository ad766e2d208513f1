#pragma once

#include <cstdint>
#include <span>

namespace tavro::cdk {

// Fills `out` from the operating system's random source (getrandom). False
// when the source cannot deliver; the caller decides what that failure means.
[[nodiscard]] bool fill_from_os_random(std::span<std::uint8_t> out) noexcept;

}  // namespace tavro::cdk
