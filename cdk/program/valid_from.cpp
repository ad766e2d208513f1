#include "cdk/program/valid_from.hpp"

#include <limits>

namespace tavro::cdk::program {

Result<std::int64_t> valid_from_at(std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) {
    return fail(TavroError::io(IoError::custom("Failed to get current time")));
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  // In 128 bits the product cannot wrap, whatever the clock's width.
  const auto millis = static_cast<unsigned __int128>(seconds.count()) * 1000 +
                      static_cast<unsigned __int128>(nanos.count() / 1'000'000);
  if (millis > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) {
    return 0;
  }
  return static_cast<std::int64_t>(millis);
}

Result<std::int64_t> valid_from_now() { return valid_from_at(std::chrono::system_clock::now()); }

}  // namespace tavro::cdk::program
