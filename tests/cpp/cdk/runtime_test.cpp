#include "cdk/runtime.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <utility>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>
#include <stdexcept>
#include <system_error>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace {

namespace asio = boost::asio;
using tavro::cdk::block_on;
using tavro::cdk::Runtime;
using tavro::cdk::RuntimeCell;

asio::awaitable<std::thread::id> worker_id_after_sleep() {
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
  co_await timer.async_wait(asio::use_awaitable);
  co_return std::this_thread::get_id();
}

asio::awaitable<int> fails() {
  throw std::runtime_error("operation failed");
  co_return 0;
}

asio::awaitable<void> nothing() { co_return; }

TEST(Runtime, RunsOperationsOnItsWorkersAndReturnsTheirValues) {
  Runtime runtime(2);
  EXPECT_EQ(runtime.workers(), 2u);
  const std::thread::id worker = block_on(runtime, worker_id_after_sleep());
  EXPECT_NE(worker, std::this_thread::get_id());
  block_on(runtime, nothing());
}

TEST(Runtime, RethrowsTheOperationsException) {
  Runtime runtime(1);
  EXPECT_THROW(
      {
        try {
          block_on(runtime, fails());
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "operation failed");
          throw;
        }
      },
      std::runtime_error);
  // The runtime stays usable.
  EXPECT_NE(block_on(runtime, worker_id_after_sleep()), std::this_thread::get_id());
}

// Calls made back to back, from several threads at once, are handed to a
// worker that is still awake or posted; each gets its own value either way.
TEST(Runtime, BackToBackCallsFromSeveralThreadsGetTheirOwnValues) {
  Runtime runtime(3);
  auto plus_one = [](int x) -> asio::awaitable<int> { co_return x + 1; };
  std::atomic<int> wrong = 0;
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const int x = t * 100000 + i;
        if (block_on(runtime, plus_one(x)) != x + 1) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  EXPECT_EQ(wrong, 0);
}

// A call still running when its runtime is destroyed does not leave its
// caller waiting for ever.
TEST(Runtime, ACallCutShortByTheRuntimesEndRaises) {
  auto runtime = std::make_unique<Runtime>(1);
  auto long_wait = []() -> asio::awaitable<int> {
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::seconds(30));
    co_await timer.async_wait(asio::use_awaitable);
    co_return 1;
  };
  std::thread caller([&] { EXPECT_THROW(block_on(*runtime, long_wait()), std::future_error); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runtime.reset();
  caller.join();
}

TEST(Runtime, HasAtLeastOneWorker) {
  Runtime runtime(0);
  EXPECT_EQ(runtime.workers(), 1u);
  EXPECT_GE(tavro::cdk::available_parallelism(), 1u);
}

TEST(RuntimeCell, AFailedBuildLeavesTheCellEmptyAndIsRetried) {
  RuntimeCell cell;
  int attempts = 0;
  const RuntimeCell::Factory failing = [&]() -> std::unique_ptr<Runtime> {
    ++attempts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
  };
  const auto failed = cell.get_or_create(failing);
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().find("thread"), std::string::npos) << failed.error();
  EXPECT_EQ(cell.get(), nullptr);

  const RuntimeCell::Factory working = [&] {
    ++attempts;
    return std::make_unique<Runtime>(1);
  };
  const auto built = cell.get_or_create(working);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(cell.get(), *built);
  EXPECT_EQ(*cell.get_or_create(working), *built);  // built once
  EXPECT_EQ(attempts, 2);
}

TEST(SharedRuntime, WorkerCountSetting) {
  using tavro::cdk::shared_runtime_workers;
  EXPECT_EQ(shared_runtime_workers(nullptr), tavro::cdk::available_parallelism());
  const std::pair<const char*, std::size_t> counts[] = {{"1", 1}, {"2", 2}, {"64", 64}, {"007", 7}};
  for (const auto& [setting, workers] : counts) {
    EXPECT_EQ(shared_runtime_workers(setting), workers) << setting;
  }
  for (const char* setting : {"", "0", "00", "-1", "+2", " 2", "2 ", "abc", "2x", "1.5", "0x10", "1e3",
                              "18446744073709551616", "99999999999999999999999999"}) {
    const auto refused = shared_runtime_workers(setting);
    ASSERT_FALSE(refused.has_value()) << setting;
    EXPECT_EQ(refused.error(),
              std::string("TAVRO_WORKER_THREADS must be a whole number of at least 1, not \"") + setting + "\"");
  }
}

TEST(SharedRuntime, IsBuiltOnceWithTheSettingsWorkerCount) {
  const auto first = tavro::cdk::get_shared_runtime();
  ASSERT_TRUE(first.has_value()) << first.error();
  const auto workers = tavro::cdk::shared_runtime_workers(std::getenv("TAVRO_WORKER_THREADS"));
  ASSERT_TRUE(workers.has_value());
  EXPECT_EQ((*first)->workers(), *workers);
  EXPECT_EQ(*tavro::cdk::get_shared_runtime(), *first);
}

TEST(SharedRuntime, AForkedChildBuildsItsOwn) {
  const auto parent = tavro::cdk::get_shared_runtime();
  ASSERT_TRUE(parent.has_value());
  block_on(**parent, nothing());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe reporting here: the exit status is the verdict.
    const auto own = tavro::cdk::get_shared_runtime();
    if (!own || *own == *parent) _exit(2);
    if (block_on(**own, worker_id_after_sleep()) == std::this_thread::get_id()) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
