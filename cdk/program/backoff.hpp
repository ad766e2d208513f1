#pragma once

#include <cstdint>

#include <boost/asio/awaitable.hpp>

namespace tavro::cdk::program {

// The pause before the next poll of a wait: `base_delay_ms` grown by 1.15
// per completed attempt, capped at `max_delay_ms`, then, with `jitter`,
// spread by a factor drawn uniformly from [0.7, 1.3] so that the waits of a
// batch do not poll in step. The spread comes after the cap, so a delay may
// reach 1.3 times the cap.
std::uint64_t calculate_backoff(std::uint32_t attempt, std::uint64_t base_delay_ms,
                                std::uint64_t max_delay_ms, bool jitter);

// Sleeps `delay_ms` milliseconds on the awaiting coroutine's executor. A
// cancelled sleep ends at once.
boost::asio::awaitable<void> sleep_for_ms(std::uint64_t delay_ms);

}  // namespace tavro::cdk::program
