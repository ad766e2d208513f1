/*
 * Joins an error's message with each of its causes, in order, separated by ": ".
 */
#include "config/error.hpp"

namespace tavro::config {

std::string ConfigError::chain() const {
  std::string text = message_;
  for (const auto& cause : causes_) {
    text += ": ";
    text += cause;
  }
  return text;
}

}  // namespace tavro::config
