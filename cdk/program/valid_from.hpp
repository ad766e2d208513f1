#pragma once

#include <chrono>
#include <cstdint>

#include "cdk/error.hpp"

namespace tavro::cdk::program {

// A transaction's `valid_from`: milliseconds since the Unix epoch (whole
// seconds × 1000 + nanoseconds / 1,000,000), 0 when that does not fit a
// signed 64-bit value. A clock before the epoch is an error,
// "Failed to get current time", returned like any other failure.
Result<std::int64_t> valid_from_at(std::chrono::system_clock::time_point now);
Result<std::int64_t> valid_from_now();

}  // namespace tavro::cdk::program
