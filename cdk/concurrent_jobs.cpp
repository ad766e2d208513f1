#include "cdk/concurrent_jobs.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "cdk/runtime.hpp"

namespace tavro::cdk {
namespace {

struct Shared {
  const std::function<Result<void>(std::size_t)>& job;
  std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> first_failure;
  std::vector<std::optional<TavroError>> errors;  // one slot per index, written by its runner
};

// Takes indices in increasing order until none is left below the lowest
// failure seen so far.
asio::awaitable<void> runner(Shared& shared) {
  // co_spawn from a worker starts the coroutine on the spot, so that each
  // runner would finish every job before the next one were even spawned:
  // queue it instead, for whichever worker is free.
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  for (;;) {
    const std::size_t index = shared.next.fetch_add(1, std::memory_order_relaxed);
    if (index >= shared.count || index > shared.first_failure.load(std::memory_order_relaxed)) {
      co_return;
    }
    if (auto done = shared.job(index); !done) {
      shared.errors[index] = std::move(done).error();
      std::size_t seen = shared.first_failure.load(std::memory_order_relaxed);
      while (index < seen && !shared.first_failure.compare_exchange_weak(seen, index, std::memory_order_relaxed)) {
      }
    }
  }
}

}  // namespace

asio::awaitable<Result<void>> run_concurrently_in_order(std::size_t count,
                                                        const std::function<Result<void>(std::size_t)>& job) {
  Shared shared{job, count};
  shared.first_failure.store(count, std::memory_order_relaxed);
  shared.errors.resize(count);
  const std::size_t runners = std::min(count, available_parallelism());
  if (runners <= 1) {
    for (std::size_t index = 0; index < count; ++index) {
      if (auto done = job(index); !done) {
        co_return done;
      }
    }
    co_return Result<void>{};
  }

  const auto executor = co_await asio::this_coro::executor;
  std::vector<decltype(asio::co_spawn(executor, runner(shared), asio::deferred))> spawned;
  spawned.reserve(runners);
  for (std::size_t i = 0; i < runners; ++i) {
    spawned.push_back(asio::co_spawn(executor, runner(shared), asio::deferred));
  }
  // Every runner has finished when the group completes, so `shared` and the
  // callers' slots are no longer touched by any other thread.
  auto [order, exceptions] = co_await asio::experimental::make_parallel_group(std::move(spawned))
                                 .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
  for (const std::exception_ptr& exception : exceptions) {
    if (exception) {
      std::rethrow_exception(exception);
    }
  }
  const std::size_t failed = shared.first_failure.load(std::memory_order_relaxed);
  if (failed < count) {
    co_return fail(*std::move(shared.errors[failed]));
  }
  co_return Result<void>{};
}

}  // namespace tavro::cdk
