#pragma once

// What the tests of the client's operations share: a few keys and accounts,
// an outcome of any result type as text, and a fixture that runs an
// operation against the scripted node and reads back what the node received.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "cdk/rpc/client.hpp"
#include "rpc_test_support.hpp"

namespace tavro::cdk::rpc {
namespace {

using test_node::percent_encode;
using test_node::RpcNodeTest;

constexpr std::string_view kKey = "9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin";

sdk::Pubkey key() { return *sdk::Pubkey::from_str(kKey); }

sdk::Signature signature() {
  sdk::Signature::Bytes bytes;
  bytes.fill(7);
  return sdk::Signature(bytes);
}
const std::string kSig = signature().to_string();

// An account as the node writes it, and as the client hands it on.
const std::string kAccount =
    fmt::format(R"({{"nubrel":5,"owner":"{}","data":["aGk=","base64"],"executable":true,)"
                R"("rentEpoch":18446744073709551615,"space":2}})",
                kKey);
types::AccountInfo account() {
  return types::AccountInfo{.nubrel = 5,
                            .owner = key(),
                            .data = {"aGk=", "base64"},
                            .executable = true,
                            .rent_epoch = 18446744073709551615u,
                            .space = 2};
}

// One outcome as text, so that a table of operations with different result
// types can hold its expectations side by side.
template <class T>
std::string describe(const T& value) {
  if constexpr (std::same_as<T, sdk::Signature>) {
    return value.to_string();
  } else if constexpr (std::same_as<T, SecretSharingPubkey>) {
    return fmt::format("{} in epoch {}", value.pubkey, value.epoch);
  } else if constexpr (std::same_as<T, OwnerAccounts>) {
    return types::owner_accounts_to_json(value.first, value.second).dump();
  } else if constexpr (requires { T::value_type::value_type::option_list_to_json(value); }) {
    return T::value_type::value_type::option_list_to_json(value).dump();
  } else if constexpr (requires { value.to_json(); }) {
    return value.to_json().dump();
  } else if constexpr (std::same_as<T, std::string>) {
    return fmt::format("\"{}\"", value);
  } else if constexpr (requires { T::value_type::list_to_json(value); }) {
    return T::value_type::list_to_json(value).dump();
  } else if constexpr (requires { value.has_value(); }) {
    return value ? describe(*value) : "null";
  } else if constexpr (requires { value.begin(); }) {
    return fmt::format("[{}]", fmt::join(value, ","));
  } else {
    return fmt::format("{}", value);
  }
}

template <class T>
std::string describe(const std::optional<Result<T>>& outcome) {
  if (!outcome) {
    return "timed out";
  }
  if (!outcome->has_value()) {
    return "error: " + outcome->error().to_string();
  }
  return describe(**outcome);
}

// One exchange after the first of a composite operation: what the node
// answers with, and the request it expects.
struct Exchange {
  std::string result;
  std::string method;
  std::string params;
};

class RpcOperationTest : public RpcNodeTest {
 protected:
  using Operation = std::function<std::string(const HttpRpcClient&)>;

  // Runs `operation` against a node that answers `replies` in turn (the last
  // one repeating); returns the outcome and the requests the node received,
  // as (method, params) pairs.
  static std::string exchange(const Operation& operation, const std::vector<std::string>& replies,
                              std::vector<std::pair<std::string, std::string>>* requests) {
    const std::string tag = std::to_string(++next_tag_);
    json::Value bodies = json::Value::array();
    for (const std::string& reply : replies) {
      bodies.push_back(reply);
    }
    auto rpc = client(node_->url(fmt::format("/sequence/{}?body={}", tag, percent_encode(bodies.dump()))));
    std::string outcome = operation(*rpc);
    auto seen = run(client(node_->url("/seen-all/" + tag))->call<std::vector<std::string>>("seen", json::Value::array()));
    if (!seen || !seen->has_value()) {
      ADD_FAILURE() << "the node kept no requests";
      return outcome;
    }
    for (const std::string& text : **seen) {
      const json::Value body = json::Value::parse(text);
      requests->emplace_back(body["method"].get<std::string>(), body["params"].dump());
    }
    return outcome;
  }

  static std::string reply_with(std::string_view result) {
    return fmt::format(R"({{"jsonrpc":"2.0","id":1,"result":{}}})", result);
  }

  template <class T>
  static std::string outcome_of(asio::awaitable<Result<T>> operation) {
    return describe(run(std::move(operation)));
  }

  static inline int next_tag_ = 0;
};

}  // namespace
}  // namespace tavro::cdk::rpc
