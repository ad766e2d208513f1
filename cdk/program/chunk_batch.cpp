#include "cdk/program/chunk_batch.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavro::cdk::program {

namespace {

// Batches up to this size report the lowest failing chunk of the pass in
// which a failure is seen; larger ones report their failures in chunk order.
constexpr std::size_t kLargestBatchDecidedByPass = 30;

// The waits of one batch and what they have come to. Only ever touched on
// the batch's strand, so it needs no lock; every wait's completion handler
// keeps it alive.
class Batch : public std::enable_shared_from_this<Batch> {
 public:
  Batch(std::size_t size, const asio::any_io_executor& strand)
      : strand_(strand),
        states_(size, State::Running),
        results_(size),
        exceptions_(size),
        signals_(std::make_unique<asio::cancellation_signal[]>(size)),
        all_ended_(strand, asio::steady_timer::time_point::max()) {}

  std::size_t size() const noexcept { return states_.size(); }
  bool all_ended() const noexcept { return ended_ == size(); }
  asio::cancellation_slot slot(std::size_t index) { return signals_[index].slot(); }
  asio::steady_timer& all_ended_timer() noexcept { return all_ended_; }

  void end(std::size_t index, std::exception_ptr exception, Result<void> result) {
    const bool failed = exception != nullptr || !result;
    states_[index] = failed ? State::Failed : State::Succeeded;
    exceptions_[index] = std::move(exception);
    results_[index] = std::move(result);
    ++ended_;
    if (failed) {
      lowest_failure_ = std::min(lowest_failure_.value_or(index), index);
    }
    while (succeeded_before_ < size() && states_[succeeded_before_] == State::Succeeded) {
      ++succeeded_before_;
    }
    // Not decided here: waits that ended in the same pass over the strand
    // may have queued their completions already, and a lower chunk among
    // them must win. The decision goes behind them.
    if (lowest_failure_ && !reported_ && !decision_queued_) {
      decision_queued_ = true;
      asio::post(strand_, [self = shared_from_this()] { self->decide(); });
    }
    if (all_ended()) {
      all_ended_.cancel();
    }
  }

  // Ends every wait still running: its pending request or sleep ends at
  // once and what it returns is not looked at.
  void drop_running() {
    for (std::size_t index = 0; index < size(); ++index) {
      if (states_[index] == State::Running) {
        signals_[index].emit(asio::cancellation_type::terminal);
      }
    }
  }

  // The batch's result once every wait has ended: the reported failure, or
  // (when the caller dropped the batch before one was reported) the lowest.
  Result<void> outcome() {
    const std::optional<std::size_t> failed = reported_ ? reported_ : lowest_failure_;
    if (!failed) {
      return {};
    }
    if (exceptions_[*failed]) {
      std::rethrow_exception(exceptions_[*failed]);
    }
    return std::move(results_[*failed]);
  }

 private:
  enum class State : unsigned char { Running, Succeeded, Failed };

  void decide() {
    decision_queued_ = false;
    if (reported_ || !lowest_failure_) {
      return;
    }
    // A large batch reports a failure only once every earlier wait has
    // succeeded: an earlier one still running may yet fail and be reported
    // in its place.
    if (size() > kLargestBatchDecidedByPass && succeeded_before_ < *lowest_failure_) {
      return;
    }
    reported_ = lowest_failure_;
    drop_running();
  }

  asio::any_io_executor strand_;
  std::vector<State> states_;
  std::vector<Result<void>> results_;
  std::vector<std::exception_ptr> exceptions_;
  std::unique_ptr<asio::cancellation_signal[]> signals_;
  asio::steady_timer all_ended_;
  std::size_t ended_ = 0;
  // Waits 0 .. succeeded_before_ - 1 have all succeeded.
  std::size_t succeeded_before_ = 0;
  std::optional<std::size_t> lowest_failure_;
  std::optional<std::size_t> reported_;
  bool decision_queued_ = false;
};

// Runs on the batch's strand, and returns only once every wait has ended,
// so no wait outlives the client or the signatures it borrows.
asio::awaitable<Result<void>> confirm_on_strand(const rpc::RpcClient& client,
                                                std::span<const sdk::Signature> signatures,
                                                std::uint64_t first_chunk_index, RetrySettings settings) {
  // A caller that drops the batch must still see every wait end first.
  co_await asio::this_coro::throw_if_cancelled(false);
  const asio::any_io_executor strand = co_await asio::this_coro::executor;
  auto batch = std::make_shared<Batch>(signatures.size(), strand);
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    asio::co_spawn(strand,
                   wait_for_chunk_processed(client, signatures[i], first_chunk_index + i, settings.max_retries,
                                            settings.base_delay_ms, settings.max_delay_ms),
                   asio::bind_cancellation_slot(batch->slot(i),
                                                [batch, i](std::exception_ptr exception, Result<void> result) {
                                                  batch->end(i, std::move(exception), std::move(result));
                                                }));
  }
  while (!batch->all_ended()) {
    co_await batch->all_ended_timer().async_wait(asio::as_tuple(asio::use_awaitable));
    const auto cancellation = co_await asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != asio::cancellation_type::none) {
      batch->drop_running();
    }
  }
  co_return batch->outcome();
}

}  // namespace

asio::awaitable<Result<void>> confirm_chunk_batch(const rpc::RpcClient& client,
                                                  std::span<const sdk::Signature> signatures,
                                                  std::uint64_t first_chunk_index, RetrySettings settings) {
  if (signatures.empty()) {
    co_return Result<void>{};
  }
  // One strand for the batch: the waits take turns on it, never two at once.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, confirm_on_strand(client, signatures, first_chunk_index, settings),
                                    asio::use_awaitable);
}

}  // namespace tavro::cdk::program
