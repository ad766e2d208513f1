/*
 * Fills a buffer from getrandom, looping on short reads and retrying on EINTR. Any other error
 * gives false.
 */
#include "cdk/os_random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace tavro::cdk {

bool fill_from_os_random(std::span<std::uint8_t> out) noexcept {
  while (!out.empty()) {
    const ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace tavro::cdk
