/*
 * Carries out the steps of one deployment run. Each step builds loader or system instructions from
 * the DeployRun, sends them through send_transaction signed by the payer, and returns failures as
 * Result errors rather than throwing. prepare_existing_account reuses an account the loader
 * already owns and waits for its transaction to execute. create_buffer makes a new account
 * instead. write_chunks uploads the data in chunk_size pieces and stops after each batch_size
 * writes until that batch is confirmed.
 */
#include "cdk/program/deployment_steps.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "cdk/program/chunk_batch.hpp"
#include "cdk/program/diagnostics.hpp"
#include "cdk/program/valid_from.hpp"
#include "core/diagnostics.hpp"
#include "sdk/system_instruction.hpp"
#include "sdk/transaction.hpp"

namespace tavro::cdk::program::detail {

namespace {

using core::diag::Level;

// Builds an RPC error with no status and code 0, the same shape waits.cpp uses for its timeouts.
TavroError own_rpc_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = 0, .message = std::move(message)});
}

// One chunk write inside its span "write_chunk": the span is entered while
// this frame runs and left across the send, which may resume on another
// thread.
asio::awaitable<Result<sdk::Signature>> write_chunk(const DeployRun& run, std::uint64_t chunk_index,
                                                    std::span<const std::uint8_t> chunk) {
  // Stays a default span when Info is off for the deployment target, so the chunk_index field is
  // built only when it is wanted.
  core::diag::Span span;
  if (core::diag::enabled(Level::Info, kDeploymentTarget)) {
    span = core::diag::Span::open(Level::Info, kDeploymentTarget, "write_chunk",
                                  {count_field("chunk_index", chunk_index)});
  }
  // Kept in an optional so that it can be reset before the co_await and emplaced again afterwards.
  std::optional<core::diag::Span::Entered> entered(std::in_place, span);
  const auto& loader = loader_instructions(run.loader_type);
  const sdk::Pubkey& payer = run.payer.pubkey();
  // Offsets stay below 4 GiB: the data size was checked before the first send.
  const sdk::Instruction write = loader.write(run.program.pubkey(), payer,
                                              static_cast<std::uint32_t>(chunk_index * run.chunk_size), chunk);
  // Before this point the chunk's offset is chunk_index × chunk_size: chunk 2 of 3700-byte chunks
  // starts at 7400.
  entered.reset();
  // The span wraps the single instruction in place, so no vector is built for it.
  auto signature = co_await send_transaction(run, std::span(&write, 1));
  entered.emplace(span);
  if (!signature) {
    co_return signature;
  }
  // The event is logged only after the node accepted the send; a failed send returns before it.
  deployment_event(Level::Info, "Program chunk written", [&] {
    return std::vector{count_field("chunk_index", chunk_index), text_field("signature", signature->to_string())};
  });
  co_return signature;
}

}  // namespace

asio::awaitable<Result<sdk::Signature>> send_transaction(const DeployRun& run,
                                                         std::span<const sdk::Instruction> instructions,
                                                         const sdk::Keypair* co_signer) {
  // Each transaction takes the time at which it is built, so every write of a long upload carries
  // its own valid_from.
  auto valid_from = valid_from_now();
  if (!valid_from) {
    co_return fail(std::move(valid_from.error()));
  }
  // The payer always signs first; the only caller in this file that passes a co-signer is
  // create_buffer.
  std::vector<const sdk::Keypair*> signers;
  signers.push_back(&run.payer);
  if (co_signer != nullptr) {
    signers.push_back(co_signer);
  }
  const sdk::Transaction transaction = sdk::Transaction::new_signed_with_payer(
      instructions, run.payer.pubkey(), signers, *valid_from, run.config_hash_prefix, false);
  auto bytes = transaction.serialize();
  // A serialization failure is reported as InvalidInput carrying the serializer's own text.
  if (!bytes) {
    co_return fail(TavroError::invalid_input(
        fmt::format("Failed to serialize transaction: {}", bytes.error().to_string())));
  }
  // Returns the node's answer without waiting for confirmation; any waiting is left to the step
  // that called it.
  co_return co_await run.client.send_transaction(std::move(*bytes), std::nullopt);
}

asio::awaitable<Result<void>> prepare_existing_account(const DeployRun& run, const types::AccountInfo& account,
                                                       std::uint64_t required_balance, std::uint32_t data_len) {
  // An account owned by anything other than this run's loader is refused before anything is sent.
  if (account.owner != loader_program_id(run.loader_type)) {
    co_return fail(own_rpc_error(
        fmt::format("Existing account is not owned by {}", loader_display_name(run.loader_type))));
  }
  const auto& loader = loader_instructions(run.loader_type);
  const sdk::Pubkey& payer = run.payer.pubkey();
  const sdk::Pubkey& program = run.program.pubkey();
  std::vector<sdk::Instruction> instructions;
  // Only the shortfall is transferred. A balance of 900 with 1000 required sends 100, and an
  // account holding more keeps its surplus.
  if (account.nubrel < required_balance) {
    instructions.push_back(sdk::system_instruction::transfer(payer, program, required_balance - account.nubrel));
  }
  // Retraction is placed ahead of the new length within the same transaction.
  if (account.executable) {
    instructions.push_back(loader.retract(program, payer));
  }
  instructions.push_back(loader.set_program_length(program, payer, data_len, payer));
  auto signature = co_await send_transaction(run, instructions);
  if (!signature) {
    co_return fail(std::move(signature.error()));
  }
  deployment_event(Level::Info, "Program buffer prepared for redeploy",
                   [&] { return std::vector{text_field("signature", signature->to_string())}; });
  // Succeeds only after the node reports the transaction as executed. A failed status, or running
  // out of retries, becomes the error.
  co_return co_await wait_for_transaction_confirmation(run.client, run.retry, *signature);
}

asio::awaitable<Result<void>> create_buffer(const DeployRun& run, std::uint64_t required_balance,
                                            std::uint32_t data_len) {
  const sdk::Pubkey& payer = run.payer.pubkey();
  const std::vector<sdk::Instruction> instructions = loader_instructions(run.loader_type)
      .create_buffer(payer, run.program.pubkey(), required_balance, payer, data_len, payer);
  // The program key pair co-signs because the new account is created at its public key.
  auto signature = co_await send_transaction(run, instructions, &run.program);
  if (!signature) {
    co_return fail(std::move(signature.error()));
  }
  // Not awaited by signature: the buffer wait that follows stands for it.
  deployment_event(Level::Info, "Program buffer created",
                   [&] { return std::vector{text_field("signature", signature->to_string())}; });
  co_return Result<void>{};
}

asio::awaitable<Result<void>> write_chunks(const DeployRun& run, std::span<const std::uint8_t> data) {
  // Ceiling division: 8000 bytes in 3700-byte chunks gives 3 chunks. Empty data gives 0 chunks,
  // and nothing is sent.
  const std::uint64_t total_chunks = (data.size() + run.chunk_size - 1) / run.chunk_size;
  deployment_event(Level::Info, "Writing program chunks with batched confirmation", [&] {
    return std::vector{count_field("total_chunks", total_chunks), count_field("batch_size", run.batch_size)};
  });
  // Sends are strictly sequential and at most one batch is ever unconfirmed:
  // no write of a batch goes out before the previous batch is confirmed.
  std::vector<sdk::Signature> batch;
  // The reservation is capped at total_chunks, so a program smaller than one batch reserves no
  // unused slots.
  batch.reserve(std::min(run.batch_size, total_chunks));
  for (std::uint64_t chunk_index = 0; chunk_index < total_chunks; ++chunk_index) {
    const std::uint64_t offset = chunk_index * run.chunk_size;
    // Only the last chunk can be shorter: for 8000 bytes, chunk 2 is 600 bytes starting at 7400.
    const auto chunk = data.subspan(offset, std::min<std::uint64_t>(run.chunk_size, data.size() - offset));
    auto signature = co_await write_chunk(run, chunk_index, chunk);
    if (!signature) {
      co_return fail(std::move(signature.error()));
    }
    batch.push_back(*signature);
    // A batch is confirmed when it is full or at the last chunk. With 60 chunks in batches of 25,
    // that happens after chunks 24, 49 and 59.
    if (batch.size() < run.batch_size && chunk_index + 1 < total_chunks) {
      continue;
    }
    // Every batch except the last is full, so batch_num × batch_size is the index of the batch's
    // first chunk. For chunk 59 that is 2 × 25 = 50.
    const std::uint64_t batch_num = chunk_index / run.batch_size;
    deployment_event(Level::Info, "Confirming chunk batch", [&] {
      return std::vector{count_field("batch_num", batch_num), count_field("batch_size", batch.size())};
    });
    auto confirmed = co_await confirm_chunk_batch(run.client, batch, batch_num * run.batch_size, run.retry);
    if (!confirmed) {
      co_return confirmed;
    }
    // Cleared only after confirmation, so the next batch starts empty and keeps the reserved
    // capacity.
    batch.clear();
  }
  co_return Result<void>{};
}

}  // namespace tavro::cdk::program::detail
