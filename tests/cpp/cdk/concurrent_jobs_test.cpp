/*
 * Checks `run_concurrently_in_order`, which runs a given number of indexed jobs on a Runtime's
 * worker threads and merges their results into one. `run_jobs` drives the coroutine to completion
 * with `block_on`. The tests check four things: jobs overlap in time; the lowest failing index
 * decides the returned error; every job up to that index runs exactly once; and a job's exception
 * reaches the caller.
 */
#include "cdk/concurrent_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cdk/runtime.hpp"

namespace {

namespace asio = boost::asio;
using namespace tavro::cdk;
using Job = std::function<Result<void>(std::size_t)>;

// Count and job are passed as coroutine parameters instead of being captured, because a lambda's
// captures live in the temporary lambda object, not in the coroutine frame. `j` remains a
// reference to `job`, which lives until `block_on` returns.
Result<void> run_jobs(Runtime& runtime, std::size_t count, const Job& job) {
  return block_on(runtime, [](std::size_t n, const Job& j) -> asio::awaitable<Result<void>> {
    co_return co_await run_concurrently_in_order(n, j);
  }(count, job));
}

TEST(ConcurrentJobs, JobsOverlapOnTheWorkers) {
  // Overlap cannot be shown on one processor, so the test is skipped rather than left to wait out
  // its bound.
  if (available_parallelism() < 2) {
    GTEST_SKIP() << "one processor";
  }
  Runtime runtime(4);
  // Job 0 waits (boundedly) for job 1 to start: run one after the other,
  // it would give up.
  std::atomic<bool> second_started = false;
  std::atomic<bool> overlapped = false;
  const auto outcome = run_jobs(runtime, 2, [&](std::size_t index) -> Result<void> {
    if (index == 1) {
      second_started = true;
      return {};
    }
    // If job 0 held the only worker, this loop would end at the ten-second bound with
    // `second_started` false. The test then fails on `overlapped` instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!second_started && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    overlapped = second_started.load();
    return {};
  });
  EXPECT_TRUE(outcome.has_value());
  EXPECT_TRUE(overlapped);
}

// With 64 jobs failing at 40, 3 and 17, the error names job 3, the smallest index, whatever the
// finishing order. Jobs above the reported index may or may not run, so only the at-most-once
// check applies to them.
TEST(ConcurrentJobs, TheLowestFailingIndexIsReported) {
  Runtime runtime(4);
  struct Case {
    std::vector<std::size_t> failing;
    std::string expected;  // "ok" or the error's text
  };
  const std::vector<Case> cases = {
      {{}, "ok"}, {{0}, "Keyring error: job 0"}, {{40, 3, 17}, "Keyring error: job 3"}, {{63}, "Keyring error: job 63"}};
  for (const Case& c : cases) {
    // A fresh set of counters for each case. They are atomics because jobs on different workers
    // increment them at the same time, and since atomics cannot be copied the vector is sized at
    // construction.
    std::vector<std::atomic<int>> runs(64);
    const auto outcome = run_jobs(runtime, runs.size(), [&](std::size_t index) -> Result<void> {
      ++runs[index];
      if (std::ranges::find(c.failing, index) != c.failing.end()) {
        return fail(TavroError::keyring("job " + std::to_string(index)));
      }
      return {};
    });
    EXPECT_EQ(outcome ? std::string("ok") : outcome.error().to_string(), c.expected);
    // Every job below the reported failure ran, and none ran twice.
    const std::size_t reported = c.failing.empty() ? runs.size() : std::ranges::min(c.failing);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_LE(runs[i], 1) << i;
      if (i <= reported) {
        EXPECT_EQ(runs[i], 1) << i;
      }
    }
  }
}

TEST(ConcurrentJobs, AJobsExceptionIsRethrown) {
  Runtime runtime(2);
  // Job 5 throws instead of returning an error. The exception passes through `block_on` with its
  // type intact.
  EXPECT_THROW(run_jobs(runtime, 8,
                        [](std::size_t index) -> Result<void> {
                          if (index == 5) {
                            throw std::runtime_error("job failed");
                          }
                          return {};
                        }),
               std::runtime_error);
}

}  // namespace
