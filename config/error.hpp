#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace tavro::config {

// An error of the configuration library: its own message, and the messages of
// the lower-level failures it wraps (an I/O error, a reader's error), outermost
// first. Shown as one line, an error is its message alone; callers that want the
// whole story walk `causes()`.
class ConfigError {
 public:
  explicit ConfigError(std::string message) : message_(std::move(message)) {}
  ConfigError(std::string message, std::string cause) : message_(std::move(message)) {
    causes_.push_back(std::move(cause));
  }

  const std::string& message() const noexcept { return message_; }
  std::span<const std::string> causes() const noexcept { return causes_; }

  // The one-line text: the message alone.
  const std::string& to_string() const noexcept { return message_; }
  // The message followed by each cause, joined with ": ".
  std::string chain() const;

  friend bool operator==(const ConfigError&, const ConfigError&) = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

template <typename T>
using Result = std::expected<T, ConfigError>;

}  // namespace tavro::config
