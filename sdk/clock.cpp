#include "sdk/clock.hpp"

#include <limits>

namespace tavro::sdk {

std::optional<std::int64_t> millis_since_epoch(std::chrono::system_clock::time_point at) {
  const auto since_epoch = at.time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) {
    return std::nullopt;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  // system_clock counts in nanoseconds within 64 bits, so this cannot
  // overflow; the guard keeps the stated rule should the clock ever widen.
  const auto millis = static_cast<unsigned __int128>(seconds.count()) * 1000 +
                      static_cast<unsigned __int128>(nanos.count() / 1'000'000);
  if (millis > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) {
    return 0;
  }
  return static_cast<std::int64_t>(millis);
}

}  // namespace tavro::sdk
