#pragma once

// An in-process RpcClient with scripted answers for the deployment's waits,
// sends and queries. Every answer comes after a short timer wait on the
// caller's executor, so that concurrent requests really overlap and a
// cancelled request ends at once. Operations the deployment never uses fail
// as unscripted.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "cdk/rpc/rpc_client.hpp"
#include "cdk/runtime.hpp"
#include "sdk/transaction.hpp"
#include "unscripted_rpc_client.hpp"

namespace tavro::cdk::program::testing {

using namespace std::chrono_literals;
using Statuses = std::vector<std::optional<types::SignatureStatus>>;

inline TavroError rpc_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = 0, .message = std::move(message)});
}

inline types::SignatureStatus executed_status(std::uint64_t slot = 7) {
  return {.slot = slot, .executed = true, .err = std::nullopt};
}

class FakeRpcClient final : public rpc::testing::UnscriptedRpcClient {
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
  // When not 0, the first this many status requests are held until all of
  // them have arrived, and then answered in one go: the last to arrive at
  // once, the others queued behind it on their executor in reverse order of
  // arrival, so that the replies reach their waits in one pass with the
  // latest chunk first.
  std::size_t released_together = 0;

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
    const bool held = co_await held_until_released();
    if (!held) {
      co_await pause(length);
    }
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

 private:
  using Gate = asio::experimental::channel<void(boost::system::error_code)>;

  // Whether this request was one of the `released_together` held ones; if
  // so, it returns once they are released.
  asio::awaitable<bool> held_until_released() const {
    // Room for the release even before the request waits for it.
    Gate gate(co_await asio::this_coro::executor, 1);
    bool held = false;
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      held = held_arrivals_ < released_together;
      last = held && ++held_arrivals_ == released_together;
      if (last) {
        // Channels complete their receives by posting, never inline.
        for (auto waiting = held_.rbegin(); waiting != held_.rend(); ++waiting) {
          (*waiting)->try_send(boost::system::error_code{});
        }
        held_.clear();
      } else if (held) {
        held_.push_back(&gate);
      }
    }
    if (!held || last) {
      co_return held;
    }
    // A request dropped while held leaves the gate.
    struct Leave {
      const FakeRpcClient& client;
      Gate* gate;
      ~Leave() {
        std::lock_guard lock(client.mutex_);
        std::erase(client.held_, gate);
      }
    } leave{*this, &gate};
    co_await gate.async_receive(asio::as_tuple(asio::use_awaitable));
    co_return true;
  }

  asio::awaitable<void> pause() const { return pause(delay); }
  static asio::awaitable<void> pause(std::chrono::milliseconds length) {
    asio::steady_timer timer(co_await asio::this_coro::executor, length);
    co_await timer.async_wait(asio::use_awaitable);
  }

  mutable std::mutex mutex_;
  mutable Log log_;
  mutable std::size_t held_arrivals_ = 0;
  mutable std::vector<Gate*> held_;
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

// A key whose 32 bytes are all `tag`.
inline sdk::Pubkey pubkey_of(std::uint8_t tag) {
  sdk::Pubkey::Bytes bytes{};
  bytes.fill(tag);
  return sdk::Pubkey(bytes);
}

// A suite whose operations run on a runtime of its own, started once.
class OnRuntime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { runtime_ = new Runtime(2); }
  static void TearDownTestSuite() { delete runtime_; }

  // What `operation` returns; if it does not end in time, a test failure that
  // names it as `what` and an error in its place.
  template <class T>
  static T finish(asio::awaitable<T> operation, std::string_view what) {
    auto outcome = run_bounded(*runtime_, std::move(operation));
    if (!outcome) {
      ADD_FAILURE() << what << " did not end in time";
      return T(std::unexpected(rpc_error("did not end")));
    }
    return std::move(*outcome);
  }

  static inline Runtime* runtime_ = nullptr;
};

}  // namespace tavro::cdk::program::testing
