#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tavro::sdk {

// Milliseconds since the Unix epoch at `at` (whole seconds × 1000 +
// nanoseconds / 1,000,000), 0 when the count does not fit a signed 64-bit
// value. None for a time before the epoch: each caller reports that its own
// way.
std::optional<std::int64_t> millis_since_epoch(std::chrono::system_clock::time_point at);

}  // namespace tavro::sdk
