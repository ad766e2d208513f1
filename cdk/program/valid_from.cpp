/*
 * Converts a clock reading into a transaction's valid_from in milliseconds, turning a failed
 * conversion into an IO error; valid_from_now reads the system clock.
 */
#include "cdk/program/valid_from.hpp"

#include "sdk/clock.hpp"

namespace tavro::cdk::program {

Result<std::int64_t> valid_from_at(std::chrono::system_clock::time_point now) {
  const auto millis = sdk::millis_since_epoch(now);
  if (!millis) {
    return fail(TavroError::io(IoError::custom("Failed to get current time")));
  }
  return *millis;
}

Result<std::int64_t> valid_from_now() { return valid_from_at(std::chrono::system_clock::now()); }

}  // namespace tavro::cdk::program
