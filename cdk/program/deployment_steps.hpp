#pragma once

#include <cstdint>
#include <span>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "cdk/program/loader_type.hpp"
#include "cdk/program/waits.hpp"
#include "cdk/rpc/rpc_client.hpp"
#include "cdk/types/account.hpp"
#include "sdk/instruction.hpp"
#include "sdk/keypair.hpp"
#include "sdk/message.hpp"
#include "sdk/signature.hpp"

// The steps of one run of ProgramDeployment::deploy, apart from the record:
// each reads what the run fixed at its start.
namespace tavro::cdk::program::detail {

struct DeployRun {
  const rpc::RpcClient& client;
  const sdk::Keypair& payer;
  const sdk::Keypair& program;
  sdk::ConfigHashPrefix config_hash_prefix;
  LoaderType loader_type;
  RetrySettings retry;
  std::uint64_t chunk_size;
  std::uint64_t batch_size;
};

// Builds, signs (by the payer, then `co_signer` when given) and sends one
// transaction; the node's signature for it.
asio::awaitable<Result<sdk::Signature>> send_transaction(const DeployRun& run,
                                                         std::span<const sdk::Instruction> instructions,
                                                         const sdk::Keypair* co_signer = nullptr);

// Path A: an existing account of the loader is topped up to
// `required_balance`, retracted when executable, given the new length, and
// the change confirmed.
asio::awaitable<Result<void>> prepare_existing_account(const DeployRun& run, const types::AccountInfo& account,
                                                       std::uint64_t required_balance, std::uint32_t data_len);

// Path B: a new account, funded and owned by the loader, with its length
// set, in one transaction that the program key pair co-signs.
asio::awaitable<Result<void>> create_buffer(const DeployRun& run, std::uint64_t required_balance,
                                            std::uint32_t data_len);

// Writes `data` chunk by chunk, one transaction each, confirming the writes
// a batch at a time.
asio::awaitable<Result<void>> write_chunks(const DeployRun& run, std::span<const std::uint8_t> data);

}  // namespace tavro::cdk::program::detail
