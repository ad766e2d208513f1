#pragma once

// The composite operations: a transaction sent or an airdrop asked for, then
// its status polled until it settles. They work on any RpcClient, so that a
// test can drive them with a client of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cdk/rpc/rpc_client.hpp"

namespace tavro::cdk::rpc {

// Asks the node for the transaction of `signature` (Base58 text) up to
// `max_attempts` times, `interval_ms` apart, until it is in a block or has
// failed. A failed request counts as one attempt and is otherwise ignored.
// The result carries `signature` exactly as given.
Operation<types::ConfirmedTransaction> confirm_transaction(std::shared_ptr<const RpcClient> client,
                                                           std::string signature,
                                                           std::optional<ConfirmOptions> options);

// request_airdrop, then confirm_transaction with the default settings.
Operation<types::ConfirmedTransaction> request_airdrop_and_confirm(std::shared_ptr<const RpcClient> client,
                                                                   sdk::Pubkey pubkey, std::uint64_t nubrels);

// send_transaction, then confirm_transaction of the signature it returns.
Operation<types::ConfirmedTransaction> send_and_confirm_transaction(std::shared_ptr<const RpcClient> client,
                                                                    std::vector<std::uint8_t> transaction,
                                                                    std::optional<SendAndConfirmOptions> options);

}  // namespace tavro::cdk::rpc
