#include "cdk/runtime.hpp"

#include <pthread.h>
#include <sched.h>

namespace tavro::cdk {

Runtime::Runtime(std::size_t workers) : work_(asio::make_work_guard(context_)) {
  if (workers == 0) {
    workers = 1;
  }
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

Runtime::~Runtime() { stop_and_join(); }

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

std::expected<Runtime*, std::string> get_shared_runtime() {
  return shared_runtime_cell().get_or_create(
      [] { return std::make_unique<Runtime>(available_parallelism()); });
}

}  // namespace tavro::cdk
