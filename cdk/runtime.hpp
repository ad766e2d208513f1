#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "cdk/blocking_handover.hpp"

namespace tavro::cdk {

namespace asio = boost::asio;

// A pool of worker threads running one io_context, so that timers, sockets
// and spawned coroutines of every asynchronous operation share the same
// workers. Built once per process (see `get_shared_runtime`) and never torn down
// there; tests may build and destroy their own.
class Runtime {
 public:
  using executor_type = asio::io_context::executor_type;

  // Starts `workers` threads (at least one). Throws std::system_error when a
  // thread cannot be started; the threads already started are stopped and
  // joined first, so a failed construction leaves nothing running.
  explicit Runtime(std::size_t workers);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  executor_type executor() noexcept { return context_.get_executor(); }
  std::size_t workers() const noexcept { return threads_.size(); }

  // The hand-off of blocking calls to a worker that is awake (block_on).
  //
  // Waking a sleeping worker is most of what a short blocking call costs,
  // and programs tend to make such calls one after another. So the worker
  // that has just finished one watches for the next for a short while
  // (`watch_for_next_call`, at most one worker at a time); a call made
  // meanwhile is handed straight to it (`hand_to_watching_worker`), which
  // starts it as soon as it is back in the io_context, with no wake-up.
  // Without a watching worker the call is posted as usual.
  bool hand_to_watching_worker(asio::awaitable<void>& operation);
  void watch_for_next_call() noexcept;

 private:
  void stop_and_join() noexcept;

  struct Parcel {
    asio::awaitable<void> operation;
  };
  // nullptr: nobody watches; kWatching: a worker watches; else a handed call.
  static inline Parcel* const kWatching = reinterpret_cast<Parcel*>(alignof(Parcel));
  std::atomic<Parcel*> watched_slot_{nullptr};
  bool watching_pays_ = true;  // false with one processor: the watcher would hold up the caller

  asio::io_context context_;
  asio::executor_work_guard<executor_type> work_;
  std::vector<std::thread> threads_;
};

// The processors this process may run on (its CPU affinity), at least 1.
std::size_t available_parallelism() noexcept;

// A once-only cell for a runtime. A failed build leaves the cell empty, so
// the next caller tries again; concurrent callers wait for one build.
class RuntimeCell {
 public:
  using Factory = std::function<std::unique_ptr<Runtime>()>;

  // The runtime, built by `factory` on the first successful call. The error
  // is the text of the exception the factory threw.
  std::expected<Runtime*, std::string> get_or_create(const Factory& factory);
  Runtime* get() const noexcept;

  // Fork support (see get_shared_runtime): hold the lock across fork(), then
  // release it; the child also forgets the parent's runtime, whose threads
  // do not exist in the child. The forgotten object is leaked on purpose:
  // destroying it would join threads that were never there.
  void lock_for_fork() noexcept { mutex_.lock(); }
  void unlock_after_fork_in_parent() noexcept { mutex_.unlock(); }
  void forget_after_fork_in_child() noexcept;

 private:
  mutable std::mutex mutex_;
  Runtime* runtime_ = nullptr;  // owned; never freed once published
};

// The environment variable that sets the shared runtime's worker count.
inline constexpr const char* kWorkerThreadsVariable = "TAVRO_WORKER_THREADS";

// The shared runtime's worker count given the value of TAVRO_WORKER_THREADS
// (nullptr when it is not set): that value, a whole number of at least 1
// written in decimal digits alone, or else available_parallelism(). Any
// other value is an error whose text names the variable and the value.
std::expected<std::size_t, std::string> shared_runtime_workers(const char* setting);

// The process-wide runtime, built on first use with the worker count of
// `shared_runtime_workers`, read from the environment then. A child process
// made by fork() starts with no runtime and builds its own on first use.
// The error (a bad worker-count setting, a thread that cannot be started)
// leaves no runtime behind, and the next call tries again.
std::expected<Runtime*, std::string> get_shared_runtime();

// The same for callers that cannot go on without it: panics with "Failed to
// create shared runtime: " and the cause; the next call tries again.
Runtime& shared_runtime();

// Runs `operation` on the runtime and blocks the calling thread until it
// completes, returning its value or rethrowing its exception. Everything the
// operation reads must be owned by it: the caller's stack is only used for
// the result. Must not be called from one of the runtime's own workers.
template <class T>
T block_on(Runtime& runtime, asio::awaitable<T> operation) {
  auto handover = std::make_shared<detail::Handover<T>>();
  auto deliver = [](asio::awaitable<T> op, detail::Delivery<T> out, Runtime& on) -> asio::awaitable<void> {
    try {
      // Already on a worker, so this resumes at once; but it counts as a
      // switch of context, and co_spawn then skips the extra post with which
      // it would otherwise finish a coroutine that never suspended: a post
      // that wakes a second, idle worker for nothing.
      co_await asio::dispatch(asio::use_awaitable);
      if constexpr (std::is_void_v<T>) {
        co_await std::move(op);
        out->set_value();
      } else {
        out->set_value(co_await std::move(op));
      }
    } catch (...) {
      out->set_exception(std::current_exception());
    }
    on.watch_for_next_call();
  };
  asio::awaitable<void> delivery = deliver(std::move(operation), detail::Delivery<T>(handover), runtime);
  if (!runtime.hand_to_watching_worker(delivery)) {
    asio::co_spawn(runtime.executor(), std::move(delivery), asio::detached);
  }
  return handover->take();
}

}  // namespace tavro::cdk
