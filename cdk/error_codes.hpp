#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::cdk {

// The nine categories, in their fixed order; only the code rule of
// `ErrorInfo::category` chooses among them, and it never yields Auth or NotFound.
enum class ErrorCategory : std::uint8_t {
  InvalidInput,
  Network,
  Wallet,
  Transaction,
  Program,
  Config,
  Auth,
  NotFound,
  Internal,
};

std::string_view category_name(ErrorCategory category) noexcept;

// What the Python layer raises for a CDK error: a code, a message, optional
// details and a retry hint.
struct ErrorInfo {
  std::string message;
  std::optional<std::string> details;
  std::uint16_t code = 0;
  bool retryable = false;

  // By thousands: below 2000 InvalidInput, 2000s Network, 3000s Wallet,
  // 4000s Transaction, 5000s Program, 6000s Config, 7000 and above Internal.
  static ErrorCategory category_of(std::uint16_t code) noexcept;
  ErrorCategory category() const noexcept { return category_of(code); }
};

}  // namespace tavro::cdk
