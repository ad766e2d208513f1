#include "cdk/runtime.hpp"

#include <pthread.h>
#include <sched.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <boost/asio/defer.hpp>
#include <fmt/format.h>

#include "core/panic.hpp"

namespace tavro::cdk {

Runtime::Runtime(std::size_t workers) : work_(asio::make_work_guard(context_)) {
  if (workers == 0) {
    workers = 1;
  }
  watching_pays_ = detail::watching_pays();
  threads_.reserve(workers);
  try {
    for (std::size_t i = 0; i < workers; ++i) {
      threads_.emplace_back([this] { context_.run(); });
    }
  } catch (...) {
    stop_and_join();
    throw;
  }
}

Runtime::~Runtime() {
  stop_and_join();
  // A call handed over just before the workers stopped is dropped unrun,
  // like any other queued one (its caller learns that from its hand-over).
  Parcel* const left = watched_slot_.exchange(nullptr);
  if (left != nullptr && left != kWatching) {
    delete left;
  }
}

bool Runtime::hand_to_watching_worker(asio::awaitable<void>& operation) {
  if (watched_slot_.load(std::memory_order_relaxed) != kWatching) {
    return false;
  }
  auto parcel = std::make_unique<Parcel>(Parcel{std::move(operation)});
  Parcel* expected = kWatching;
  if (watched_slot_.compare_exchange_strong(expected, parcel.get(), std::memory_order_release,
                                            std::memory_order_relaxed)) {
    parcel.release();  // the watcher's now
    return true;
  }
  operation = std::move(parcel->operation);
  return false;
}

void Runtime::watch_for_next_call() noexcept {
  // Long enough for a program's next call, short enough to cost little.
  constexpr auto kWatchFor = std::chrono::microseconds(30);
  Parcel* expected = nullptr;
  if (!watching_pays_ ||
      !watched_slot_.compare_exchange_strong(expected, kWatching, std::memory_order_relaxed)) {
    return;  // another worker watches already
  }
  const auto give_up = std::chrono::steady_clock::now() + kWatchFor;
  Parcel* handed = kWatching;
  for (unsigned spins = 1;; ++spins) {
    handed = watched_slot_.load(std::memory_order_acquire);
    if (handed != kWatching) {
      break;
    }
    detail::cpu_relax();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() >= give_up) {
      expected = kWatching;
      if (watched_slot_.compare_exchange_strong(expected, nullptr, std::memory_order_acquire)) {
        return;
      }
      handed = expected;  // a call came in at the last moment
      break;
    }
  }
  watched_slot_.store(nullptr, std::memory_order_relaxed);
  // Started by this worker once it is back in the io_context: deferred work
  // stays in this thread's own queue and wakes nobody.
  std::unique_ptr<Parcel> parcel(handed);
  try {
    asio::defer(context_.get_executor(), [this, parcel = std::move(parcel)]() mutable {
      asio::co_spawn(context_.get_executor(), std::move(parcel->operation), asio::detached);
    });
  } catch (...) {
    // Out of memory: the call's coroutine is destroyed with the parcel, and
    // its caller is told through the hand-over that it never ran.
  }
}

void Runtime::stop_and_join() noexcept {
  work_.reset();
  context_.stop();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) {
      thread.join();
    }
  }
  threads_.clear();
}

bool detail::watching_pays() noexcept {
  static const bool pays = available_parallelism() > 1;
  return pays;
}

std::size_t available_parallelism() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<std::size_t>(count);
    }
  }
  const unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? reported : 1;
}

std::expected<Runtime*, std::string> RuntimeCell::get_or_create(const Factory& factory) {
  std::lock_guard lock(mutex_);
  if (runtime_ == nullptr) {
    try {
      runtime_ = factory().release();
    } catch (const std::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
  }
  return runtime_;
}

Runtime* RuntimeCell::get() const noexcept {
  std::lock_guard lock(mutex_);
  return runtime_;
}

void RuntimeCell::forget_after_fork_in_child() noexcept {
  runtime_ = nullptr;
  mutex_.unlock();
}

namespace {

RuntimeCell& shared_runtime_cell() {
  static RuntimeCell* const cell = [] {
    auto* created = new RuntimeCell();  // lives for the process, like the runtime
    pthread_atfork([] { shared_runtime_cell().lock_for_fork(); },
                   [] { shared_runtime_cell().unlock_after_fork_in_parent(); },
                   [] { shared_runtime_cell().forget_after_fork_in_child(); });
    return created;
  }();
  return *cell;
}

}  // namespace

std::expected<std::size_t, std::string> shared_runtime_workers(const char* setting) {
  if (setting == nullptr) {
    return available_parallelism();
  }
  // The whole text must be the count: from_chars takes no sign or blank,
  // and stops at the first character that is not a digit.
  const std::string_view text(setting);
  std::size_t workers = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), workers);
  if (error != std::errc() || end != text.data() + text.size() || workers == 0) {
    return std::unexpected(
        fmt::format("{} must be a whole number of at least 1, not \"{}\"", kWorkerThreadsVariable, text));
  }
  return workers;
}

std::expected<Runtime*, std::string> get_shared_runtime() {
  return shared_runtime_cell().get_or_create([] {
    const auto workers = shared_runtime_workers(std::getenv(kWorkerThreadsVariable));
    if (!workers) {
      throw std::invalid_argument(workers.error());
    }
    return std::make_unique<Runtime>(*workers);
  });
}

Runtime& shared_runtime() {
  auto runtime = get_shared_runtime();
  if (!runtime) {
    core::panic(fmt::format("Failed to create shared runtime: {}", runtime.error()));
  }
  return **runtime;
}

}  // namespace tavro::cdk
