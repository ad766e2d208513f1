/*
 * Builds the composite operations on any RpcClient. The two senders pass the signature they get
 * back, as text, to confirm_transaction, which polls get_transaction with a steady_timer on the
 * coroutine's executor between attempts. An error from the first step is returned unchanged and no
 * polling starts.
 */
#include "cdk/rpc/confirmation.hpp"

#include <chrono>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc {

Operation<types::ConfirmedTransaction> confirm_transaction(std::shared_ptr<const RpcClient> client,
                                                           std::string signature,
                                                           std::optional<ConfirmOptions> options) {
  const ConfirmOptions settings = options.value_or(ConfirmOptions{});
  const auto parsed = sdk::Signature::from_str(signature);
  // A signature that does not parse fails at once, before any request is sent.
  if (!parsed) {
    co_return fail(detail::operation_error(fmt::format("Invalid signature: {}", sdk::to_string(parsed.error()))));
  }
  asio::steady_timer pause(co_await asio::this_coro::executor);
  for (std::uint32_t attempt = 0;;) {
    // Checked before each request, so a max_attempts of 0 times out without asking the node; with
    // 3 attempts 500 ms apart there are at most 3 requests and 2 pauses, about 1000 ms of sleep,
    // then the timeout.
    if (attempt >= settings.max_attempts) {
      co_return fail(detail::operation_error(fmt::format("Transaction confirmation timed out after {} attempts: {}",
                                                         settings.max_attempts, signature)));
    }
    ++attempt;
    if (attempt > 1) {
      pause.expires_after(std::chrono::milliseconds(settings.interval_ms));
      // Cancelled, the wait throws operation_aborted, as every later wait of
      // this coroutine would: the loop ends there.
      co_await pause.async_wait(asio::use_awaitable);
    }
    // The node may not know the transaction yet: a failed request is only
    // one attempt used.
    auto response = co_await client->get_transaction(*parsed);
    if (!response) {
      continue;
    }
    // A failed execution settles the wait, carrying the node's error text.
    if (response->meta.err) {
      co_return types::ConfirmedTransaction{.signature = signature, .executed = false, .err = response->meta.err};
    }
    // A reply with no error and a block height of 0 has not settled yet and is polled again.
    if (response->block_height != 0) {
      co_return types::ConfirmedTransaction{.signature = signature, .executed = true, .err = std::nullopt};
    }
  }
}

Operation<types::ConfirmedTransaction> request_airdrop_and_confirm(std::shared_ptr<const RpcClient> client,
                                                                   sdk::Pubkey pubkey, std::uint64_t nubrels) {
  auto signature = co_await client->request_airdrop(pubkey, nubrels);
  if (!signature) {
    co_return fail(std::move(signature.error()));
  }
  co_return co_await confirm_transaction(std::move(client), signature->to_string(), std::nullopt);
}

Operation<types::ConfirmedTransaction> send_and_confirm_transaction(std::shared_ptr<const RpcClient> client,
                                                                    std::vector<std::uint8_t> transaction,
                                                                    std::optional<SendAndConfirmOptions> options) {
  std::optional<SendOptions> send;
  std::optional<ConfirmOptions> confirm;
  if (options) {
    // Execution is not awaited by the send, since the confirmation below polls for it; without
    // options both steps take their own defaults.
    send = SendOptions{
        .max_retries = options->max_retries, .skip_preflight = options->skip_preflight, .wait_for_execution = false};
    confirm = ConfirmOptions{.max_attempts = options->max_attempts, .interval_ms = options->interval_ms};
  }
  auto signature = co_await client->send_transaction(std::move(transaction), send);
  if (!signature) {
    co_return fail(std::move(signature.error()));
  }
  co_return co_await confirm_transaction(std::move(client), signature->to_string(), confirm);
}

}  // namespace tavro::cdk::rpc
