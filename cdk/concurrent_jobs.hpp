#pragma once

#include <cstddef>
#include <functional>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"

namespace tavro::cdk {

namespace asio = boost::asio;

// Runs job(0) ... job(count - 1) on the threads of the calling coroutine's
// executor, as many at a time as the process has processors, for CPU-bound
// work such as opening sealed keys. The result is the error of the lowest
// failing index, the one a loop in index order would have stopped at; jobs
// above a known failure are skipped. Jobs keep their outputs in slots of
// their own; the caller reads them once this completes. An exception thrown
// by a job is rethrown here.
asio::awaitable<Result<void>> run_concurrently_in_order(std::size_t count,
                                                        const std::function<Result<void>(std::size_t)>& job);

}  // namespace tavro::cdk
