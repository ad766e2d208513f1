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
// strand of the caller's executor (no thread of their own). A failing wait
// ends the batch with an error and the waits still running are dropped:
// - up to 30 waits, the error is that of the lowest chunk among the waits
//   that failed in the same pass over the strand as the first failure;
// - above 30, the error is that of the lowest failing chunk, reported once
//   every earlier wait has succeeded (until then the batch goes on).
// Returns only after every wait has ended, the caller's cancellation
// included.
asio::awaitable<Result<void>> confirm_chunk_batch(const rpc::RpcClient& client,
                                                  std::span<const sdk::Signature> signatures,
                                                  std::uint64_t first_chunk_index, RetrySettings settings);

}  // namespace tavro::cdk::program
