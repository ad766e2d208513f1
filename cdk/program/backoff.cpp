#include "cdk/program/backoff.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <sodium.h>

#include "core/panic.hpp"

namespace tavro::cdk::program {

namespace {

namespace asio = boost::asio;

constexpr double kGrowth = 1.15;
constexpr double kSpreadLow = 0.7;
constexpr double kSpreadWidth = 0.6;

// Truncates toward zero; NaN and negatives give 0, and anything from 2^64 up
// gives the largest value.
std::uint64_t saturating_u64(double value) {
  if (!(value > 0.0)) {
    return 0;
  }
  // 2^64 is exactly representable; the largest u64 is not, so compare with it.
  if (value >= 18446744073709551616.0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(value);
}

// An integer power by repeated squaring, so that every attempt gets the same
// product on every platform (std::pow may go through a logarithm).
double power(double base, std::uint32_t exponent) {
  double result = 1.0;
  while (exponent != 0) {
    if ((exponent & 1U) != 0) {
      result *= base;
    }
    base *= base;
    exponent >>= 1U;
  }
  return result;
}

// A factor in [0.7, 1.3], both ends included: 53 random bits over 2^53 - 1
// reach 0 and 1 exactly.
double spread_factor() {
  if (sodium_init() < 0) {
    core::panic("libsodium could not be initialised");
  }
  std::uint64_t bits = 0;
  randombytes_buf(&bits, sizeof bits);
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 53) - 1;
  const double unit = static_cast<double>(bits & kMantissa) / static_cast<double>(kMantissa);
  return kSpreadLow + kSpreadWidth * unit;
}

}  // namespace

std::uint64_t calculate_backoff(std::uint32_t attempt, std::uint64_t base_delay_ms,
                                std::uint64_t max_delay_ms, bool jitter) {
  const std::uint64_t grown = saturating_u64(power(kGrowth, attempt) * static_cast<double>(base_delay_ms));
  const std::uint64_t capped = std::min(grown, max_delay_ms);
  if (!jitter) {
    return capped;
  }
  return saturating_u64(static_cast<double>(capped) * spread_factor());
}

asio::awaitable<void> sleep_for_ms(std::uint64_t delay_ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  // A delay beyond what the clock can count is a sleep without end.
  constexpr auto kLongest = std::chrono::duration_cast<std::chrono::milliseconds>(
      asio::steady_timer::duration::max() / 2);
  const auto delay = delay_ms > static_cast<std::uint64_t>(kLongest.count())
                         ? kLongest
                         : std::chrono::milliseconds(static_cast<std::int64_t>(delay_ms));
  timer.expires_after(delay);
  // Cancellation ends the sleep early; the wait that was sleeping is being
  // dropped, so the outcome is not looked at.
  co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace tavro::cdk::program
