#pragma once

#include <cstdint>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "cdk/program/loader_type.hpp"
#include "cdk/rpc/rpc_client.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

// The waits of a deployment: each polls the node until it sees what it waits
// for, a definite failure, or `max_retries` further polls have all come back
// unsuccessful. The first poll is made at once; before each later one the
// wait sleeps for `calculate_backoff` of the sleeps completed so far.
// A wait cancelled through its coroutine's cancellation slot ends its
// pending request or sleep at once and sends nothing more.
namespace tavro::cdk::program {

namespace asio = boost::asio;

struct RetrySettings {
  std::uint32_t max_retries = 350;
  std::uint64_t base_delay_ms = 50;
  std::uint64_t max_delay_ms = 1000;
};

// Until the account at `program_pubkey` is owned by the loader and holds at
// least `data_len` + 48 bytes (the loader's header before the program).
// Failed queries and accounts that are not there yet are polled past silently.
asio::awaitable<Result<void>> wait_for_buffer_ready(const rpc::RpcClient& client, RetrySettings settings,
                                                    LoaderType loader_type, sdk::Pubkey program_pubkey,
                                                    std::uint64_t data_len);

// Until the node reports the transaction executed (success) or failed
// (a Transaction error).
asio::awaitable<Result<void>> wait_for_transaction_confirmation(const rpc::RpcClient& client,
                                                                RetrySettings settings,
                                                                sdk::Signature signature);

// The same for the write of chunk `chunk_index`, with texts naming the chunk.
asio::awaitable<Result<void>> wait_for_chunk_processed(const rpc::RpcClient& client, sdk::Signature signature,
                                                       std::uint64_t chunk_index, std::uint32_t max_retries,
                                                       std::uint64_t base_delay_ms, std::uint64_t max_delay_ms);

}  // namespace tavro::cdk::program
