#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavro::cdk::detail {

// A pause between two looks at a flag another core is about to set.
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Whether a thread waiting for another may spin a while: not with a single
// processor, where the spinning would only hold up the thread it waits for.
bool watching_pays() noexcept;

// The hand-over of one operation's outcome from the runtime worker that
// completes it to the thread blocked in block_on.
//
// A call that does no work comes back within microseconds, sooner than a
// sleeping thread is woken: the waiting thread first watches the flag for a
// short while, and sleeps (futex) only after that. The worker then pays a
// wake-up only for a waiter that really sleeps. The outcome is written
// before the flag is raised (release) and read after it is seen (acquire).
template <class T>
class Handover {
 public:
  template <class U>
  void set_value(U&& value) {
    value_.emplace(std::forward<U>(value));
    publish();
  }
  void set_value()
    requires std::is_void_v<T>
  {
    publish();
  }
  void set_exception(std::exception_ptr error) noexcept {
    error_ = std::move(error);
    publish();
  }

  // For an operation destroyed before it finished (its runtime went away):
  // the waiter gets std::future_error(broken_promise) instead of waiting on.
  // Called by the producer only.
  void abandon() noexcept {
    if (ready_.load(std::memory_order_relaxed) != kReady) {
      set_exception(std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
    }
  }

  // Blocks until the outcome is published; returns the value or rethrows.
  T take() {
    wait();
    if (error_) {
      std::rethrow_exception(error_);
    }
    if constexpr (!std::is_void_v<T>) {
      return *std::move(value_);
    }
  }

 private:
  // Long enough for a call to a node on this machine or its network, which
  // takes some tens of microseconds: waking a sleeper would add as much again.
  static constexpr auto kWatchFor = std::chrono::microseconds(200);

  void publish() noexcept {
    if (ready_.exchange(kReady, std::memory_order_acq_rel) == kSleeping) {
      ready_.notify_one();
    }
  }

  void wait() noexcept {
    const auto give_up = std::chrono::steady_clock::now() + kWatchFor;
    for (unsigned spins = 1; watching_pays(); ++spins) {
      if (ready_.load(std::memory_order_acquire) == kReady) {
        return;
      }
      cpu_relax();
      if (spins % 64 == 0 && std::chrono::steady_clock::now() >= give_up) {
        break;
      }
    }
    std::uint32_t expected = kPending;
    if (ready_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) {
      do {
        ready_.wait(kSleeping, std::memory_order_acquire);
      } while (ready_.load(std::memory_order_acquire) != kReady);
    }
  }

  static constexpr std::uint32_t kPending = 0;
  static constexpr std::uint32_t kSleeping = 1;  // the waiter is about to sleep or sleeps
  static constexpr std::uint32_t kReady = 2;
  std::atomic<std::uint32_t> ready_{kPending};
  std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value_;
  std::exception_ptr error_;
};

// The producer's share of a hand-over, kept in the coroutine that delivers
// the outcome. It outlives the moment the waiter wakes up and returns, and
// when the coroutine is destroyed without having published (dropped unrun
// or cut short with its runtime), it tells the waiter so.
template <class T>
class Delivery {
 public:
  explicit Delivery(std::shared_ptr<Handover<T>> handover) noexcept : handover_(std::move(handover)) {}
  Delivery(Delivery&&) noexcept = default;
  Delivery& operator=(Delivery&&) = delete;
  ~Delivery() {
    if (handover_) {
      handover_->abandon();
    }
  }

  Handover<T>* operator->() const noexcept { return handover_.get(); }

 private:
  std::shared_ptr<Handover<T>> handover_;
};

}  // namespace tavro::cdk::detail
