/*
 * Formats an operating-system error number as its message followed by "(os error N)".
 */
#include "core/os_error.hpp"

#include <cstring>

namespace tavro::core {

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace tavro::core
