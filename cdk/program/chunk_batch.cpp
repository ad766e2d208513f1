#include "cdk/program/chunk_batch.hpp"

#include <exception>
#include <vector>

#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavro::cdk::program {

namespace {

// Ends the batch at the first wait that fails, whether with an error value or
// an exception; the others are then cancelled.
struct FirstFailure {
  asio::cancellation_type_t operator()(const std::exception_ptr& exception, const Result<void>& result) const {
    return exception || !result ? asio::cancellation_type::terminal : asio::cancellation_type::none;
  }
};

}  // namespace

asio::awaitable<Result<void>> confirm_chunk_batch(const rpc::RpcClient& client,
                                                  std::span<const sdk::Signature> signatures,
                                                  std::uint64_t first_chunk_index, RetrySettings settings) {
  if (signatures.empty()) {
    co_return Result<void>{};
  }
  // One strand for the batch: the waits take turns on it, never two at once.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  using Wait = decltype(asio::co_spawn(strand, std::declval<asio::awaitable<Result<void>>>(), asio::deferred));
  std::vector<Wait> waits;
  waits.reserve(signatures.size());
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    waits.push_back(asio::co_spawn(strand,
                                   wait_for_chunk_processed(client, signatures[i], first_chunk_index + i,
                                                            settings.max_retries, settings.base_delay_ms,
                                                            settings.max_delay_ms),
                                   asio::deferred));
  }
  auto [order, exceptions, results] = co_await asio::experimental::make_parallel_group(std::move(waits))
                                          .async_wait(FirstFailure{}, asio::use_awaitable);
  // Only the first failure in completion order is real: every wait that
  // ended after it was cancelled because of it.
  for (const std::size_t index : order) {
    if (exceptions[index]) {
      std::rethrow_exception(exceptions[index]);
    }
    if (!results[index]) {
      co_return fail(std::move(results[index].error()));
    }
  }
  co_return Result<void>{};
}

}  // namespace tavro::cdk::program
