#pragma once

// An in-process RpcClient with scripted answers for the deployment's waits,
// sends and queries. Every answer comes after a short timer wait on the
// caller's executor, so that concurrent requests really overlap and a
// cancelled request ends at once. Operations the deployment never uses fail.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "cdk/rpc/rpc_client.hpp"
#include "cdk/runtime.hpp"
#include "sdk/transaction.hpp"

namespace tavro::cdk::program::testing {

using namespace std::chrono_literals;
using Statuses = std::vector<std::optional<types::SignatureStatus>>;

inline TavroError rpc_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = 0, .message = std::move(message)});
}

inline types::SignatureStatus executed_status(std::uint64_t slot = 7) {
  return {.slot = slot, .executed = true, .err = std::nullopt};
}

class FakeRpcClient final : public rpc::RpcClient {
 public:
  // Answers of get_signature_statuses: given the one signature asked about
  // and how many times it was asked before, the reply.
  std::function<Result<Statuses>(const sdk::Signature&, int)> statuses = [](const sdk::Signature&, int) {
    return Result<Statuses>(Statuses{executed_status()});
  };
  // Answers of get_account_info by call number (from 0).
  std::function<Result<types::AccountInfo>(int)> account = [](int) -> Result<types::AccountInfo> {
    return std::unexpected(rpc_error("Account not found"));
  };
  // Failure of the send with this number (from 0), if any.
  std::optional<int> failing_send;
  std::uint64_t rent_minimum = 1000;
  sdk::ConfigHashPrefix config_hash_prefix = 0x1122334455667788;
  std::chrono::milliseconds delay = 2ms;
  // When set, the pause before a status reply, by the signature asked about.
  std::function<std::chrono::milliseconds(const sdk::Signature&)> status_delay;

  struct Log {
    int status_requests = 0;
    int status_in_flight = 0;
    int max_status_in_flight = 0;
    int account_requests = 0;
    std::vector<sdk::Signature> status_signatures;
    std::vector<std::vector<std::uint8_t>> sent;  // transactions, in order
    // "send", "status" and "account", in the order the requests were made.
    std::vector<std::string> sequence;
  };
  Log log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

  rpc::Operation<std::vector<std::optional<types::SignatureStatus>>> get_signature_statuses(
      std::vector<sdk::Signature> signatures) const override {
    int asked_before = 0;
    {
      std::lock_guard lock(mutex_);
      ++log_.status_requests;
      log_.max_status_in_flight = std::max(log_.max_status_in_flight, ++log_.status_in_flight);
      asked_before = static_cast<int>(std::count(log_.status_signatures.begin(), log_.status_signatures.end(),
                                                 signatures.at(0)));
      log_.status_signatures.push_back(signatures.at(0));
      log_.sequence.push_back("status");
    }
    // Counted out again however the wait ends, cancellation included.
    struct InFlight {
      const FakeRpcClient& client;
      ~InFlight() {
        std::lock_guard lock(client.mutex_);
        --client.log_.status_in_flight;
      }
    } in_flight{*this};
    std::chrono::milliseconds length = delay;
    if (status_delay) {
      length = status_delay(signatures.at(0));
    }
    co_await pause(length);
    co_return statuses(signatures.at(0), asked_before);
  }

  rpc::Operation<types::AccountInfo> get_account_info(sdk::Pubkey) const override {
    int call = 0;
    {
      std::lock_guard lock(mutex_);
      call = log_.account_requests++;
      log_.sequence.push_back("account");
    }
    co_await pause();
    co_return account(call);
  }

  rpc::Operation<sdk::Signature> send_transaction(std::vector<std::uint8_t> transaction,
                                                  std::optional<rpc::SendOptions>) const override {
    int number = 0;
    {
      std::lock_guard lock(mutex_);
      number = static_cast<int>(log_.sent.size());
      log_.sent.push_back(transaction);
      log_.sequence.push_back("send");
    }
    co_await pause();
    if (failing_send == number) {
      co_return std::unexpected(rpc_error("send refused"));
    }
    // The first signature: after the one-byte count.
    sdk::Signature::Bytes bytes{};
    std::copy_n(transaction.begin() + 1, bytes.size(), bytes.begin());
    co_return sdk::Signature(bytes);
  }

  rpc::Operation<sdk::ConfigHashPrefix> get_config_hash_prefix() const override {
    co_await pause();
    co_return config_hash_prefix;
  }

  rpc::Operation<std::uint64_t> get_minimum_balance_for_rent_exemption(std::uint64_t) const override {
    co_await pause();
    co_return rent_minimum;
  }

#define TAVRO_UNSCRIPTED(Result, name, ...) \
  rpc::Operation<Result> name(__VA_ARGS__) const override { co_return std::unexpected(rpc_error(#name " not scripted")); }

  TAVRO_UNSCRIPTED(std::vector<std::uint64_t>, get_blocks, std::uint64_t, std::optional<std::uint64_t>)
  TAVRO_UNSCRIPTED(std::string, get_health)
  TAVRO_UNSCRIPTED(std::uint64_t, get_balance, sdk::Pubkey)
  TAVRO_UNSCRIPTED(types::EpochInfo, get_epoch_info)
  TAVRO_UNSCRIPTED(types::TransactionResponse, get_transaction, sdk::Signature)
  TAVRO_UNSCRIPTED(sdk::Signature, request_airdrop, sdk::Pubkey, std::uint64_t)
  TAVRO_UNSCRIPTED(std::vector<types::AllAccountsEntry>, get_all_accounts,
                   std::optional<api::get_all_accounts::GetAllAccountsConfig>)
  TAVRO_UNSCRIPTED(std::uint64_t, get_block_height)
  TAVRO_UNSCRIPTED(std::vector<types::QivInfoAndDuties>, get_qiv_requests, sdk::Pubkey, std::optional<std::string>)
  TAVRO_UNSCRIPTED(types::Subscription, get_subscription, sdk::Pubkey, std::string)
  TAVRO_UNSCRIPTED(std::vector<types::TransactionInfo>, get_transactions, std::optional<rpc::TransactionsOptions>)
  TAVRO_UNSCRIPTED(std::vector<types::ClusterNodeInfo>, get_cluster_nodes)
  TAVRO_UNSCRIPTED(std::optional<types::StakeAccountInfo>, get_stake_account, sdk::Pubkey)
  TAVRO_UNSCRIPTED(types::IsBlockhashValidResponse, is_blockhash_valid, sdk::Hash)
  TAVRO_UNSCRIPTED(types::ConfirmedTransaction, confirm_transaction, std::string, std::optional<rpc::ConfirmOptions>)
  TAVRO_UNSCRIPTED(types::FeeResponse, get_fee_for_message, std::string)
  TAVRO_UNSCRIPTED(types::ValidatorHealth, get_validator_health)
  TAVRO_UNSCRIPTED(types::GetWorkflowLineageResponse, get_workflow_lineage, rpc::GetWorkflowLineageRequest)
  TAVRO_UNSCRIPTED(rpc::OwnerAccounts, get_accounts_by_owner, sdk::Pubkey, std::optional<rpc::OwnerAccountFilter>,
                   std::optional<rpc::OwnerAccountsConfig>)
  TAVRO_UNSCRIPTED(std::vector<std::optional<types::AccountInfo>>, get_multiple_accounts, std::vector<sdk::Pubkey>)
  TAVRO_UNSCRIPTED(std::vector<std::uint64_t>, get_qiv_missed_duties, sdk::Pubkey, std::string)
  TAVRO_UNSCRIPTED(std::uint64_t, get_transaction_count)
  TAVRO_UNSCRIPTED(std::vector<types::ValidatorAccountInfo>, get_validator_accounts, bool)
  TAVRO_UNSCRIPTED(types::SubmitEpochChangeResponse, send_admin_transaction, types::SubmitEpochChangeRequest)
  TAVRO_UNSCRIPTED(std::vector<types::ConnectedNode>, get_connected_full_nodes)
  TAVRO_UNSCRIPTED(std::vector<std::uint32_t>, get_connected_validators)
  TAVRO_UNSCRIPTED(SecretSharingPubkey, get_secret_sharing_pubkey)
  TAVRO_UNSCRIPTED(types::TokenBalance, get_token_account_balance, sdk::Pubkey)
  TAVRO_UNSCRIPTED(std::vector<types::SignatureInfo>, get_signatures_for_address, sdk::Pubkey,
                   std::optional<rpc::SignaturesForAddressOptions>)
  TAVRO_UNSCRIPTED(std::vector<types::TriggeredTransaction>, get_triggered_transactions, sdk::Pubkey,
                   std::optional<std::uint32_t>)
  TAVRO_UNSCRIPTED(types::ConfirmedTransaction, request_airdrop_and_confirm, sdk::Pubkey, std::uint64_t)
  TAVRO_UNSCRIPTED(std::uint64_t, get_block_height_with_config, std::optional<std::uint64_t>)
  TAVRO_UNSCRIPTED(types::ConfirmedTransaction, send_and_confirm_transaction, std::vector<std::uint8_t>,
                   std::optional<rpc::SendAndConfirmOptions>)
  TAVRO_UNSCRIPTED(types::BlockInfo, get_block, std::uint64_t, std::optional<std::string>)
#undef TAVRO_UNSCRIPTED

 private:
  asio::awaitable<void> pause() const { return pause(delay); }
  static asio::awaitable<void> pause(std::chrono::milliseconds length) {
    asio::steady_timer timer(co_await asio::this_coro::executor, length);
    co_await timer.async_wait(asio::use_awaitable);
  }

  mutable std::mutex mutex_;
  mutable Log log_;
};

// Runs `operation` on `runtime`, giving up (nothing) after `limit`.
template <class T>
std::optional<T> run_bounded(Runtime& runtime, asio::awaitable<T> operation, std::chrono::milliseconds limit = 20s) {
  auto bounded = [](asio::awaitable<T> operation, std::chrono::milliseconds limit) -> asio::awaitable<std::optional<T>> {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, limit);
    auto [order, error, value, timer_error] =
        co_await asio::experimental::make_parallel_group(asio::co_spawn(executor, std::move(operation), asio::deferred),
                                                         timer.async_wait(asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    if (order[0] != 0) {
      co_return std::nullopt;
    }
    if (error) {
      std::rethrow_exception(error);
    }
    co_return std::move(value);
  };
  return block_on(runtime, bounded(std::move(operation), limit));
}

}  // namespace tavro::cdk::program::testing
