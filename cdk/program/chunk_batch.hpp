#pragma once

#include <cstdint>
#include <span>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "cdk/program/waits.hpp"
#include "cdk/rpc/rpc_client.hpp"
#include "sdk/signature.hpp"

namespace tavro::cdk::program {

// Confirms a batch of chunk writes: signature i wrote chunk
// `first_chunk_index` + i. Every wait runs at once, interleaved on one
// strand of the caller's executor (no thread of their own); the first wait
// to fail ends the batch with its error and the others are dropped.
asio::awaitable<Result<void>> confirm_chunk_batch(const rpc::RpcClient& client,
                                                  std::span<const sdk::Signature> signatures,
                                                  std::uint64_t first_chunk_index, RetrySettings settings);

}  // namespace tavro::cdk::program
