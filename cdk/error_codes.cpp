/*
 * Names the error categories and derives a code's category from the thousands band it falls in.
 */
#include "cdk/error_codes.hpp"

namespace tavro::cdk {

std::string_view category_name(ErrorCategory category) noexcept {
  // Indexed by the enum's value, so the order must match ErrorCategory.
  static constexpr std::string_view names[] = {
      "InvalidInput", "Network", "Wallet", "Transaction", "Program",
      "Config",       "Auth",    "NotFound", "Internal",
  };
  return names[static_cast<std::size_t>(category)];
}

ErrorCategory ErrorInfo::category_of(std::uint16_t code) noexcept {
  if (code < 2000) return ErrorCategory::InvalidInput;
  if (code < 3000) return ErrorCategory::Network;
  if (code < 4000) return ErrorCategory::Wallet;
  if (code < 5000) return ErrorCategory::Transaction;
  if (code < 6000) return ErrorCategory::Program;
  if (code < 7000) return ErrorCategory::Config;
  // Every code from 7000 up lands here, 9001 included.
  return ErrorCategory::Internal;
}

}  // namespace tavro::cdk
